// descent-plot: the trace as CSV, each number in the shortest text that reads back as the same double.
#include "plot.h"

#include "bits.h"

namespace {

// The shortest text that reads back as the same double.
void AppendNumber(std::string& out, double value)
{
    char text[kShortestTextRoom];
    out.append(text, ShortestText(text, value));
}

}  // namespace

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
