#include "server.h"

#include <zlib.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "TavriloShared.h"
#include "embedded.h"

namespace Velmora::web {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::string_view json_type = "application/json; charset=utf-8";

std::string_view type_of(std::string_view name) {
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".js") || name.ends_with(".mjs")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".json")) return json_type;
    if (name.ends_with(".svg")) return "image/svg+xml";
    if (name.ends_with(".wasm")) return "application/wasm";
    if (name.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

std::string_view reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 421:
            return "Misdirected Request";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Unknown";
    }
}

std::string gzipped(std::string_view bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

// A strong tag: the same bytes always get the same tag, and different bytes almost never.
std::string tag_of(std::string_view bytes, std::string_view suffix) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    static const char hex[] = "0123456789abcdef";
    std::string tag = "\"";
    for (int shift = 60; shift >= 0; shift -= 4) tag += hex[(hash >> shift) & 15];
    tag += "-" + std::to_string(bytes.size());
    return tag + std::string(suffix) + "\"";
}

// One answer as it is sent: both encodings, tags and caching fields made once.
struct Representation {
    int status = 200;
    std::string_view type = json_type;
    std::string body;
    std::string gzip;  // empty: sent as it is
    std::string tag;   // empty: no ETag
    std::string gzip_tag;
    std::string cache_control = "no-store";
    bool page = false;   // a file of the page: its security policy goes with it
    bool close = false;  // the connection ends after it

    std::size_t bytes() const { return body.size() + gzip.size() + 256; }
};
using Shared = std::shared_ptr<const Representation>;

Shared cacheable(int status, std::string_view type, std::string body, int max_age, bool page) {
    auto made = std::make_shared<Representation>();
    made->status = status;
    made->type = type;
    made->page = page;
    made->tag = tag_of(body, "");
    // Small answers gain nothing: a packet either way.
    if (body.size() >= 512) {
        std::string packed = gzipped(body);
        if (!packed.empty() && packed.size() + 64 < body.size()) {
            made->gzip = std::move(packed);
            made->gzip_tag = tag_of(body, "-gz");
        }
    }
    made->body = std::move(body);
    made->cache_control = "public, max-age=" + std::to_string(max_age);
    return made;
}

// The server's own refusals carry fixed texts, so they need no escaping.
Shared refusal(int status, std::string_view message, bool close) {
    auto made = std::make_shared<Representation>();
    made->status = status;
    made->body = "{\"error\": \"" + std::string(message) + "\"}";
    made->close = close;
    return made;
}

std::string http_date() {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    thread_local std::time_t last = 0;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != last) {
        std::tm parts{};
        gmtime_r(&now, &parts);
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                      days[parts.tm_wday % 7], parts.tm_mday, months[parts.tm_mon % 12],
                      parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
        text = buffer;
        last = now;
    }
    return text;
}

// Answers by their normalised request, least recently used first out, bounded in bytes.
// The lists that never change are kept apart and never evicted.
class Answer_cache {
  public:
    explicit Answer_cache(std::size_t capacity_val) : capacity(capacity_val) {}

    Shared find(const std::string& key) {
        const std::lock_guard<std::mutex> guard(mutex);
        if (const auto fixed = pinned.find(key); fixed != pinned.end()) return fixed->second;
        const auto found = index.find(key);
        if (found == index.end()) return nullptr;
        order.splice(order.begin(), order, found->second);
        return found->second->second;
    }

    void put(const std::string& key, const Shared& value, bool pin) {
        const std::size_t size = key.size() * 2 + value->bytes();
        const std::lock_guard<std::mutex> guard(mutex);
        if (pin) {
            pinned.emplace(key, value);
            return;
        }
        // One answer may not push out most of the others.
        if (size > capacity / 8 || index.contains(key)) return;
        order.emplace_front(key, value);
        index.emplace(key, order.begin());
        used += size;
        while (used > capacity && !order.empty()) {
            used -= order.back().first.size() * 2 + order.back().second->bytes();
            index.erase(order.back().first);
            order.pop_back();
        }
    }

  private:
    std::mutex mutex;
    const std::size_t capacity;
    std::size_t used = 0;
    std::list<std::pair<std::string, Shared>> order;
    std::unordered_map<std::string, std::list<std::pair<std::string, Shared>>::iterator> index;
    std::map<std::string, Shared> pinned;
};

