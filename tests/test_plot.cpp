// descent-plot: the recorded descent, its CSV and SVG forms, and its options.
#include <expat.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "block.h"
#include "plot.h"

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

Trace Recorded(const PlotCase& c)
{
    PlotOptions o;
    o.params.Uoo = c.Uoo;
    o.params.u0[0] = c.x;
    o.params.u0[1] = c.y;
    Trace trace;
    EXPECT_TRUE(RecordDescent(o, trace)) << c.name;
    return trace;
}

class Plot : public BlockTest {};

TEST_F(Plot, RecordedDescentEndsWhereGradientEnds)
{
    for (const auto& c : kRuns) {
        ResetBlock();
        Uoo = c.Uoo;
        u0[0] = c.x;
        u0[1] = c.y;
        Gradient(u0, um);
        double end[2] = {um[0], um[1]};
        int iterations = N;
        Trace trace = Recorded(c);
        ASSERT_EQ(trace.rows.size(), static_cast<size_t>(iterations) + 1) << c.name;
        EXPECT_EQ(trace.rows.back().iteration, iterations) << c.name;
        EXPECT_EQ(trace.rows.back().x, end[0]) << c.name;
        EXPECT_EQ(trace.rows.back().y, end[1]) << c.name;
        EXPECT_EQ(trace.N, iterations) << c.name;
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

// The SVG as an XML parser sees it: the path's vertices, and whether it parsed.
struct SvgSeen {
    int polylines = 0;
    size_t vertices = 0;
    int circles = 0;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* seen = static_cast<SvgSeen*>(data);
    std::string element = name;
    if (element == "circle")
        ++seen->circles;
    if (element != "polyline")
        return;
    std::string kind, points;
    for (int i = 0; attributes[i] != nullptr; i += 2) {
        if (std::string(attributes[i]) == "class")
            kind = attributes[i + 1];
        if (std::string(attributes[i]) == "points")
            points = attributes[i + 1];
    }
    if (kind != "path")  // the close-up draws the path once more
        return;
    ++seen->polylines;
    std::istringstream vertices(points);
    std::string vertex;
    while (vertices >> vertex)
        ++seen->vertices;
}

TEST_F(Plot, SvgIsWellFormedAndHoldsEveryPoint)
{
    for (const auto& c : kRuns) {
        Trace trace = Recorded(c);
        std::string svg = TraceSvg(trace);
        SvgSeen seen;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &seen);
        XML_SetStartElementHandler(parser, OnStart);
        bool parsed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
        EXPECT_TRUE(parsed) << c.name << ": " << XML_ErrorString(XML_GetErrorCode(parser)) << " at line "
                            << XML_GetCurrentLineNumber(parser);
        XML_ParserFree(parser);
        EXPECT_EQ(seen.polylines, 1) << c.name;
        EXPECT_EQ(seen.vertices, trace.rows.size()) << c.name;
        EXPECT_GE(seen.circles, 5) << c.name;  // the area and four labelled points
        EXPECT_NE(svg.find(ResultLine(trace)), std::string::npos) << c.name;
        EXPECT_LT(svg.size(), 400000u) << c.name;
    }
}

TEST_F(Plot, PictureOfAVeryLongPathStaysSmall)
{
    // A made-up path of 200,000 iterates spiralling into (-1, 1).
    Trace trace;
    trace.N = 200000;
    for (int k = 0; k <= trace.N; ++k) {
        double r = 3.0 / (1 + k * 0.01), t = k * 0.7;
        double x = -1 + r * std::cos(t), y = 1 + r * std::sin(t);
        trace.rows.push_back(TraceRow{k, x, y, 0, 0, 0, 0, 0, 0, 1});
    }
    trace.end[0] = trace.rows.back().x;
    trace.end[1] = trace.rows.back().y;
    std::string svg = TraceSvg(trace);
    EXPECT_LT(svg.size(), 1500000u);
}

TEST_F(Plot, FarPointsKeepTheirWholeTextAndTheXmlStaysWellFormed)
{
    // %lf of 1e70 has 71 digits: the result line is longer than 256
    // characters, and the labels longer than any small buffer.
    Trace trace;
    trace.N = 1;
    trace.rows.push_back(TraceRow{0, 7, 1, 4608, 0, 0, 0, 0, 0, 0});
    trace.rows.push_back(TraceRow{1, 1e70, -1e70, 0, 0, 0, 0, 0, 0, 2});
    trace.end[0] = 1e70;
    trace.end[1] = -1e70;
    std::string line = ResultLine(trace);
    EXPECT_GT(line.size(), 256u);
    EXPECT_EQ(line.substr(line.size() - 17), ".    1 iteration.");
    std::string svg = TraceSvg(trace);
    XML_Parser parser = XML_ParserCreate(nullptr);
    EXPECT_EQ(XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1), XML_STATUS_OK);
    XML_ParserFree(parser);
    EXPECT_NE(svg.find(line), std::string::npos);
}

