// descent-plot: runs the descent of descent and shows it, as a picture or a trace.
#include <cstdio>
#include <string>

#include "fault_report.h"
#include "output_file.h"
#include "plot.h"
#include "standard_output.h"

namespace {

bool Write(const std::string& path, const std::string& text)
{
    std::string error;
    if (WriteOutput(path, text, error))
        return true;
    std::fprintf(stderr, "descent-plot: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    PlotOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (options.ask != Ask::run) {
        std::fputs(options.ask == Ask::help ? PlotUsage() : VersionLine().c_str(), stdout);
        return StandardOutputWritten("descent-plot") ? 0 : 1;
    }
    // Without a file named, the trace goes to standard output.
    const std::string csv = options.csv.empty() && options.svg.empty() ? std::string(1, '-') : options.csv;
    EnableFaultReport();
    Trace trace = RecordDescent(options.params);
    DisableFaultTraps();
    // A stopped run still shows how far it got; its exit status says it stopped.
    bool ok = true;
    if (!csv.empty())
        ok = Write(csv, TraceCsv(trace)) && ok;
    if (!options.svg.empty())
        ok = Write(options.svg, TraceSvg(trace)) && ok;
    if (trace.run.end == Ending::stopped) {
        ReportStop(trace.run, "descent-plot");
        return ok ? 2 : 1;
    }
    if (trace.run.end == Ending::cycle)
        ReportCycle(trace.run, "descent-plot");
    return ok ? 0 : 1;
}
