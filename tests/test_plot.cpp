// descent-plot: the recorded descent, its CSV and SVG forms, the layout of the
// picture, the picture in a real renderer, and the command.
#include <expat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "block.h"
#include "figure_check.h"
#include "objective.h"
#include "plain_trace.h"
#include "plot.h"
#include "unguarded.h"

namespace {

struct PlotCase {
    const char* name;
    double Uoo, x, y;
};

const PlotCase kRuns[] = {
    {"defaults", 1000, 7, 1},
    {"area 1.5", 1.5, 7, 1},
    {"minimum outside the area", 1.2, 0.5, 0.5},
    {"saddle", 1000, 0, 0},
};

Params ParamsOf(const PlotCase& c)
{
    Params p;
    p.Uoo = c.Uoo;
    p.u0[0] = c.x;
    p.u0[1] = c.y;
    return p;
}

Params With(double e, double h, double Uoo, double x, double y)
{
    Params p;
    p.e = e;
    p.h = h;
    p.Uoo = Uoo;
    p.u0[0] = x;
    p.u0[1] = y;
    return p;
}

// The runs the picture is checked on: the default run; a long zig-zag into
// (1, 1); the worked example at the saddle; a run that leaves the area; huge
// coordinates; a cycle; a stopped run.
struct FigureRun {
    const char* name;
    const char* args;  // the same run on the command line
    Params params;
    int status;  // of descent-plot
};

const FigureRun kFigureRuns[] = {
    {"default run", "", Params{}, 0},
    {"(0.3, 2) with e = 1e-9", "--u0 0.3,2 --e 1e-9", With(1e-9, 0.001, 1000, 0.3, 2), 0},
    {"worked example at the saddle", "--u0 0,0", With(1e-6, 0.001, 1000, 0, 0), 0},
    {"(0.5, 0.5) leaves the area 1.2", "--u0 0.5,0.5 --uoo 1.2", With(1e-6, 0.001, 1.2, 0.5, 0.5), 0},
    {"(1e7, 1e7) in the area 10", "--u0 1e7,1e7 --uoo 10", With(1e-6, 0.001, 10, 1e7, 1e7), 0},
    {"a cycle of two points", "--u0 0.5,0.5 --e 1e-300 --h 0.01", With(1e-300, 0.01, 1000, 0.5, 0.5), 0},
    {"a scan that cannot advance", "--u0 0,0 --h 1e-300", With(1e-6, 1e-300, 1000, 0, 0), 2},
};

class Plot : public BlockTest {};

// The ticks of an axis are written in full where their whole part is short:
// 100 is "100", not "1e+02", whatever the step; far out the exponent reads
// better.
TEST(Ticks, AreWrittenInFullUpToAMillion)
{
    struct Case {
        double lo, span, side;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {100, 100, 150, {"100", "150", "200"}},
        {-150, 300, 760, {"-150", "-100", "-50", "0", "50", "100", "150"}},
        {0, 0.5, 150, {"0", "0.2", "0.4"}},
        {2e7, 1e7, 150, {"2e+07", "2.5e+07", "3e+07"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const Tick& t : Ticks(c.lo, c.span, c.side, true))
            texts.push_back(t.text);
        EXPECT_EQ(texts, c.texts) << c.lo << " " << c.span;
    }
}

TEST_F(Plot, RecordedDescentEndsWhereGradientEnds)
{
    for (const auto& c : kRuns) {
        ResetBlock();
        Uoo = c.Uoo;
        const double start[2] = {c.x, c.y};
        double end[2];
        unguarded::Gradient(start, end, Search::golden);
        int iterations = N;
        Trace trace = RecordDescent(ParamsOf(c));
        ASSERT_EQ(trace.rows.size(), static_cast<size_t>(iterations) + 1) << c.name;
        EXPECT_EQ(trace.rows.back().iteration, iterations) << c.name;
        EXPECT_EQ(trace.rows.back().x, end[0]) << c.name;
        EXPECT_EQ(trace.rows.back().y, end[1]) << c.name;
        EXPECT_EQ(trace.end[0], end[0]) << c.name;
        EXPECT_EQ(trace.end[1], end[1]) << c.name;
        EXPECT_EQ(trace.run.N, iterations) << c.name;
        EXPECT_EQ(trace.run.end, OutSpace(end) == 1 ? Ending::converged : Ending::left_area) << c.name;
        EXPECT_EQ(trace.rows.front().x, c.x) << c.name;
        EXPECT_EQ(trace.rows.front().y, c.y) << c.name;
        for (size_t k = 1; k < trace.rows.size(); ++k) {
            const TraceRow& r = trace.rows[k];
            EXPECT_LE(r.a, r.alp) << c.name << " row " << k;
            EXPECT_LE(r.alp, r.b) << c.name << " row " << k;
            EXPECT_GT(r.evaluations, 0u) << c.name << " row " << k;
        }
    }
}

TEST_F(Plot, EitherSearchEndsWhereTheMethodEndsAndIsRecorded)
{
    const double starts[][2] = {{7, 1}, {0.5, 0.5}, {-3, 2}};
    for (Search search : {Search::golden, Search::dichotomy}) {
        for (const auto& start : starts) {
            SCOPED_TRACE(std::string(SearchName(search)) + " from " + std::to_string(start[0]) + "," +
                         std::to_string(start[1]));
            ResetBlock();
            double expected[2];
            unguarded::Gradient(start, expected, search);
            Trace trace = RecordDescent(With(1e-6, 0.001, 1000, start[0], start[1]), search);
            EXPECT_EQ(trace.run.N, N);
            EXPECT_EQ(trace.end[0], expected[0]);
            EXPECT_EQ(trace.end[1], expected[1]);
            // The CSV names the search on every row, the figure in its header.
            const std::string csv = TraceCsv(trace);
            EXPECT_EQ(static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n')), trace.rows.size() + 1);
            const std::string column = std::string(",") + SearchName(search) + "\n";
            size_t rows = 0;
            for (size_t at = csv.find(column); at != std::string::npos; at = csv.find(column, at + 1))
                ++rows;
            EXPECT_EQ(rows, trace.rows.size());
            Layout layout;
            TraceSvg(trace, &layout);
            EXPECT_EQ(Joined(layout, "parameters", ""),
                      "e = 1e-06,  h = 0.001,  Uoo = 1000,  u0 = (" + Formatted("%g, %g", start[0], start[1]) +
                          (search == Search::golden ? "),  golden-section search" : "),  dichotomy search"));
        }
    }
}

TEST_F(Plot, AFollowedDescentHandsOnEveryRowAndDrawsTheRecordedFigure)
{
    for (const auto& run : kFigureRuns) {
        SCOPED_TRACE(run.name);
        RunContext setup;
        setup.p = run.params;
        std::string csv = TraceCsvColumns();
        Trace followed = FollowDescent(setup, [&](const TraceRow& r) { AppendTraceRow(csv, r, Search::golden); });
        Trace recorded = RecordDescent(run.params);
        EXPECT_EQ(csv, TraceCsv(recorded));
        EXPECT_EQ(TraceSvg(followed), TraceSvg(recorded));
    }
}

TEST_F(Plot, MillionsOfHopsAcrossTheSaddleKeepAFewPointsAndMakeASmallFigure)
{
    // From (0, 0.5) with e = 1e-300 the descent hops across the saddle
    // between about (0, 1.05e-8) and (0, -1.05e-8), its points never quite
    // repeating, until the budget stops it. A budget of 2^27 stops it after
    // more than 100,000.
    RunContext setup;
    setup.p = With(1e-300, 0.001, 1000, 0, 0.5);
    setup.work.limit = std::uint64_t{1} << 27;
    std::vector<TraceRow> every;
    Trace kept = FollowDescent(setup, [&](const TraceRow& r) { every.push_back(r); });
    EXPECT_EQ(kept.run.end, Ending::stopped);
    EXPECT_EQ(kept.run.work.stop, Stop::budget);
    EXPECT_GT(kept.run.N, 100000);
    // The iteration that the budget stopped moves nowhere: it has no row.
    ASSERT_EQ(every.size(), static_cast<size_t>(kept.run.N));
    for (size_t k = 0; k < every.size(); ++k)
        ASSERT_EQ(every[k].iteration, static_cast<int>(k));
    // The first kKeepAll rows, then a few; the start, the first step and the end.
    EXPECT_LT(kept.rows.size(), static_cast<size_t>(kKeepAll) + 20);
    EXPECT_EQ(kept.rows[0].iteration, 0);
    EXPECT_EQ(kept.rows[1].iteration, 1);
    EXPECT_EQ(kept.rows.back().iteration, every.back().iteration);
    EXPECT_EQ(kept.rows.back().y, every.back().y);
    // The figure of the rows kept says what the figure of every row says,
    // and it is small and renders.
    Trace whole = kept;
    whole.rows = every;
    Layout of_kept, of_whole;
    const std::string svg = TraceSvg(kept, &of_kept);
    TraceSvg(whole, &of_whole);
    ASSERT_EQ(of_kept.texts.size(), of_whole.texts.size());
    for (size_t i = 0; i < of_kept.texts.size(); ++i)
        EXPECT_EQ(of_kept.texts[i].text, of_whole.texts[i].text);
    EXPECT_LT(svg.size(), 300000u);
    CheckLayout(svg, of_kept);
    const std::string path = TempPath("hops") + ".svg";
    std::ofstream(path) << svg;
    CheckRendering(path, of_kept);
}

TEST_F(Plot, SvgIsWellFormedAndHoldsEveryPoint)
{
    for (const auto& c : kRuns) {
        Trace trace = RecordDescent(ParamsOf(c));
        std::string svg = TraceSvg(trace);
        SvgSeen seen = Parse(svg);
        EXPECT_TRUE(seen.parsed) << c.name << ": " << seen.error;
        EXPECT_EQ(seen.polylines, 1) << c.name;
        EXPECT_EQ(seen.vertices, trace.rows.size()) << c.name;
        EXPECT_GE(seen.circles, 5) << c.name;  // four marked points and the legend's
        EXPECT_NE(svg.find(ResultLine(trace)), std::string::npos) << c.name;
        EXPECT_LT(svg.size(), 400000u) << c.name;
    }
}

TEST_F(Plot, PictureOfAVeryLongPathStaysSmall)
{
    // A made-up path of 200,000 iterates spiralling into (-1, 1).
    Trace trace;
    trace.run.N = 200000;
    for (int k = 0; k <= trace.run.N; ++k) {
        double r = 3.0 / (1 + k * 0.01), t = k * 0.7;
        double x = -1 + r * std::cos(t), y = 1 + r * std::sin(t);
        trace.rows.push_back(TraceRow{k, x, y, 0, 0, 0, 0, 0, 0, 1, 1});
    }
    trace.end[0] = trace.rows.back().x;
    trace.end[1] = trace.rows.back().y;
    std::string svg = TraceSvg(trace);
    EXPECT_LT(svg.size(), 1500000u);
}

// Two made-up traces at the far ends of the scale: a first step to 1e70,
// whose result line is longer than any line of the picture, and a zig-zag of
// steps of 1e-4 round (1e7, 1e7), whose close-up needs ticks of many digits.
Trace FarPoints()
{
    Trace trace;
    trace.run.N = 1;
    trace.run.end = Ending::left_area;
    trace.rows.push_back(TraceRow{0, 7, 1, 4608, 0, 0, 0, 0, 0, 0, 0});
    trace.rows.push_back(TraceRow{1, 1e70, -1e70, 0, 0, 0, 0, 0, 0, 2, 2});
    trace.end[0] = 1e70;
    trace.end[1] = -1e70;
    return trace;
}

Trace ZigZagFarOut()
{
    Trace trace;
    trace.run.N = 40;
    trace.rows.push_back(TraceRow{0, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int k = 1; k <= trace.run.N; ++k)
        trace.rows.push_back(TraceRow{k, 1e7 + (k % 2) * 1e-4, 1e7 - k * 1e-5, 0, 0, 0, 0, 0, 0, 1, 1});
    trace.end[0] = trace.rows.back().x;
    trace.end[1] = trace.rows.back().y;
    return trace;
}

TEST_F(Plot, FarPointsKeepTheirWholeResultLineAndTheXmlStaysWellFormed)
{
    // %lf of 1e70 has 71 digits: the result line is longer than 256
    // characters and than the picture is wide, so it is cut into lines.
    Trace trace = FarPoints();
    std::string line = ResultLine(trace);
    EXPECT_GT(line.size(), 256u);
    EXPECT_EQ(line.substr(line.size() - 17), ".    1 iteration.");
    Layout layout;
    SvgSeen seen = Parse(TraceSvg(trace, &layout));
    EXPECT_TRUE(seen.parsed) << seen.error;
    EXPECT_GT(std::count_if(layout.texts.begin(), layout.texts.end(), [](const auto& t) { return t.kind == "result"; }),
              1);
    EXPECT_EQ(Joined(layout, "result", ""), line);
}

TEST_F(Plot, LayoutKeepsEveryTextApartAndInsideThePicture)
{
    struct Case {
        std::string name;
        Trace trace;
    };
    std::vector<Case> cases;
    for (const auto& run : kFigureRuns)
        cases.push_back({run.name, RecordDescent(run.params)});
    cases.push_back({"a first step to 1e70", FarPoints()});
    cases.push_back({"a zig-zag round (1e7, 1e7)", ZigZagFarOut()});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        CheckLayout(TraceSvg(c.trace, &layout), layout);
        // The start and the end are labelled in the main panel.
        int labels = 0;
        for (const auto& t : layout.texts)
            if (t.kind == "label" && t.panel == 0 &&
                (t.text.rfind("start (", 0) == 0 || t.text.rfind("end (", 0) == 0 ||
                 t.text.rfind("last point (", 0) == 0))
                ++labels;
        EXPECT_EQ(labels, 2);
    }
}

TEST_F(Plot, FigureSaysHowTheRunEnded)
{
    struct Case {
        const char* name;
        Params params;
        const char* ending;     // the ending line, its pieces joined by blanks
        const char* end_label;  // the label of the point reached in the main panel
        bool has_result;        // a stopped run prints no result line
        bool has_close_up;
    };
    const Case cases[] = {
        {"default run", Params{}, "Converged: the last move was shorter than the threshold e = 1e-06.",
         "end (-1, 1) after 47 iterations", true, true},
        {"saddle", With(1e-6, 0.001, 1000, 0, 0), "Converged: the last move was shorter than the threshold e = 1e-06.",
         "end (0, 0) after 1 iteration", true, false},
        {"leaves the area", With(1e-6, 0.001, 1.2, 0.5, 0.5),
         "Left the definitions area: the last point lies outside the disc of radius Uoo = 1.2 round (0, 0).",
         "end (0.974684, 0.997533) after 2 iterations", true, false},
        {"cycle", With(1e-300, 0.01, 1000, 0.5, 0.5),
         "Repeats a cycle of 2 points: no move will be shorter than the threshold e = 1e-300, so the descent ends "
         "where the repeat was found.",
         "end (1, 1) after 33 iterations", true, false},
        {"stopped", With(1e-6, 1e-300, 1000, 0, 0),
         "Stopped by a limit: the bracketing scan cannot advance: adding the step of scan h=1e-300 no longer "
         "changes the step length 1.344974619049452e-284, which is still below Uoo-h=1000; use a larger h or a "
         "smaller Uoo",
         "last point (0, 0) after 1 iteration", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Trace trace = RecordDescent(c.params);
        Layout layout;
        TraceSvg(trace, &layout);
        EXPECT_EQ(Joined(layout, "ending", " "), c.ending);
        EXPECT_EQ(Joined(layout, "result", ""), c.has_result ? ResultLine(trace) : "");
        bool labelled = false;
        for (const auto& t : layout.texts)
            labelled = labelled || (t.kind == "label" && t.panel == 0 && t.text == c.end_label);
        EXPECT_TRUE(labelled) << c.end_label;
        EXPECT_EQ(layout.panels[1].name == "close-up", c.has_close_up);
    }
}

// The shortest text that reads back as v, as the standard library writes it.
std::string ShortestOf(double v)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The trace CSV is the method's as written: a line for its start and each
// iteration with the plain method's values in their shortest text, its
// evaluations, and the search; of made, the program's own count, only that
// it is a count.
void ExpectPlainCsv(const std::string& csv, const Params& p, Search search)
{
    const std::vector<PlainRow> plain = PlainTrace(p, search);
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "iteration,x,y,Jn,gx,gy,alp,a,b,evaluations,made,search");
    for (const PlainRow& r : plain) {
        ASSERT_TRUE(std::getline(lines, line)) << "no line for iteration " << r.iteration;
        std::string expected = std::to_string(r.iteration);
        for (double v : {r.x, r.y, r.jn}) {
            expected += ',';
            expected += ShortestOf(v);
        }
        if (r.iteration == 0) {
            EXPECT_EQ(line, expected + ",,,,,,,," + SearchName(search));
            continue;
        }
        for (double v : {r.gx, r.gy, r.alp, r.a, r.b}) {
            expected += ',';
            expected += ShortestOf(v);
        }
        expected += ',';
        expected += std::to_string(r.evaluations);
        expected += ',';
        ASSERT_EQ(line.substr(0, expected.size()), expected) << "iteration " << r.iteration;
        const std::string rest = line.substr(expected.size());
        std::string tail = ",";
        tail += SearchName(search);
        EXPECT_GT(rest.size(), tail.size()) << line;
        EXPECT_EQ(rest.find_first_not_of("0123456789"), rest.size() - tail.size()) << line;
        EXPECT_EQ(rest.substr(rest.size() - std::min(rest.size(), tail.size())), tail) << line;
    }
    EXPECT_FALSE(std::getline(lines, line)) << "a line after the last iteration: " << line;
}

// The figure of a run holds its whole path and the result line of the
// method's end, as descent prints it.
void ExpectPlainFigure(const std::string& svg, const Params& p, Search search)
{
    const std::vector<PlainRow> plain = PlainTrace(p, search);
    const SvgSeen seen = Parse(svg);
    EXPECT_TRUE(seen.parsed) << seen.error;
    EXPECT_EQ(seen.vertices, plain.size());
    const PlainRow& end = plain.back();
    char result[512];
    std::snprintf(result, sizeof result, "J(%lf,%lf)=%lf.    %d iteration.", end.x, end.y, end.jn, end.iteration);
    bool said = false;
    for (const auto& [kind, text] : seen.texts)
        said = said || (kind == "result" && text == result);
    EXPECT_TRUE(said) << result;
}

Outcome RunPlot(const std::string& args, const std::string& stdout_to = "")
{
    return Shell(std::string("'") + DESCENT_PLOT_BINARY + "' " + args, stdout_to);
}

// The command, and the method as written on the block for what it writes.
class PlotCommand : public BlockTest {};

TEST_F(Plot, RendererDrawsEveryListedRunWithoutAComplaint)
{
    for (const auto& run : kFigureRuns) {
        SCOPED_TRACE(run.name);
        Layout layout;
        std::string expected = TraceSvg(RecordDescent(run.params), &layout);
        const std::string svg = TempPath("render") + ".svg";
        Outcome written = RunPlot(std::string(run.args) + " --svg '" + svg + "'");
        EXPECT_EQ(written.status, run.status) << written.err;
        ASSERT_EQ(Slurp(svg), expected);  // the picture whose layout was checked
        CheckRendering(svg, layout);
    }
}

TEST_F(Plot, RendererInksEveryTextInsideItsBox)
{
    std::vector<std::string> seen;
    for (const auto& run : kFigureRuns) {
        SCOPED_TRACE(run.name);
        Layout layout;
        std::string svg = TraceSvg(RecordDescent(run.params), &layout);
        CheckInk(svg, layout, seen);
    }
}

// The number of significant digits of a decimal number's text.
int SignificantDigits(const std::string& text)
{
    std::string mantissa = text.substr(0, text.find_first_of("eE"));
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9')
            digits += c;
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 1;
    if (mantissa.find('.') == std::string::npos) {
        size_t last = digits.find_last_not_of('0');  // trailing zeros of an integer are not needed
        return static_cast<int>(last - first + 1);
    }
    return static_cast<int>(digits.size() - first);
}

TEST_F(Plot, CsvHasOneRowPerPointInTheShortestTextThatRereadsToTheSameDoubles)
{
    Trace trace = RecordDescent(Params{});
    const std::vector<PlainRow> plain = PlainTrace(Params{});
    ASSERT_EQ(trace.rows.size(), plain.size());
    std::istringstream csv(TraceCsv(trace));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "iteration,x,y,Jn,gx,gy,alp,a,b,evaluations,made,search");
    std::getline(csv, line);
    EXPECT_EQ(line, "0,7,1,4608,,,,,,,,golden");
    size_t k = 1;
    while (std::getline(csv, line)) {
        ASSERT_LT(k, trace.rows.size());
        std::vector<std::string> f;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ','))
            f.push_back(field);
        ASSERT_EQ(f.size(), 12u) << line;
        // The values of the method as written, the count of the program's own.
        const PlainRow& r = plain[k];
        EXPECT_EQ(std::stoi(f[0]), r.iteration);
        EXPECT_EQ(std::stoull(f[9]), r.evaluations);
        EXPECT_EQ(std::stoull(f[10]), trace.rows[k].made);
        EXPECT_EQ(f[11], "golden");
        const double values[] = {r.x, r.y, r.jn, r.gx, r.gy, r.alp, r.a, r.b};
        for (int i = 0; i < 8; ++i) {
            const std::string& text = f[i + 1];
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), values[i]) << text;
            // One digit fewer no longer reads back as the same double.
            int digits = SignificantDigits(text);
            if (digits > 1) {
                EXPECT_NE(std::strtod(Formatted("%.*g", digits - 1, values[i]).c_str(), nullptr), values[i]) << text;
            }
        }
        ++k;
    }
    EXPECT_EQ(k, trace.rows.size());
}

