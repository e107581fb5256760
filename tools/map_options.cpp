// descent-map: reads the command line and checks it before any work.
#include "map_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "formatted.h"
#include "params.h"

namespace {

constexpr int kMaxThreads = 4096;

// A whole number in decimal digits, all of the text.
bool ParseWhole(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && at == end;
}

// Two values separated by sep, each read by parse.
template <class T, class Parse>
bool ParsePair(const std::string& text, char sep, T* pair, Parse parse)
{
    auto at = text.find(sep);
    return at != std::string::npos && parse(text.substr(0, at), pair[0]) && parse(text.substr(at + 1), pair[1]);
}

struct Spec {
    const char* name;
    bool takes_value;
    bool computes;  // sets up the computation, so --merge cannot take it
};

const Spec kOptions[] = {
    {"--e", true, true},      {"--h", true, true},    {"--uoo", true, true},       {"--x", true, true},
    {"--y", true, true},      {"--size", true, true}, {"--threads", true, true},   {"--tile", true, true},
    {"--png", true, false},   {"--csv", true, false}, {"--merge", false, false},   {"--quiet", false, false},
    {"--help", false, false}, {"-h", false, false},   {"--version", false, false},
};

}  // namespace

const char* MapUsage()
{
    return "usage: descent-map [--e E] [--h H] [--uoo U] [--x MIN,MAX] [--y MIN,MAX] [--size W,H]\n"
           "                   [--threads N] [--tile K/N] [--png FILE] [--csv FILE] [--quiet]\n"
           "       descent-map --merge PART.csv... [--png FILE] [--csv FILE]\n"
           "Runs the steepest descent of descent from the centre of every cell of a grid\n"
           "over a window of the plane, with these parameters (defaults: e=0.000001,\n"
           "h=0.001, Uoo=1000), and maps where each start went and in how many iterations.\n"
           "  --x MIN,MAX  the window in x (default -2,2)\n"
           "  --y MIN,MAX  the window in y (default -1.5,2.5)\n"
           "  --size W,H   cells across and down, 1 to 16384 each (default 512,512)\n"
           "  --threads N  threads to run on (default: every core)\n"
           "  --png FILE   draw the map, with its legend, into FILE\n"
           "  --csv FILE   write one row per cell into FILE\n"
           "  --tile K/N   compute share K of N of the rows, K from 0 to N-1, into --csv\n"
           "  --merge      check the CSV parts of all the tiles of a map and write the map\n"
           "  --quiet      no progress line (it shows only when standard error is a terminal)\n"
           "A FILE of - is standard output. The whole map: man descent-map\n";
}

bool ParseMapOptions(int argc, const char* const* argv, MapOptions& options, std::string& error)
{
    const char* computes = nullptr;  // the first option that --merge cannot take
    std::vector<std::string> loose;  // arguments that are not options
    MapGrid& grid = options.grid;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("-", 0) != 0 || arg == "-") {
            loose.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::string value;
        bool has_value = false;
        if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        const Spec* spec =
            std::find_if(std::begin(kOptions), std::end(kOptions), [&](const Spec& s) { return name == s.name; });
        if (spec == std::end(kOptions)) {
            error = "descent-map: unknown option '" + name + "'; see --help";
            return false;
        }
        if (spec->computes && computes == nullptr)
            computes = spec->name;
        if (!spec->takes_value) {
            if (has_value) {
                error = "descent-map: " + name + " takes no value";
                return false;
            }
            if (name == "--merge")
                options.merge = true;
            else if (name == "--quiet")
                options.quiet = true;
            else if (name == "--version")
                options.version = true;
            else
                options.help = true;
            continue;
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                error = "descent-map: " + name + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        auto malformed = [&](const char* what) {
            error = "descent-map: " + name + ": '" + value + "' is not " + what;
            return false;
        };
        auto refused = [&](const char* rule) {
            error = "descent-map: " + name + " " + value + " refused: " + rule;
            return false;
        };
        if (name == "--png" || name == "--csv") {
            if (value.empty()) {
                error = "descent-map: " + name + " needs a file name";
                return false;
            }
            (name == "--png" ? options.png : options.csv) = value;
        } else if (name == "--x" || name == "--y") {
            double* window = name == "--x" ? grid.x : grid.y;
            if (!ParsePair(value, ',', window, ParseNumber))
                return malformed("a pair MIN,MAX of two numbers");
            if (!std::isfinite(window[0]) || !std::isfinite(window[1]) || !std::isfinite(window[1] - window[0]))
                return refused("MIN and MAX must be finite, and so must MAX-MIN");
            if (!(window[0] < window[1]))
                return refused("MIN must be below MAX");
        } else if (name == "--size") {
            int size[2];
            if (!ParsePair(value, ',', size, ParseWhole))
                return malformed("a size W,H of two whole numbers");
            if (size[0] < 1 || size[0] > kMaxSide || size[1] < 1 || size[1] > kMaxSide)
                return refused("each side must be from 1 to 16384 cells");
            grid.width = size[0];
            grid.height = size[1];
        } else if (name == "--tile") {
            int share[2];
            if (!ParsePair(value, '/', share, ParseWhole))
                return malformed("a share K/N of two whole numbers");
            if (share[1] < 1)
                return refused("N must be at least 1");
            if (share[0] < 0 || share[0] >= share[1])
                return refused("K counts from 0 and must be below N");
            options.tile = Tile{share[0], share[1]};
            options.tiled = true;
        } else if (name == "--threads") {
            if (!ParseWhole(value, options.threads))
                return malformed("a whole number");
            if (options.threads < 1 || options.threads > kMaxThreads)
                return refused("it must be from 1 to 4096");
        } else {
            double& target = name == "--e" ? grid.params.e : name == "--h" ? grid.params.h : grid.params.Uoo;
            if (!ParseNumber(value, target))
                return malformed("a number");
        }
    }
    if (options.help || options.version)
        return true;
    std::vector<Refusal> refusals = Refusals(grid.params);
    if (!refusals.empty()) {
        const Refusal& r = refusals.front();
        error = std::string("descent-map: ") + r.option + " " + Formatted("%.17g", r.value) + " refused: " + r.rule;
        return false;
    }

    if (!loose.empty() && !options.merge) {
        error = "descent-map: unexpected argument '" + loose.front() + "'; see --help";
        return false;
    }
    if (options.merge) {
        if (computes != nullptr) {
            error = std::string(
                        "descent-map: --merge takes the window, the size and the parameters from its "
                        "parts; leave out ") +
                    computes;
            return false;
        }
        if (loose.empty()) {
            error = "descent-map: --merge needs the CSV parts to merge";
            return false;
        }
        options.parts = loose;
    }
    if (options.tiled) {
        if (!options.png.empty()) {
            error =
                "descent-map: a tile writes only its share of the CSV; draw the map with --merge from all the "
                "parts";
            return false;
        }
        if (options.csv.empty()) {
            error = "descent-map: a tile needs --csv FILE for its share";
            return false;
        }
        if (options.tile.n > grid.height) {
            error = Formatted("descent-map: --tile %d/%d refused: N must not exceed the %d rows of the map",
                              options.tile.k, options.tile.n, grid.height);
            return false;
        }
    }
    if (options.png.empty() && options.csv.empty()) {
        error = "descent-map: nothing to write: give --png FILE, --csv FILE or both; see --help";
        return false;
    }
    if (options.png == options.csv) {
        error = "descent-map: --png and --csv name the same file";
        return false;
    }
    return true;
}
