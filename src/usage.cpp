// What descent says about itself on its command line: the usage, the version
// and the refusal of anything else.
#include "usage.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "about.h"
#include "asks.h"
#include "options.h"
#include "standard_output.h"

// Holds the help text and turns the command line into a Command that either starts the dialogue or
// says that the line has been answered. ReadCommand reads the options into locals first, then goes
// through the outcomes in a fixed order: bad options, a loose argument, help or version, the list
// of classics, and last the function itself. An outcome that ends the program passes through
// Answer, which carries only an exit status, while Refuse and Print do the writing before it. Only
// a line that gets past them all returns a Command with run still true and the objective filled in
// by ReadObjective.
const char* Usage()
{
    return "Usage: descent [--function EXPR [--gradient 'GX; GY']]\n"
           "       descent --explain [--function EXPR [--gradient 'GX; GY']]\n"
           "       descent --function list\n"
           "       descent --help | -h | --version\n"
           "\n"
           "Finds a minimum of Jn(x, y) = (y - x^2)^2 + (1 - x^2)^2, or of the function\n"
           "EXPR of x and y, by steepest descent.\n"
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
           "Functions: --function takes an expression in x and y, such as\n"
           "'(1 - x)^2 + 100*(y - x^2)^2', with + - * / ^, unary signs, parentheses, pi,\n"
           "decimal numbers and sqrt abs exp log sin cos tan atan sinh cosh tanh; or the\n"
           "name of a classic (--function list shows them). Every operation is one\n"
           "rounding of IEEE double, in the order written, as C computes the same text;\n"
           "x^2 is x*x, x^-2 is 1/(x*x), x^0.5 is pow(x, 0.5). The gradient is derived\n"
           "from the expression, or given by --gradient as two expressions 'GX; GY'.\n"
           "--explain prints how the function and its gradient are computed.\n"
           "\n"
           "Exit status:\n"
           "  0  the result line was printed; also when the descent repeats a cycle\n"
           "     of points, which one line on standard error reports\n"
           "  1  a parameter was refused (a message on standard error, no descent),\n"
           "     the result could not be written, a function that cannot be read,\n"
           "     or an unexpected argument\n"
           "  2  a limit stopped the run: the scan cannot advance, the 2^32 budget of\n"
           "     line evaluations, or the iteration counter (a message on standard\n"
           "     error, no result line)\n"
           "  3  an arithmetic fault: \"Floating point error: ...\" on standard error\n"
           "\n"
           "The whole dialogue, the reading rules and the limits: man descent\n";
}

namespace {

// The objective stays null, so a caller must look at run before it uses the rest. The statuses
// given here are 0 and 1; 2 and 3 of the usage text belong to a run.
Command Answer(int status) { return Command{false, status, nullptr}; }

// Adds the "descent: " prefix and the line end, so a message passed in carries neither.
Command Refuse(const std::string& message)
{
    std::fprintf(stderr, "descent: %s\n", message.c_str());
    return Answer(1);
}

// False means that the text did not get out, which the callers turn into status 1. The result of
// fputs is not looked at: the verdict is left to StandardOutputWritten.
bool Print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    return StandardOutputWritten("descent");
}

}  // namespace

Command ReadCommand(int argc, const char* const* argv)
{
    // Kept optional so that an option left out differs from one given with an empty text. They are
    // declared before the rules, which write into them by reference.
    std::optional<std::string> function, gradient;
    Ask ask = Ask::run;
    bool explain = false;
    // Builds the rule of an option that takes a text. Its handler stores the text and accepts any
    // value, so a malformed expression is found only later, by ReadObjective.
    auto text = [](const char* name, std::optional<std::string>& target) {
        return OptionRule{name, "a function of x and y", [&target](const OptionValue& v) {
                              target = v.text;
                              return true;
                          }};
    };
    std::vector<OptionRule> rules = {
        text("--function", function),
        text("--gradient", gradient),
        SwitchOption("--explain", explain),
    };
    AddAsks(rules, ask);
    Arguments args;
    std::string error;
    if (!ReadOptions("descent", argc, argv, rules, args, error)) {
        // Printed without Refuse, since ReadOptions was handed the program's name; Refuse would
        // put a prefix in front.
        std::fprintf(stderr, "%s\n", error.c_str());
        return Answer(1);
    }
    if (!args.loose.empty())
        return Refuse("unexpected argument '" + args.loose.front() +
                      "'; it takes its parameters from the dialogue, see --help");
    // The first of --help, -h and --version says what to print, and nothing
    // else is checked then.
    if (ask != Ask::run)
        return Answer(Print(ask == Ask::help ? Usage() : VersionText("descent")) ? 0 : 1);
    // Tested before ReadObjective, which would otherwise get "list" as a function. The match is
    // exact, and --explain beside it has no effect.
    if (function && *function == "list") {
        if (gradient)
            return Refuse("--gradient: --function list prints the classics and takes no gradient");
        return Answer(Print(ClassicsList()) ? 0 : 1);
    }
    Command command;
    // Called without --function too, so a --gradient given alone also ends up here.
    if (!ReadObjective(function, gradient, command.objective, error))
        return Refuse(error);
    // Comes after the reading, so --explain refuses a bad function with the same message and
    // status as a run would.
    if (explain)
        return Answer(Print(Explanation(command.objective.get())) ? 0 : 1);
    return command;
}
