// The whole program: given standard input, its standard output byte for byte
// and its exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "about.h"
#include "files.h"
#include "ray.h"

namespace {

struct Outcome {
    std::string out;
    std::string err;
    int status;
};

Outcome RunDescent(const std::string& input, const std::string& arguments = "")
{
    const std::string dir = ProcessTempDir();
    const std::string in = dir + "descent_in.txt";
    const std::string out = dir + "descent_out.txt";
    const std::string err = dir + "descent_err.txt";
    std::ofstream(in, std::ios::binary) << input;
    std::string command =
        std::string("'") + DESCENT_BINARY + "' " + arguments + " <'" + in + "' >'" + out + "' 2>'" + err + "'";
    int raw = std::system(command.c_str());
    return Outcome{Slurp(out), Slurp(err), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

// Through a pipe nothing of the user's typing shows, so the prompts always
// stand one after another.
const std::string kPrompts =
    "\n\n\nEnter threshold: e=Enter step of scan: h=Enter definitions area: Uoo="
    "Enter original point: u0(,";

std::string Echo(const std::string& e, const std::string& h, const std::string& Uoo, const std::string& point)
{
    return std::string(24, '\n') + "User data:\nThreshold: e=" + e + "\nStep of scan: h=" + h +
           "\nDefinitions area: Uoo=" + Uoo + "\nOriginal point: u0=(" + point + ")\n\n";
}

const std::string kDefaultEcho = Echo("0.000001", "0.001000", "1000.000000", "7.000000,1.000000");
const std::string kDefaultResult = "\nJ(-1.000001,1.000003)=0.000000.    47 iteration.\n";

struct Transcript {
    const char* name;
    std::string input;
    std::string out;  // after the prompts
    int status;
    std::string err = "";
};

TEST(Program, TranscriptsByteForByte)
{
    const std::string saddle = "\nJ(0.000000,0.000000)=1.000000.    1 iteration.\n";
    const Transcript cases[] = {
        {"worked example", "0.000001\n0.001\n1000\n0\n0\n",
         Echo("0.000001", "0.001000", "1000.000000", "0.000000,0.000000") + saddle, 0},
        {"empty input", "", kDefaultEcho + kDefaultResult, 0},
        {"defaults typed", "0.000001\n0.001\n1000\n7\n1\n", kDefaultEcho + kDefaultResult, 0},
        {"letters at the first prompt", "abc\n0.5\n", kDefaultEcho + kDefaultResult, 0},
        {"3,5 at the point prompt", "0.000001\n0.001\n1000\n3,5\n",
         Echo("0.000001", "0.001000", "1000.000000", "3.000000,1.000000") +
             "\nJ(1.000000,1.000002)=0.000000.    21 iteration.\n",
         0},
        {"1.5.3", "1.5.3\n1000\n0 0\n", Echo("1.500000", "0.300000", "1000.000000", "0.000000,0.000000") + saddle, 0},
        {"two numbers on one line", "0.001 0.001\n1000\n0\n0\n",
         Echo("0.001000", "0.001000", "1000.000000", "0.000000,0.000000") + saddle, 0},
        {"both coordinates on one line", "0.000001\n0.001\n1000\n0 0\n",
         Echo("0.000001", "0.001000", "1000.000000", "0.000000,0.000000") + saddle, 0},
        {"a lone minus", "-\n0.001\n1000\n0\n0\n",
         Echo("0.000001", "0.001000", "1000.000000", "0.000000,0.000000") + saddle, 0},
        {"blank lines before a number", "\n\n  \n0.000001\n\n0.001\n1000\n0\n0\n",
         Echo("0.000001", "0.001000", "1000.000000", "0.000000,0.000000") + saddle, 0},
        {"a threshold below the echo's digits", "0.0000001\n0.001\n1000\n0\n0\n",
         Echo("0.000000", "0.001000", "1000.000000", "0.000000,0.000000") + saddle, 0},
        {"no final new line", "0.000001\n0.001\n1000\n0\n0",
         Echo("0.000001", "0.001000", "1000.000000", "0.000000,0.000000") + saddle, 0},
        {"area 1.5", "0.000001\n0.001\n1.5\n7\n1\n",
         Echo("0.000001", "0.001000", "1.500000", "7.000000,1.000000") +
             "\nJ(-1.068407,1.288157)=0.041531.    1 iteration.\n",
         0},
        {"minimum outside the area", "0.000001\n0.001\n1.2\n0.5\n0.5\n",
         Echo("0.000001", "0.001000", "1.200000", "0.500000,0.500000") +
             "\nJ(0.974684,0.997533)=0.004758.    2 iteration.\n",
         0},
        // A hundred million scan points, with the arithmetic faults armed.
        {"falling along the whole scan", "1e-6\n0.00001\n1000\n0.000001\n0\n",
         Echo("0.000001", "0.000010", "1000.000000", "0.000001,0.000000") +
             "\nJ(0.999999,0.999998)=0.000000.    40 iteration.\n",
         0},
        // A descent that would repeat forever ends where the repeat is found.
        {"a threshold below double precision", "1e-300\n",
         Echo("0.000000", "0.001000", "1000.000000", "7.000000,1.000000") +
             "\nJ(-1.000000,1.000000)=0.000000.    129 iteration.\n",
         0,
         "descent: the descent repeats a cycle of 2 points, so no move will be shorter than the threshold "
         "e=1e-300; it ends at the point where the repeat was found\n"},
        // Refused parameters: the echo, then no result and status 1.
        {"0,001 leaves e at 0", "0,001\n", Echo("0.000000", "0.001000", "1000.000000", "7.000000,1.000000"), 1,
         "descent: refused threshold e = 0: it must be a finite number greater than 0\n"},
        {"zero step", "0.000001\n0\n", Echo("0.000001", "0.000000", "1000.000000", "7.000000,1.000000"), 1,
         "descent: refused step of scan h = 0: it must be a finite number greater than 0\n"},
        {"infinite area", "0.000001\n0.001\ninf\n", Echo("0.000001", "0.001000", "inf", "7.000000,1.000000"), 1,
         "descent: refused definitions area Uoo = inf: it must be a finite number\n"},
        {"a threshold that underflows", "1e-400\n", Echo("0.000000", "0.001000", "1000.000000", "7.000000,1.000000"), 1,
         "descent: refused threshold e = 0: it must be a finite number greater than 0\n"},
        {"a coordinate that overflows", "0.000001\n0.001\n1000\n1e400\n1\n",
         Echo("0.000001", "0.001000", "1000.000000", "inf,1.000000"), 1,
         "descent: refused original point u0, first coordinate = inf: it must be a finite number\n"},
        // Too small for a double is 0; an area of 0 is a usable one.
        {"an area that underflows", "0.000001\n0.001\n1e-400\n7\n1\n",
         Echo("0.000001", "0.001000", "0.000000", "7.000000,1.000000") +
             "\nJ(4.313505,1.095946)=616.596351.    1 iteration.\n",
         0},
    };
    for (const auto& c : cases) {
        Outcome o = RunDescent(c.input);
        EXPECT_EQ(o.out, kPrompts + c.out) << c.name;
        EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.err;
        EXPECT_EQ(o.err, c.err) << c.name;
    }
}

TEST(Program, AResultThatCannotBeWrittenIsNotASuccess)
{
    std::string command = std::string("'") + DESCENT_BINARY + "' </dev/null >/dev/full 2>/dev/null";
    int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
}

TEST(Program, OverflowInTheFirstGradientIsReported)
{
    Outcome o = RunDescent("0.000001\n0.001\n1000\n1e200\n1\n");
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "Floating point error: Overflow.\nAbnormal program termination\n");
    // The echo was already written and stays.
    EXPECT_EQ(o.out.substr(0, kPrompts.size()), kPrompts);
    EXPECT_NE(o.out.find("Original point: u0=("), std::string::npos);
    EXPECT_EQ(o.out.find("iteration"), std::string::npos);
}

// From (5e76, 0) with h = 2.5e-155 every trial point lies where an
// evaluation can overflow, so the scans make no walk in vectors, whose
// blocks reach past a scan's end: the run ends as the plain method ends it,
// by the budget in the scan of its fourth iteration, and not on an overflow
// past the end of a scan. Uoo/h is more than a double holds.
TEST(Program, AFarStartEndsByTheBudgetAsThePlainMethodEndsIt)
{
    Outcome o = RunDescent("1e-6\n2.5e-155\n1e300\n5e76\n0\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err,
              "descent: stopped after 4294967296 evaluations of the line function in 4 iterations: the bracketing "
              "scans made 4294967290 of them, because the step of scan h=2.5e-155 is small against the definitions "
              "area Uoo=1e+300 (more scan steps in one descent step than a double can count); use a larger h or a "
              "smaller Uoo\n");
    EXPECT_EQ(o.out.substr(0, kPrompts.size()), kPrompts);
    EXPECT_NE(o.out.find("Original point: u0=("), std::string::npos);
    EXPECT_EQ(o.out.find("iteration"), std::string::npos);
}

TEST(Program, ScanThatCannotAdvanceStopsWithStatus2)
{
    // The plain build does every scan step and meets the work budget first.
    if (kPlainMethod)
        GTEST_SKIP();
    Outcome o = RunDescent("0.000001\n1e-20\n1\n0\n0\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.rfind("descent: stopped: the bracketing scan cannot advance", 0), 0u) << o.err;
    EXPECT_EQ(o.out.find("iteration"), std::string::npos);
}

// The command line only asks for the usage or the version; anything else is
// refused before the dialogue reads a character.
TEST(Program, CommandLine)
{
    struct Case {
        const char* arguments;  // as the shell reads them
        std::string out;
        std::string err;
        int status;
    };
    const std::string version = VersionText("descent");
    auto refused = [](const std::string& argument) {
        return "descent: unexpected argument '" + argument +
               "'; it takes its parameters from the dialogue, see --help\n";
    };
    const std::string example = RunDescent("0.000001\n0.001\n1000\n0\n0\n", "").out;
    const Case cases[] = {
        {"--version", version, "", 0},
        {"--version --help", version, "", 0},
        {"--version -h --version", version, "", 0},
        {"foo", "", refused("foo"), 1},
        {"--hlep", "", "descent: unknown option '--hlep'; see --help\n", 1},
        {"--help=all", "", "descent: option --help takes no value\n", 1},
        {"-", "", refused("-"), 1},
        {"''", "", refused(""), 1},
        {"--help 0.000001", "", refused("0.000001"), 1},
        {"--version -v", "", "descent: unknown option '-v'; see --help\n", 1},
        // -- ends the options: with nothing after it, the dialogue runs.
        {"--", example, "", 0},
        {"-- --help", "", refused("--help"), 1},
        // The function: Jn by its name is the built-in, and a text that
        // cannot be read is refused before any prompt.
        {"--function jn", example, "", 0},
        {"--function 'x^2 + 3**y'", "",
         "descent: --function: at column 9: expected a number, x, y, a function or \"(\" after \"*\"\n", 1},
        {"--function", "", "descent: option --function needs a function of x and y\n", 1},
        {"--gradient 'x; y'", "",
         "descent: --gradient: Jn's gradient is built in; give it with the function it belongs to (--function)\n", 1},
        {"--function 'x^2' --gradient '2*x'", "",
         "descent: --gradient: expected \"GX; GY\", two expressions with \";\" between them\n", 1},
    };
    for (const auto& c : cases) {
        // The input would run the dialogue's worked example if it were read.
        Outcome o = RunDescent("0.000001\n0.001\n1000\n0\n0\n", c.arguments);
        EXPECT_EQ(o.out, c.out) << c.arguments;
        EXPECT_EQ(o.err, c.err) << c.arguments;
        EXPECT_EQ(o.status, c.status) << c.arguments;
    }
}

TEST(Program, HelpIsTheUsageOnStandardOutput)
{
    Outcome help = RunDescent("", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: descent [--function EXPR [--gradient 'GX; GY']]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("man descent\n"), std::string::npos) << help.out;
    // It fits a terminal of 80 columns.
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    Outcome h = RunDescent("", "-h");
    EXPECT_EQ(h.out, help.out);
    EXPECT_EQ(h.status, 0);
}

TEST(Program, AnswerThatCannotBeWrittenIsNotASuccess)
{
    std::string command = std::string("'") + DESCENT_BINARY + "' --version >/dev/full 2>/dev/null";
    int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
}

}  // namespace
