// Sends malformed requests to a server on loopback and checks each answer: random and
// oversized parameters, bad UTF-8, paths that climb with "..", other methods, oversized
// headers, and requests cut short. Usage: malformed_client PORT COUNT [SEED]; exits 0 when
// every answer is a refusal of the right kind, then checks that a good search still works.
// Only 127.0.0.1 is ever contacted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Request {
    std::string kind;
    std::string bytes;
    bool cut = false;         // half-closed after the bytes: the server may only hang up
    std::vector<int> expect;  // statuses that count as right
};

std::string percent_encoded(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string get(const std::string& target, const std::string& headers = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Connection: close\r\n\r\n";
}

Request make_request(std::mt19937& random) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto junk = [&](int length, bool utf8_break) {
        std::string bytes;
        for (int i = 0; i < length; ++i) bytes += static_cast<char>(random() & 0xFF);
        if (utf8_break) bytes += '\xFF';
        return bytes;
    };
    switch (pick(12)) {
        case 0:  // a random name the API does not know
            return {"unknown parameter",
                    get("/api/search?chord=C&z" + percent_encoded(junk(pick(8), false)) + "=" +
                        percent_encoded(junk(pick(20), false))),
                    false,
                    {400}};
        case 1:  // bytes that are no UTF-8
            return {"bad UTF-8",
                    get("/api/search?chord=" + percent_encoded(junk(1 + pick(30), true))),
                    false,
                    {400}};
        case 2:  // one parameter beyond its limit
            return {"oversized parameter",
                    get("/api/search?chord=" + std::string(1025 + pick(2500), 'C')),
                    false,
                    {400}};
        case 3: {  // too many parameters
            std::string target = "/api/search?chord=C";
            for (int i = 0, n = 33 + pick(40); i < n; ++i) target += "&limit=" + std::to_string(i);
            return {"too many parameters", get(target), false, {400}};
        }
        case 4: {  // paths that climb
            static const char* const paths[] = {
                "/../../etc/passwd",    "/%2e%2e/%2e%2e/etc/passwd", "/api/../api/search?chord=C",
                "/api/search/../types", "/./api/search?chord=C",     "/..%2f..%2fetc%2fpasswd",
                "/api/search%2f..",     "/static/../../../x"};
            return {"climbing path", get(paths[pick(8)]), false, {404}};
        }
        case 5: {  // other methods on a page that exists
            static const char* const methods[] = {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"};
            return {"other method",
                    std::string(methods[pick(5)]) +
                        " /api/search?chord=C HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                        "0\r\nConnection: close\r\n\r\n",
                    false,
                    {405}};
        }
        case 6: {  // bad values for the command's options
            static const char* const values[] = {"capo=-5",   "frets=abc",        "order=zz",
                                                 "rule=junk", "limit=-1",         "span=99",
                                                 "tuning=Q9", "rule=top-pitch<X", "chord=H7"};
            return {"bad value",
                    get(std::string("/api/search?chord=C&") + values[pick(9)]),
                    false,
                    {400}};
        }
        case 7: {  // many or large headers
            std::string headers;
            if (pick(2) == 0) {
                for (int i = 0, n = 65 + pick(60); i < n; ++i)
                    headers += "X-" + std::to_string(i) + ": 1\r\n";
            } else {
                for (int i = 0; i < 3; ++i)
                    headers += "X-Big" + std::to_string(i) + ": " + std::string(6000, 'h') + "\r\n";
            }
            return {"oversized headers", get("/api/search?chord=C", headers), false, {431}};
        }
        case 8: {  // a request cut short, then the client stops sending
            std::string whole = get("/api/search?chord=Am7&capo=2");
            whole.resize(1 + static_cast<std::size_t>(pick(static_cast<int>(whole.size()) - 5)));
            return {"cut short", whole, true, {400}};
        }
        case 9:  // a request line beyond the server's limit
            return {"oversized line",
                    get("/api/search?chord=" + std::string(9000 + pick(4000), 'C')),
                    false,
                    {414}};
        case 10: {  // not HTTP
            std::string bytes = junk(1 + pick(200), false);
            for (char& c : bytes) {
                if (c == '\r' || c == '\n') c = ' ';
            }
            return {"garbage", bytes + "\r\n\r\n", false, {400}};
        }
        default:  // an unknown page
            return {"unknown path",
                    get("/" + percent_encoded(junk(1 + pick(12), false))),
                    false,
                    {404}};
    }
}

// The status of the answer, 0 when the server hung up without one, -1 on a socket error.
int send_request(int port, const Request& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    timeval timeout = {15, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    std::size_t sent = 0;
    while (sent < request.bytes.size()) {
        const ssize_t n =
            send(fd, request.bytes.data() + sent, request.bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the server may refuse before it has read everything
        sent += static_cast<std::size_t>(n);
    }
    if (request.cut) shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[4096];
    while (answer.find("\r\n") == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (answer.empty()) return 0;
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return -1;
    return std::atoi(answer.c_str() + 9);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: malformed_client PORT COUNT [SEED]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int count = std::atoi(argv[2]);
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u;
    constexpr int threads = 8;
    std::atomic<int> next{0};
    std::atomic<int> wrong{0};
    std::mutex mutex;
    std::map<std::string, std::map<int, int>> seen;  // kind, status: count
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::mt19937 random(seed * 1000u + static_cast<unsigned>(t));
            while (next++ < count) {
                const Request request = make_request(random);
                const int status = send_request(port, request);
                bool right = false;
                for (int expected : request.expect) right = right || status == expected;
                // A request cut inside its first line leaves nothing to answer.
                if (request.cut && status == 0) right = true;
                std::lock_guard lock(mutex);
                ++seen[request.kind][status];
                if (!right) {
                    if (wrong++ < 5) {
                        std::fprintf(stderr, "%s: status %d for %.80s\n", request.kind.c_str(),
                                     status, request.bytes.c_str());
                    }
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (const auto& [kind, statuses] : seen) {
        std::printf("  %-20s", kind.c_str());
        for (const auto& [status, n] : statuses) {
            std::printf(" %s:%d", status == 0 ? "closed" : std::to_string(status).c_str(), n);
        }
        std::printf("\n");
    }
    const int after =
        send_request(port, {"good search", get("/api/search?chord=Am7"), false, {200}});
    std::printf("malformed: %d requests, %d answered wrongly; a search afterwards: %d\n", count,
                wrong.load(), after);
    return wrong == 0 && after == 200 ? 0 : 1;
}