// The library works on one call at a time, so its calls wait on one thread in the order they
// arrive; each arrival wakes that thread alone, and connection threads never wait on the
// lock.
class Library_queue {
  public:
    explicit Library_queue(std::size_t limit_val) : limit(limit_val), worker([this] { work(); }) {}
    ~Library_queue() { stop(); }

    // False when the queue is full or stopping: the caller answers 503.
    bool push(std::function<void()> job) {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            if (stopping || jobs.size() >= limit) return false;
            jobs.push_back(std::move(job));
        }
        arrived.notify_one();
        return true;
    }

    void stop() {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            stopping = true;
        }
        arrived.notify_one();
        if (worker.joinable()) worker.join();
        std::deque<std::function<void()>> left;
        {
            const std::lock_guard<std::mutex> guard(mutex);
            left.swap(jobs);
        }
    }

  private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> guard(mutex);
                arrived.wait(guard, [this] { return stopping || !jobs.empty(); });
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    const std::size_t limit;
    std::thread worker;  // last: it starts once the rest is ready
};

// Open connections, in all and per client address.
class Connection_count {
  public:
    Connection_count(int total_val, int per_address_val)
        : total_limit(total_val), per_address(per_address_val) {}

    bool admit(const asio::ip::address& address) {
        const std::lock_guard<std::mutex> guard(mutex);
        if (total >= total_limit) return false;
        int& from = by_address[address];
        if (per_address > 0 && from >= per_address) {
            if (from == 0) by_address.erase(address);
            return false;
        }
        ++from;
        ++total;
        return true;
    }
    void release(const asio::ip::address& address) {
        const std::lock_guard<std::mutex> guard(mutex);
        --total;
        const auto found = by_address.find(address);
        if (found != by_address.end() && --found->second == 0) by_address.erase(found);
    }

  private:
    std::mutex mutex;
    const int total_limit;
    const int per_address;
    int total = 0;
    std::map<asio::ip::address, int> by_address;
};

using Call = Answer (Service::*)(const Query&);

struct Route {
    std::string_view path;
    Call call;
    bool fixed;  // the same answer for every request without parameters: made once
};

constexpr Route api_routes[] = {
    {"/api/search", &Service::search, false},
    {"/api/name", &Service::name, false},
    {"/api/types", &Service::types, true},
    {"/api/instruments", &Service::instruments, true},
};

const Route* find_route(std::string_view path) {
    for (const Route& route : api_routes) {
        if (route.path == path) return &route;
    }
    return nullptr;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

// A connection as the server sees it when it stops.
class Open_connection {
  public:
    virtual void close_now() = 0;

  protected:
    ~Open_connection() = default;
};

struct Server::Impl {
    Service& service;
    Settings settings;
    Connection_count connections;
    Answer_cache cache;
    std::map<std::string, Shared, std::less<>> assets;  // by path
    std::vector<std::string> allowed_names;
    asio::ip::address bound_address;
    bool wildcard = false;
    std::atomic<bool> stopping{false};
    int port = -1;
    std::mutex open_mutex;
    std::set<Open_connection*> open;
    // Sessions reach the members above while the I/O context destroys what is left of them,
    // so it comes after them; the queue's jobs hold sessions, so it comes after the context.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::steady_timer accept_pause{io};
    Library_queue library;

    Impl(Service& service_val, Settings settings_val)
        : service(service_val),
          settings(std::move(settings_val)),
          connections(settings.connections, settings.per_address),
          cache(settings.cache_bytes),
          library(settings.queue) {
        for (std::size_t i = 0; i < embedded_file_count; ++i) {
            const Embedded_file& file = embedded_files[i];
            const std::string path = file.name == "index.html" ? "/" : "/" + std::string(file.name);
            assets.emplace(path, cacheable(200, type_of(file.name), std::string(file.body),
                                           settings.max_age, true));
        }
        for (const std::string& name : settings.allowed_hosts) {
            allowed_names.push_back(lowered(name));
        }
    }

    // Whether a Host header names this server: an allowed name, the address it listens on
    // (any address when it listens on all), or localhost on loopback. A name the server does
    // not know is how a page elsewhere reaches it through DNS rebinding.
    bool host_allowed(std::string_view host) const {
        if (host.empty()) return true;  // HTTP/1.0 without one
        std::string_view name = host;
        if (name.front() == '[') {
            const std::size_t close = name.find(']');
            if (close == std::string_view::npos) return false;
            name = name.substr(1, close - 1);
        } else if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
            name = name.substr(0, colon);
        }
        if (!name.empty() && name.back() == '.') name.remove_suffix(1);
        const std::string lower = lowered(name);
        for (const std::string& allowed : allowed_names) {
            if (lower == allowed) return true;
        }
        boost::system::error_code error;
        const asio::ip::address address = asio::ip::make_address(lower, error);
        if (!error) return wildcard || address == bound_address;
        return lower == "localhost" && (wildcard || bound_address.is_loopback());
    }

    void accept();
};

