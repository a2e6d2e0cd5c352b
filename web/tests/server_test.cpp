// The web server over loopback: routes, methods, size limits, and the library driven from
// many connections at once (run under ThreadSanitizer by the tsan preset).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TavriloShared.h"
#include "server.h"

namespace {

using namespace Velmora;

// Searches with the library as a host of the server would: the instrument from the query,
// then the search, so that an answer is right only if no other request ran in between.
class Library_service : public web::Service {
  public:
    // Three counters tell the tests how the server calls this. calls_inside goes up on entry and
    // comes down before the thrown error, before the refusal and before a normal answer, so it
    // covers the library work but not the later writing of a slow answer.
    web::Answer search(const web::Query& query) override {
        ++searches;
        // inside is the value after this call's own increment: 1 when it is alone, 2 when another
        // call has not left yet. ServerThreadsShareTheLibrarySafely demands that the peak stays 1.
        const int inside = ++calls_inside;
        max_inside = std::max(max_inside.load(), inside);
        // A map holds one value per name, so a repeated parameter is reduced to one here. types()
        // counts the query itself and still sees the repeats.
        std::map<std::string, std::string> values(query.begin(), query.end());
        // A switch for the tests: the exception leaves through the server, which must answer 500
        // with its own text and not pass on "broken".
        if (values.contains("throw")) {
            --calls_inside;
            throw std::runtime_error("broken");
        }
        // True only when this search starts while a slow answer is still being written, which is
        // the overlap WritesAnswersOutsideTheLibrarysLock wants to see.
        if (writing) overlapped = true;
        ChordFinder finder;
        // Without a capo parameter the search runs at 0. The capo changes the instrument, so the
        // same chord with capo=2 is a different request with its own answer.
        const int capo = values.contains("capo") ? std::stoi(values["capo"]) : 0;
        finder.SetGuitar(ChordFinder::GetStandardTuning(), 12, capo, 4);
        finder.ChordSpec(from_utf8(values["chord"]));
        std::string answer;
        try {
            finder.Search();
            answer = "{\"count\": " + std::to_string(finder.SearchResults().Count());
            answer += ", \"first\": \"" + to_utf8(finder.SearchResults()[0].TextNotation()) + "\"}";
        } catch (const InvalidChordSpecException& error) {
            // A chord the library cannot read is the caller's error: its message goes out with
            // status 400, as in "Invalid root note" for H7.
            --calls_inside;
            return {400, "{\"error\": \"" + std::string(error.what()) + "\"}"};
        }
        --calls_inside;
        // The second member of the answer may be a function instead of text; the server calls it
        // to get the body. The lambda copies the answer because the local string is gone by the
        // time it runs, and calls_inside is already down, so a search during the writing does not
        // count as a second call inside.
        if (values.contains("slow-write")) {
            // Written later, slowly, while the next search may already run.
            return {200, [this, answer] {
                        // The flag is up for the whole 300 ms, a window wide enough for another
                        // request to be sent, searched and answered within it.
                        writing = true;
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                        writing = false;
                        return answer;
                    }};
        }
        return {200, answer};
    }
    // The remaining calls leave the library alone and return bodies that differ from each other,
    // so a test can tell from the body alone which route was taken.
    web::Answer name(const web::Query&) override { return {200, "{\"call\": \"name\"}"}; }
    // Counts pairs, not distinct names: a=1&a=2&b=3 gives 3.
    web::Answer types(const web::Query& query) override {
        return {200, "{\"parameters\": " + std::to_string(query.size()) + "}"};
    }
    web::Answer instruments(const web::Query&) override { return {200, "[]"}; }

    // All of these are atomic because the server's threads write them while the test's own thread
    // reads them.
    std::atomic<int> calls_inside{0};
    std::atomic<int> max_inside{0};
    std::atomic<int> searches{0};
    std::atomic<bool> writing{false};
    std::atomic<bool> overlapped{false};
};

// Starts a fresh server and service for each test, so the counters begin at 0 and nothing is
// cached from an earlier test. The server runs in its own thread while the test body acts as its
// clients.
class Server : public ::testing::Test {
  protected:
    // Called from SetUp and not from a constructor, so that a derived fixture's version is the one
    // that runs. It gets the settings before the server is built from them.
    virtual void configure(web::Settings&) {}

    // Port 0 lets the system choose a free port, and bind() returns the one it chose. It has to be
    // known before the thread starts, since each client and some Host headers are built from it.
    void SetUp() override {
        web::Settings settings;
        settings.port = 0;
        configure(settings);
        server = std::make_unique<web::Server>(service, settings);
        port = server->bind();
        runner = std::thread([this] { server->run(); });
    }
    // stop() comes first because run() returns only once it is told to, and join() would wait for
    // ever. The order also holds when the thread has not reached run() yet: BeforeRunEndsRunAtOnce
    // checks that an earlier stop() is not lost.
    void TearDown() override {
        server->stop();
        runner.join();
    }

