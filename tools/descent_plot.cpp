// descent-plot: runs the descent of descent and shows it, as a picture or a trace.
#include <cstdio>
#include <string>

#include "fault_report.h"
#include "plot.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(("descent-plot: " + path).c_str());
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "descent-plot: cannot write %s\n", path.c_str());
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
    if (options.help) {
        std::fputs(PlotUsage(), stdout);
        return 0;
    }
    Trace trace;
    EnableFaultReport();
    bool ran = RecordDescent(options, trace);
    DisableFaultTraps();
    if (!ran)
        return 2;
    bool ok = true;
    if (!options.csv.empty())
        ok = WriteFile(options.csv, TraceCsv(trace)) && ok;
    if (!options.svg.empty())
        ok = WriteFile(options.svg, TraceSvg(trace)) && ok;
    if (options.csv.empty() && options.svg.empty()) {
        std::fputs(TraceCsv(trace).c_str(), stdout);
        ok = std::fflush(stdout) == 0;
    }
    return ok ? 0 : 1;
}