namespace {

class Session final : public std::enable_shared_from_this<Session>, public Open_connection {
  public:
    Session(Server::Impl& server_val, tcp::socket socket_val, asio::ip::address address_val)
        : server(server_val),
          socket(std::move(socket_val)),
          timer(socket.get_executor()),
          address(std::move(address_val)) {
        const std::lock_guard<std::mutex> guard(server.open_mutex);
        server.open.insert(this);
    }
    ~Session() {
        {
            const std::lock_guard<std::mutex> guard(server.open_mutex);
            server.open.erase(this);
        }
        server.connections.release(address);
    }

    void start() { next_request(); }

    // Only once no thread runs the connections.
    void close_now() override {
        boost::system::error_code ignored;
        timer.cancel();
        socket.close(ignored);
    }

  private:
    // What the answer to the current request depends on besides the answer itself.
    struct Asked {
        bool head_only = false;
        bool gzip = false;
        bool close = false;
        bool old_client = false;  // HTTP/1.0: kept only when the answer says so
        std::string if_none_match;
    };

    void set_deadline(Clock::time_point when) {
        timer.expires_at(when);
        timer.async_wait([self = shared_from_this()](boost::system::error_code error) {
            if (error) return;  // moved or cancelled
            boost::system::error_code ignored;
            self->socket.close(ignored);
        });
    }

    std::size_t head_limit() const {
        return server.settings.limits.header_bytes + server.settings.limits.target + 64;
    }

    void next_request() {
        // A head ends at its empty line; one made with bare LFs ends there too, to be refused
        // rather than waited for.
        const std::size_t from = scanned > 3 ? scanned - 3 : 0;
        const std::size_t crlf = in.find("\r\n\r\n", from);
        const std::size_t lf = in.find("\n\n", from);
        if (crlf != std::string::npos || lf != std::string::npos) {
            handle(std::min(crlf == std::string::npos ? in.size() : crlf + 4,
                            lf == std::string::npos ? in.size() : lf + 2));
            return;
        }
        scanned = in.size();
        if (in.size() > head_limit()) {
            answer(refusal(431, "request headers too large", true), Asked{});
            return;
        }
        const auto& settings = server.settings;
        // Idle between requests; once a request has begun, all of its head by one deadline,
        // however slowly it trickles in.
        set_deadline(in.empty() ? Clock::now() + settings.idle_timeout
                                : request_start + settings.header_timeout);
        socket.async_read_some(
            asio::buffer(chunk),
            [self = shared_from_this()](boost::system::error_code error, std::size_t got) {
                if (error) {
                    boost::system::error_code ignored;
                    self->timer.cancel();
                    self->socket.close(ignored);
                    return;
                }
                if (self->in.empty()) self->request_start = Clock::now();
                self->in.append(self->chunk.data(), got);
                self->next_request();
            });
    }