TEST_F(Plot, OptionsAreReadInBothForms)
{
    const char* argv[] = {"descent-plot", "--e", "1e-5", "--h=0.01", "--uoo", "5", "--u0=0.5,-2", "--svg", "p.svg"};
    PlotOptions o;
    std::string error;
    ASSERT_TRUE(ParseOptions(9, argv, o, error)) << error;
    EXPECT_EQ(o.params.e, 1e-5);
    EXPECT_EQ(o.params.h, 0.01);
    EXPECT_EQ(o.params.Uoo, 5);
    EXPECT_EQ(o.params.u0[0], 0.5);
    EXPECT_EQ(o.params.u0[1], -2);
    EXPECT_EQ(o.svg, "p.svg");
    EXPECT_EQ(o.csv, "");
    EXPECT_EQ(o.ask, Ask::run);

    // After an equals sign any name goes, and so does a next argument that
    // is none of the options.
    const char* names[] = {"descent-plot", "--svg=--csv", "--csv", "--frame.csv", "--u0", "-1, -2"};
    PlotOptions n;
    ASSERT_TRUE(ParseOptions(6, names, n, error)) << error;
    EXPECT_EQ(n.svg, "--csv");
    EXPECT_EQ(n.csv, "--frame.csv");
    EXPECT_EQ(n.params.u0[0], -1);
    EXPECT_EQ(n.params.u0[1], -2);
}

