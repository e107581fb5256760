// descent-plot: records the program's own descent and writes it as a trace.
#include "plot.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "bits.h"
#include "fault_report.h"
#include "main_module.h"
#include "min_lib2.h"
#include "options.h"
#include "ray.h"
#include "version.h"

const char* PlotUsage()
{
    return "Usage: descent-plot [--e E] [--h H] [--uoo U] [--u0 X,Y] [--search S]\n"
           "                    [--svg FILE] [--csv FILE]\n"
           "       descent-plot --help | -h | --version\n"
           "Runs the steepest descent of descent with these parameters (defaults:\n"
           "e=0.000001, h=0.001, Uoo=1000, u0=7,1) and records every iteration.\n"
           "  --search S  narrow each step's bracket by the golden section (golden, the\n"
           "              default, as descent does) or by dichotomy (dichotomy)\n"
           "  --svg FILE  draw the path over the contours of Jn into FILE\n"
           "  --csv FILE  write the trace into FILE, a row at each iteration as it comes\n"
           "A FILE of - is standard output. Without --svg or --csv the trace goes to\n"
           "standard output as CSV.\n"
           "Exit status: 0 the files were written (also when the descent repeats a cycle,\n"
           "which one line on standard error reports); 1 a bad command line or a file\n"
           "that cannot be written; 2 a limit stopped the run: the files are written\n"
           "up to the stop and the message goes to standard error; 3 an arithmetic fault.\n";
}

std::string VersionLine() { return std::string("descent-plot ") + kVersion + "\n"; }

bool ParseOptions(int argc, const char* const* argv, PlotOptions& options, std::string& error)
{
    Params& p = options.params;
    // The first of --help, -h and --version says what to print.
    auto ask = [&options](const char* name, Ask what) {
        return OptionRule{name, nullptr, [&options, what](const OptionValue&) {
                              if (options.ask == Ask::run)
                                  options.ask = what;
                              return true;
                          }};
    };
    const std::vector<OptionRule> rules = {
        NumberOption("--e", p.e),
        NumberOption("--h", p.h),
        NumberOption("--uoo", p.Uoo),
        PointOption("--u0", p.u0),
        SearchOption("--search", options.search),
        FileOption("--svg", options.svg),
        FileOption("--csv", options.csv),
        ask("--help", Ask::help),
        ask("-h", Ask::help),
        ask("--version", Ask::version),
    };
    Arguments args;
    if (!ReadOptions("descent-plot", argc, argv, rules, args, error))
        return false;
    if (!args.loose.empty()) {
        error = UnexpectedArgument("descent-plot", args.loose.front(), "--csv - or --svg -");
        return false;
    }
    if (!options.svg.empty() && options.svg == options.csv) {
        // Both would write into one file, or mix on standard output.
        error = "descent-plot: --svg and --csv both name '" + options.svg + "'";
        return false;
    }
    return !RefusedParams("descent-plot", p, args, error);
}

namespace {

TraceRow RowOf(const Iteration& it)
{
    return TraceRow{it.N, it.u1[0], it.u1[1], Jn(it.u1), it.ug[0], it.ug[1], it.alp, it.a, it.b, it.method, it.made};
}

TraceRow StartRow(const double* start)
{
    return TraceRow{0, start[0], start[1], Jn(start), NAN, NAN, NAN, NAN, NAN, 0, 0};
}

void KeepEvery(void* ctx, const Iteration& it) { static_cast<Trace*>(ctx)->rows.push_back(RowOf(it)); }

// The rows of a path that its figure draws, chosen as they come. The figure's
// views are known only at the end, but they only grow with the path: the
// finest pixel so far is never coarser than the final one, so what is left
// out now is left out by the final figure too. A point goes when it lies
// within half that pixel of the last point kept, or when the line from there
// to it is drawn already: a descent that hops back and forth between the
// same two places, such as one across the saddle, keeps a few points, not
// millions. The tolerance moves in powers of two, so that the lines drawn
// are known on one grid between its changes.
class PathKeeper {
public:
    PathKeeper(Trace& trace, const std::function<void(const TraceRow&)>& each) : trace_(trace), each_(each) {}

