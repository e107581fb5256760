// The bits of a double and its shortest text: the printf fallback writes the
// very text of std::to_chars, on the doubles where the two ways could part.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "bits.h"

namespace {

std::string ByPrintf(double x)
{
    char text[kShortestTextRoom];
    return std::string(text, ShortestTextByPrintf(text, x));
}

std::string ByToChars(double x)
{
    char text[kShortestTextRoom];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

TEST(ShortestText, KnownTextsInBothNotations)
{
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {0.000001, "1e-06"},
        {1e20, "1e+20"},
        {0.001, "0.001"},  // as long as 1e-03: fixed on the tie
        {0.0001, "1e-04"},
        {1000, "1000"},
        {4608, "4608"},
        {0.0030016393451433327, "0.0030016393451433327"},
        {-1.068406559745279, "-1.068406559745279"},
        {0x1p67 + 0x1p15, "147573952589676445696"},  // an integer written in full, its exact value
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.0, "0"},
        {-0.0, "-0"},
        {HUGE_VAL, "inf"},
        {-HUGE_VAL, "-inf"},
        {NAN, "nan"},
        {-NAN, "-nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByPrintf(c.x), c.text) << c.text;
        char text[kShortestTextRoom];
        EXPECT_EQ(std::string(text, ShortestText(text, c.x)), c.text);
    }
}

TEST(ShortestText, PrintfWritesWhatToCharsWrites)
{
    std::mt19937_64 random(18);
    auto check = [](double x) { ASSERT_EQ(ByPrintf(x), ByToChars(x)) << std::hexfloat << x; };
    // Every power of two and its neighbours, where the doubles below lie
    // closer than those above and the nearest decimal may not read back.
    for (int k = -1074; k <= 1023; ++k) {
        const double p = std::ldexp(1.0, k);
        check(p);
        check(std::nextafter(p, 0.0));
        check(std::nextafter(p, INFINITY));
    }
    // Any bit pattern: every exponent, subnormals and non-finite values too.
    for (int i = 0; i < 200000; ++i)
        check(std::bit_cast<double>(random()));
    // Values of the sizes a trace holds, and short decimals.
    std::uniform_real_distribution<double> decade(-12, 22);
    for (int i = 0; i < 100000; ++i) {
        const double x = std::pow(10.0, decade(random));
        check(x);
        check(-std::round(x * 1000) / 1000);
        check(static_cast<float>(x));
    }
}

TEST(DoubleFromChars, StrtodReadsWhatFromCharsReads)
{
    // Where both read a number they stop at the same character with the
    // same double; where from_chars finds none or one out of range, so does
    // the fallback (which also counts subnormal results as out of range).
    auto check = [](const std::string& text) {
        const char* first = text.data();
        const char* last = first + text.size();
        double mine = 7, theirs = 7;
        auto a = DoubleFromCharsByStrtod(first, last, mine);
        auto b = std::from_chars(first, last, theirs);
        if (b.ec == std::errc() && std::fpclassify(theirs) == FP_SUBNORMAL && a.ec == std::errc::result_out_of_range)
            return;
        EXPECT_EQ(a.ptr - first, b.ptr - first) << text;
        EXPECT_EQ(a.ec, b.ec) << text;
        // A not-a-number's payload is strtod's own, but its sign is read.
        if (!(std::isnan(mine) && std::isnan(theirs))) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(mine), std::bit_cast<std::uint64_t>(theirs)) << text;
        } else {
            EXPECT_EQ(std::signbit(mine), std::signbit(theirs)) << text;
        }
    };
    for (const char* text :
         {"0.001",  "1e-6",   "-2.5",   ".5",  "5.",        "1e",    "1e+", "1.5.3", "0,001",    "1e400",
          "-1e400", "1e-400", "2e-320", "inf", "-Infinity", "infin", "nan", "-nan",  "NaN(123)", "0x10",
          "-0x1p3", "",       "-",      "+1",  " 1",        "-+1",   "abc", "12abc", "1e-5x"})
        check(text);
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        double x = std::bit_cast<double>(random());
        char text[kShortestTextRoom];
        check(std::string(text, ShortestText(text, x)));
    }
}

TEST(BitCast, GivesTheBitsOfTheStandardCast)
{
    for (double x : {0.0, -0.0, 1.0, 0x1p-1074, 1e300, -HUGE_VAL})
        EXPECT_EQ(BitCast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(x));
    static_assert(BitCast<double>(std::uint64_t{0x3ff0000000000000}) == 1.0);
}

}  // namespace
