// descent-plot: the options, the recorded descent, and its CSV and SVG forms.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "about.h"
#include "figure.h"
#include "formatted.h"
#include "options.h"
#include "params.h"
#include "run.h"

struct PlotOptions {
    Params params;                   // the descent's parameters, the program's defaults unless given
    Search search = Search::golden;  // the search that narrows each step's bracket
    FunctionChoice function;         // the function descended, Jn unless given
    std::string svg;                 // file for the picture, if any; "-" is standard output
    std::string csv;                 // file for the trace, if any; "-" is standard output
    Ask ask = Ask::run;              // a run, or only the usage or the version
};

// Reads the command line; on a bad one returns false with a message.
bool ParseOptions(int argc, const char* const* argv, PlotOptions& options, std::string& error);

// The usage text of --help.
const char* PlotUsage();

// One row of the trace: the start (iteration 0), then each iteration with
// the point it reached and how it got there.
struct TraceRow {
    int iteration;
    double x, y;                // point reached
    double jn;                  // the function there: Jn, or the typed one
    double g0, g1;              // gradient at the point the step started from
    double alp;                 // step length
    double a, b;                // bracket of the scan
    std::uint64_t evaluations;  // line evaluations the plain method makes in the iteration
    std::uint64_t made;         // line evaluations the program made in it
};

struct Trace {
    RunContext run;              // the run as the descent left it: parameters, search, counter, work, how it ended
    std::vector<TraceRow> rows;  // every point, or of a long path those its figure draws
    double end[2] = {0, 0};      // the point the descent returned (on a stop, the last it reached)
};

// Runs the program's own descent with these parameters and this search, on
// the typed function objective or on Jn, and records every iteration,
// however the run ends; reports nothing.
Trace RecordDescent(const Params& params, Search search = Search::golden, const TypedObjective* objective = nullptr);

// Runs the descent that setup describes (its parameters, search and budget)
// and hands each row to each as it comes, the start first. The trace keeps
// only what its figure draws: every row of a path of up to kKeepAll points;
// of a longer one the start, the first step, the end, and the points that
// move at least half a pixel of the figure's finest panel from the last one
// kept and do not go back along a line already drawn. So the memory stays
// bounded however many iterations the descent makes.
Trace FollowDescent(const RunContext& setup, const std::function<void(const TraceRow&)>& each);

// Paths of up to this many points are drawn with every point.
inline constexpr int kKeepAll = 5000;
// The sides of the figure's main panel when it is alone and of the close-up, in pixels.
inline constexpr double kMainAlone = 760, kCloseSide = 380;

// The trace as CSV: the line of column names and one line per row, each
// number in the shortest text that reads back as the same double, and the
// search in a column of its own.
std::string TraceCsv(const Trace& trace);
const char* TraceCsvColumns();
void AppendTraceRow(std::string& out, const TraceRow& row, Search search);

// The result line as the program prints it, without its leading new line.
std::string ResultLine(const Trace& trace);

// One sentence on how the run ended, for the figure.
std::string EndingText(const Trace& trace);

// "1 iteration", "2 iterations".
std::string Iterations(int n);

// The picture: contours of Jn, the area's boundary, the path, a close-up of
// its end when the whole view is too coarse for it, labels, a legend, a
// colour bar and how the run ended. Fills layout when given.
std::string TraceSvg(const Trace& trace, Layout* layout = nullptr);
