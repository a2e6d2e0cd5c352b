// Every fingering list, its order and both scores of each fingering, as digests compared
// with those the engine gave before any work on its speed. Each instrument's chord types
// are split into four parts that run as separate tests; a sanitizer build compares every
// TAVRILO_GOLDEN_STRIDE-th chord type only, as it runs the engine many times slower.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include "golden/fingering_digests.h"

namespace Velmora::golden {
namespace {

constexpr int num_parts = 4;

// The committed lines of one instrument, by key.
std::map<std::string, std::string> golden_lines(const std::string& instrument) {
    std::ifstream in(std::string(TAVRILO_SOURCE_DIR) + "/tests/golden/fingering_digests.txt");
    std::map<std::string, std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(instrument + " ")) lines[line_key(line)] = line;
    }
    return lines;
}

class Fingering_digests : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Fingering_digests, MatchTheGoldenLists) {
    const auto [index, part] = GetParam();
    const Instrument& instrument = instruments()[static_cast<std::size_t>(index)];
    const std::map<std::string, std::string> golden = golden_lines(instrument.name);
    ASSERT_EQ(golden.size(), static_cast<std::size_t>(catalogue().get_num_shapes()) * 12)
        << "golden lines of " << instrument.name;
    constexpr int stride = TAVRILO_GOLDEN_STRIDE;
    const std::vector<std::string> lines =
        digest_lines(instrument, part * stride, num_parts * stride);
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        const auto found = golden.find(line_key(line));
        ASSERT_NE(found, golden.end()) << "no golden line for " << line_key(line);
        EXPECT_EQ(line, found->second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, Fingering_digests,
    testing::Combine(testing::Range(0, static_cast<int>(instruments().size())),
                     testing::Range(0, num_parts)),
    [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
        std::string name = instruments()[static_cast<std::size_t>(std::get<0>(info.param))].name;
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        return name + "_part" + std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace Velmora::golden
