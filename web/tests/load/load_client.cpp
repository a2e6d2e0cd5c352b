// Searches on many kept-alive connections while idle and slowloris connections stay open,
// checking every answer; then, given the server's process id, stops the server with SIGTERM
// and times how long its connections take to end. Only 127.0.0.1 is contacted, and every
// loop is bounded in count and time.
//
//   load_client PORT REQUESTS CONNECTIONS IDLE SLOW cached|uncached [SERVER_PID]
//
// cached: every request asks chord=Am7, and every answer must be the first one byte for
// byte. uncached: every request asks something no earlier one did, and every answer must be
// that chord's object. Prints one summary line; exits 0 when nothing went wrong.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int port = 0;

int connect_to_server() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    const timeval timeout = {10, 0};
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
    return fd;
}

bool send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One answer on a kept connection: its status and body, or status 0 when the connection
// failed.
struct Reply {
    int status = 0;
    std::string body;
};

Reply read_reply(int fd, std::string& in) {
    Reply reply;
    char buffer[65536];
    std::size_t end;
    while ((end = in.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return reply;
        in.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string head = in.substr(0, end);
    in.erase(0, end + 4);
    const std::size_t at = head.find("Content-Length: ");
    const std::size_t length =
        at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 16, nullptr, 10);
    while (in.size() < length) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return reply;
        in.append(buffer, static_cast<std::size_t>(n));
    }
    reply.status = head.size() > 12 ? std::atoi(head.c_str() + 9) : -1;
    reply.body = in.substr(0, length);
    in.erase(0, length);
    return reply;
}

constexpr const char* chords[] = {"Am7", "C",     "G7", "Dm", "E7", "F",
                                  "Bb",  "Gmaj7", "D",  "Em", "A7", "Cm"};
constexpr const char* orders[] = {"natural", "fret", "ease", "music"};

// The i-th uncached request: a different chord, capo, limit and order for every i below
// 12 * 12 * 100 * 4.
std::string uncached_query(int i, std::string& chord) {
    chord = chords[i % 12];
    i /= 12;
    const int capo = i % 12;
    i /= 12;
    const int limit = 1 + i % 100;
    i /= 100;
    return "chord=" + chord + "&capo=" + std::to_string(capo) + "&limit=" + std::to_string(limit) +
           "&order=" + orders[i % 4];
}