TEST_F(Plot, PointsMayHaveBlanksAfterTheComma)
{
    for (const char* point : {"7,1", "7, 1", "7,   1", "7,\t1"}) {
        const char* argv[] = {"descent-plot", "--u0", point};
        PlotOptions o;
        o.params.u0[0] = o.params.u0[1] = 0;
        std::string error;
        ASSERT_TRUE(ParseOptions(3, argv, o, error)) << point << ": " << error;
        EXPECT_EQ(o.params.u0[0], 7) << point;
        EXPECT_EQ(o.params.u0[1], 1) << point;
    }
}

TEST_F(PlotCommand, BadCommandLinesAreRefused)
{
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--frobnicate", "descent-plot: unknown option '--frobnicate'; see --help\n"},
        {"extra", "descent-plot: unexpected argument 'extra'; see --help\n"},
        {"-x", "descent-plot: unknown option '-x'; see --help\n"},
        {"--e", "descent-plot: option --e needs a number\n"},
        // A forgotten value is never filled with the next option.
        {"--e --h 0.01", "descent-plot: option --e needs a number\n"},
        {"--u0 -h", "descent-plot: option --u0 needs a point X,Y of two numbers\n"},
        {"--svg --csv x.csv", "descent-plot: option --svg needs a file name\n"},
        {"--csv --uoo=5", "descent-plot: option --csv needs a file name\n"},
        {"--help=all", "descent-plot: option --help takes no value\n"},
        {"--e abc", "descent-plot: --e: 'abc' is not a number\n"},
        {"--h 0.01x", "descent-plot: --h: '0.01x' is not a number\n"},
        {"--uoo 0x10", "descent-plot: --uoo: '0x10' is not a number\n"},
        {"--u0 3", "descent-plot: --u0: '3' is not a point X,Y of two numbers\n"},
        {"--u0 3,", "descent-plot: --u0: '3,' is not a point X,Y of two numbers\n"},
        {"--u0 '3, '", "descent-plot: --u0: '3, ' is not a point X,Y of two numbers\n"},
        {"--u0 '3 ,1'", "descent-plot: --u0: '3 ,1' is not a point X,Y of two numbers\n"},
        {"--e 0", "descent-plot: --e 0 refused: it must be a finite number greater than 0\n"},
        {"--h -1", "descent-plot: --h -1 refused: it must be a finite number greater than 0\n"},
        {"--uoo inf", "descent-plot: --uoo inf refused: it must be a finite number\n"},
        // A refused value is quoted as it was typed, not as it was read.
        {"--u0 1e400,1", "descent-plot: --u0 1e400,1 refused: its first coordinate must be a finite number\n"},
        {"--h 1e-400", "descent-plot: --h 1e-400 refused: it must be a finite number greater than 0\n"},
        {"--u0 '2, -1e999'", "descent-plot: --u0 2, -1e999 refused: its second coordinate must be a finite number\n"},
        {"--e 1 --e=-0", "descent-plot: --e -0 refused: it must be a finite number greater than 0\n"},
        // Every refused value has a line of its own, in the order of the block.
        {"--u0 nan,inf --uoo -inf --h 0 --e 0",
         "descent-plot: --e 0 refused: it must be a finite number greater than 0\n"
         "descent-plot: --h 0 refused: it must be a finite number greater than 0\n"
         "descent-plot: --uoo -inf refused: it must be a finite number\n"
         "descent-plot: --u0 nan,inf refused: its first coordinate must be a finite number\n"
         "descent-plot: --u0 nan,inf refused: its second coordinate must be a finite number\n"},
        // One sign at most.
        {"--e +-1", "descent-plot: --e: '+-1' is not a number\n"},
        {"--e -+1", "descent-plot: --e: '-+1' is not a number\n"},
        {"--h ++1", "descent-plot: --h: '++1' is not a number\n"},
        {"--uoo +", "descent-plot: --uoo: '+' is not a number\n"},
        {"-h=x", "descent-plot: option -h takes no value\n"},
        {"-x=1", "descent-plot: unknown option '-x'; see --help\n"},
        // A lone - is a file name, which only an option takes.
        {"-", "descent-plot: unexpected argument '-': standard output is the file of an option, --csv - or --svg -\n"},
        {"--csv - -",
         "descent-plot: unexpected argument '-': standard output is the file of an option, --csv - or "
         "--svg -\n"},
        // After -- nothing is an option.
        {"-- --help", "descent-plot: unexpected argument '--help'; see --help\n"},
        {"--e 1e-5 -- -h", "descent-plot: unexpected argument '-h'; see --help\n"},
        {"--e -- 1e-5", "descent-plot: --e: '--' is not a number\n"},
        {"--svg=", "descent-plot: option --svg needs a file name\n"},
        {"--csv ''", "descent-plot: option --csv needs a file name\n"},
        {"--svg - --csv -", "descent-plot: --svg and --csv both name '-'\n"},
        {"--svg p --csv p", "descent-plot: --svg and --csv both name 'p'\n"},
        {"--search fast", "descent-plot: --search: 'fast' is not golden or dichotomy\n"},
        {"--search", "descent-plot: option --search needs golden or dichotomy\n"},
    };
    for (const auto& c : cases) {
        Outcome o = RunPlot(c.args);
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_EQ(o.err, c.message) << c.args;
        EXPECT_EQ(o.out, "") << c.args;
    }
}

