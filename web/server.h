// The web server: one page and a JSON API over HTTP, on cpp-httplib. The answers of the API
// come from a Service that the host of the server supplies; the server keeps to HTTP: size
// limits, routes, methods, and one library call at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmora::web {

// The parameters of a request in the order given; a name may repeat ("rule").
using Query = std::vector<std::pair<std::string, std::string>>;

// One answer of the API: the status and a JSON body.
struct Answer {
    int status = 200;
    std::string json;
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
};

// What one request may carry; a request beyond them gets 400 before any handler runs.
struct Limits {
    std::size_t target = 4096;  // path and query as sent, in bytes
    std::size_t headers = 64;   // header fields
    std::size_t header_bytes = 16384;
    std::size_t parameters = 32;
    std::size_t parameter_bytes = 1024;  // one name or value, decoded
};

struct Settings {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
    Limits limits;
    // httplib gives each open connection a thread for as long as it is kept alive, and a
    // connection beyond them waits for one to close: room for a classroom's browsers (a few
    // connections each) and a load test's 64.
    int threads = 128;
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
    // Ends run(); safe from any thread, before or after run() has begun. The thread that runs
    // run() must be joined before the server is destroyed.
    void stop();

    // "http://127.0.0.1:8080/" once bound; IPv6 hosts in brackets.
    std::string address() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Velmora::web
