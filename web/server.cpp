#include "server.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "TavriloShared.h"
#include "embedded.h"

namespace Velmora::web {

namespace {

constexpr std::string_view json_type = "application/json; charset=utf-8";

std::string_view type_of(std::string_view name) {
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

// The library's reading replaces what is not well-formed with U+FFFD, so only well-formed
// text reads back as itself.
bool is_utf8(const std::string& text) {
    return to_utf8(from_utf8(text)) == text;
}

void answer_json(httplib::Response& response, int status, std::string body) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(std::move(body), std::string(json_type));
}

// The server's own refusals carry fixed texts, so they need no escaping.
void refuse(httplib::Response& response, int status, std::string_view message) {
    answer_json(response, status, "{\"error\": \"" + std::string(message) + "\"}");
}

using Call = Answer (Service::*)(const Query&);

// API calls take the library's lock in the order they arrive. The lock itself promises no
// order, and with a hundred connection threads waiting on it one call could wait for
// seconds while later ones went first.
class Arrival_order {
  public:
    class Turn {
      public:
        explicit Turn(Arrival_order& order_val) : order(order_val) {
            std::unique_lock<std::mutex> guard(order.mutex);
            const std::uint64_t ticket = order.next++;
            order.changed.wait(guard, [&] { return order.serving == ticket; });
        }
        ~Turn() {
            {
                const std::lock_guard<std::mutex> guard(order.mutex);
                ++order.serving;
            }
            order.changed.notify_all();
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

      private:
        Arrival_order& order;
    };

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t next = 0;
    std::uint64_t serving = 0;
};

struct Route {
    std::string_view path;
    Call call;
};

constexpr Route api_routes[] = {
    {"/api/search", &Service::search},
    {"/api/name", &Service::name},
    {"/api/types", &Service::types},
    {"/api/instruments", &Service::instruments},
};

std::string_view asset_name(std::string_view path) {
    if (path == "/") return "index.html";
    if (path == "/app.js" || path == "/style.css") return path.substr(1);
    return {};
}

// One of the page's files: its body and media type.
struct Asset {
    std::string_view body;
    std::string_view type;
};

const Asset* find_asset(std::string_view path) {
    static const std::vector<Asset> assets = [] {
        std::vector<Asset> all;
        for (std::size_t i = 0; i < embedded_file_count; ++i) {
            all.push_back({embedded_files[i].body, type_of(embedded_files[i].name)});
        }
        return all;
    }();
    const std::string_view name = asset_name(path);
    if (name.empty()) return nullptr;
    for (std::size_t i = 0; i < embedded_file_count; ++i) {
        if (embedded_files[i].name == name) return &assets[i];
    }
    return nullptr;
}

}  // namespace

struct Server::Impl {
    Service& service;
    Settings settings;
    httplib::Server http;
    int port = -1;
    // So that a stop() that comes before run() has started listening is not lost.
    std::atomic<bool> entered{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> finished{false};
    Arrival_order arrivals;

    Impl(Service& service_val, Settings settings_val)
        : service(service_val), settings(std::move(settings_val)) {}

    // Everything is answered here, before httplib's own router, which would send 404 for a
    // known path asked with another method.
    httplib::Server::HandlerResponse handle(const httplib::Request& request,
                                            httplib::Response& response) {
        response.set_header("X-Content-Type-Options", "nosniff");
        const Limits& limits = settings.limits;
        if (request.target.size() > limits.target) {
            refuse(response, 400, "request target too long");
            return httplib::Server::HandlerResponse::Handled;
        }
        std::size_t header_bytes = 0;
        for (const auto& [name, value] : request.headers) {
            header_bytes += name.size() + value.size() + 4;
        }
        if (request.headers.size() > limits.headers || header_bytes > limits.header_bytes) {
            refuse(response, 400, "request headers too large");
            return httplib::Server::HandlerResponse::Handled;
        }

        const Asset* asset = find_asset(request.path);
        const Route* route = nullptr;
        for (const Route& candidate : api_routes) {
            if (candidate.path == request.path) route = &candidate;
        }
        if (!asset && !route) {
            refuse(response, 404, "not found");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method != "GET" && request.method != "HEAD") {
            response.set_header("Allow", "GET, HEAD");
            refuse(response, 405, "method not allowed");
            return httplib::Server::HandlerResponse::Handled;
        }

        if (request.params.size() > limits.parameters) {
            refuse(response, 400, "too many parameters");
            return httplib::Server::HandlerResponse::Handled;
        }
        Query query;
        for (const auto& [name, value] : request.params) {
            if (name.size() > limits.parameter_bytes || value.size() > limits.parameter_bytes) {
                refuse(response, 400, "parameter too long");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (!is_utf8(name) || !is_utf8(value)) {
                refuse(response, 400, "parameters must be UTF-8 text");
                return httplib::Server::HandlerResponse::Handled;
            }
            query.emplace_back(name, value);
        }

        if (asset) {
            response.set_header("Content-Security-Policy",
                                "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
            response.set_content(std::string(asset->body), std::string(asset->type));
            return httplib::Server::HandlerResponse::Handled;
        }
        try {
            // An API call is several library calls that share the process-wide instrument and
            // order, so it holds the lock from the first to the last.
            const Arrival_order::Turn turn(arrivals);
            const auto lock = library_lock();
            Answer answer = (service.*(route->call))(query);
            answer_json(response, answer.status, std::move(answer.json));
        } catch (const std::bad_alloc&) {
            refuse(response, 503, "out of memory");
        } catch (...) {
            refuse(response, 500, "internal error");
        }
        return httplib::Server::HandlerResponse::Handled;
    }
};

Server::Server(Service& service, Settings settings)
    : impl(std::make_unique<Impl>(service, std::move(settings))) {
    httplib::Server& http = impl->http;
    const int threads = impl->settings.threads > 0 ? impl->settings.threads : 8;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // httplib's default adds SO_REUSEPORT, which would let a second server share the port
    // unnoticed; address reuse alone lets a restart bind at once.
    http.set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // httplib writes the head and the body of an answer apart; with Nagle's algorithm the
    // body would wait for the client's delayed acknowledgement, some 40 ms a request.
    http.set_tcp_nodelay(true);
    // httplib listens with a backlog of 5, so a connection closed after a few requests and
    // opened again may wait a second for its SYN to be retried: keep a busy one open longer.
    http.set_keep_alive_max_count(1000);
    // Nothing the server answers reads a body.
    http.set_payload_max_length(64 * 1024);
    http.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            return impl->handle(request, response);
        });
}

Server::~Server() {
    stop();
}

int Server::bind() {
    const Settings& settings = impl->settings;
    if (settings.port == 0) {
        impl->port = impl->http.bind_to_any_port(settings.host);
    } else if (impl->http.bind_to_port(settings.host, settings.port)) {
        impl->port = settings.port;
    }
    if (impl->port <= 0) {
        impl->port = -1;
        throw std::runtime_error("cannot listen on " + settings.host + " port " +
                                 std::to_string(settings.port));
    }
    return impl->port;
}

void Server::run() {
    impl->entered = true;
    if (!impl->stopping) impl->http.listen_after_bind();
    impl->finished = true;
}

void Server::stop() {
    impl->stopping = true;
    if (impl->entered) {
        while (!impl->http.is_running() && !impl->finished) std::this_thread::yield();
    }
    impl->http.stop();
}

std::string Server::address() const {
    const std::string& host = impl->settings.host;
    const bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(impl->port) + "/";
}

}  // namespace Velmora::web