TEST_F(PlotCommand, HelpIsTheUsageInEightyColumns)
{
    const std::string usage = PlotUsage();
    EXPECT_EQ(usage.rfind("Usage: descent-plot ", 0), 0u) << usage;
    EXPECT_NE(usage.find("\nExit status: 0 "), std::string::npos) << usage;
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(PlotCommand, WritesTheFilesItIsAskedFor)
{
    const std::string base = TempPath("plot");
    Outcome o = RunPlot("--svg '" + base + ".svg' --csv '" + base + ".csv'");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    ExpectPlainCsv(Slurp(base + ".csv"), Params{}, Search::golden);
    const std::string svg = Slurp(base + ".svg");
    ExpectPlainFigure(svg, Params{}, Search::golden);
    EXPECT_NE(svg.find(">J(-1.000001,1.000003)=0.000000.    47 iteration.<"), std::string::npos);
    EXPECT_EQ(svg, RunPlot("--svg -").out);
}

TEST_F(PlotCommand, DashIsStandardOutput)
{
    struct Case {
        const char* args;
        const char* kind;  // what standard output gets: "csv", "svg" or the text itself
        Search search;
    };
    const std::string version = VersionText("descent-plot");
    const Case cases[] = {
        {"", "csv", Search::golden},
        {"--search golden", "csv", Search::golden},
        {"--search dichotomy", "csv", Search::dichotomy},
        {"--search=dichotomy --svg -", "svg", Search::dichotomy},
        {"--csv -", "csv", Search::golden},
        {"--csv - --", "csv", Search::golden},
        {"--svg=- --", "svg", Search::golden},
        {"--svg -", "svg", Search::golden},
        // The first of --help, -h and --version says what to print, and
        // nothing of a run is checked then.
        {"--help", PlotUsage(), Search::golden},
        {"--version", version.c_str(), Search::golden},
        {"--version --help", version.c_str(), Search::golden},
        {"--help --version", PlotUsage(), Search::golden},
        {"-h --version", PlotUsage(), Search::golden},
        {"--e 0 --version --svg - --csv -", version.c_str(), Search::golden},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome o = RunPlot(c.args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        if (std::string(c.kind) == "csv")
            ExpectPlainCsv(o.out, Params{}, c.search);
        else if (std::string(c.kind) == "svg")
            ExpectPlainFigure(o.out, Params{}, c.search);
        else
            EXPECT_EQ(o.out, c.kind);
    }
}

TEST_F(PlotCommand, AWriteThatFailsExitsOneWithItsReason)
{
    struct Case {
        const char* args;
        const char* stdout_to;  // a redirection of standard output, or none
        const char* message;
    };
    const char* const full = "descent-plot: cannot write standard output: No space left on device\n";
    const Case cases[] = {
        {"", ">/dev/full", full},
        {"--csv -", ">/dev/full", full},
        {"--svg -", ">/dev/full", full},
        {"--help", ">/dev/full", full},
        {"--version", ">/dev/full", full},
        {"--svg /nonexistent/p.svg", "", "descent-plot: cannot write /nonexistent/p.svg: No such file or directory\n"},
        // A stopped run whose file cannot be written: the write counts first.
        {"--u0 0,0 --h 1e-300 --csv -", ">/dev/full",
         "descent-plot: cannot write standard output: No space left on device\n"
         "descent-plot: stopped: the bracketing scan cannot advance: adding the step of scan h=1e-300 no longer "
         "changes the step length 1.344974619049452e-284, which is still below Uoo-h=1000; use a larger h or a "
         "smaller Uoo\n"},
    };
    for (const auto& c : cases) {
        Outcome o = RunPlot(c.args, c.stdout_to);
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_EQ(o.err, c.message) << c.args;
    }
}

// An overflow ends descent-plot as it ends descent, with the report and
// status 3, after the trace up to it (the first gradient from (1e200, 1)
// overflows: only the start is traced); a file that cannot be written does
// not keep the other from being written.
TEST_F(PlotCommand, FaultsAndFailedWritesEndTheRunAsTheySay)
{
    Outcome fault = RunPlot("--u0 1e200,1");
    EXPECT_EQ(fault.status, 3);
    EXPECT_EQ(fault.err, "Floating point error: Overflow.\nAbnormal program termination\n");
    EXPECT_EQ(fault.out, std::string(TraceCsvColumns()) + "0,1e+200,1,inf,,,,,,,,golden\n");

    const std::string svg = TempPath("after_failed_csv") + ".svg";
    std::remove(svg.c_str());
    Outcome o = RunPlot("--csv /nonexistent/p.csv --svg '" + svg + "'");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "descent-plot: cannot write /nonexistent/p.csv: No such file or directory\n");
    EXPECT_EQ(Slurp(svg), RunPlot("--svg -").out);
}

TEST_F(PlotCommand, StoppedAndCyclingRunsStillWriteTheirFiles)
{
    struct Case {
        const char* args;
        int status;
        const char* message;
        size_t rows;  // of the trace, without its header
    };
    const Case cases[] = {
        {"--u0 0,0 --h 1e-300", 2,
         "descent-plot: stopped: the bracketing scan cannot advance: adding the step of scan h=1e-300 no longer "
         "changes the step length 1.344974619049452e-284, which is still below Uoo-h=1000; use a larger h or a "
         "smaller Uoo\n",
         1},
        {"--u0 0.5,0.5 --e 1e-300 --h 0.01", 0,
         "descent-plot: the descent repeats a cycle of 2 points, so no move will be shorter than the threshold "
         "e=1e-300; it ends at the point where the repeat was found\n",
         34},
    };
    const std::string base = TempPath("ended");
    for (const auto& c : cases) {
        std::remove((base + ".svg").c_str());
        Outcome o = RunPlot(std::string(c.args) + " --svg '" + base + ".svg' --csv '" + base + ".csv'");
        EXPECT_EQ(o.status, c.status) << c.args;
        EXPECT_EQ(o.err, c.message) << c.args;
        EXPECT_EQ(o.out, "") << c.args;
        std::string csv = Slurp(base + ".csv");
        EXPECT_EQ(static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n')), c.rows + 1) << c.args;
        EXPECT_TRUE(Parse(Slurp(base + ".svg")).parsed) << c.args;
    }
}

class PlotFiles : public InOwnDirectory {};

// A step that stays finite but lands where the distance from the origin
// overflows: the trap would end the program in the area test of the first
// iteration, after its move. The trace holds the start and that iteration,
// the figure the path up to it, marked with the fault, and the status is the
// fault's.
TEST_F(PlotFiles, AFaultEndsTheRunWithTheTraceAndTheFigureUpToIt)
{
    const std::string command = "cd '" + dir_ + "' && '" + DESCENT_PLOT_BINARY +
                                "' --e 1e-6 --h 1e-153 --uoo 2e-153 --u0 8.187737150746413e+76,1.3407807929942597e+154"
                                " --csv trace.csv --svg path.svg 2>err.txt; echo $? >status.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Slurp(dir_ + "status.txt"), "3\n");
    EXPECT_EQ(Slurp(dir_ + "err.txt"), "Floating point error: Overflow.\nAbnormal program termination\n");
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"err.txt", "path.svg", "status.txt", "trace.csv"}));
    const std::string csv = Slurp(dir_ + "trace.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
    EXPECT_EQ(csv.substr(csv.rfind("\n1,") + 1, 2), "1,");
    const std::string svg = Slurp(dir_ + "path.svg");
    EXPECT_TRUE(Parse(svg).parsed);
    EXPECT_NE(svg.find("Ended on an arithmetic fault: Overflow."), std::string::npos);
}

