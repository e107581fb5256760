// descent-map: reads the command line and checks it before any work.
#include "map_options.h"
#include "objective.h"

#include <algorithm>
#include <cmath>

#include "asks.h"
#include "formatted.h"
#include "options.h"
#include "params.h"

namespace {

// The upper bound of --threads. The refusal in the --threads rule writes 4096 out in digits, so a
// change here must be made there too.
constexpr int kMaxThreads = 4096;

}  // namespace

// The text is one literal that the compiler joins from adjacent strings. The defaults and the
// limit of 16384 are typed in by hand, so they must be kept in step with the values the code uses.
const char* MapUsage()
{
    return "Usage: descent-map [--function EXPR [--gradient 'GX; GY']] [--e E] [--h H]\n"
           "                   [--uoo U] [--search S] [--x MIN,MAX] [--y MIN,MAX]\n"
           "                   [--size W,H] [--threads N] [--tile K/N] [--iterations MAX]\n"
           "                   [--png FILE] [--svg FILE] [--csv FILE] [--quiet]\n"
           "       descent-map --merge PART.csv... [--iterations MAX] [--png FILE]\n"
           "                   [--svg FILE] [--csv FILE]\n"
           "       descent-map --function list\n"
           "       descent-map --help | -h | --version\n"
           "Runs the steepest descent of descent from the centre of every cell of a grid\n"
           "over a window of the plane, with these parameters (defaults: e=0.000001,\n"
           "h=0.001, Uoo=1000), and maps where each start went and in how many iterations.\n"
           "  --function EXPR\n"
           "               descend on EXPR, a function of x and y as descent reads it, or\n"
           "               the name of a classic (--function list shows them), in place of\n"
           "               Jn; its gradient is derived, or given by --gradient 'GX; GY'\n"
           "  --x MIN,MAX  the window in x (default -2,2, or the classic's window)\n"
           "  --y MIN,MAX  the window in y (default -1.5,2.5, or the classic's window)\n"
           "  --size W,H   cells across and down, 1 to 16384 each (default 512,512)\n"
           "  --threads N  threads to run on (default: every core)\n"
           "  --search S   narrow each step's bracket by the golden section (golden, the\n"
           "               default) or by dichotomy (dichotomy)\n"
           "  --iterations MAX\n"
           "               end the shade scale at MAX iterations, deeper cells at its\n"
           "               end (default: the largest N of the map)\n"
           "  --png FILE   draw the map, with its legend, into FILE\n"
           "  --svg FILE   draw the map as a figure, with axes and its legend, into FILE\n"
           "  --csv FILE   write one row per cell into FILE\n"
           "  --tile K/N   compute share K of N of the rows, K from 0 to N-1, into --csv\n"
           "  --merge      check the CSV parts of all the tiles of a map and write the map\n"
           "  --quiet      no progress line (it shows only where standard error is a\n"
           "               terminal)\n"
           "A FILE of - is standard output.\n"
           "Exit status:\n"
           "  0    the map was written; descents that stopped or ended on a fault are\n"
           "       part of it\n"
           "  1    a bad option or value, a function that cannot be read, nothing to\n"
           "       write, parts that do not make one map, or an output that cannot be\n"
           "       written: one line on standard error says which, and no file is changed\n"
           "  130  interrupted (Ctrl-C; 143 for SIGTERM): no file is changed\n"
           "The whole map: man descent-map\n";
}

