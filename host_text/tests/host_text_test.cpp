#include "host_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace Velmora::host_text;

TEST(HostText, WholeNumbersAreDigitsWithASignAndNothingElse) {
    struct Case {
        const char* text;
        bool plus_sign;
        std::optional<int> number;
    };
    const Case cases[] = {
        {"12", true, 12},
        {"+12", true, 12},
        {"-3", true, -3},
        {"+12", false, std::nullopt},
        {" 5", true, std::nullopt},
        {"5 ", true, std::nullopt},
        {"", true, std::nullopt},
        {"+", true, std::nullopt},
        {"1e3", true, std::nullopt},
        {"2147483648", true, std::nullopt},
        {"2147483647", true, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whole_number(c.text, c.plus_sign), c.number) << "'" << c.text << "'";
    }
}

TEST(HostText, Utf8IsWellFormedOnly) {
    EXPECT_TRUE(is_utf8("A\xE2\x99\xAF C\xF0\x9D\x84\x9E"));
    for (const char* bad : {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xE2\x99", "\xFF"}) {
        EXPECT_FALSE(is_utf8(bad)) << bad;
    }
}

TEST(HostText, QuotingKeepsAMessageOnOneLine) {
    EXPECT_EQ(quoted("F#m"), "'F#m'");
    EXPECT_EQ(quoted("a\nb\tc\rd\x01\x7F"), "'a\\nb\\tc\\rd\\x01\\x7F'");
    EXPECT_EQ(quoted("\xC2\x85x"), "'\\x85x'");                // a C1 line break
    EXPECT_EQ(quoted("\xFFok"), "'\\xFFok'");                  // not UTF-8
    EXPECT_EQ(quoted("A\xE2\x99\xAF", 2), "'A\xE2\x99\xAF'");  // a sign is one character
    EXPECT_EQ(quoted("abcdef", 3), "'abc\xE2\x80\xA6'");
    EXPECT_EQ(quoted("ab\ncd", 3), "'ab\xE2\x80\xA6'");  // an escape is not split
}

}  // namespace
