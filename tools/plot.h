// descent-plot: the options, the recorded descent, and its CSV and SVG forms.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formatted.h"
#include "params.h"
#include "run.h"

// What the command line asks for: a run, or only the usage or the version.
enum class Ask { run, help, version };

struct PlotOptions {
    Params params;    // the descent's parameters, the program's defaults unless given
    std::string svg;  // file for the picture, if any; "-" is standard output
    std::string csv;  // file for the trace, if any; "-" is standard output
    Ask ask = Ask::run;
};

// Reads the command line; on a bad one returns false with a message.
bool ParseOptions(int argc, const char* const* argv, PlotOptions& options, std::string& error);

// The usage text of --help.
const char* PlotUsage();

// The line --version prints: the tool's name and the project's version.
std::string VersionLine();

// One row of the trace: the start (iteration 0), then each iteration with
// the point it reached and how it got there.
struct TraceRow {
    int iteration;
    double x, y;                // point reached
    double jn;                  // Jn there
    double g0, g1;              // gradient at the point the step started from
    double alp;                 // step length
    double a, b;                // bracket of the scan
    std::uint64_t evaluations;  // line evaluations the plain method makes in the iteration
    std::uint64_t made;         // line evaluations the program made in it
};

struct Trace {
    RunContext run;  // the run as the descent left it: parameters, counter, work, how it ended
    std::vector<TraceRow> rows;
    double end[2] = {0, 0};  // the point the descent returned (on a stop, the last it reached)
};

// Runs the program's own descent with these parameters and search, and
// records every iteration, however the run ends; reports nothing.
Trace RecordDescent(const Params& params, Search search = Search::golden);

// The trace as CSV: a header line and one row per point, each number in the
// shortest text that reads back as the same double.
std::string TraceCsv(const Trace& trace);

// The result line as the program prints it, without its leading new line.
std::string ResultLine(const Trace& trace);

// One sentence on how the run ended, for the figure.
std::string EndingText(const Trace& trace);

// "1 iteration", "2 iterations".
std::string Iterations(int n);

// A rectangle on the canvas in pixels, y downwards.
struct Box {
    double x, y, width, height;
};

// A text of the picture with the box it covers, as estimated from its font
// size and characters, and the panel it lies in (-1: outside every panel).
struct PlacedText {
    std::string kind;  // the class of the text element: "title", "label", "tick", ...
    std::string text;
    Box box;
    int panel;
};

struct PlacedPanel {
    std::string name;  // "main", "close-up", "legend", "colour bar"
    Box box;
};

// Where the picture put its panels and texts.
struct Layout {
    double width = 0, height = 0;  // the canvas
    std::vector<PlacedPanel> panels;
    std::vector<PlacedText> texts;
};

// The picture: contours of Jn, the area's boundary, the path, a close-up of
// its end when the whole view is too coarse for it, labels, a legend, a
// colour bar and how the run ended. Fills layout when given.
std::string TraceSvg(const Trace& trace, Layout* layout = nullptr);