    // A new client for each call, so threads need not share one. The 10 second limit turns a
    // server that never answers into an empty result instead of a hanging test.
    httplib::Client client() const {
        httplib::Client http("127.0.0.1", port);
        http.set_read_timeout(10);
        return http;
    }

    // Declared before the server and therefore destroyed after it: the server is built on this
    // service and must not outlive it.
    Library_service service;
    std::unique_ptr<web::Server> server;
    std::thread runner;
    int port = 0;
};

TEST_F(Server, ServesThePageAndTheApiOnLoopback) {
    EXPECT_EQ(server->address(), "http://127.0.0.1:" + std::to_string(port) + "/");
    httplib::Client http = client();
    const struct {
        const char* path;
        const char* type;
        const char* contains;
    } files[] = {
        {"/", "text/html; charset=utf-8", "<title>"},
        {"/app.js", "text/javascript; charset=utf-8", "api/search"},
        {"/style.css", "text/css; charset=utf-8", ".grid"},
    };
    // The result is asserted before it is used, since it holds no response when the request failed
    // and reading one through it would be invalid.
    for (const auto& file : files) {
        const httplib::Result result = http.Get(file.path);
        ASSERT_TRUE(result) << file.path;
        EXPECT_EQ(result->status, 200) << file.path;
        EXPECT_EQ(result->get_header_value("Content-Type"), file.type) << file.path;
        EXPECT_NE(result->body.find(file.contains), std::string::npos) << file.path;
        // The page loads nothing from elsewhere.
        EXPECT_EQ(result->body.find("http://"), std::string::npos) << file.path;
        EXPECT_EQ(result->body.find("https://"), std::string::npos) << file.path;
    }
    const httplib::Result search = http.Get("/api/search?chord=Am7");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->status, 200);
    EXPECT_EQ(search->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // rfind with position 0 can match only at the very start, so 0 means that the body begins with
    // this text. The same test is used for prefixes throughout.
    EXPECT_EQ(search->body.rfind("{\"count\": ", 0), 0u) << search->body;
    const httplib::Result head = http.Head("/");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
}

// Two kinds of failure are told apart: a refusal the service returns itself reaches the client
// word for word, while an exception becomes a fixed 500 whose body says nothing of the cause.
TEST_F(Server, PassesTheServicesAnswersAndHidesItsFailures) {
    httplib::Client http = client();
    const httplib::Result refused = http.Get("/api/search?chord=H7");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(refused->body, "{\"error\": \"Invalid root note\"}");
    const httplib::Result broken = http.Get("/api/search?throw=1");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);
    EXPECT_EQ(broken->body, "{\"error\": \"internal error\"}");
    // Repeated names arrive in order; every call has its route.
    const httplib::Result types = http.Get("/api/types?a=1&a=2&b=3");
    ASSERT_TRUE(types);
    EXPECT_EQ(types->body, "{\"parameters\": 3}");
    EXPECT_EQ(http.Get("/api/name")->body, "{\"call\": \"name\"}");
    EXPECT_EQ(http.Get("/api/instruments")->body, "[]");
}

