// The web server: one page and a JSON API over HTTP/1.1, on Boost.Beast's parser and Asio. The
// answers of the API come from a Service that the host of the server supplies; the server
// keeps to HTTP: strict framing, size limits, deadlines, routes and methods, a cache of
// answers, and one library call at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "request.h"

namespace Velmora::web {

// One answer of the API: the status and a JSON body, or what writes the body once the
// library's lock is released, on another thread; it may use the library's calls (each takes
// the lock) but not its process-wide state.
struct Answer {
    Answer(int status_val, std::string json_val) : status(status_val), json(std::move(json_val)) {}
    Answer(int status_val, std::function<std::string()> write_val)
        : status(status_val), write(std::move(write_val)) {}

    int status;
    std::string json;
    std::function<std::string()> write;
};

// The API calls. The server makes one call at a time, holding the library's lock, so a call
// may set the library's process-wide state (the instrument, the order) and search under it.
// Names and values arrive as valid UTF-8 within the size limits.
class Service {
  public:
    virtual ~Service() = default;
    virtual Answer search(const Query& query) = 0;
    virtual Answer name(const Query& query) = 0;
    virtual Answer types(const Query& query) = 0;
    virtual Answer instruments(const Query& query) = 0;
    // The key an answer is cached under: requests with the same key get the same answer.
    // Called without the lock and from several threads at once, so it may not touch the
    // library. The default is the query as given.
    virtual std::string cache_key(std::string_view path, const Query& query) {
        // Lengths first, so that no name or value can pass for a boundary.
        std::string key(path);
        for (const auto& [name, value] : query) {
            key += '&' + std::to_string(name.size()) + ':' + name + std::to_string(value.size()) +
                   ':' + value;
        }
        return key;
    }
};

struct Settings {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
    Limits limits;
    // Names the Host header may carry besides the address served (and "localhost" on a
    // loopback or wildcard address), for a server reached under a public name.
    std::vector<std::string> allowed_hosts;
    int threads = 4;           // threads reading and writing connections
    int connections = 4096;    // open at once; beyond them a connection gets 503
    int per_address = 256;     // open at once from one client address; 0: no cap
    std::size_t queue = 1024;  // API calls waiting for the library; beyond them 503
    std::size_t cache_bytes = 64u << 20;
    int max_age = 3600;  // seconds a client or proxy may keep an answer
    std::chrono::milliseconds header_timeout{10'000};  // from a request's first byte
    std::chrono::milliseconds idle_timeout{15'000};    // between requests
    std::chrono::milliseconds write_timeout{30'000};
};
class Server {
  public:
    Server(Service& service, Settings settings);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the port and starts listening; throws std::runtime_error when it cannot. Returns
    // the port, the one the system chose when the settings ask for 0.
    int bind();
    // Serves connections until stop(); call after bind().
    void run();
    // Ends run() at once whatever the clients do (open connections are dropped); safe from
    // any thread, before or after run() has begun. The thread that runs run() must be joined
    // before the server is destroyed.
    void stop();

    // "http://127.0.0.1:8080/" once bound; IPv6 hosts in brackets.
    std::string address() const;

    struct Impl;  // the connections reach it, all within server.cpp

  private:
    std::unique_ptr<Impl> impl;
};

}  // namespace Velmora::web
