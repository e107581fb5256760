// What descent says about itself on its command line: the usage, the version
// and the refusal of anything else.
#include "usage.h"

#include <cstdio>
#include <cstring>

#include "about.h"
#include "standard_output.h"

const char* Usage()
{
    return "Usage: descent\n"
           "       descent --help | -h | --version\n"
           "\n"
           "Finds a minimum of Jn(x, y) = (y - x^2)^2 + (1 - x^2)^2 by steepest descent.\n"
           "It takes its parameters from a dialogue on standard input, five numbers:\n"
           "  e    the threshold, a finite number above 0           (default 0.000001)\n"
           "  h    the step of scan, a finite number above 0        (default 0.001)\n"
           "  Uoo  the definitions area: the descent stays in the disc of radius Uoo\n"
           "       round the origin; a finite number                (default 1000)\n"
           "  u0   the two coordinates of the original point, finite (default 7 and 1)\n"
           "Then it echoes them, runs the descent and prints one result line:\n"
           "  J(x,y)=Jn.    N iteration.\n"
           "\n"
           "Numbers: white space before a number is skipped, empty lines too. A number\n"
           "is an optional sign, decimal digits with at most one point and an optional\n"
           "exponent (1e-6), or inf, infinity or nan in any case. It ends at the first\n"
           "character that cannot continue it, and the next prompt reads from there:\n"
           "1.5.3 answers two prompts. A prompt that reads no number keeps its default.\n"
           "Values too large for a double become infinite and are refused. Values too\n"
           "small for one (below about 2.5e-324, such as 1e-400) become 0: as e or h\n"
           "they are refused, as Uoo or a coordinate of u0 the run goes on with 0.\n"
           "\n"
           "Exit status:\n"
           "  0  the result line was printed; also when the descent repeats a cycle\n"
           "     of points, which one line on standard error reports\n"
           "  1  a parameter was refused (a message on standard error, no descent),\n"
           "     the result could not be written, or an unexpected argument\n"
           "  2  a limit stopped the run: the scan cannot advance, the 2^32 budget of\n"
           "     line evaluations, or the iteration counter (a message on standard\n"
           "     error, no result line)\n"
           "  3  an arithmetic fault: \"Floating point error: ...\" on standard error\n"
           "\n"
           "The whole dialogue, the reading rules and the limits: man descent\n";
}

int AnswerArguments(int argc, const char* const* argv)
{
    // Every argument must be one of the three; the first one says what to print.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") != 0 && std::strcmp(arg, "-h") != 0 && std::strcmp(arg, "--version") != 0) {
            std::fprintf(stderr,
                         "descent: unexpected argument '%s'; it takes its parameters from the dialogue, see --help\n",
                         arg);
            return 1;
        }
    }
    if (std::strcmp(argv[1], "--version") == 0)
        std::fputs(VersionText("descent").c_str(), stdout);
    else
        std::fputs(Usage(), stdout);
    return StandardOutputWritten("descent") ? 0 : 1;
}
