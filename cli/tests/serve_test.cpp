// tavrilo serve as a person starts it: the program on a free loopback port, asked over
// HTTP; its API must answer exactly what the command prints for the same options.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Tests the serve command from outside by starting the built program as a child process, reading
// the port from its first line of output and sending it HTTP requests. Program owns one child and
// its pipes; first_line, signal and wait are used in that order, and the destructor kills a child
// that was not waited for. The Serve tests share one server and compare its bodies with the stdout
// of separate command runs or with fixed text. The ServeThreads and ServeCommand tests start their
// own programs, because they check how those exit.
extern char** environ;

namespace {

// The program with `args`, its stdout and stderr read through pipes.
class Program {
  public:
    // `program` run with `environment` added to the test's own.
    explicit Program(const std::vector<std::string>& args,
                     const std::string& program = TAVRILO_PROGRAM,
                     const std::vector<std::string>& environment = {}) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // With /dev/null as stdin the program reads an end of file at once and cannot wait on the
        // test's terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<std::string> store = {program};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : store) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_store = environment;
        for (char** e = environ; *e != nullptr; ++e) env_store.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env_store) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int spawned =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copies; if the test kept these ends open, the reads in wait()
        // would never see the end of the output.
        close(out[1]);
        close(err[1]);
        out_fd = out[0];
        err_fd = err[0];
        if (spawned != 0) throw std::runtime_error("cannot start " + program);
    }
    ~Program() {
        // wait() sets pid to -1 once the child is reaped. The check matters, since kill with -1
        // would signal every process the test may signal. The waitpid here leaves no zombie
        // behind.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(out_fd);
        close(err_fd);
    }

    // The first line on stdout, waiting at most `seconds`.
    std::string first_line(int seconds) {
        // Polls in steps of 100 ms so the deadline is looked at even when nothing arrives. At the
        // deadline or the end of the output the caller gets what came so far, perhaps an empty
        // string. Bytes after the newline that came in the same read are dropped, so wait() does
        // not return them.
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd fd = {out_fd, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t got = read(out_fd, buffer, sizeof buffer);
            if (got <= 0) break;
            line.append(buffer, static_cast<std::size_t>(got));
        }
        return line.substr(0, line.find('\n'));
    }

    // Waits for the exit; the status, or 128 + the signal. Reads what is left of the output.
    int wait(std::string* out = nullptr, std::string* err = nullptr) {
        // The output must be read before waitpid: a child blocked on a full pipe would never exit.
        // A null target still reads, but throws the text away. A server has to be signalled first,
        // as its pipes stay open while it runs.
        const auto drain = [](int fd, std::string* into) {
            char buffer[4096];
            ssize_t got;
            while ((got = read(fd, buffer, sizeof buffer)) > 0) {
                if (into) into->append(buffer, static_cast<std::size_t>(got));
            }
        };
        drain(out_fd, out);
        drain(err_fd, err);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Only valid before wait(), which resets pid.
    void signal(int number) { kill(pid, number); }

  private:
    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
};

// The command's stdout for `args`.
std::string command_output(const std::vector<std::string>& args) {
    // The exit status and stderr are ignored, so the object the command prints for a refused chord
    // can be compared as well.
    Program program(args);
    std::string out;
    program.wait(&out);
    return out;
}

// One server answers the whole suite, started before the first test and killed after the last, so
// what one request left behind in it could show in another's answer.
class Serve : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Port 0 lets the system pick a free port, so test runs do not collide; the real number is
        // taken from the printed address.
        server = new Program({"serve", "--port", "0"});
        const std::string line = server->first_line(30);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(line, match, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/")))
            << line;
        port = std::stoi(match[1]);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    static httplib::Result get(const std::string& target) {
        httplib::Client http("127.0.0.1", port);
        http.set_read_timeout(30);
        return http.Get(target);
    }

    static inline Program* server = nullptr;
    static inline int port = 0;
};

// Each fingering's picture is the server's addition to the command's object.
std::string without_pictures(const std::string& json) {
    // The pattern takes an escaped pair or any character but a quote or backslash, so an escaped
    // quote inside the picture does not end the match. The comma before the member goes too: {"a":
    // 1, "svg": "x\"y"} becomes {"a": 1}.
    return std::regex_replace(json, std::regex(", \"svg\": \"(\\\\.|[^\"\\\\])*\""), "");
}

