/*
 * Runs the web server on the calling thread while a second thread waits for a stop signal. The
 * signals are blocked before the server is set up, the address is printed once bind has returned,
 * and only then does the watcher start.
 */
#include "serve_module.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

// Waits for SIGINT or SIGTERM, blocked in every other thread, and stops the server.
class Stop_signals {
  public:
    explicit Stop_signals(Velmora::web::Server& server_val) : server(server_val) {
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        // Before the server's threads start, so that they inherit the mask.
        pthread_sigmask(SIG_BLOCK, &signals, &previous);
    }
    // Ends the watcher before restoring the mask; joinable is false when bind threw before start.
    ~Stop_signals() {
        done = true;
        if (watcher.joinable()) watcher.join();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    void start() {
        watcher = std::thread([this] {
            const timespec tick = {0, 200'000'000};
            while (!done) {
                // A timeout returns -1, so done is read again about every 0.2 seconds.
                if (sigtimedwait(&signals, nullptr, &tick) > 0) {
                    server.stop();
                    return;
                }
            }
        });
    }

  private:
    Velmora::web::Server& server;
    sigset_t signals;
    sigset_t previous;
    std::atomic<bool> done{false};
    std::thread watcher;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void tavrilo_serve(
    Velmora::web::Service& service, const Velmora::web::Settings& settings) {
    Velmora::web::Server server(service, settings);
    // Declared after server, so destroyed first: the watcher holds a reference to it.
    Stop_signals stop_signals(server);
    server.bind();
    std::printf("Serving the chord finder at %s (Ctrl-C stops it)\n", server.address().c_str());
    std::fflush(stdout);
    stop_signals.start();
    server.run();
}