    void Add(const TraceRow& row)
    {
        each_(row);
        Extend(row);
        last_ = row;
        if (trace_.rows.size() < static_cast<size_t>(kKeepAll) || row.iteration <= 1) {
            Keep(row);
            return;
        }
        const TraceRow& back = trace_.rows.back();
        if (std::fabs(row.x - back.x) < tolerance_ && std::fabs(row.y - back.y) < tolerance_) {
            pending_ = false;  // as good as where the path is drawn to
            return;
        }
        if (drawn_.count(LineKey(back, row)) > 0) {
            pending_ = true;  // along a line drawn already: kept only if the path leaves from here
            pending_row_ = row;
            return;
        }
        if (pending_)
            Keep(pending_row_);
        Keep(row);
    }

    // The end is always drawn.
    void Finish()
    {
        if (trace_.rows.empty() || trace_.rows.back().iteration != last_.iteration)
            trace_.rows.push_back(last_);
    }

private:
    void Keep(const TraceRow& row)
    {
        if (!trace_.rows.empty())
            drawn_.insert(LineKey(trace_.rows.back(), row));
        trace_.rows.push_back(row);
        pending_ = false;
    }

    // The extent of the whole path with the minima and the saddle point, and
    // of the path after its first step, as the figure frames them; the
    // tolerance is half the finest pixel of the panels they give.
    void Extend(const TraceRow& row)
    {
        if (!std::isfinite(row.x) || !std::isfinite(row.y))
            return;
        auto take = [&](double* lo, double* hi, double x, double y) {
            lo[0] = std::min(lo[0], x);
            hi[0] = std::max(hi[0], x);
            lo[1] = std::min(lo[1], y);
            hi[1] = std::max(hi[1], y);
        };
        take(whole_lo_, whole_hi_, row.x, row.y);
        if (row.iteration >= 1)
            take(after_lo_, after_hi_, row.x, row.y);
        const double whole = std::max({whole_hi_[0] - whole_lo_[0], whole_hi_[1] - whole_lo_[1], 1.0}) * 1.15;
        const double after = std::max({after_hi_[0] - after_lo_[0], after_hi_[1] - after_lo_[1], whole * 1e-12}) * 1.15;
        const double pixel = std::min(whole / kMainAlone, after / kCloseSide);
        if (!(pixel > 0) || !std::isfinite(pixel))
            return;
        const double tolerance = std::exp2(std::floor(std::log2(pixel / 2)));
        if (tolerance != tolerance_) {
            tolerance_ = tolerance;
            drawn_.clear();
        }
    }

    // A line between two points, on the grid of the tolerance, either way round.
    struct Key {
        long long x0, y0, x1, y1;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            size_t h = std::hash<long long>()(k.x0);
            for (long long v : {k.y0, k.x1, k.y1})
                h = h * 1000003 ^ std::hash<long long>()(v);
            return h;
        }
    };
    Key LineKey(const TraceRow& a, const TraceRow& b) const
    {
        auto cell = [&](double v) {
            const double c = std::floor(v / tolerance_);
            return std::fabs(c) < 1e18 ? static_cast<long long>(c) : c > 0 ? LLONG_MAX : LLONG_MIN;
        };
        Key k{cell(a.x), cell(a.y), cell(b.x), cell(b.y)};
        if (std::tie(k.x1, k.y1) < std::tie(k.x0, k.y0))
            k = Key{k.x1, k.y1, k.x0, k.y0};
        return k;
    }

    Trace& trace_;
    const std::function<void(const TraceRow&)>& each_;
    TraceRow last_{};
    bool pending_ = false;
    TraceRow pending_row_{};
    double tolerance_ = 0;
    double whole_lo_[2] = {-1, 0}, whole_hi_[2] = {1, 1};  // the minima and the saddle point are in view
    double after_lo_[2] = {INFINITY, INFINITY}, after_hi_[2] = {-INFINITY, -INFINITY};
    std::unordered_set<Key, KeyHash> drawn_;
};

