// descent-plot: runs the descent of descent and shows it, as a picture or a trace.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fault_report.h"
#include "plot.h"

namespace {

// Writes text into the file named path, or to standard output for "-". A
// write that fails is reported with its reason; a full disc often shows only
// when the data is flushed, so the flush and the stream's error flag count.
bool Write(const std::string& path, const std::string& text)
{
    const bool to_stdout = path == "-";
    const std::string name = to_stdout ? "standard output" : path;
    std::FILE* f = to_stdout ? stdout : std::fopen(path.c_str(), "wb");
    int reason = errno;
    bool ok = f != nullptr;
    if (ok) {
        ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        reason = errno;
        if (ok && std::fflush(f) != 0) {
            ok = false;
            reason = errno;
        }
        ok = ok && !std::ferror(f);
        if (!to_stdout && std::fclose(f) != 0 && ok) {
            ok = false;
            reason = errno;
        }
    }
    if (!ok)
        std::fprintf(stderr, "descent-plot: cannot write %s: %s\n", name.c_str(), std::strerror(reason));
    return ok;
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
    if (options.ask == Ask::help)
        return Write("-", PlotUsage()) ? 0 : 1;
    if (options.ask == Ask::version)
        return Write("-", VersionLine()) ? 0 : 1;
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