// The objective of a text, kept for the whole process, since the runs, the
// traces and the grids hold it by its address.
const TypedObjective* Objective(const std::string& text, const std::optional<std::string>& gradient = std::nullopt)
{
    static std::vector<std::unique_ptr<TypedObjective>> kept;
    std::unique_ptr<TypedObjective> f;
    std::string error;
    EXPECT_TRUE(ReadObjective(text, gradient, f, error)) << error;
    kept.push_back(std::move(f));
    return kept.back().get();
}

TEST(PlotTitle, RaisesTheWholePowersOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"x^2 + 10*y^2", "x\u00b2 + 10*y\u00b2"},
        {"(x + 1)^10 - x^-12", "(x + 1)\u00b9\u2070 - x\u207b\u00b9\u00b2"},
        {"x^0.5 + 2^x + y^-0.25", "x^0.5 + 2^x + y^-0.25"},
        {"x^1e+100 + x^65", "x^1e+100 + x\u2076\u2075"},
        {"x^(y + 1)", "x^(y + 1)"},
    };
    for (const auto& [text, raised] : cases)
        EXPECT_EQ(RaisedPowers(text), raised) << text;
}

// Runs on typed functions: a classic, with its landmarks; a function that
// takes negative values, whose levels are even; a fault; a formula longer
// than the picture is wide; a function that is constant over the view.
struct TypedRun {
    const char* name;
    const char* function;
    double x, y;  // the start
    Ending end;
    const char* title;                // after "Steepest descent on ", its lines joined by blanks
    const char* caption;              // of the colour bar
    std::vector<std::string> legend;  // the lines of the legend after the end's and before the boundary's
    bool all_labelled = true;         // every known point; else those on one mark share the label of the first
};