// Works in two stages. The rules store and check single values while ReadOptions walks the command
// line; the checks that need several options at once come after it, so the order in which options
// are typed does not matter to them. On false, options may already hold the values taken before
// the error.
bool ParseMapOptions(int argc, const char* const* argv, MapOptions& options, std::string& error)
{
    MapGrid& grid = options.grid;
    const char* computes = nullptr;  // the first option that --merge cannot take
    // An option that sets up the computation, which --merge takes from its parts.
    auto computing = [&computes](OptionRule rule) {
        // The old take is moved into the closure before the closure replaces it, so the wrapped
        // rule still stores its value as before. The closure refers to computes, a local of
        // ParseMapOptions, and so must not be called after that function returns.
        rule.take = [&computes, name = rule.name, take = std::move(rule.take)](const OptionValue& v) {
            // Only the first such option is kept, noted before its value is checked: with --e 1
            // --h 2 --merge the message names --e.
            if (computes == nullptr)
                computes = name;
            return take(v);
        };
        return rule;
    };
    bool window_given[2] = {false, false};  // x and y
    // Makes the take function for one axis. given is itself a reference, so the inner closure
    // refers to the element of window_given passed in, not to a parameter that ends with this
    // call.
    auto window = [](double* edges, bool& given) {
        return [edges, &given](const OptionValue& v) {
            given = true;
            if (!ParsePair(v.text, ',', edges, ParseNumber))
                return v.Malformed();
            // The difference is tested as well, since two finite edges can lie too far apart: for
            // -1e308,1e308 MAX-MIN overflows to infinity.
            if (!std::isfinite(edges[0]) || !std::isfinite(edges[1]) || !std::isfinite(edges[1] - edges[0]))
                return v.Refused("MIN and MAX must be finite, and so must MAX-MIN");
            return edges[0] < edges[1] || v.Refused("MIN must be below MAX");
        };
    };
    // The rules wrapped in computing are those that --merge refuses. The bare ones, such as
    // --iterations and the output files, only shape what is written and go with a merge too. A new
    // option that changes the computation has to be wrapped.
    std::vector<OptionRule> rules = {
        computing(NumberOption("--e", grid.params.e)),
        computing(NumberOption("--h", grid.params.h)),
        computing(NumberOption("--uoo", grid.params.Uoo)),
        computing({"--x", "a pair MIN,MAX of two numbers", window(grid.x, window_given[0])}),
        computing({"--y", "a pair MIN,MAX of two numbers", window(grid.y, window_given[1])}),
        computing({"--size", "a size W,H of two whole numbers",
                   [&grid](const OptionValue& v) {
                       // Read into a local pair first, so that the grid changes only once both
                       // sides have passed.
                       int size[2];
                       if (!ParsePair(v.text, ',', size, ParseWhole<int>))
                           return v.Malformed();
                       if (size[0] < 1 || size[0] > kMaxSide || size[1] < 1 || size[1] > kMaxSide)
                           return v.Refused("each side must be from 1 to 16384 cells");
                       grid.width = size[0];
                       grid.height = size[1];
                       return true;
                   }}),
        computing({"--threads", "a whole number",
                   [&options](const OptionValue& v) {
                       if (!ParseWhole(v.text, options.threads))
                           return v.Malformed();
                       // A typed 0 is refused, although 0 in options.threads stands for every
                       // usable core: that choice is made by leaving the option out.
                       return (options.threads >= 1 && options.threads <= kMaxThreads) ||
                              v.Refused("it must be from 1 to 4096");
                   }}),
        computing({"--tile", "a share K/N of two whole numbers",
                   [&options](const OptionValue& v) {
                       int share[2];
                       if (!ParsePair(v.text, '/', share, ParseWhole<int>))
                           return v.Malformed();
                       if (share[1] < 1)
                           return v.Refused("N must be at least 1");
                       if (share[0] < 0 || share[0] >= share[1])
                           return v.Refused("K counts from 0 and must be below N");
                       options.tile = Tile{share[0], share[1]};
                       // A flag of its own, because 0/1 is a legal share that covers the whole
                       // map: the numbers alone would not tell that --tile was given and that the
                       // tile checks below apply.
                       options.tiled = true;
                       return true;
                   }}),
        computing(SearchOption("--search", grid.search)),
        {"--iterations", "a whole number",
         [&options](const OptionValue& v) {
             if (!ParseWhole(v.text, options.iterations))
                 return v.Malformed();
             // The scale runs from 1 to this top by powers of ten, and log10(1) is 0, so a top of
             // 1 would give it no length. 0 is kept to mean that the map's largest N is used.
             return options.iterations >= 2 || v.Refused("it must be at least 2");
         }},
        FileOption("--png", options.png),
        FileOption("--svg", options.svg),
        FileOption("--csv", options.csv),
        SwitchOption("--merge", options.merge),
        SwitchOption("--quiet", options.quiet),
    };
    // Gathered in a list of their own so that they too can be wrapped in computing before they
    // join the rules.
    std::vector<OptionRule> function;
    AddFunctionOptions(function, options.function);
    for (OptionRule& rule : function)
        rules.push_back(computing(std::move(rule)));
    AddAsks(rules, options.ask);
    Arguments args;
    if (!ReadOptions("descent-map", argc, argv, rules, args, error))
        return false;
    // Returns before the checks below, so --help alone is not refused for having nothing to write.
    if (options.ask != Ask::run)
        return true;
    if (options.function.List()) {
        // It prints the classics: nothing else is checked, nothing runs.
        return ReadFunction("descent-map", options.function, error);
    }
    // In a merge the function stays unread: a --function given there is refused further down by
    // its option name, whatever its text says.
    if (!options.merge && !ReadFunction("descent-map", options.function, error))
        return false;
    // A borrowed pointer: options.function keeps the ownership, so a grid copied from options must
    // not be used after it is gone. It is null when no function was given, which means Jn.
    grid.objective = options.function.objective.get();
    // A classic's map shows its window, where no other is given.
    if (grid.objective != nullptr && grid.objective->classic() != nullptr) {
        const Classic& c = *grid.objective->classic();
        // The axes are settled separately: a classic with --x 0,1 keeps that x and takes its own
        // window in y. This waits until the whole line is read, as --x may come after --function.
        if (!window_given[0]) {
            grid.x[0] = c.x_min;
            grid.x[1] = c.x_max;
        }
        if (!window_given[1]) {
            grid.y[0] = c.y_min;
            grid.y[1] = c.y_max;
        }
    }
    // True here means refused, the opposite sense of ReadFunction above.
    if (RefusedParams("descent-map", grid.params, args, error))
        return false;

    const std::vector<std::string>& loose = args.loose;  // the parts of a merge
    if (!loose.empty() && !options.merge) {
        error = UnexpectedArgument("descent-map", loose.front(), "--png -, --svg - or --csv -");
        return false;
    }
    if (options.merge) {
        // Tested after the whole line is read, so an option is caught on either side of --merge.
        if (computes != nullptr) {
            error = std::string(
                        "descent-map: --merge takes the window, the size, the parameters and the function "
                        "from its parts; leave out ") +
                    computes;
            return false;
        }
        if (loose.empty()) {
            error = "descent-map: --merge needs the CSV parts to merge";
            return false;
        }
        // The merge reads each part twice, its header first, which standard input cannot give.
        if (std::find(loose.begin(), loose.end(), "-") != loose.end()) {
            error = "descent-map: --merge cannot read a part from standard input ('-'): give the part's file";
            return false;
        }
        options.parts = loose;
    }
    if (options.tiled) {
        if (!options.png.empty() || !options.svg.empty()) {
            error =
                "descent-map: a tile writes only its share of the CSV; draw the map with --merge from all the "
                "parts";
            return false;
        }
        if (options.csv.empty()) {
            error = "descent-map: a tile needs --csv FILE for its share";
            return false;
        }
        // More tiles than rows would leave some share empty: 5 tiles of 4 rows cannot all have
        // one. The test stands here and not in the --tile rule because --size may follow --tile.
        if (options.tile.n > grid.height) {
            error = Formatted("descent-map: --tile %d/%d refused: N must not exceed the %d rows of the map",
                              options.tile.k, options.tile.n, grid.height);
            return false;
        }
    }
    // Comes after the tile checks, so that a tile without --csv gets its own, more exact message.
    if (options.png.empty() && options.csv.empty() && options.svg.empty()) {
        error = "descent-map: nothing to write: give --png FILE, --svg FILE, --csv FILE or more; see --help";
        return false;
    }
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--png", &options.png}, {"--svg", &options.svg}, {"--csv", &options.csv}};
    // Compares png with svg, png with csv and svg with csv. Empty names are skipped, since two
    // options left out would otherwise match; "-" given twice is refused, as both would go to
    // standard output.
    for (size_t i = 0; i < std::size(outputs); ++i)
        for (size_t j = i + 1; j < std::size(outputs); ++j)
            if (!outputs[i].second->empty() && *outputs[i].second == *outputs[j].second) {
                error = std::string("descent-map: ") + outputs[i].first + " and " + outputs[j].first +
                        " name the same file";
                return false;
            }
    return true;
}