TEST_F(Serve, SearchAnswersTheCommandsJson) {
    // Each row pairs a query with the arguments that must give the same JSON. A switch set to 1 or
    // true stands for the bare option, and second-barre=0 for leaving it out. %23 and %3D are the
    // escaped '#' and '='.
    const struct {
        std::string query;
        std::vector<std::string> args;
    } cases[] = {
        {"chord=Am7", {"Am7"}},
        {"chord=C%23m7b5&limit=4", {"C#m7b5", "--limit", "4"}},
        {"chord=Am7&capo=2&order=ease&rule=no-barre&rule=inversion%3Dany&limit=3",
         {"Am7", "--capo", "2", "--order", "ease", "--rule", "no-barre", "--rule", "inversion=any",
          "--limit", "3"}},
        {"chord=D&tuning=D3,A3,D4,G4,B4,E5&frets=15&span=5",
         {"D", "--tuning", "D3,A3,D4,G4,B4,E5", "--frets", "15", "--span", "5"}},
        {"chord=G&no-rules=1&limit=2", {"G", "--no-rules", "--limit", "2"}},
        {"chord=C5&min-strings=3&unisons=true&second-barre=0",
         {"C5", "--min-strings", "3", "--unisons"}},
        {"chord=C6&second-barre=1&order=fret", {"C6", "--second-barre", "--order", "fret"}},
        {"chord=C&instrument=ukulele&capo=2", {"C", "--instrument", "ukulele", "--capo", "2"}},
        {"chord=G&instrument=mandolin&left-handed=1&labels=intervals",
         {"G", "--instrument", "mandolin", "--left-handed", "--labels", "intervals"}},
        // What one request sets does not reach the next.
        {"chord=C5", {"C5"}},
        {"chord=C", {"C"}},
        // Empty fields keep their defaults, as options not given do.
        {"chord=E7&tuning=&frets=&capo=&span=&order=&rule=&limit=", {"E7"}},
        // The instrument of one request does not reach the next.
        {"chord=Am7", {"Am7"}},
        // An '=' inside a value belongs to it, as browsers leave it unescaped.
        {"chord=C&rule=inversion=root&rule=top-pitch<=E4&limit=5",
         {"C", "--rule", "inversion=root", "--rule", "top-pitch<=E4", "--limit", "5"}},
        // Parameters in another order ask the same.
        {"limit=3&rule=no-barre&chord=G7&capo=1",
         {"G7", "--capo", "1", "--rule", "no-barre", "--limit", "3"}},
    };
    for (const auto& item : cases) {
        std::vector<std::string> args = item.args;
        // Without a limit the server shows the first 24.
        if (std::find(args.begin(), args.end(), "--limit") == args.end()) {
            // The limit is added to the command's side only, so the query still tests the server's
            // own default.
            args.insert(args.end(), {"--limit", "24"});
        }
        args.push_back("--json");
        const httplib::Result result = get("/api/search?" + item.query);
        ASSERT_TRUE(result) << item.query;
        EXPECT_EQ(result->status, 200) << item.query;
        // The command ends its output with a newline that the body lacks.
        EXPECT_EQ(without_pictures(result->body) + "\n", command_output(args)) << item.query;
    }
}