std::string request(const std::string& query) {
    return "GET /api/search?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Whether the server has closed `fd`, waiting at most `ms`.
bool closed_by_server(int fd, int ms) {
    pollfd poll_fd = {fd, POLLIN, 0};
    if (poll(&poll_fd, 1, ms) <= 0) return false;
    char byte;
    const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: load_client PORT REQUESTS CONNECTIONS IDLE SLOW cached|uncached "
                     "[SERVER_PID]\n");
        return 2;
    }
    port = std::atoi(argv[1]);
    const int requests = std::atoi(argv[2]);
    const int connections = std::atoi(argv[3]);
    const int idle_count = std::atoi(argv[4]);
    const int slow_count = std::atoi(argv[5]);
    const bool cached = std::string(argv[6]) == "cached";
    const pid_t server = argc > 7 ? static_cast<pid_t>(std::atoi(argv[7])) : 0;

    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    std::vector<int> idle;
    for (int i = 0; i < idle_count; ++i) {
        const int fd = connect_to_server();
        if (fd < 0) {
            std::fprintf(stderr, "cannot open idle connection %d\n", i);
            return 1;
        }
        idle.push_back(fd);
    }
    // Slowloris: a head begun and fed a byte a second, never finished. A connection the
    // server cuts at its deadline is opened again at once.
    std::atomic<bool> done{false};
    std::atomic<int> slow_cut{0};
    std::vector<int> slow(static_cast<std::size_t>(slow_count), -1);
    std::mutex slow_mutex;
    const std::string slow_start =
        "GET /api/search?chord=Am7 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    for (int& fd : slow) {
        fd = connect_to_server();
        if (fd < 0 || !send_all(fd, slow_start)) {
            std::fprintf(stderr, "cannot open a slow connection\n");
            return 1;
        }
    }
    std::thread slowloris([&] {
        while (!done) {
            for (int s = 0; s < 10 && !done; ++s)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::lock_guard<std::mutex> guard(slow_mutex);
            for (int& fd : slow) {
                if (done) break;
                if (send_all(fd, "a")) continue;
                ++slow_cut;
                close(fd);
                fd = connect_to_server();
                if (fd >= 0) send_all(fd, slow_start);
            }
        }
    });

    std::string expected;
    if (cached) {
        const int fd = connect_to_server();
        std::string in;
        if (fd < 0 || !send_all(fd, request("chord=Am7"))) return 1;
        const Reply first = read_reply(fd, in);
        close(fd);
        if (first.status != 200) {
            std::fprintf(stderr, "the first search got %d\n", first.status);
            return 1;
        }
        expected = first.body;
    }

    std::atomic<int> next{0};
    std::atomic<int> errors{0};
    std::atomic<int> wrong{0};
    std::mutex merge;
    std::vector<double> latencies;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int c = 0; c < connections; ++c) {
        workers.emplace_back([&] {
            std::vector<double> mine;
            int fd = connect_to_server();
            std::string in;
            for (int i; (i = next++) < requests && Clock::now() < deadline;) {
                std::string chord = "Am7";
                const std::string query = cached ? "chord=Am7" : uncached_query(i, chord);
                const auto sent = Clock::now();
                Reply reply;
                if (fd >= 0 && send_all(fd, request(query))) reply = read_reply(fd, in);
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                if (reply.status == 0) {
                    ++errors;
                    if (fd >= 0) close(fd);
                    fd = connect_to_server();
                    in.clear();
                    continue;
                }
                const bool right =
                    reply.status == 200 &&
                    (cached ? reply.body == expected
                            : reply.body.rfind("{\"chord\": \"" + chord + "\"", 0) == 0 &&
                                  reply.body.find("\"fingerings\": [") != std::string::npos);
                if (!right && wrong++ < 3) {
                    std::fprintf(stderr, "wrong answer %d to %s: %.120s\n", reply.status,
                                 query.c_str(), reply.body.c_str());
                }
            }
            if (fd >= 0) close(fd);
            const std::lock_guard<std::mutex> guard(merge);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    int idle_open = 0;
    for (const int fd : idle) idle_open += closed_by_server(fd, 0) ? 0 : 1;

    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double share) {
        if (latencies.empty()) return 0.0;
        return latencies[std::min(
            latencies.size() - 1,
            static_cast<std::size_t>(share * static_cast<double>(latencies.size())))];
    };
    const int done_requests = static_cast<int>(latencies.size());

    // Stopped with every idle and slow connection still open: all of them must end soon.
    double stop_ms = -1;
    if (server > 0) {
        const auto stop_start = Clock::now();
        kill(server, SIGTERM);
        done = true;
        slowloris.join();
        bool all = true;
        for (const int fd : idle) all = closed_by_server(fd, 10'000) && all;
        for (const int fd : slow) all = (fd < 0 || closed_by_server(fd, 10'000)) && all;
        if (all)
            stop_ms = std::chrono::duration<double, std::milli>(Clock::now() - stop_start).count();
    } else {
        done = true;
        slowloris.join();
    }
    for (const int fd : idle) close(fd);
    for (const int fd : slow) {
        if (fd >= 0) close(fd);
    }

    std::printf(
        "load: mode=%s requests=%d connections=%d idle=%d slow=%d seconds=%.2f rps=%.0f "
        "p50_ms=%.2f p99_ms=%.2f max_ms=%.2f errors=%d wrong=%d idle_open=%d "
        "slow_cut=%d stop_ms=%.0f\n",
        cached ? "cached" : "uncached", done_requests, connections, idle_count, slow_count, seconds,
        done_requests / seconds, at(0.5), at(0.99), latencies.empty() ? 0.0 : latencies.back(),
        errors.load(), wrong.load(), idle_open, slow_cut.load(), stop_ms);
    const bool stopped = server == 0 || stop_ms >= 0;
    return done_requests == requests && errors == 0 && wrong == 0 && idle_open == idle_count &&
                   stopped
               ? 0
               : 1;
}
