// descent-plot: records the program's own descent and draws it.
#include "plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "main_module.h"
#include "min_lib2.h"
#include "ray.h"
#include "run.h"

namespace {

// A number of the command line: decimal as strtod reads it, all of it.
bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ||
        text.find_first_of("xX") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

}  // namespace

const char* PlotUsage()
{
    return "usage: descent-plot [--e E] [--h H] [--uoo U] [--u0 X,Y] [--svg FILE] [--csv FILE]\n"
           "Runs the steepest descent of descent with these parameters (defaults: e=0.000001,\n"
           "h=0.001, Uoo=1000, u0=7,1) and records every iteration.\n"
           "  --svg FILE  draw the path over the contours of Jn into FILE\n"
           "  --csv FILE  write the trace into FILE\n"
           "Without --svg or --csv the trace goes to standard output as CSV.\n";
}

bool ParseOptions(int argc, const char* const* argv, PlotOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            error = "descent-plot: unexpected argument '" + arg + "'; see --help";
            return false;
        }
        std::string name = arg;
        std::string value;
        bool has_value = false;
        if (auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            has_value = true;
        }
        const char* known[] = {"--e", "--h", "--uoo", "--u0", "--svg", "--csv"};
        if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return name == k; }) ==
            std::end(known)) {
            error = "descent-plot: unknown option '" + name + "'; see --help";
            return false;
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                error = "descent-plot: " + name + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (name == "--svg" || name == "--csv") {
            if (value.empty()) {
                error = "descent-plot: " + name + " needs a file name";
                return false;
            }
            (name == "--svg" ? options.svg : options.csv) = value;
            continue;
        }
        Params& p = options.params;
        bool ok;
        if (name == "--u0") {
            auto comma = value.find(',');
            ok = comma != std::string::npos && ParseNumber(value.substr(0, comma), p.u0[0]) &&
                 ParseNumber(value.substr(comma + 1), p.u0[1]);
        } else {
            double& target = name == "--e" ? p.e : name == "--h" ? p.h : p.Uoo;
            ok = ParseNumber(value, target);
        }
        if (!ok) {
            error = "descent-plot: " + name + ": '" + value + "' is not " +
                    (name == "--u0" ? "a point X,Y of two numbers" : "a number");
            return false;
        }
    }
    std::vector<Refusal> refused = Refusals(options.params);
    if (refused.empty())
        return true;
    const Refusal& r = refused.front();
    error = std::string("descent-plot: ") + r.option + " " + Formatted("%.17g", r.value) + " refused: " + r.rule;
    return false;
}

namespace {

void Keep(void* ctx, const Iteration& it)
{
    auto* trace = static_cast<Trace*>(ctx);
    trace->rows.push_back(TraceRow{it.N, it.u1[0], it.u1[1], Jn(it.u1), it.ug[0], it.ug[1], it.alp, it.a, it.b,
                                   it.evaluations});
}

}  // namespace

bool RecordDescent(const PlotOptions& options, Trace& trace)
{
    trace = Trace{};
    trace.options = options;
    RunContext run;
    run.p = options.params;
    run.recorder = DescentRecorder{Keep, &trace};
    const double* start = run.p.u0;
    trace.rows.push_back(TraceRow{0, start[0], start[1], Jn(start), NAN, NAN, NAN, NAN, NAN, 0});
    Descend<MethodLine>(run, start, trace.end);
    trace.N = run.N;
    if (run.end == Ending::stopped) {
        ReportStop(run, "descent-plot");
        return false;
    }
    return true;
}

std::string ResultLine(const Trace& trace)
{
    double end[2] = {trace.end[0], trace.end[1]};
    return Formatted("J(%lf,%lf)=%lf.    %d iteration.", end[0], end[1], Jn(end), trace.N);
}

std::string TraceCsv(const Trace& trace)
{
    std::string out = "iteration,x,y,Jn,gx,gy,alp,a,b,evaluations\n";
    for (const auto& r : trace.rows) {
        if (r.iteration == 0)
            out += Formatted("0,%.17g,%.17g,%.17g,,,,,,\n", r.x, r.y, r.jn);
        else
            out += Formatted("%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%llu\n", r.iteration, r.x, r.y,
                             r.jn, r.g0, r.g1, r.alp, r.a, r.b, static_cast<unsigned long long>(r.evaluations));
    }
    return out;
}