TEST_F(Serve, BadParametersGetTheMessagesOfTheCommandAndTheLibrary) {
    // A refused chord is the command's own object for it; never standard input, never an
    // option.
    for (const char* chord : {"H7", "Cxyz", "", "--help"}) {
        const httplib::Result result =
            get("/api/search?" + httplib::detail::params_to_query_str({{"chord", chord}}));
        ASSERT_TRUE(result) << chord;
        EXPECT_EQ(result->status, 400) << chord;
        // After -- the command takes --help as a chord rather than an option, so both sides refuse
        // the same text. Its exit status plays no part here.
        EXPECT_EQ(result->body + "\n", command_output({"--json", "--", chord})) << chord;
        EXPECT_NE(result->body.find("\"error\": \""), std::string::npos) << chord;
    }
    const httplib::Result dash = get("/api/search?chord=-");
    ASSERT_TRUE(dash);
    EXPECT_EQ(dash->body.rfind(R"j({"chord": "-", "error": "Invalid root note)j", 0), 0u)
        << dash->body;
    // The whole body is compared. The delimiter j is needed because some messages contain )" and
    // that would end a plain raw string. Limit 61 is under the general maximum of 100 but one
    // above the 60 allowed with svg, so the refusal can only come from the second bound. In the
    // row with %0A the message holds a backslash and an n, and JSON doubles that backslash.
    const struct {
        std::string query;
        std::string body;
    } cases[] = {
        {"chord=C&capo=x", R"j({"error": "invalid number 'x' for --capo"})j"},
        {"chord=C&capo=40", R"j({"error": "--capo 40 is out of range (0 to 35)"})j"},
        {"chord=C&order=--help",
         R"j({"error": "invalid order '--help' (use natural, fret, ease or music)"})j"},
        {"chord=C&rule=barre", R"j({"error": "unknown rule 'barre' (see the rules in --help)"})j"},
        // A control character in a quoted value is escaped, so the message stays one line.
        {"chord=C&rule=inversion%3Dfi%0Arst",
         R"j({"error": "invalid value 'fi\\nrst' for rule inversion (any, root, first, second or third)"})j"},
        {"chord=C&json=1", R"j({"error": "unknown parameter 'json'"})j"},
        {"chord=C&zz=", R"j({"error": "unknown parameter 'zz'"})j"},
        {"chord=C&unisons=yes", R"j({"error": "invalid value 'yes' for unisons (use 1 or 0)"})j"},
        {"chord=C&svg=-", R"j({"error": "invalid value '-' for svg (use 1 or 0)"})j"},
        {"chord=C&limit=2147483647",
         R"j({"error": "limit 2147483647 is above this server's maximum of 100"})j"},
        {"chord=C&limit=61&svg=1",
         R"j({"error": "limit 61 is above this server's maximum of 60 with svg"})j"},
        {"fingering=x32010&svg=1", R"j({"error": "unknown parameter 'fingering'"})j"},
        {"chord=C&instrument=list", R"j({"error": "--instrument list takes no chord"})j"},
        {"chord=C&chord=D", R"j({"error": "one chord per request"})j"},
        {"capo=2", R"j({"error": "no chord given"})j"},
        {"fingering=x32010", R"j({"error": "unknown parameter 'fingering'"})j"},
    };
    for (const auto& item : cases) {
        const httplib::Result result = get("/api/search?" + item.query);
        ASSERT_TRUE(result) << item.query;
        EXPECT_EQ(result->status, 400) << item.query;
        EXPECT_EQ(result->body, item.body) << item.query;
    }
    // The server keeps serving.
    EXPECT_EQ(get("/api/search?chord=C")->status, 200);
}

TEST_F(Serve, NameAnswersTheCommandsJson) {
    for (const char* fingering : {"x32010", "320003", "[X 0R 2 2 1 0]"}) {
        const httplib::Result result =
            get("/api/name?" + httplib::detail::params_to_query_str({{"fingering", fingering}}));
        ASSERT_TRUE(result) << fingering;
        EXPECT_EQ(result->status, 200) << fingering;
        EXPECT_EQ(without_pictures(result->body) + "\n",
                  command_output({"--name", fingering, "--json"}));
    }
    const httplib::Result capo = get("/api/name?fingering=x54030&capo=3");
    ASSERT_TRUE(capo);
    EXPECT_EQ(without_pictures(capo->body) + "\n",
              command_output({"--name", "x54030", "--capo", "3", "--json"}));
    const httplib::Result refused = get("/api/name?fingering=xx");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(refused->body,
              R"j({"fingering": "xx", "error": "The chord does not span enough strings."})j");
    // The search path accepts order, but here it is unknown: the two paths do not take the same
    // parameters.
    EXPECT_EQ(get("/api/name?fingering=x32010&order=ease")->body,
              R"j({"error": "unknown parameter 'order'"})j");
}

TEST_F(Serve, TypesAndInstrumentsAreTheCommandsListsInOneArray) {
    const struct {
        const char* path;
        std::vector<std::string> args;
    } lists[] = {{"/api/types", {"--types", "--json"}},
                 {"/api/instruments", {"--instrument", "list", "--json"}}};
    for (const auto& list : lists) {
        const httplib::Result result = get(list.path);
        ASSERT_TRUE(result) << list.path;
        EXPECT_EQ(result->status, 200) << list.path;
        std::string lines;
        // The command prints one JSON object per line. Joined with a comma and a space, lines a
        // and b become [a, b], the body the server must send.
        std::istringstream in(command_output(list.args));
        for (std::string line; std::getline(in, line);) lines += (lines.empty() ? "" : ", ") + line;
        EXPECT_EQ(result->body, "[" + lines + "]") << list.path;
        EXPECT_EQ(get(std::string(list.path) + "?x=1")->status, 400) << list.path;
    }
}

// With svg=1 each fingering carries its diagram, drawn as the drawing options say.
TEST_F(Serve, EveryFingeringHasItsPicture) {
    // Counts the svg members whose value starts with '<' and has an opening svg tag before the
    // next closing one. When no closing tag follows, the member is not counted. Searching again
    // from at + 1 moves on to the next member.
    const auto pictures = [](const std::string& body) {
        int count = 0;
        for (std::size_t at = body.find("\"svg\": \"<"); at != std::string::npos;
             at = body.find("\"svg\": \"<", at + 1)) {
            const std::size_t end = body.find("</svg>", at);
            if (end != std::string::npos && body.find("<svg", at) < end) ++count;
        }
        return count;
    };
    const std::string plain = get("/api/search?chord=G&limit=3&svg=1")->body;
    // svg=true means the same as svg=1. Mirroring must change the drawings and nothing else, so
    // the two bodies differ but match once the pictures are removed.
    const std::string mirrored = get("/api/search?chord=G&limit=3&left-handed=1&svg=true")->body;
    EXPECT_EQ(pictures(plain), 3) << plain.substr(0, 300);
    // Only when asked for.
    EXPECT_EQ(get("/api/search?chord=G&limit=3")->body, without_pictures(plain));
    EXPECT_EQ(get("/api/search?chord=G&limit=3&svg=0")->body, without_pictures(plain));
    EXPECT_EQ(pictures(mirrored), 3);
    EXPECT_NE(plain, mirrored);
    EXPECT_EQ(without_pictures(plain), without_pictures(mirrored));
    // A name answer carries its one picture without svg in the query, unlike a search.
    EXPECT_EQ(pictures(get("/api/name?fingering=320003&labels=intervals")->body), 1);
}

// Requests on many connections at once, on different instruments, each get the answer they
// get alone; under ThreadSanitizer the server also reports no race on its way out.
TEST(ServeThreads, ConcurrentRequestsGetTheirOwnAnswers) {
    Program program({"serve", "--port", "0"});
    std::smatch match;
    const std::string line = program.first_line(30);
    ASSERT_TRUE(std::regex_search(line, match, std::regex(":([0-9]+)/"))) << line;
    const int port = std::stoi(match[1]);
    const std::vector<std::string> requests = {
        "/api/search?chord=Am7&limit=4",
        "/api/search?chord=C&instrument=ukulele&capo=2&limit=4",
        "/api/search?chord=G7&tuning=D3,A3,D4,G4,B4,E5&order=ease&limit=4",
        "/api/search?chord=C5&min-strings=3&unisons=1&limit=4",
        "/api/name?fingering=0003&instrument=ukulele",
        "/api/name?fingering=x32010&capo=0",
    };
    // Each call has its own client, so the threads share no connection. The status is part of the
    // text, so a different status with the same body counts as a different answer.
    const auto get = [port](const std::string& target) {
        httplib::Client http("127.0.0.1", port);
        http.set_read_timeout(60);
        const httplib::Result result = http.Get(target);
        return result ? std::to_string(result->status) + " " + result->body : std::string("none");
    };
    std::vector<std::string> alone;
    for (const std::string& request : requests) alone.push_back(get(request));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < 12; ++r) {
                // Starting at t staggers the threads: thread 0 begins with request 0, thread 5
                // with request 5 and thread 7 with request 7 % 6 = 1. The 12 rounds take each
                // thread through the 6 requests twice, 96 requests in all.
                const std::size_t which = static_cast<std::size_t>(t + r) % requests.size();
                if (get(requests[which]) != alone[which]) ++wrong;
            }
        });
    }
    // Joining comes first, so the count is final when it is compared and no test request is still
    // open when the server is stopped.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    program.signal(SIGTERM);
    std::string err;
    // An exit code of 0 shows the program handled SIGTERM itself; killed by it, signal 15, wait
    // would give 128 + 15 = 143.
    EXPECT_EQ(program.wait(nullptr, &err), 0);
    EXPECT_EQ(err, "");
}

