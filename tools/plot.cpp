// descent-plot: records the program's own descent and draws it.
#include "plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "main_module.h"
#include "min_lib2.h"
#include "run_limits.h"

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

bool Refused(const char* option, double value, bool usable, const char* allowed, std::string& error)
{
    if (usable)
        return false;
    error = std::string("descent-plot: ") + option + " " + Formatted("%.17g", value) + " refused: " + allowed;
    return true;
}

}  // namespace

std::string Formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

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
        bool ok;
        if (name == "--u0") {
            auto comma = value.find(',');
            ok = comma != std::string::npos && ParseNumber(value.substr(0, comma), options.u0[0]) &&
                 ParseNumber(value.substr(comma + 1), options.u0[1]);
        } else {
            double& target = name == "--e" ? options.e : name == "--h" ? options.h : options.Uoo;
            ok = ParseNumber(value, target);
        }
        if (!ok) {
            error = "descent-plot: " + name + ": '" + value + "' is not " +
                    (name == "--u0" ? "a point X,Y of two numbers" : "a number");
            return false;
        }
    }
    const char* positive = "it must be a finite number greater than 0";
    const char* finite = "it must be a finite number";
    return !(Refused("--e", options.e, UsableThreshold(options.e), positive, error) ||
             Refused("--h", options.h, UsableThreshold(options.h), positive, error) ||
             Refused("--uoo", options.Uoo, UsableFinite(options.Uoo), finite, error) ||
             Refused("--u0", options.u0[0], UsableFinite(options.u0[0]), finite, error) ||
             Refused("--u0", options.u0[1], UsableFinite(options.u0[1]), finite, error));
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
    e = options.e;
    h = options.h;
    Uoo = options.Uoo;
    u0[0] = options.u0[0];
    u0[1] = options.u0[1];
    Null[0] = Null[1] = 0;
    N = 0;
    ResetWork();
    trace.rows.push_back(TraceRow{0, u0[0], u0[1], Jn(u0), NAN, NAN, NAN, NAN, NAN, 0});
    recorder = DescentRecorder{Keep, &trace};
    Gradient(u0, um);
    recorder = DescentRecorder{};
    trace.end[0] = um[0];
    trace.end[1] = um[1];
    trace.N = N;
    if (work.stop != Stop::none) {
        ReportStop();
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
