#include "filter/introsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace Velmora {
namespace {

// Entries equal in their key keep whatever places the sort leaves them in: the identities
// show where, and they must be where g++'s std::sort leaves them, whatever library builds it.
TEST(IntrosortTest, LeavesEqualEntriesWhereLibstdcxxDoes) {
#ifndef __GLIBCXX__
    GTEST_SKIP() << "the reference is g++'s standard library";
#else
    using Entry = std::pair<int, int>;  // key, identity
    const auto by_key = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    std::mt19937 random(7);
    const auto check = [&](std::vector<Entry> entries) {
        std::vector<Entry> expected = entries;
        std::sort(expected.begin(), expected.end(), by_key);
        introsort::sort(entries.data(), entries.data() + entries.size(), by_key);
        ASSERT_EQ(entries, expected) << entries.size() << " entries";
    };
    for (const int length : {0, 1, 2, 3, 15, 16, 17, 31, 33, 100, 257, 1000, 4099}) {
        for (const int keys : {1, 2, 3, 10, 1000000}) {
            std::vector<Entry> entries;
            for (int i = 0; i < length; ++i) entries.push_back({int(random() % keys), i});
            check(entries);
            // Sorted, reversed and organ-pipe inputs take the other paths of the partition.
            std::vector<Entry> sorted = entries;
            std::stable_sort(sorted.begin(), sorted.end(), by_key);
            check(sorted);
            check({sorted.rbegin(), sorted.rend()});
            std::vector<Entry> pipe(sorted.begin(), sorted.begin() + length / 2);
            pipe.insert(pipe.end(), sorted.rbegin(), sorted.rend() - length / 2);
            check(pipe);
        }
    }
#endif
}

}  // namespace
}  // namespace Velmora