TEST(ServeCommand, StopsCleanlyOnSigtermAndSaysWhenThePortIsTaken) {
    Program program({"serve", "--port", "0", "--host", "127.0.0.1"});
    // match holds iterators into line, so line has to live as long as match[1] is read.
    const std::string line = program.first_line(30);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/")))
        << line;
    // The first program still holds the port, so the second cannot listen on it and has to give up
    // with status 1.
    Program second({"serve", "--port", match[1]});
    std::string second_err;
    EXPECT_EQ(second.wait(nullptr, &second_err), 1);
    EXPECT_EQ(second_err,
              "tavrilo: error: cannot listen on 127.0.0.1 port " + match[1].str() + "\n");
    program.signal(SIGTERM);
    std::string err;
    EXPECT_EQ(program.wait(nullptr, &err), 0);
    EXPECT_EQ(err, "");
}

TEST(ServeCommand, RefusesABadCommandLine) {
    // Each of these must be refused before any serving starts, otherwise wait would not return.
    // The last row lacks serve, and there --port is not an option at all.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"serve", "--capo", "2"}, "tavrilo: --capo does not apply to serve\n"},
        {{"serve", "--port", "65536"},
         "tavrilo: invalid port '65536' (use 1 to 65535, or 0 for any free port)\n"},
        {{"serve", "--port"}, "tavrilo: option --port needs a value\n"},
        {{"serve", "--allow-host"}, "tavrilo: option --allow-host needs a value\n"},
        {{"serve", "--allow-host="}, "tavrilo: --allow-host needs a name\n"},
        {{"serve", "--connections", "0"}, "tavrilo: invalid count '0' for --connections\n"},
        {{"serve", "--per-address=-1"}, "tavrilo: invalid count '-1' for --per-address\n"},
        {{"serve", "Am7"}, "tavrilo: serve: unexpected argument 'Am7'\n"},
        {{"--port", "80", "Am7"}, "tavrilo: unknown option '--port'\n"},
    };
    for (const auto& item : cases) {
        Program program(item.args);
        std::string err;
        // Status 2 is for a wrong command line, against 1 for a server that cannot start.
        EXPECT_EQ(program.wait(nullptr, &err), 2) << item.args[1];
        EXPECT_EQ(err, item.message + "Try 'tavrilo --help'.\n") << item.args[1];
    }
    Program help({"serve", "--help"});
    std::string out;
    EXPECT_EQ(help.wait(&out), 0);
    EXPECT_EQ(out.rfind("Usage: tavrilo serve", 0), 0u);
}

