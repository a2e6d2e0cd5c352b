// The web server over loopback: routes, methods, size limits, and the library driven from
// many connections at once (run under ThreadSanitizer by the tsan preset).
#include <httplib.h>

#include <atomic>
#include <map>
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
    web::Answer search(const web::Query& query) override {
        const int inside = ++calls_inside;
        max_inside = std::max(max_inside.load(), inside);
        std::map<std::string, std::string> values(query.begin(), query.end());
        if (values.contains("throw")) {
            --calls_inside;
            throw std::runtime_error("broken");
        }
        ChordFinder finder;
        const int capo = values.contains("capo") ? std::stoi(values["capo"]) : 0;
        finder.SetGuitar(ChordFinder::GetStandardTuning(), 12, capo, 4);
        finder.ChordSpec(from_utf8(values["chord"]));
        std::string answer;
        try {
            finder.Search();
            answer = "{\"count\": " + std::to_string(finder.SearchResults().Count());
            answer += ", \"first\": \"" + to_utf8(finder.SearchResults()[0].TextNotation()) + "\"}";
        } catch (const InvalidChordSpecException& error) {
            --calls_inside;
            return {400, "{\"error\": \"" + std::string(error.what()) + "\"}"};
        }
        --calls_inside;
        return {200, answer};
    }
    web::Answer name(const web::Query&) override { return {200, "{\"call\": \"name\"}"}; }
    web::Answer types(const web::Query& query) override {
        return {200, "{\"parameters\": " + std::to_string(query.size()) + "}"};
    }
    web::Answer instruments(const web::Query&) override { return {200, "[]"}; }

    std::atomic<int> calls_inside{0};
    std::atomic<int> max_inside{0};
};

class Server : public ::testing::Test {
  protected:
    void SetUp() override {
        web::Settings settings;
        settings.port = 0;
        server = std::make_unique<web::Server>(service, settings);
        port = server->bind();
        runner = std::thread([this] { server->run(); });
    }
    void TearDown() override {
        server->stop();
        runner.join();
    }

    httplib::Client client() const {
        httplib::Client http("127.0.0.1", port);
        http.set_read_timeout(10);
        return http;
    }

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
    EXPECT_EQ(search->body.rfind("{\"count\": ", 0), 0u) << search->body;
    const httplib::Result head = http.Head("/");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
}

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

TEST_F(Server, RefusesUnknownPathsAndOtherMethods) {
    httplib::Client http = client();
    for (const char* path : {"/api", "/api/search/", "/index.html", "/../etc/passwd",
                             "/%2e%2e/%2e%2e/etc/passwd", "/app.js/..", "//api/search"}) {
        const httplib::Result result = http.Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
        EXPECT_EQ(result->body, "{\"error\": \"not found\"}") << path;
    }
    const httplib::Result post = http.Post("/api/search", "chord=C", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");
    ASSERT_TRUE(http.Delete("/"));
    EXPECT_EQ(http.Delete("/")->status, 405);
    EXPECT_EQ(http.Put("/nowhere", "", "text/plain")->status, 404);
}

TEST_F(Server, RefusesRequestsBeyondTheLimits) {
    const web::Limits limits;
    std::string many_parameters = "/api/search?";
    for (std::size_t i = 0; i <= limits.parameters; ++i)
        many_parameters += "p=" + std::to_string(i) + "&";
    const struct {
        std::string target;
        const char* error;
    } cases[] = {
        {"/api/search?chord=" + std::string(limits.target, 'C'), "request target too long"},
        {many_parameters, "too many parameters"},
        {"/api/search?chord=" + std::string(limits.parameter_bytes + 1, 'C'), "parameter too long"},
        {"/api/search?" + std::string(limits.parameter_bytes + 1, 'c') + "=1",
         "parameter too long"},
        {"/api/search?chord=%C3%28", "parameters must be UTF-8 text"},
        {"/api/search?chord=%ED%A0%80", "parameters must be UTF-8 text"},  // a surrogate
        {"/api/search?chord=%C0%AF", "parameters must be UTF-8 text"},     // overlong "/"
        {"/api/search?%FF=1", "parameters must be UTF-8 text"},
    };
    httplib::Client http = client();
    for (const auto& item : cases) {
        const httplib::Result result = http.Get(item.target);
        ASSERT_TRUE(result) << item.target.substr(0, 80);
        EXPECT_EQ(result->status, 400) << item.target.substr(0, 80);
        EXPECT_EQ(result->body, "{\"error\": \"" + std::string(item.error) + "\"}");
    }
    EXPECT_EQ(http.Get("/api/search?chord=C%E2%99%AF")->status, 200);  // C♯ passes

    httplib::Headers many_headers;
    for (std::size_t i = 0; i <= limits.headers; ++i)
        many_headers.emplace("X-H" + std::to_string(i), "1");
    httplib::Headers big_headers;
    for (const char* name : {"X-A", "X-B", "X-C"}) {
        big_headers.emplace(name, std::string(limits.header_bytes / 3, 'h'));
    }
    for (const httplib::Headers& headers : {many_headers, big_headers}) {
        const httplib::Result result = http.Get("/", headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 431);
        EXPECT_EQ(result->body, "{\"error\": \"request headers too large\"}");
    }
    EXPECT_EQ(service.calls_inside, 0);
}

TEST_F(Server, ATakenPortIsAnError) {
    web::Settings settings;
    settings.port = port;
    web::Server second(service, settings);
    EXPECT_THROW(second.bind(), std::runtime_error);
}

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
    const std::vector<std::string> requests = {
        "/api/search?chord=Am7", "/api/search?chord=C&capo=2", "/api/search?chord=G7&capo=5",
        "/api/search?chord=Dm"};
    std::vector<std::string> alone;
    {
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
                const std::size_t which = static_cast<std::size_t>(c + r) % requests.size();
                const httplib::Result result = http.Get(requests[which]);
                if (!result || result->status != 200 || result->body != alone[which]) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(service.max_inside, 1);
}

}  // namespace