// Paths are matched as they stand and not tidied first: a trailing slash, a doubled slash or
// "/app.js/.." is not taken for the page it resembles, and gets the same 404 as a name that does
// not exist.
TEST_F(Server, RefusesUnknownPathsAndOtherMethods) {
    httplib::Client http = client();
    for (const char* path : {"/api", "/api/search/", "/index.html", "/../etc/passwd",
                             "/%2e%2e/%2e%2e/etc/passwd", "/app.js/..", "//api/search"}) {
        const httplib::Result result = http.Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
        EXPECT_EQ(result->body, "{\"error\": \"not found\"}") << path;
    }
    // On a path that exists another method gets 405 and the list of those allowed. The PUT to
    // "/nowhere" below gets 404 instead, so the path is decided before the method.
    const httplib::Result post = http.Post("/api/search", "chord=C", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");
    ASSERT_TRUE(http.Delete("/"));
    EXPECT_EQ(http.Delete("/")->status, 405);
    EXPECT_EQ(http.Put("/nowhere", "", "text/plain")->status, 404);
}

TEST_F(Server, RefusesRequestsBeyondTheLimits) {
    // The default limits, which the fixture's server uses as well. The cases are built from them
    // and so stay just beyond the limits when these change.
    const web::Limits limits;
    std::string many_parameters = "/api/search?";
    // The loop includes its upper bound, so it writes one parameter more than the limit: for a
    // limit of 4 it would write p=0 to p=4, which is five.
    for (std::size_t i = 0; i <= limits.parameters; ++i)
        many_parameters += "p=" + std::to_string(i) + "&";
    // The status is 400 unless a case names another, as the first does. Its target is the 18 bytes
    // of "/api/search?chord=" longer than the limit. Among the bad texts, %C3%28 has a lead byte
    // followed by a byte that cannot continue it, and the last puts the bad byte in a parameter's
    // name, which is checked like a value.
    const struct {
        std::string target;
        const char* error;
        int status = 400;
    } cases[] = {
        {"/api/search?chord=" + std::string(limits.target, 'C'), "request target too long", 414},
        {many_parameters, "too many parameters"},
        {"/api/search?chord=" + std::string(limits.parameter_bytes + 1, 'C'), "parameter too long"},
        {"/api/search?" + std::string(limits.parameter_bytes + 1, 'c') + "=1",
         "parameter too long"},
        {"/api/search?chord=%C3%28", "parameters must be UTF-8 text"},
        {"/api/search?chord=%ED%A0%80", "parameters must be UTF-8 text"},     // a surrogate
        {"/api/search?chord=%C0%AF", "parameters must be UTF-8 text"},        // overlong "/"
        {"/api/search?chord=%F4%90%80%80", "parameters must be UTF-8 text"},  // above U+10FFFF
        {"/api/search?chord=%E2%99", "parameters must be UTF-8 text"},        // cut short
        {"/api/search?%FF=1", "parameters must be UTF-8 text"},
    };
    httplib::Client http = client();
    for (const auto& item : cases) {
        const httplib::Result result = http.Get(item.target);
        ASSERT_TRUE(result) << item.target.substr(0, 80);
        EXPECT_EQ(result->status, item.status) << item.target.substr(0, 80);
        EXPECT_EQ(result->body, "{\"error\": \"" + std::string(item.error) + "\"}");
    }
    EXPECT_EQ(http.Get("/api/search?chord=C%E2%99%AF")->status, 200);  // C♯ passes

    httplib::Headers many_headers;
    // Again one more than the limit, with short values, so that the number of headers is what is
    // refused and not their size.
    for (std::size_t i = 0; i <= limits.headers; ++i)
        many_headers.emplace("X-H" + std::to_string(i), "1");
    httplib::Headers big_headers;
    for (const char* name : {"X-A", "X-B", "X-C"}) {
        // Each value is a third of the limit and would pass alone; it is the sum that is too
        // large. The division may drop up to two bytes, but the names and the other headers more
        // than make up for them.
        big_headers.emplace(name, std::string(limits.header_bytes / 3, 'h'));
    }
    for (const httplib::Headers& headers : {many_headers, big_headers}) {
        const httplib::Result result = http.Get("/", headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 431);
        EXPECT_EQ(result->body, "{\"error\": \"request headers too large\"}");
    }
    // Counts calls that have not left, not calls made: the search for C♯ above did run, and must
    // have finished.
    EXPECT_EQ(service.calls_inside, 0);
}

// The fixture's server already holds this port, so the second one must report the failure from
// bind() by throwing and not go on without a socket.
TEST_F(Server, ATakenPortIsAnError) {
    web::Settings settings;
    settings.port = port;
    web::Server second(service, settings);
    EXPECT_THROW(second.bind(), std::runtime_error);
}

// A stop that comes before run() must be remembered. If it were lost, run() would serve for ever
// and this test would hang; TearDown relies on the same rule.
TEST(ServerStop, BeforeRunEndsRunAtOnce) {
    Library_service service;
    web::Settings settings;
    settings.port = 0;
    web::Server server(service, settings);
    server.bind();
    server.stop();
    server.run();  // returns without serving
}

// Many connections search at once on different instruments; each answer must be the one the
// same request gets alone, and the service never runs twice at a time.
TEST_F(Server, ServerThreadsShareTheLibrarySafely) {
    // The requests differ in chord and in capo, so an answer worked out on another request's
    // instrument would differ from the one expected.
    const std::vector<std::string> requests = {
        "/api/search?chord=Am7", "/api/search?chord=C&capo=2", "/api/search?chord=G7&capo=5",
        "/api/search?chord=Dm"};
    std::vector<std::string> alone;
    {
        // One client asks for these in turn, before any thread exists, so they are free of
        // interference and can serve as the reference for the comparison below.
        httplib::Client http = client();
        for (const std::string& request : requests) alone.push_back(http.Get(request)->body);
    }
    constexpr int clients = 8;
    constexpr int rounds = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client http = client();
            for (int r = 0; r < rounds; ++r) {
                // Each client starts one request further on than the one before it: in round 0
                // client 0 asks for Am7 and client 1 for C with capo 2, and in round 1 client 0
                // has moved on to C with capo 2. The list wraps after four.
                const std::size_t which = static_cast<std::size_t>(c + r) % requests.size();
                const httplib::Result result = http.Get(requests[which]);
                // A lost connection, another status and another body all count as wrong. The
                // threads only add to the counter, and the one check is made after they have been
                // joined.
                if (!result || result->status != 200 || result->body != alone[which]) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(service.max_inside, 1);
}

// A client that writes exactly the bytes given, as no HTTP library would, and reads the
// answers one by one.
class Raw {
  public:
    // A constructor cannot return a result, so the outcome of connect is kept in connected for the
    // test to assert. The receive timeout of 10 seconds bounds every later read, so a server that
    // keeps silent fails a test instead of stopping it.
    explicit Raw(int port) : fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const timeval timeout = {10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    // The object owns the descriptor and closes it, which is also how a test hangs up. A copy
    // would close the same number a second time, perhaps after it had been given to another
    // connection, so copying is ruled out.
    ~Raw() { close(fd); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    // The system may take only part of the bytes, so this goes on until none are left.
    // MSG_NOSIGNAL makes writing to a closed connection an error instead of a signal that would
    // end the test program. The tests ignore the result and judge by the reply, because a server
    // may rightly refuse and close before it has read everything.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // A reply keeps status 0 unless it arrived whole, so one check of the status also finds a
    // connection that ended early. A header sent twice keeps its last value.
    struct Reply {
        int status = 0;                              // 0: the connection ended first
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
        // Ask in lower case, since names are stored that way. An absent header gives an empty
        // string, which lets a test state that a header must not be there by comparing with "".
        std::string header(const std::string& name) const {
            const auto found = headers.find(name);
            return found == headers.end() ? "" : found->second;
        }
    };

    // The next answer; `head`: to a HEAD request, so without a body.
    Reply read(bool head = false) {
        Reply reply;
        std::size_t end;
        // Looks through what has already arrived before it receives more: with pipelined requests
        // one receive may bring several replies, and waiting for new bytes would then time out.
        while ((end = in.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) return reply;
        }
        // Keeps the line end of the last header but not the blank line, so each line that getline
        // returns still ends in '\r'. The code below counts on that byte.
        std::istringstream lines(in.substr(0, end + 2));
        in.erase(0, end + 4);
        std::string line;
        std::getline(lines, line);
        // "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9.
        const int status = std::stoi(line.substr(9, 3));
        while (std::getline(lines, line) && line.size() > 1) {
            const std::size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Skips the colon and one space in front, and the '\r' at the end. For "ETag: x\r" the
            // colon is at 4 and the size is 8, so this takes 8 - 4 - 3 = 1 character from index 6,
            // which is "x". An empty value gives length 0.
            reply.headers[name] = line.substr(colon + 2, line.size() - colon - 3);
        }
        const std::string length = reply.header("content-length");
        // A reply to HEAD, and a 304, may state the length of a body that is not sent. Waiting for
        // it would swallow the next reply or run into the timeout, so the size is 0 there. Without
        // a Content-Length the body is taken as empty; chunked replies are not decoded.
        const std::size_t size = head || status == 304 || length.empty() ? 0 : std::stoul(length);
        while (in.size() < size) {
            // A connection that ends inside the body gives an empty reply with status 0, not the
            // headers read so far, so half an answer cannot pass for a whole one.
            if (!fill()) return Reply{};
        }
        // Takes exactly this reply's body. Whatever follows stays in the buffer as the start of
        // the next one.
        reply.body = in.substr(0, size);
        in.erase(0, size);
        reply.status = status;
        return reply;
    }

    // Whether the server ends the connection, with nothing more to read, before the read
    // timeout.
    bool ended() {
        // Bytes already received but not yet read mean that the server sent more than the test
        // accounted for, so that is no clean end.
        if (!in.empty()) return false;
        char byte;
        const ssize_t got = recv(fd, &byte, 1, 0);
        // Zero is an orderly close. A reset counts too, because a server that closes with some of
        // the client's bytes still unread makes the system send one. A timeout is a different
        // error and gives false: the connection is still open.
        return got == 0 || (got < 0 && errno == ECONNRESET);
    }

    bool connected = false;

  private:
    // One receive of whatever is there, which may be part of a reply or several. A close, an error
    // and a timeout all give false, and the caller treats them alike.
    bool fill() {
        char buffer[65536];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        in.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int fd;
    // Received but not yet handed out; it carries over from one read() to the next.
    std::string in;
};

// Each extra header must bring its own "\r\n", since only the final blank line is added here.
// Nothing asks for the connection to be closed, so as HTTP/1.1 it stays open for the next request.
std::string get(const std::string& target, const std::string& headers = "",
                const std::string& method = "GET") {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// Failures come back as text and not as an exception, so they show up in the comparison with the
// expected body.
std::string gunzipped(const std::string& bytes) {
    z_stream stream{};
    // 15 is the largest window, and adding 16 tells zlib to accept only the gzip wrapper, so a
    // body sent plain or as bare zlib data is an error here.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return "inflateInit2 failed";
    // The whole body is unpacked in a single call, so it has to fit in this 1 MiB. A larger one
    // would not reach Z_STREAM_END and would be reported as "not gzip".
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : "not gzip";
}

// Each case is answered with its status and the connection closed; a new connection is then
// served as if nothing had happened. None of them may reach the service.
TEST_F(Server, RefusesMalformedFramingAndClosesTheConnection) {
    // Most cases are a correct request line and Host with one thing wrong after them, so that the
    // refusal can be put down to that one thing. The case with a NUL gives its length, 12, because
    // a string built from the literal alone would end at the NUL.
    const std::string host = "Host: 127.0.0.1\r\n";
    const std::string search = "GET /api/search?chord=C HTTP/1.1\r\n";
    const struct {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        {"Content-Length and Transfer-Encoding",
         search + host + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"Transfer-Encoding and Content-Length",
         search + host + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", 400},
        {"an unknown coding before Content-Length",
         search + host + "Transfer-Encoding: xchunked\r\nContent-Length: 5\r\n\r\n", 400},
        {"two Content-Lengths", search + host + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n",
         400},
        {"the same Content-Length twice",
         search + host + "Content-Length: 0\r\nContent-Length: 0\r\n\r\n", 400},
        {"a negative Content-Length", search + host + "Content-Length: -1\r\n\r\n", 400},
        {"Content-Length not a number", search + host + "Content-Length: 1e3\r\n\r\n", 400},
        {"an unknown transfer coding", search + host + "Transfer-Encoding: xchunked\r\n\r\n", 400},
        {"a coding after chunked", search + host + "Transfer-Encoding: chunked, gzip\r\n\r\n", 400},
        {"a space before the colon", search + host + "Transfer-Encoding : chunked\r\n\r\n", 400},
        {"a line without a colon", search + host + "X-Broken\r\n\r\n", 400},
        {"a NUL in a value", search + host + std::string("X-A: a\0b\r\n\r\n", 12), 400},
        {"obs-fold", search + host + "X-A: a\r\n b\r\n\r\n", 400},
        {"a bare LF", "GET /api/search?chord=C HTTP/1.1\nHost: 127.0.0.1\n\n", 400},
        {"no Host", search + "\r\n", 400},
        {"two Hosts", search + host + host + "\r\n", 400},
        {"an empty Host", search + "Host: \r\n\r\n", 400},
        {"another host", search + "Host: rebound.example\r\n\r\n", 421},
        {"another host with our port", search + "Host: rebound.example:8080\r\n\r\n", 421},
        {"a target that is no path", "GET http://127.0.0.1/ HTTP/1.1\r\n" + host + "\r\n", 400},
        {"HTTP/2 over HTTP/1", "GET / HTTP/2.0\r\n" + host + "\r\n", 400},
        {"a head too large", search + host + "X-A: " + std::string(40000, 'a') + "\r\n\r\n", 431},
        {"a body on the API", search + host + "Content-Length: 3\r\n\r\nabc", 413},
        {"a chunked body",
         search + host + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 413},
        {"a body on another method",
         "POST /api/search HTTP/1.1\r\n" + host + "Content-Length: 7\r\n\r\nchord=C", 405},
        // The request in the body is the body: it never runs.
        {"a request smuggled in a body",
         search + host + "Content-Length: 52\r\n\r\nGET /api/search?chord=D HTTP/1.1\r\n" + host +
             "\r\n",
         413},
        {"HTTP/1.1 without Connection: close after an error", "BREW / HTTP/1.1\r\n\r\n", 400},
    };
    for (const auto& item : cases) {
        Raw raw(port);
        ASSERT_TRUE(raw.connected);
        // The bytes may not all be taken before the server refuses and closes; the reply alone
        // decides.
        raw.send(item.bytes);
        const Raw::Reply reply = raw.read();
        EXPECT_EQ(reply.status, item.status) << item.what;
        // The header announces the close and ended() below checks that it happens. After broken
        // framing the server cannot know where the next request would start, so going on with the
        // same connection could take the rest of one request for another.
        EXPECT_EQ(reply.header("connection"), "close") << item.what;
        EXPECT_EQ(reply.header("content-type"), "application/json; charset=utf-8") << item.what;
        EXPECT_TRUE(raw.ended()) << item.what;

        Raw next(port);
        next.send(get("/api/search?chord=Am7"));
        const Raw::Reply good = next.read();
        EXPECT_EQ(good.status, 200) << "after " << item.what;
        EXPECT_EQ(good.body.rfind("{\"count\": ", 0), 0u) << "after " << item.what;
    }
    // A refused search that got through would ask for chord C, or D from the request in the body,
    // and not for the cached Am7, so it would raise this above 1.
    EXPECT_EQ(service.searches, 1);  // the good one, then cached
}

// Requests that are answered and keep the connection: each case, then a search on the same
// connection.
TEST_F(Server, KeepsServingTheConnectionAfterWhatItCanAnswer) {
    // The port is chosen by the system, so the Host header that names it has to be built at run
    // time.
    const std::string port_text = std::to_string(port);
    const struct {
        const char* what;
        std::string bytes;
        int status;
        const char* body_starts;
    } cases[] = {
        {"a range, served whole", get("/api/types", "Range: bytes=0-3\r\n"), 200,
         "{\"parameters\""},
        {"many ranges", get("/api/types", "Range: bytes=0-,0-,0-,0-,0-,0-\r\n"), 200, "{\"param"},
        {"Content-Length 0", get("/api/name", "Content-Length: 0\r\n"), 200,
         "{\"call\": \"name\"}"},
        {"localhost and the port", "GET / HTTP/1.1\r\nHost: localhost:" + port_text + "\r\n\r\n",
         200, "<!"},
        {"the address in capitals and a dot", "GET / HTTP/1.1\r\nHost: LOCALHOST.\r\n\r\n", 200,
         "<!"},
        {"an unknown path", get("/nowhere"), 404, "{\"error\": \"not found\"}"},
        {"another method", get("/api/search?chord=C", "", "DELETE"), 405, "{\"error\""},
        {"a refused query", get("/api/search?chord=%FF"), 400, "{\"error\": \"parameters must"},
        {"an unknown service answer", get("/api/search?chord=H7"), 400, "{\"error\": \"Invalid"},
    };
    // One connection serves all the cases. If a case left bytes unread or sent too many, the
    // replies after it would be out of step and the later checks would fail.
    Raw raw(port);
    for (const auto& item : cases) {
        raw.send(item.bytes);
        const Raw::Reply reply = raw.read();
        EXPECT_EQ(reply.status, item.status) << item.what;
        EXPECT_EQ(reply.body.rfind(item.body_starts, 0), 0u) << item.what << ": " << reply.body;
        // A range is ignored and not refused: the status is 200, the body starts at its first byte
        // and no Content-Range is sent.
        EXPECT_EQ(reply.header("content-range"), "") << item.what;
        // In HTTP/1.1 a connection stays open unless told otherwise, so no Connection header is
        // the right answer here, even with a 400, 404 or 405.
        EXPECT_EQ(reply.header("connection"), "") << item.what;
        raw.send(get("/api/search?chord=Am7"));
        EXPECT_EQ(raw.read().status, 200) << "after " << item.what;
    }
    // HTTP/1.0 keeps the connection only when asked, and is told so.
    Raw old(port);
    // No Host is sent: HTTP/1.0 does not require one, whereas the same omission in HTTP/1.1 is
    // refused with 400 above.
    old.send("GET /api/types HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_EQ(old.read().header("connection"), "keep-alive");
    old.send("GET /api/types HTTP/1.0\r\n\r\n");
    EXPECT_EQ(old.read().status, 200);
    EXPECT_TRUE(old.ended());
}

TEST_F(Server, AnswersPipelinedRequestsInOrder) {
    Raw raw(port);
    // All five go out together, before any answer is read. Each has a body of its own kind, so an
    // answer out of turn would be noticed.
    raw.send(get("/api/search?chord=C") + get("/api/name") + get("/api/types?a=1") +
             get("/api/search?chord=C", "", "HEAD") + get("/api/instruments"));
    const Raw::Reply search = raw.read();
    EXPECT_EQ(search.status, 200);
    EXPECT_EQ(search.body.rfind("{\"count\": ", 0), 0u) << search.body;
    EXPECT_EQ(raw.read().body, "{\"call\": \"name\"}");
    EXPECT_EQ(raw.read().body, "{\"parameters\": 1}");
    // The flag is needed: this reply states the length of the search's body without sending it,
    // and read() would otherwise take the bytes of the "[]" reply after it for that body.
    const Raw::Reply head = raw.read(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), std::to_string(search.body.size()));
    EXPECT_EQ(raw.read().body, "[]");
    // Connection: close on the last of several ends the connection after its answer.
    raw.send(get("/api/name") + get("/api/name", "Connection: close\r\n") + get("/api/name"));
    // The third request was sent after the one that asks for the close, so it gets no answer:
    // ended() must find neither a third reply in the buffer nor one on the wire.
    EXPECT_EQ(raw.read().status, 200);
    EXPECT_EQ(raw.read().header("connection"), "close");
    EXPECT_TRUE(raw.ended());
}

TEST_F(Server, CachesAnswersWithTagsAndHonoursIfNoneMatch) {
    Raw raw(port);
    raw.send(get("/api/search?chord=Am7"));
    const Raw::Reply first = raw.read();
    ASSERT_EQ(first.status, 200);
    const std::string tag = first.header("etag");
    EXPECT_EQ(tag.front(), '"');  // strong
    EXPECT_EQ(first.header("cache-control").rfind("public, max-age=", 0), 0u);
    // HEAD is answered from the same entry, and the search is not run again.
    raw.send(get("/api/search?chord=Am7", "", "HEAD"));
    // The tag and the length must be those of the GET, though no body follows.
    const Raw::Reply head = raw.read(true);
    EXPECT_EQ(head.header("etag"), tag);
    EXPECT_EQ(head.header("content-length"), std::to_string(first.body.size()));
    // The comparison is weak, so "W/" before the tag still matches, as do a list that contains it
    // and "*". The last case drops the tag's final character, turning "abc" into "ab" within the
    // quotes: a tag that is merely a prefix must not match.
    const struct {
        std::string if_none_match;
        int status;
    } cases[] = {{tag, 304}, {"W/" + tag, 304},  {"\"other\", " + tag, 304},
                 {"*", 304}, {"\"other\"", 200}, {tag.substr(0, tag.size() - 2) + "\"", 200}};
    for (const auto& item : cases) {
        raw.send(get("/api/search?chord=Am7", "If-None-Match: " + item.if_none_match + "\r\n"));
        const Raw::Reply reply = raw.read();
        EXPECT_EQ(reply.status, item.status) << item.if_none_match;
        EXPECT_EQ(reply.header("etag"), tag) << item.if_none_match;
        // A 304 has no body but repeats the tag; a tag that does not match gets the full answer,
        // the same as the first.
        EXPECT_EQ(reply.body, item.status == 304 ? "" : first.body) << item.if_none_match;
    }
    // Eight requests so far, the GET, the HEAD and six with If-None-Match, were served by one run
    // of the search.
    EXPECT_EQ(service.searches, 1);
    // A HEAD first runs the search once, for the GET after it.
    raw.send(get("/api/search?chord=G7", "", "HEAD") + get("/api/search?chord=G7"));
    EXPECT_EQ(raw.read(true).status, 200);
    EXPECT_EQ(raw.read().status, 200);
    // One for Am7 and one for G7: the HEAD ran the second and the GET after it found the result.
    EXPECT_EQ(service.searches, 2);
    // The page's files too.
    raw.send(get("/style.css"));
    const std::string page_tag = raw.read().header("etag");
    ASSERT_FALSE(page_tag.empty());
    raw.send(get("/style.css", "If-None-Match: " + page_tag + "\r\n"));
    EXPECT_EQ(raw.read().status, 304);
}

TEST_F(Server, GzipsWhenAcceptedAndSaysSo) {
    Raw raw(port);
    // The coding's name is matched without regard to case, "*" covers gzip, and q=0 means that the
    // client refuses it. The empty entry stands for a request with no Accept-Encoding header at
    // all.
    const struct {
        const char* target;
        const char* accept;
        bool gzip;
    } cases[] = {
        {"/", "gzip, deflate, br", true}, {"/app.js", "GZIP", true}, {"/app.js", "gzip;q=0", false},
        {"/app.js", "gzip;q=0.5", true},  {"/app.js", "*", true},    {"/app.js", "br", false},
        {"/app.js", "", false},
    };
    // The uncompressed reply is the reference: what is unpacked below must equal its body, and its
    // tag is compared with those of the others.
    raw.send(get("/app.js"));
    const Raw::Reply plain = raw.read();
    for (const auto& item : cases) {
        raw.send(get(item.target,
                     *item.accept ? "Accept-Encoding: " + std::string(item.accept) + "\r\n" : ""));
        const Raw::Reply reply = raw.read();
        EXPECT_EQ(reply.status, 200) << item.accept;
        // Expected on the plain replies too: a shared cache must know that the answer depends on
        // this header even when the copy it holds is not compressed.
        EXPECT_EQ(reply.header("vary"), "Accept-Encoding") << item.accept;
        EXPECT_EQ(reply.header("content-encoding"), item.gzip ? "gzip" : "") << item.accept;
        if (std::string(item.target) == "/app.js") {
            EXPECT_EQ(item.gzip ? gunzipped(reply.body) : reply.body, plain.body) << item.accept;
            // The tag differs exactly when the reply is compressed. The two forms are different
            // bytes, and a strong tag may stand for only one of them.
            EXPECT_EQ(reply.header("etag") != plain.header("etag"), item.gzip) << item.accept;
        }
    }
}

class Guarded_server : public Server {
  protected:
    // The name is given in mixed case to show that case does not matter on this side either. The
    // cap is small enough to fill with a few connections, and the timeouts are short so that the
    // test need not wait long for them.
    void configure(web::Settings& settings) override {
        settings.allowed_hosts = {"Chords.Example"};
        settings.per_address = 3;
        settings.header_timeout = std::chrono::milliseconds(400);
        settings.idle_timeout = std::chrono::milliseconds(400);
    }
};

TEST_F(Guarded_server, AllowsTheNamesItIsGiven) {
    // The name is accepted in any case, with a final dot and with a port, even one that is not the
    // port the server listens on.
    for (const char* host : {"chords.example", "CHORDS.EXAMPLE.", "chords.example:443"}) {
        Raw raw(port);
        raw.send("GET /api/name HTTP/1.1\r\nHost: " + std::string(host) + "\r\n\r\n");
        EXPECT_EQ(raw.read().status, 200) << host;
    }
    Raw raw(port);
    raw.send("GET /api/name HTTP/1.1\r\nHost: other.example\r\n\r\n");
    EXPECT_EQ(raw.read().status, 421);
}

// A client that sends nothing or trickles its head is cut off at the deadline; the others
// are served meanwhile, and one address cannot take every connection.
TEST_F(Guarded_server, CutsSlowClientsAndCapsConnectionsPerAddress) {
    // These three connections fill the cap of 3, each in its own state: one silent, one in the
    // middle of its head and one that gets an answer and then waits. They must stay open until the
    // fourth has been refused.
    Raw idle(port);
    Raw slow(port);
    slow.send("GET /api/name HTTP/1.1\r\n");
    Raw served(port);
    served.send(get("/api/name"));
    EXPECT_EQ(served.read().status, 200);
    Raw refused(port);  // a fourth from the same address
    // Nothing is sent on this connection: the refusal comes at once on connecting, without a
    // request to answer.
    const Raw::Reply busy = refused.read();
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.body, "{\"error\": \"too many connections\"}");
    // Four pauses of 100 ms add up to the 400 ms limit, with a byte after each, so the client is
    // never silent for as long as the limit. A send may meet a connection already closed, which
    // Raw::send tolerates.
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        slow.send("X");
    }
    EXPECT_TRUE(idle.ended());
    EXPECT_TRUE(slow.ended());
    EXPECT_TRUE(served.ended());  // idle after its answer
    // Their places are free again, once the server has seen them go.
    std::vector<std::unique_ptr<Raw>> again;
    // The server notices a hang-up a little later, so a refusal here is retried, for up to 100
    // tries with 20 ms between them. Connections that were served are kept in the vector and stay
    // open, because the point is to hold three places at once and not one place three times.
    for (int tries = 0; again.size() < 3 && tries < 100; ++tries) {
        auto next = std::make_unique<Raw>(port);
        next->send(get("/api/name"));
        if (next->read().status == 200) {
            again.push_back(std::move(next));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_EQ(again.size(), 3u);
}

// An answer the service writes later is written outside the lock: the next search runs
// meanwhile, and its answer does not wait for the slow one.
TEST_F(Server, WritesAnswersOutsideTheLibrarysLock) {
    Raw slow(port);
    slow.send(get("/api/search?chord=C&slow-write=1"));
    // Gives the slow request time to finish its search and start writing. Its 300 ms are then
    // still running, which leaves about 250 ms for the quick one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Raw quick(port);
    quick.send(get("/api/search?chord=Dm"));
    const Raw::Reply quick_reply = quick.read();
    EXPECT_EQ(quick_reply.status, 200);
    // Read after the quick answer has arrived, so a flag still up proves that this answer did not
    // wait for the slow one. overlapped, checked at the end, shows that the search itself ran
    // during the writing and not just that its answer came first.
    EXPECT_TRUE(service.writing);  // the slow one is still being written
    const Raw::Reply slow_reply = slow.read();
    EXPECT_EQ(slow_reply.status, 200);
    EXPECT_EQ(slow_reply.body.rfind("{\"count\": ", 0), 0u) << slow_reply.body;
    EXPECT_TRUE(service.overlapped);
}

// Stopping does not wait for clients, whatever they do.
TEST(ServerStop, EndsRunAtOnceWithClientsConnected) {
    // Sets up its own server instead of using the fixture, because stopping and joining are what
    // is measured here.
    Library_service service;
    web::Settings settings;
    settings.port = 0;
    web::Server server(service, settings);
    const int port = server.bind();
    std::thread runner([&] { server.run(); });
    // Three states in which a server might wait for its client: no byte sent, a head not finished,
    // and a connection kept open after an answer.
    Raw idle(port);
    Raw slow(port);
    slow.send("GET / HTTP/1.1\r\n");
    Raw busy(port);
    busy.send(get("/api/search?chord=C"));
    // Waiting for this answer also makes sure that run() is serving before it is stopped; a stop
    // before that is the other test's case.
    EXPECT_EQ(busy.read().status, 200);
    const auto start = std::chrono::steady_clock::now();
    server.stop();
    runner.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The client that never sent anything sees its connection closed by the server, and not left
    // open after run() has returned.
    EXPECT_TRUE(idle.ended());
}

}  // namespace
