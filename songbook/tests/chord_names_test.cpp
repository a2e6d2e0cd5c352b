#include "chord_names.h"

#include <gtest/gtest.h>

#include "TavriloShared.h"

namespace Velmora::songbook {
namespace {

TEST(ChordNames, Placeholder) {
    std::string error;
    EXPECT_EQ(to_utf8(*chord_for_search("Bb/D", error)), "B\u266D/D");
}

}  // namespace
}  // namespace Velmora::songbook