    void handle(std::size_t length) {
        const Head head = read_head(std::string_view(in).substr(0, length), server.settings.limits);
        in.erase(0, length);
        scanned = 0;
        request_start = Clock::now();  // for a request already waiting behind this one
        Asked asked;
        asked.head_only = head.method == "HEAD";
        if (head.refusal) {
            answer(refusal(head.refusal.status, head.refusal.message, true), asked);
            return;
        }
        if (!server.host_allowed(head.host)) {
            answer(refusal(421, "unknown host", true), asked);
            return;
        }
        asked.gzip = head.accepts_gzip;
        asked.if_none_match = head.if_none_match;
        asked.old_client = head.version == 10;
        // A body is never read, so what follows it cannot be told from a request.
        asked.close = !head.keep_alive || head.has_body;

        const auto asset = server.assets.find(head.path);
        const Route* route = find_route(head.path);
        if (asset == server.assets.end() && !route) {
            answer(refusal(404, "not found", asked.close), asked);
            return;
        }
        if (head.method != "GET" && head.method != "HEAD") {
            answer(refusal(405, "method not allowed", asked.close), asked);
            return;
        }
        if (head.has_body) {
            answer(refusal(413, "request bodies are not accepted", true), asked);
            return;
        }
        Query_reading reading = read_query(head.query, server.settings.limits);
        if (reading.refusal) {
            answer(refusal(reading.refusal.status, reading.refusal.message, asked.close), asked);
            return;
        }
        if (asset != server.assets.end()) {
            answer(asset->second, asked);
            return;
        }
        std::string key;
        try {
            key = server.service.cache_key(route->path, reading.query);
        } catch (...) {
            answer(refusal(500, "internal error", asked.close), asked);
            return;
        }
        if (Shared cached = server.cache.find(key)) {
            answer(cached, asked);
            return;
        }
        const bool pin = route->fixed && reading.query.empty();
        // No deadline while the library works: the call is bounded, and the answer waits.
        timer.cancel();
        const bool queued = server.library.push([self = shared_from_this(), route,
                                                 query = std::move(reading.query),
                                                 key = std::move(key), pin, asked]() mutable {
            std::optional<Answer> answer;
            Shared failed;
            try {
                const auto lock = library_lock();
                answer = (self->server.service.*(route->call))(query);
            } catch (const std::bad_alloc&) {
                failed = refusal(503, "out of memory", asked.close);
            } catch (...) {
                failed = refusal(500, "internal error", asked.close);
            }
            // Written, compressed and sent on a connection thread, outside the lock.
            asio::post(self->socket.get_executor(), [self, answer = std::move(answer), failed,
                                                     key = std::move(key), pin, asked]() mutable {
                if (!failed && answer->write) {
                    try {
                        answer->json = answer->write();
                    } catch (const std::bad_alloc&) {
                        failed = refusal(503, "out of memory", asked.close);
                    } catch (...) {
                        failed = refusal(500, "internal error", asked.close);
                    }
                    answer->write = nullptr;
                }
                if (failed) {
                    self->answer(failed, asked);
                    return;
                }
                Shared made = cacheable(answer->status, json_type, std::move(answer->json),
                                        self->server.settings.max_age, false);
                self->server.cache.put(key, made, pin);
                self->answer(made, asked);
            });
        });
        if (!queued) answer(refusal(503, "server busy", true), asked);
    }

    void answer(const Shared& made, const Asked& asked) {
        const bool gzip = asked.gzip && !made->gzip.empty();
        const std::string& tag = gzip ? made->gzip_tag : made->tag;
        const bool unchanged = made->status == 200 && !tag.empty() &&
                               !asked.if_none_match.empty() && none_match(asked.if_none_match, tag);
        const int status = unchanged ? 304 : made->status;
        const std::string& body = gzip ? made->gzip : made->body;
        closing = asked.close || made->close;

        out.clear();
        out += "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason(status)) + "\r\n";
        out += "Date: " + http_date() + "\r\n";
        if (!unchanged) {
            out += "Content-Type: " + std::string(made->type) + "\r\n";
            out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            if (gzip) out += "Content-Encoding: gzip\r\n";
        }
        out += "Cache-Control: " + made->cache_control + "\r\n";
        if (!tag.empty()) {
            out += "ETag: " + tag + "\r\n";
            // Ranges are never served: every answer goes whole.
            out += "Accept-Ranges: none\r\n";
        }
        if (!made->gzip.empty()) out += "Vary: Accept-Encoding\r\n";
        out += "X-Content-Type-Options: nosniff\r\n";
        if (made->page) {
            out +=
                "Content-Security-Policy: default-src 'self'; img-src 'self' data:; "
                "frame-ancestors 'none'\r\n";
        }
        if (status == 405) out += "Allow: GET, HEAD\r\n";
        if (status == 503) out += "Retry-After: 1\r\n";
        if (closing) {
            out += "Connection: close\r\n";
        } else if (asked.old_client) {
            out += "Connection: keep-alive\r\n";
        }
        out += "\r\n";

        const std::array<asio::const_buffer, 2> buffers = {
            asio::buffer(out), asio::buffer(asked.head_only || unchanged ? std::string_view()
                                                                         : std::string_view(body))};
        set_deadline(Clock::now() + server.settings.write_timeout);
        asio::async_write(
            socket, buffers,
            [self = shared_from_this(), made](boost::system::error_code error, std::size_t) {
                if (error) {
                    boost::system::error_code ignored;
                    self->timer.cancel();
                    self->socket.close(ignored);
                } else if (self->closing) {
                    self->finish();
                } else {
                    self->next_request();
                }
            });
    }

