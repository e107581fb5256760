// The number reader: what it takes, what it leaves, and what a failure keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "number_reader.h"

namespace {

struct ReadCase {
    std::string input;
    bool read;     // a number was formed
    double value;  // the target afterwards (it starts at 42)
    int next;      // next character left in the input, EOF at the end
};

TEST(NumberReader, TakesDecimalNumbersAndLeavesTheCharacterThatEndsThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    const ReadCase cases[] = {
        {"0.000001\n", true, 0.000001, '\n'},
        {"  \t\n\n 12", true, 12, EOF},
        {"-3.5e2x", true, -350, 'x'},
        {"+7", true, 7, EOF},
        {".5", true, 0.5, EOF},
        {"5.", true, 5, EOF},
        {"1.5.3", true, 1.5, '.'},
        {"0,001", true, 0, ','},
        {"3,5", true, 3, ','},
        {"1E-3 ", true, 0.001, ' '},
        {"2e+2;", true, 200, ';'},
        {"0x1A", true, 0, 'x'},  // no hexadecimal numbers
        {"1e", true, 1, EOF},    // an exponent mark without digits is lost
        {"1ex", true, 1, 'x'},
        {"1e+x", true, 1, 'x'},
        {"1e-", true, 1, EOF},
        {"1e999", true, inf, EOF},  // beyond the range of a double
        {"-1e999", true, -inf, EOF},
        {"1e-999", true, 0, EOF},  // below it
        {"abc", false, 42, 'a'},
        {"-\n", false, 42, '\n'},  // a lone sign is lost, the new line stays
        {"-", false, 42, EOF},
        {".x", false, 42, 'x'},
        {"-.", false, 42, EOF},
        {"+-1", false, 42, '-'},
        {"", false, 42, EOF},
        {" \n\t ", false, 42, EOF},
        {"inf", true, inf, EOF},
        {"-Infinity,", true, -inf, ','},
        {"INFx", true, inf, 'x'},
        {"infinite", false, 42, 'e'},  // a partial word fails
        {"in", false, 42, EOF},
        {"ix", false, 42, 'x'},
        {"nope", false, 42, 'o'},
    };
    for (const auto& c : cases) {
        Text text{c.input.data(), c.input.data() + c.input.size()};
        CharSource in{NextOfText, &text};
        double target = 42;
        EXPECT_EQ(ReadNumber(in, target), c.read) << '"' << c.input << '"';
        EXPECT_EQ(target, c.value) << '"' << c.input << '"';
        EXPECT_EQ(in.Get(), c.next) << '"' << c.input << '"';
    }
}

TEST(NumberReader, SkipsEveryWhiteSpaceCharacterBeforeANumber)
{
    for (std::string space : {" ", "\t", "\n", "\v", "\f", "\r", "\r\n", " \t\n\v\f\r"}) {
        std::string input = space + "-2.5" + space;
        Text text{input.data(), input.data() + input.size()};
        CharSource in{NextOfText, &text};
        double target = 42;
        EXPECT_TRUE(ReadNumber(in, target)) << testing::PrintToString(space);
        EXPECT_EQ(target, -2.5) << testing::PrintToString(space);
        EXPECT_EQ(in.Get(), space[0]) << testing::PrintToString(space);
    }
}

TEST(NumberReader, NotANumberWords)
{
    for (std::string input : {"nan", "NaN", "-nan"}) {
        Text text{input.data(), input.data() + input.size()};
        CharSource in{NextOfText, &text};
        double target = 42;
        EXPECT_TRUE(ReadNumber(in, target)) << input;
        EXPECT_TRUE(std::isnan(target)) << input;
    }
}

TEST(NumberReader, LongNumbersRoundCorrectly)
{
    // 0.1 written with 400 more zeros and a final 1 still rounds to the
    // double just above the one nearest to 0.1 only if the tail counts.
    std::string halfway = "9007199254740993";  // 2^53 + 1, a tie between two doubles
    std::string above = halfway + "." + std::string(500, '0') + "1";
    for (auto [input, expected] : {std::pair{halfway, 9007199254740992.0}, std::pair{above, 9007199254740994.0}}) {
        Text text{input.data(), input.data() + input.size()};
        CharSource in{NextOfText, &text};
        double target = 0;
        EXPECT_TRUE(ReadNumber(in, target));
        EXPECT_EQ(target, expected) << input.size();
    }
}

TEST(NumberReader, AFailedReadBlocksTheNextOnes)
{
    std::string input = "abc 5";
    Text text{input.data(), input.data() + input.size()};
    CharSource in{NextOfText, &text};
    double x = 1;
    double y = 2;
    EXPECT_FALSE(ReadNumber(in, x));
    EXPECT_FALSE(ReadNumber(in, y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

}  // namespace
