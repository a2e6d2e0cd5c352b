// Writes the golden digests of every fingering list to standard output:
//   bin/write_fingering_digests > tests/golden/fingering_digests.txt
// Run it only on an engine whose lists are known to be right; the test compares against
// the file it writes.
#include <cstdio>

#include "golden/fingering_digests.h"

int main() {
    using namespace Velmora::golden;
    try {
        for (const Instrument& instrument : instruments()) {
            for (const std::string& line : digest_lines(instrument)) std::puts(line.c_str());
        }
    } catch (const char* message) {
        std::fprintf(stderr, "write_fingering_digests: %s\n", message);
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
