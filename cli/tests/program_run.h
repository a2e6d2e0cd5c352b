// Runs the built tavrilo program with arguments and standard input, and collects what it
// prints on stdout and stderr and how it exits.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// Starts the program with posix_spawn, moves its standard streams in one poll loop until each is
// closed, then waits for it to exit, so a Result is complete when run returns. Run_options decides
// what the child sees: its input, its COLUMNS, its directory and where its stdout goes. A failure
// to start throws std::runtime_error, while a program that fails or is killed shows only in
// Result::status.
extern char** environ;

namespace program_run {

struct Result {
    std::string out;
    std::string err;
    int status = -1;  // the exit code, or 128 + the signal that ended the program
    // A final newline adds no empty line: "a\n\nb\n" gives a, an empty line and b.
    std::vector<std::string> out_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

struct Run_options {
    std::string input;
    std::string columns = "80";
    std::optional<std::string> stdout_path;  // write stdout there instead of a pipe
    bool close_stdout_early = false;         // the reader goes away before the program writes
    std::optional<std::string> directory;    // where the program runs, else here
};

inline Run_options with_input(std::string input) {
    Run_options options;
    options.input = std::move(input);
    return options;
}

inline Result run(const std::vector<std::string>& args, const Run_options& options = {}) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (options.stdout_path) {
        // Without O_CREAT the path must already exist, or the start fails. It is opened before the
        // directory change below, as actions run in order, so a relative path counts from the
        // test's directory.
        posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path->c_str(), O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (options.directory) {
        posix_spawn_file_actions_addchdir_np(&actions, options.directory->c_str());
    }
    // The test ignores SIGPIPE for its own writes; the program gets the default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> arg_store = {TAVRILO_PROGRAM};
    arg_store.insert(arg_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers reach into arg_store, which must not change until the spawn is done.
    for (std::string& arg : arg_store) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_store;
    for (char** e = environ; *e != nullptr; ++e) {
        // Comparing 8 characters takes in the '=', so only COLUMNS itself is dropped and the child
        // does not get two entries for it.
        if (std::strncmp(*e, "COLUMNS=", 8) != 0) env_store.emplace_back(*e);
    }
    env_store.push_back("COLUMNS=" + options.columns);
    std::vector<char*> envp;
    for (std::string& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Closing the only read end before the start makes the program's first write to the pipe fail;
    // closing it afterwards would be a race.
    if (options.close_stdout_early) close(out[0]);
    pid_t pid;
    const int spawned =
        posix_spawn(&pid, TAVRILO_PROGRAM, &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While the test held out[1] or err[1], reading would never reach the end and the loop below
    // would not finish.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) throw std::runtime_error("cannot start " TAVRILO_PROGRAM);

    Result result;
    std::size_t written = 0;
    int in_fd = in[1];
    // poll skips an entry with a negative descriptor, so -1 marks a finished stream.
    int out_fd = options.close_stdout_early ? -1 : out[0];
    int err_fd = err[0];
    if (options.input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    while (out_fd >= 0 || err_fd >= 0 || in_fd >= 0) {
        pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        const auto drain = [](int& fd, short revents, std::string& into) {
            // A hang-up counts as an event too: what is left in the pipe is read first, then read
            // returns 0 and the stream is closed.
            if (fd < 0 || revents == 0) return;
            char buffer[65536];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                into.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fd);
                fd = -1;
            }
        };
        drain(out_fd, fds[0].revents, result.out);
        drain(err_fd, fds[1].revents, result.err);
        if (in_fd >= 0 && fds[2].revents != 0) {
            const ssize_t n =
                write(in_fd, options.input.data() + written, options.input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n < 0 && errno != EINTR)
                written = options.input.size();  // the program stopped reading
            if (written == options.input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by SIGPIPE, signal 13, gives 128 + 13 = 141.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace program_run
