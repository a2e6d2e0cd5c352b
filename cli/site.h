// tavrilo site: the chord finder page written as static files, on the WebAssembly engine.
#pragma once

namespace Velmora::cli {

// argv[0] is "site". Writes the page and the module into the folder named; throws
// Usage_error for a bad command line.
int run_site(int argc, const char* const* argv);

}  // namespace Velmora::cli
