// descent-plot: its command line, the usage and the version.
#include "plot.h"
#include "objective.h"

#include "asks.h"
#include "options.h"

// Turns the command line of descent-plot into a PlotOptions and holds the text that --help prints.
// ParseOptions ties the options to fields of options through a table of rules, lets ReadOptions
// fill them, and then checks what no single rule can: leftover arguments, the function with its
// gradient, clashing outputs and last the parameters. A failed check returns false at once, so one
// message is reported at a time and options may be partly filled by then.
const char* PlotUsage()
{
    return "Usage: descent-plot [--function EXPR [--gradient 'GX; GY']] [--e E] [--h H]\n"
           "                    [--uoo U] [--u0 X,Y] [--search S] [--svg FILE] [--csv FILE]\n"
           "       descent-plot --function list\n"
           "       descent-plot --help | -h | --version\n"
           "Runs the steepest descent of descent with these parameters (defaults:\n"
           "e=0.000001, h=0.001, Uoo=1000, u0=7,1) and records every iteration.\n"
           "  --function EXPR\n"
           "              descend on EXPR, a function of x and y as descent reads it, or\n"
           "              the name of a classic (--function list shows them), in place\n"
           "              of Jn; its gradient is derived, or given by --gradient 'GX; GY'\n"
           "  --search S  narrow each step's bracket by the golden section (golden, the\n"
           "              default, as descent does) or by dichotomy (dichotomy)\n"
           "  --svg FILE  draw the path over the contours of the function into FILE\n"
           "  --csv FILE  write the trace into FILE, a row at each iteration as it comes\n"
           "A FILE of - is standard output. Without --svg or --csv the trace goes to\n"
           "standard output as CSV.\n"
           "Exit status: 0 the files were written (also when the descent repeats a cycle,\n"
           "which one line on standard error reports); 1 a bad command line, a function\n"
           "that cannot be read or a file that cannot be written; 2 a limit stopped the\n"
           "run: the files are written up to the stop and the message goes to standard\n"
           "error; 3 an arithmetic fault: the files are written up to it.\n"
           "The whole picture and trace: man descent-plot\n";
}

bool ParseOptions(int argc, const char* const* argv, PlotOptions& options, std::string& error)
{
    Params& p = options.params;
    std::vector<OptionRule> rules = {
        NumberOption("--e", p.e),
        NumberOption("--h", p.h),
        NumberOption("--uoo", p.Uoo),
        PointOption("--u0", p.u0),
        SearchOption("--search", options.search),
        FileOption("--svg", options.svg),
        FileOption("--csv", options.csv),
    };
    AddFunctionOptions(rules, options.function);
    AddAsks(rules, options.ask);
    Arguments args;
    if (!ReadOptions("descent-plot", argc, argv, rules, args, error))
        return false;
    // No bare argument is accepted, so a leftover one fails the line even beside --help; the
    // message names the first.
    if (!args.loose.empty()) {
        error = UnexpectedArgument("descent-plot", args.loose.front(), "--csv - or --svg -");
        return false;
    }
    // The usage or the version needs no run, so an unreadable function or refused parameters on
    // the same line no longer matter.
    if (options.ask != Ask::run)
        return true;
    if (!ReadFunction("descent-plot", options.function, error))
        return false;
    // Listing the classics writes no picture or trace, so neither the file names nor the
    // parameters are checked.
    if (options.function.List())
        return true;
    // Two empty names are no clash: that is the run whose trace goes to standard output.
    if (!options.svg.empty() && options.svg == options.csv) {
        // Both would write into one file, or mix on standard output.
        error = "descent-plot: --svg and --csv both name '" + options.svg + "'";
        return false;
    }
    // RefusedParams answers true for a refusal, hence the negation.
    return !RefusedParams("descent-plot", p, args, error);
}
