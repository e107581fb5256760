// descent-plot: runs the descent of descent and shows it, as a picture or a trace.
#include <cstdio>
#include <string>

#include "fault_report.h"
#include "objective.h"
#include "output_file.h"
#include "plot.h"
#include "standard_output.h"

namespace {

void Report(const std::string& error) { std::fprintf(stderr, "descent-plot: %s\n", error.c_str()); }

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
        std::fputs(options.ask == Ask::help ? PlotUsage() : VersionText("descent-plot").c_str(), stdout);
        return StandardOutputWritten("descent-plot") ? 0 : 1;
    }
    if (options.function.List()) {
        std::fputs(ClassicsList().c_str(), stdout);
        return StandardOutputWritten("descent-plot") ? 0 : 1;
    }
    // Without a file named, the trace goes to standard output. It is written
    // row by row as the descent goes, so that a descent of any length keeps
    // only what its picture needs.
    const std::string csv_path = options.csv.empty() && options.svg.empty() ? std::string(1, '-') : options.csv;
    OutputFile csv;
    std::string csv_error;
    bool csv_ok = csv_path.empty() || csv.Open(csv_path, csv_error);
    std::string line = TraceCsvColumns();
    if (csv.IsOpen())
        csv.Write(line);
    RunContext setup;
    setup.p = options.params;
    setup.search = options.search;
    setup.objective = options.function.objective.get();
    // The descent runs with the traps off, so a fault ends it where the trap
    // would have ended the program; the trace and the figure then show the
    // path up to the fault, and the program reports it as the trap does.
    Trace trace = FollowDescent(setup, [&](const TraceRow& row) {
        if (csv.IsOpen()) {
            line.clear();
            AppendTraceRow(line, row, options.search);
            csv.Write(line);
        }
    });
    // A stopped or faulted run still shows how far it got; its exit status says how it ended.
    if (csv.IsOpen())
        csv_ok = csv.Close(csv_error) && csv.Place(csv_error);
    if (!csv_ok)
        Report(csv_error);
    bool ok = csv_ok;
    if (!options.svg.empty() && !WriteOutput(options.svg, TraceSvg(trace), error)) {
        Report(error);
        ok = false;
    }
    if (trace.run.end == Ending::fault) {
        std::fprintf(stderr, "%s%s%s", kFaultReportBefore, FaultKindOfFlags(trace.run.faults), kFaultReportAfter);
        return 3;
    }
    if (trace.run.end == Ending::stopped) {
        ReportStop(trace.run, "descent-plot");
        return ok ? 2 : 1;
    }
    if (trace.run.end == Ending::cycle)
        ReportCycle(trace.run, "descent-plot");
    return ok ? 0 : 1;
}
