// The library reads its catalogue by absolute path and leaves the process's current
// directory alone: a host's relative paths keep their meaning.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "facade_support.h"

namespace {

using namespace facade_test;

std::string current_directory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// ctest runs each test in a process of its own, so the finder here is the first one.
TEST(WorkingDirectory, TheFirstFinderLeavesItAsItWas) {
    const std::string started_in = current_directory();
    char scratch[] = "/tmp/tavrilo-cwd-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    ASSERT_EQ(chdir(scratch), 0);
    const std::string before = current_directory();
    {
        ChordFinder finder;
        EXPECT_GT(finder.ChordTypes().size(), 100u);
        search(finder, u"C");
        EXPECT_GT(finder.SearchResults().Count(), 0);
    }
    EXPECT_EQ(current_directory(), before);
    EXPECT_EQ(chdir(started_in.c_str()), 0);
    rmdir(scratch);
}

}  // namespace
