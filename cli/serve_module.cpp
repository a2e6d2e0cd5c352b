#include "serve_module.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

// Waits for SIGINT or SIGTERM, blocked in every other thread, and stops the server.
class Stop_signals {
  public:
    Stop_signals() {
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        // Before the server's threads start, so that they inherit the mask.
        pthread_sigmask(SIG_BLOCK, &signals, &previous);
    }
    ~Stop_signals() {
        end();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    // Before the server goes: the watcher may be about to stop it.
    void end() {
        done = true;
        if (watcher.joinable()) watcher.join();
    }
    void start(Velmora::web::Server& server) {
        watcher = std::thread([this, &server] {
            const timespec tick = {0, 200'000'000};
            while (!done) {
                if (sigtimedwait(&signals, nullptr, &tick) > 0) {
                    server.stop();
                    return;
                }
            }
        });
    }

  private:
    sigset_t signals;
    sigset_t previous;
    std::atomic<bool> done{false};
    std::thread watcher;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void tavrilo_serve(
    Velmora::web::Service& service, const Velmora::web::Settings& settings) {
    // A connection is a descriptor, and the usual soft limit of 1024 is below the server's
    // cap on connections; the hard limit is what the system lets this process have.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    Stop_signals stop_signals;
    Velmora::web::Server server(service, settings);
    server.bind();
    std::printf("Serving the chord finder at %s (Ctrl-C stops it)\n", server.address().c_str());
    std::fflush(stdout);
    stop_signals.start(server);
    server.run();
    stop_signals.end();
}