std::vector<TypedRun> TypedRuns()
{
    std::string sum;
    for (int k = 1; k <= 24; ++k)
        sum += (k > 1 ? " + " : "") + Formatted("%d*(x - y/%d)^2", k, k);
    static const std::string long_formula = sum;
    return {
        {"himmelblau from (7, 1)",
         "himmelblau",
         7,
         1,
         Ending::converged,
         "himmelblau, f = (x\u00b2 + y - 11)\u00b2 + (x + y\u00b2 - 7)\u00b2",
         "himmelblau at the contour lines, on a logarithmic scale",
         {"minima of himmelblau", "saddle points of himmelblau", "maximum of himmelblau, (-0.271, -0.923)"}},
        {"himmelblau from far away, its points on one mark",
         "himmelblau",
         300,
         -200,
         Ending::converged,
         "himmelblau, f = (x\u00b2 + y - 11)\u00b2 + (x + y\u00b2 - 7)\u00b2",
         "himmelblau at the contour lines, on a logarithmic scale",
         {"minima of himmelblau", "saddle points of himmelblau", "maximum of himmelblau, (-0.271, -0.923)"},
         false},
        {"rosenbrock from (-1, 2)",
         "rosenbrock",
         -1,
         2,
         Ending::converged,
         "rosenbrock, f = (1 - x)\u00b2 + 100*(y - x\u00b2)\u00b2",
         "rosenbrock at the contour lines, on a logarithmic scale",
         {"minimum of rosenbrock, (1, 1)"}},
        {"a cubic from (2, 1)",
         "x^3 - 3*x + y^2",
         2,
         1,
         Ending::converged,
         "f = x\u00b3 - 3*x + y\u00b2",
         "f at the contour lines, every 0.5",
         {}},
        {"log of a negative",
         "log(x) + (y - 1)^2",
         0.5,
         0,
         Ending::fault,
         "f = log(x) + (y - 1)\u00b2",
         "f at the contour lines, every 0.5",
         {}},
        {"a long formula", long_formula.c_str(), 3, -2, Ending::converged, nullptr, nullptr, {}},
        {"a plane, constant across",
         "y - y + x*0 + 2",
         1,
         1,
         Ending::converged,
         "f = y - y + x*0 + 2",
         "f is constant over the view: no contour lines",
         {}},
    };
}