TEST_F(Plot, CsvHasOneRowPerPointAndRereadsToTheSameDoubles)
{
    Trace trace = Recorded(kRuns[0]);
    std::istringstream csv(TraceCsv(trace));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "iteration,x,y,Jn,gx,gy,alp,a,b,evaluations");
    size_t k = 0;
    while (std::getline(csv, line)) {
        ASSERT_LT(k, trace.rows.size());
        std::vector<std::string> f;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ','))
            f.push_back(field);
        const TraceRow& r = trace.rows[k];
        EXPECT_EQ(std::stoi(f[0]), r.iteration);
        EXPECT_EQ(std::strtod(f[1].c_str(), nullptr), r.x);
        EXPECT_EQ(std::strtod(f[2].c_str(), nullptr), r.y);
        EXPECT_EQ(std::strtod(f[3].c_str(), nullptr), r.jn);
        if (k > 0) {
            ASSERT_EQ(f.size(), 10u);
            EXPECT_EQ(std::strtod(f[4].c_str(), nullptr), r.g0);
            EXPECT_EQ(std::strtod(f[5].c_str(), nullptr), r.g1);
            EXPECT_EQ(std::strtod(f[6].c_str(), nullptr), r.alp);
            EXPECT_EQ(std::strtod(f[7].c_str(), nullptr), r.a);
            EXPECT_EQ(std::strtod(f[8].c_str(), nullptr), r.b);
            EXPECT_EQ(std::stoull(f[9]), r.evaluations);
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
}

std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(PlotCommand, BadCommandLinesAreRefused)
{
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"--frobnicate", "descent-plot: unknown option '--frobnicate'; see --help\n"},
        {"extra", "descent-plot: unexpected argument 'extra'; see --help\n"},
        {"--e", "descent-plot: --e needs a value\n"},
        {"--e abc", "descent-plot: --e: 'abc' is not a number\n"},
        {"--h 0.01x", "descent-plot: --h: '0.01x' is not a number\n"},
        {"--uoo 0x10", "descent-plot: --uoo: '0x10' is not a number\n"},
        {"--u0 3", "descent-plot: --u0: '3' is not a point X,Y of two numbers\n"},
        {"--u0 3,", "descent-plot: --u0: '3,' is not a point X,Y of two numbers\n"},
        {"--e 0", "descent-plot: --e 0 refused: it must be a finite number greater than 0\n"},
        {"--h -1", "descent-plot: --h -1 refused: it must be a finite number greater than 0\n"},
        {"--uoo inf", "descent-plot: --uoo inf refused: it must be a finite number\n"},
        {"--u0 1e400,1", "descent-plot: --u0 inf refused: it must be a finite number\n"},
        {"--svg=", "descent-plot: --svg needs a file name\n"},
    };
    const std::string err = testing::TempDir() + "plot_err_" + std::to_string(getpid());
    for (const auto& c : cases) {
        std::string command = std::string("'") + DESCENT_PLOT_BINARY + "' " + c.args + " >/dev/null 2>'" + err + "'";
        int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << c.args;
        EXPECT_EQ(Slurp(err), c.message) << c.args;
    }
}

TEST(PlotCommand, WritesTheFilesItIsAskedFor)
{
    const std::string dir = testing::TempDir() + "plot_" + std::to_string(getpid());
    std::string command = std::string("'") + DESCENT_PLOT_BINARY + "' --svg '" + dir + ".svg' --csv '" + dir +
                          ".csv' >'" + dir + ".out'";
    int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0);
    EXPECT_EQ(Slurp(dir + ".out"), "");
    EXPECT_EQ(Slurp(dir + ".svg").rfind("<?xml", 0), 0u);
    EXPECT_EQ(Slurp(dir + ".csv").rfind("iteration,", 0), 0u);
}

}  // namespace
