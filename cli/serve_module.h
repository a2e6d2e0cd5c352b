// The web server of tavrilo serve, built as a module of its own that the command loads only
// to serve: the HTTP layer and what it links (compression) would otherwise load on every
// run of every command.
#pragma once

#include "server.h"

// Serves `service` as `settings` say until SIGINT or SIGTERM, after printing the address on
// standard output; throws std::runtime_error when the port cannot be bound. The command and
// the module are built together, so the C++ types cross the boundary as they are.
extern "C" void tavrilo_serve(Velmora::web::Service& service,
                              const Velmora::web::Settings& settings);
