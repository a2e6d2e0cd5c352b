// tavrilo serve: the chord finder as a web page, with the command's JSON as its API.
#pragma once

namespace Velmora::cli {

// argv[0] is "serve". Serves until SIGINT or SIGTERM; throws Usage_error for a bad command
// line.
int run_serve(int argc, const char* const* argv);

}  // namespace Velmora::cli