TEST_F(Plot, TypedFunctionsDrawTheirContoursTheirPointsAndTheirFormula)
{
    std::vector<std::string> inked;
    for (const TypedRun& run : TypedRuns()) {
        SCOPED_TRACE(run.name);
        const TypedObjective* f = Objective(run.function);
        Trace trace = RecordDescent(With(1e-6, 0.001, 1000, run.x, run.y), Search::golden, f);
        EXPECT_EQ(trace.run.end, run.end);
        Layout layout;
        const std::string svg = TraceSvg(trace, &layout);
        CheckLayout(svg, layout);
        const std::string path = TempPath("typed") + ".svg";
        std::ofstream(path) << svg;
        CheckRendering(path, layout);
        CheckInk(svg, layout, inked);

        // The title is the whole formula: on one line, or wrapped at its blanks.
        const std::string title = "Steepest descent on " + FunctionTitle(f);
        EXPECT_EQ(Joined(layout, "title", " "), title);
        if (run.title != nullptr) {
            EXPECT_EQ(title, std::string("Steepest descent on ") + run.title);
        } else {
            EXPECT_GT(std::count_if(layout.texts.begin(), layout.texts.end(),
                                    [](const PlacedText& t) { return t.kind == "title"; }),
                      1);
        }
        if (run.caption != nullptr) {
            EXPECT_EQ(Joined(layout, "caption", "|").substr(Joined(layout, "caption", "|").rfind('|') + 1),
                      run.caption);
        }
        // The result line has the typed function's value, as descent prints it.
        if (run.end != Ending::fault) {
            EXPECT_EQ(Joined(layout, "result", ""),
                      ResultText(trace.end, f->Value(trace.end[0], trace.end[1]), trace.run.N));
        }
        // Every known point of the function in the view is marked and labelled, and the legend names them.
        std::vector<std::string> legend;
        for (const PlacedText& t : layout.texts)
            if (t.kind == "legend")
                legend.push_back(t.text);
        const auto boundary = std::find_if(
            legend.begin(), legend.end(), [](const std::string& t) { return t.rfind("boundary of the area", 0) == 0; });
        ASSERT_GE(boundary - legend.begin(), 2);
        EXPECT_EQ(std::vector<std::string>(legend.begin() + 2, boundary), run.legend);
        const std::vector<Landmark> known = KnownPoints(f);
        int labelled = 0;
        for (const Landmark& l : known) {
            bool found = false;
            for (const PlacedText& t : layout.texts)
                found = found || (t.kind == "label" && t.panel == 0 && t.text == l.label);
            EXPECT_TRUE(found || !run.all_labelled) << l.label;
            labelled += found;
        }
        EXPECT_EQ(labelled > 0, !known.empty());
        // The even levels are the multiples of one step, each once.
        if (run.caption != nullptr && std::string(run.caption).find(", every ") != std::string::npos) {
            const double step = std::strtod(std::strrchr(run.caption, ' ') + 1, nullptr);
            double last = -INFINITY;
            for (size_t at = svg.find("data-level=\""); at != std::string::npos;
                 at = svg.find("data-level=\"", at + 1)) {
                const double level = std::strtod(svg.c_str() + at + 12, nullptr);
                EXPECT_NEAR(level / step, std::round(level / step), 1e-9) << level;
                EXPECT_GT(level, last);
                last = level;
            }
            EXPECT_GT(last, -INFINITY);
        }
    }
}