void KeepForFigure(void* ctx, const Iteration& it) { static_cast<PathKeeper*>(ctx)->Add(RowOf(it)); }

// The shortest text that reads back as the same double.
void AppendNumber(std::string& out, double value)
{
    char text[kShortestTextRoom];
    out.append(text, ShortestText(text, value));
}

}  // namespace

Trace RecordDescent(const Params& params, Search search)
{
    Trace trace;
    RunContext& run = trace.run;
    run.p = params;
    run.search = search;
    run.recorder = DescentRecorder{KeepEvery, &trace};
    const double* start = run.p.u0;
    trace.rows.push_back(StartRow(start));
    Descend<MethodLine>(run, start, trace.end);
    // The trace may be copied or moved; the recorder would point at the old one.
    run.recorder = DescentRecorder{};
    return trace;
}

Trace FollowDescent(const RunContext& setup, const std::function<void(const TraceRow&)>& each)
{
    Trace trace;
    RunContext& run = trace.run;
    run = setup;
    PathKeeper keeper(trace, each);
    run.recorder = DescentRecorder{KeepForFigure, &keeper};
    const double* start = run.p.u0;
    keeper.Add(StartRow(start));
    Descend<MethodLine>(run, start, trace.end);
    keeper.Finish();
    run.recorder = DescentRecorder{};
    return trace;
}

std::string ResultLine(const Trace& trace) { return ResultText(trace.end, Jn(trace.end), trace.run.N); }

std::string Iterations(int n) { return Formatted("%d iteration%s", n, n == 1 ? "" : "s"); }

std::string EndingText(const Trace& trace)
{
    const RunContext& r = trace.run;
    switch (r.end) {
    case Ending::converged: return Formatted("Converged: the last move was shorter than the threshold e = %g.", r.p.e);
    case Ending::left_area:
        return Formatted(
            "Left the definitions area: the last point lies outside the disc of radius Uoo = %g "
            "round (0, 0).",
            r.p.Uoo);
    case Ending::cycle:
        return Formatted(
            "Repeats a cycle of %llu points: no move will be shorter than the threshold e = %g, so "
            "the descent ends where the repeat was found.",
            static_cast<unsigned long long>(r.cycle), r.p.e);
    case Ending::stopped: {
        // The message begins "stopped: ..." or "stopped after ...".
        std::string message = StopText(r);
        const std::string word = "stopped";
        if (message.rfind(word, 0) == 0)
            return "Stopped by a limit" + message.substr(word.size());
        return "Stopped by a limit: " + message;
    }
    case Ending::fault: return std::string("Ended on an arithmetic fault: ") + FaultKindOfFlags(r.faults) + ".";
    }
    return "";
}

const char* TraceCsvColumns() { return "iteration,x,y,Jn,gx,gy,alp,a,b,evaluations,made,search\n"; }

void AppendTraceRow(std::string& out, const TraceRow& r, Search search)
{
    out += std::to_string(r.iteration);
    for (double value : {r.x, r.y, r.jn}) {
        out += ',';
        AppendNumber(out, value);
    }
    if (r.iteration == 0) {
        // The start has no step.
        out += ",,,,,,,,";
    } else {
        for (double value : {r.g0, r.g1, r.alp, r.a, r.b}) {
            out += ',';
            AppendNumber(out, value);
        }
        out += ',' + std::to_string(r.evaluations) + ',' + std::to_string(r.made) + ',';
    }
    out += SearchName(search);
    out += '\n';
}

std::string TraceCsv(const Trace& trace)
{
    std::string out = TraceCsvColumns();
    for (const auto& r : trace.rows)
        AppendTraceRow(out, r, trace.run.search);
    return out;
}