// The HTTP library links TLS and compression: loading them costs every run more than the
// whole start-up of the command, so only serve may load them.
TEST(ServeCommand, OtherCommandsLoadNoHttpLibrary) {
    // The dynamic loader lists what it would load instead of running the program.
    Program program({"--version"}, TAVRILO_PROGRAM, {"LD_TRACE_LOADED_OBJECTS=1"});
    std::string out;
    EXPECT_EQ(program.wait(&out), 0);
    // This proves that the list was printed; on empty output the checks below would pass without
    // showing anything.
    ASSERT_NE(out.find("libTavriloShared"), std::string::npos) << out;
    // The dot in libz. keeps a name such as libzstd from matching.
    for (const char* library : {"httplib", "libssl", "libcrypto", "libz.", "brotli"}) {
        EXPECT_EQ(out.find(library), std::string::npos) << library << " in:\n" << out;
    }
}

TEST(ServeCommand, SaysInOneLineWhenItsServerCannotBeLoaded) {
    // The command and its library, without the server module beside them.
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(TAVRILO_PROGRAM).parent_path();
    // The process id keeps test processes running at the same time apart, and remove_all clears
    // what an earlier run with the same id may have left.
    const fs::path dir =
        fs::temp_directory_path() / ("tavrilo-no-module-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::path& file :
         {fs::path(TAVRILO_PROGRAM), fs::path(TAVRILO_LIBRARY), bin / "chord_types.xml"}) {
        fs::copy_file(file, dir / file.filename());
    }
    const std::string program = (dir / "tavrilo").string();
    Program serve({"serve", "--port", "0"}, program);
    std::string out, err;
    EXPECT_EQ(serve.wait(&out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.rfind("tavrilo: error: serve: cannot load the web server: ", 0), 0u) << err;
    EXPECT_NE(err.find("libtavrilo_serve"), std::string::npos) << err;
    // The first newline is also the last character, which makes the message exactly one line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // Every other command runs without it.
    Program search({"--json", "--limit", "1", "C"}, program);
    // wait appends to its targets, so out is emptied before it is used again.
    out.clear();
    EXPECT_EQ(search.wait(&out), 0);
    EXPECT_EQ(out.rfind("{\"chord\": \"C\"", 0), 0u) << out;
    fs::remove_all(dir);
}

}  // namespace