    // Ends the connection without losing the answer: a close with unread bytes waiting would
    // reset the connection, and the client might lose the answer before reading it. So the
    // sending side closes, and what the client still sends is read and dropped for a moment.
    void finish() {
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        set_deadline(Clock::now() + std::chrono::seconds(2));
        drain();
    }

    void drain() {
        socket.async_read_some(
            asio::buffer(chunk),
            [self = shared_from_this()](boost::system::error_code error, std::size_t got) {
                self->drained += got;
                if (error || self->drained > (1u << 20)) {
                    boost::system::error_code ignored;
                    self->timer.cancel();
                    self->socket.close(ignored);
                    return;
                }
                self->drain();
            });
    }

    Server::Impl& server;
    tcp::socket socket;
    asio::steady_timer timer;
    const asio::ip::address address;
    std::string in;
    std::size_t scanned = 0;  // bytes of `in` already searched for the end of a head
    Clock::time_point request_start;
    std::array<char, 4096> chunk;  // a head is seldom more; thousands of connections hold one
    std::string out;
    bool closing = false;
    std::size_t drained = 0;
};

// The answer to a connection beyond the caps, sent without waiting: it fits the empty send
// buffer of a new socket.
void turn_away(tcp::socket& socket) {
    static const std::string body = "{\"error\": \"too many connections\"}";
    static const std::string busy =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
        "Content-Length: " +
        std::to_string(body.size()) +
        "\r\nRetry-After: 1\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
    boost::system::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(busy), ignored);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    socket.close(ignored);
}

}  // namespace

void Server::Impl::accept() {
    acceptor.async_accept(
        asio::make_strand(io), [this](boost::system::error_code error, tcp::socket socket) {
            if (!acceptor.is_open()) return;
            if (error) {
                // Out of descriptors, say: try again shortly rather than spin.
                accept_pause.expires_after(std::chrono::milliseconds(50));
                accept_pause.async_wait([this](boost::system::error_code) {
                    if (acceptor.is_open()) accept();
                });
                return;
            }
            boost::system::error_code ignored;
            const tcp::endpoint remote = socket.remote_endpoint(ignored);
            if (!ignored && connections.admit(remote.address())) {
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<Session>(*this, std::move(socket), remote.address())->start();
            } else {
                turn_away(socket);
            }
            accept();
        });
}

Server::Server(Service& service, Settings settings)
    : impl(std::make_unique<Impl>(service, std::move(settings))) {}

Server::~Server() {
    stop();
}

int Server::bind() {
    const Settings& settings = impl->settings;
    const auto failed = [&] {
        return std::runtime_error("cannot listen on " + settings.host + " port " +
                                  std::to_string(settings.port));
    };
    boost::system::error_code error;
    tcp::endpoint endpoint;
    const asio::ip::address address = asio::ip::make_address(settings.host, error);
    if (!error) {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(settings.port));
    } else {
        tcp::resolver resolver(impl->io);
        const auto found = resolver.resolve(settings.host, std::to_string(settings.port), error);
        if (error || found.empty()) throw failed();
        endpoint = found.begin()->endpoint();
    }
    tcp::acceptor& acceptor = impl->acceptor;
    acceptor.open(endpoint.protocol(), error);
    // Address reuse lets a restart bind at once; never SO_REUSEPORT, which would let a second
    // server share the port unnoticed.
    if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        acceptor.close(error);
        throw failed();
    }
    impl->bound_address = endpoint.address();
    impl->wildcard = endpoint.address().is_unspecified();
    impl->port = acceptor.local_endpoint().port();
    return impl->port;
}

void Server::run() {
    if (impl->stopping || !impl->acceptor.is_open()) return;
    impl->accept();
    const int count = std::max(1, impl->settings.threads);
    std::vector<std::thread> threads;
    for (int i = 1; i < count; ++i) threads.emplace_back([this] { impl->io.run(); });
    impl->io.run();
    for (std::thread& thread : threads) thread.join();
    impl->library.stop();
    // The clients see their connections end now, not when the server is destroyed; what the
    // closing completes is run off here, so that the connections' memory goes too.
    {
        boost::system::error_code ignored;
        impl->acceptor.close(ignored);
        const std::lock_guard<std::mutex> guard(impl->open_mutex);
        for (Open_connection* connection : impl->open) connection->close_now();
    }
    impl->io.restart();
    impl->io.poll();
}

void Server::stop() {
    impl->stopping = true;
    impl->io.stop();
}

std::string Server::address() const {
    const std::string& host = impl->settings.host;
    const bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(impl->port) + "/";
}

}  // namespace Velmora::web
