// descent-plot: the options, the recorded descent, and its CSV and SVG forms.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formatted.h"
#include "params.h"

struct PlotOptions {
    Params params;    // the descent's parameters, the program's defaults unless given
    std::string svg;  // file for the picture, if any
    std::string csv;  // file for the trace, if any
    bool help = false;
};

// Reads the command line; on a bad one returns false with a message.
bool ParseOptions(int argc, const char* const* argv, PlotOptions& options, std::string& error);

// The usage text of --help.
const char* PlotUsage();

// One row of the trace: the start (iteration 0), then each iteration with
// the point it reached and how it got there.
struct TraceRow {
    int iteration;
    double x, y;     // point reached
    double jn;       // Jn there
    double g0, g1;   // gradient at the point the step started from
    double alp;      // step length
    double a, b;     // bracket of the scan
    std::uint64_t evaluations;  // line evaluations made in the iteration
};

struct Trace {
    PlotOptions options;
    std::vector<TraceRow> rows;
    double end[2];  // the point the descent returned
    int N;          // its counter
};

// Runs the program's own descent with the options' parameters and records
// every iteration. False when a limit of the run stopped it (reported on
// standard error).
bool RecordDescent(const PlotOptions& options, Trace& trace);

// The trace as CSV: a header line and one row per point, %.17g.
std::string TraceCsv(const Trace& trace);

// The picture: contours of Jn, the area's boundary, the path, the labels.
std::string TraceSvg(const Trace& trace);

// The result line as the program prints it, without its leading new line.
std::string ResultLine(const Trace& trace);
