// The parameters' rules, as the program reports the parameters it refuses.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "block.h"

namespace {

class Refusing : public BlockTest {};

// Each case is put through both routes to the rules: the block's own variables with RefusePar,
// which reports on stderr, and a Params with Refusals, which returns a list. Both must refuse the
// same number of values.
TEST_F(Refusing, RefusalsNameEachBadParameter)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double e, h, Uoo, x, y;
        // The exact text expected on stderr, one line for each refused value in the order e, h,
        // Uoo, u0; empty when all are accepted.
        const char* message;
    };
    // The second row marks the edge of what is accepted: 5e-324, the smallest positive double, is
    // still greater than 0, and Uoo and u0 need only be finite, so -5 and -1e300 pass.
    const Case cases[] = {
        {0.000001, 0.001, 1000, 7, 1, ""},
        {5e-324, 5e-324, -5, -1e300, 1, ""},
        {0, 0.001, 1000, 7, 1, "descent: refused threshold e = 0: it must be a finite number greater than 0\n"},
        {-1, 0, 1000, 7, 1,
         "descent: refused threshold e = -1: it must be a finite number greater than 0\n"
         "descent: refused step of scan h = 0: it must be a finite number greater than 0\n"},
        {inf, -0.5, nan, inf, -inf,
         "descent: refused threshold e = inf: it must be a finite number greater than 0\n"
         "descent: refused step of scan h = -0.5: it must be a finite number greater than 0\n"
         "descent: refused definitions area Uoo = nan: it must be a finite number\n"
         "descent: refused original point u0, first coordinate = inf: it must be a finite number\n"
         "descent: refused original point u0, second coordinate = -inf: it must be a finite number\n"},
        // Each value in the shortest text that reads back as it.
        {-0.000001, -2.5e-155, 1e300, 7, 1,
         "descent: refused threshold e = -1e-06: it must be a finite number greater than 0\n"
         "descent: refused step of scan h = -2.5e-155: it must be a finite number greater than 0\n"},
        {-0.30000000000000004, -0x1p-1074, 1000, 7, 1,
         "descent: refused threshold e = -0.30000000000000004: it must be a finite number greater than 0\n"
         "descent: refused step of scan h = -5e-324: it must be a finite number greater than 0\n"},
        {nan, nan, 0, 0, nan,
         "descent: refused threshold e = nan: it must be a finite number greater than 0\n"
         "descent: refused step of scan h = nan: it must be a finite number greater than 0\n"
         "descent: refused original point u0, second coordinate = nan: it must be a finite number\n"},
    };
    for (const auto& c : cases) {
        e = c.e;
        h = c.h;
        Uoo = c.Uoo;
        u0[0] = c.x;
        u0[1] = c.y;
        // The capture has to begin before RefusePar writes and is ended by GetCapturedStderr, so
        // each case sees its own lines only.
        testing::internal::CaptureStderr();
        int refused = RefusePar();
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(message, c.message);
        // Every refusal ends in one newline, so the newlines count the refusals: 5 in the row
        // where all the values are bad, 0 in the accepted rows.
        EXPECT_EQ(refused, static_cast<int>(std::count(message.begin(), message.end(), '\n')));
        EXPECT_EQ(Refusals(Params{c.e, c.h, c.Uoo, {c.x, c.y}}).size(), static_cast<size_t>(refused));
    }
}

TEST(Rules, DefaultsAreTheBlocksStartValues)
{
    const Params p;
    EXPECT_EQ(p.e, 0.000001);
    EXPECT_EQ(p.h, 0.001);
    EXPECT_EQ(p.Uoo, 1000);
    EXPECT_EQ(p.u0[0], 7);
    EXPECT_EQ(p.u0[1], 1);
    // The defaults must pass the rules themselves, or a run without options would be refused.
    EXPECT_TRUE(Refusals(p).empty());
}

// A value on a command line or in a CSV of the tools: the whole text, read
// and rounded as strtod reads it.
TEST(Rules, NumbersOfTheCommandLineAreWholeDecimalNumbers)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        bool read;
        // Compared only when read is true; the 0 in the refused rows is a filler.
        double value;
    };
    // 2.4703282292062328e-324 lies just above half of the smallest positive double, so it must
    // round up to 5e-324 and not down to zero.
    const Case cases[] = {
        {"1e-6", true, 1e-6},
        {"+5", true, 5},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"-0", true, -0.0},
        {"2.4703282292062328e-324", true, 5e-324},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        // Beyond a double: infinite, or zero with its sign.
        {"1e400", true, inf},
        {"-1e400", true, -inf},
        {"-1e-400", true, -0.0},
        {"INF", true, inf},
        {"+infinity", true, inf},
        {"", false, 0},
        {"+", false, 0},
        {"+-5", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"0x10", false, 0},
        {"1e", false, 0},
        {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(ParseNumber(c.text, value), c.read) << c.text;
        if (c.read) {
            // The bits are compared because == takes -0.0 and 0.0 as equal and would miss a lost
            // sign, as in "-1e-400".
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value)) << c.text;
        }
    }
    double value = 0;
    EXPECT_TRUE(ParseNumber("-nan", value));
    // A NaN equals nothing, itself included, so it stays out of the table and is checked by its
    // kind and its sign bit.
    EXPECT_TRUE(std::isnan(value) && std::signbit(value));
}

}  // namespace