// A typed function that faults ends descent-plot as descent: the report and
// status 3, after the trace and the figure up to the fault.
TEST_F(PlotFiles, ATypedFunctionThatFaultsEndsTheRunWithTheFilesUpToIt)
{
    const std::string command =
        "cd '" + dir_ + "' && '" + DESCENT_PLOT_BINARY +
        "' --function 'sqrt(x) + y^2' --u0 1,1 --csv trace.csv --svg path.svg 2>err.txt; echo $? "
        ">status.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Slurp(dir_ + "status.txt"), "3\n");
    EXPECT_EQ(Slurp(dir_ + "err.txt"), "Floating point error: Domain.\nAbnormal program termination\n");
    const std::string csv = Slurp(dir_ + "trace.csv");
    EXPECT_EQ(csv.rfind("0,1,1,2,,,,,,,,golden\n", std::string(TraceCsvColumns()).size()),
              std::string(TraceCsvColumns()).size());
    const std::string svg = Slurp(dir_ + "path.svg");
    EXPECT_TRUE(Parse(svg).parsed);
    EXPECT_NE(svg.find("Ended on an arithmetic fault: Domain."), std::string::npos);
    EXPECT_NE(svg.find("Steepest descent on f = sqrt(x) + y\u00b2"), std::string::npos);
}

}  // namespace
