// descent-plot: records the program's own descent and writes it as a trace.
#include "plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "bits.h"
#include "fault_report.h"
#include "main_module.h"
#include "min_lib2.h"
#include "options.h"
#include "ray.h"
#include "version.h"

const char* PlotUsage()
{
    return "Usage: descent-plot [--e E] [--h H] [--uoo U] [--u0 X,Y] [--svg FILE]\n"
           "                    [--csv FILE]\n"
           "       descent-plot --help | -h | --version\n"
           "Runs the steepest descent of descent with these parameters (defaults:\n"
           "e=0.000001, h=0.001, Uoo=1000, u0=7,1) and records every iteration.\n"
           "  --svg FILE  draw the path over the contours of Jn into FILE\n"
           "  --csv FILE  write the trace into FILE\n"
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
        NumberOption("--e", p.e),         NumberOption("--h", p.h),
        NumberOption("--uoo", p.Uoo),     PointOption("--u0", p.u0),
        FileOption("--svg", options.svg), FileOption("--csv", options.csv),
        ask("--help", Ask::help),         ask("-h", Ask::help),
        ask("--version", Ask::version),
    };
    std::vector<std::string> loose;
    if (!ReadOptions("descent-plot", argc, argv, rules, loose, error))
        return false;
    if (!loose.empty()) {
        error = "descent-plot: unexpected argument '" + loose.front() + "'; see --help";
        return false;
    }
    if (!options.svg.empty() && options.svg == options.csv) {
        // Both would write into one file, or mix on standard output.
        error = "descent-plot: --svg and --csv both name '" + options.svg + "'";
        return false;
    }
    return !RefusedParams("descent-plot", p, error);
}

namespace {

void Keep(void* ctx, const Iteration& it)
{
    auto* trace = static_cast<Trace*>(ctx);
    trace->rows.push_back(
        TraceRow{it.N, it.u1[0], it.u1[1], Jn(it.u1), it.ug[0], it.ug[1], it.alp, it.a, it.b, it.method, it.made});
}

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
    run.recorder = DescentRecorder{Keep, &trace};
    const double* start = run.p.u0;
    trace.rows.push_back(TraceRow{0, start[0], start[1], Jn(start), NAN, NAN, NAN, NAN, NAN, 0, 0});
    Descend<MethodLine>(run, start, trace.end);
    // The trace may be copied or moved; the recorder would point at the old one.
    run.recorder = DescentRecorder{};
    return trace;
}

std::string ResultLine(const Trace& trace)
{
    double end[2] = {trace.end[0], trace.end[1]};
    return Formatted("J(%lf,%lf)=%lf.    %d iteration.", end[0], end[1], Jn(end), trace.run.N);
}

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

std::string TraceCsv(const Trace& trace)
{
    std::string out = "iteration,x,y,Jn,gx,gy,alp,a,b,evaluations,made\n";
    for (const auto& r : trace.rows) {
        out += std::to_string(r.iteration);
        for (double value : {r.x, r.y, r.jn}) {
            out += ',';
            AppendNumber(out, value);
        }
        if (r.iteration == 0) {
            // The start has no step.
            out += ",,,,,,,\n";
            continue;
        }
        for (double value : {r.g0, r.g1, r.alp, r.a, r.b}) {
            out += ',';
            AppendNumber(out, value);
        }
        out += ',' + std::to_string(r.evaluations) + ',' + std::to_string(r.made) + '\n';
    }
    return out;
}
