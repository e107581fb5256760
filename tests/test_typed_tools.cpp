// The three programs on typed functions against the method as written over
// the same functions written in C: random functions and the classics, bit
// for bit in descent's result line, descent-plot's trace and descent-map's
// cells; and the refusals of --function and --gradient, alike in all three.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "c_method.h"
#include "files.h"
#include "formatted.h"
#include "objective.h"
#include "typed_tools_cases.h"

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

// The shortest text that reads back as v.
std::string Text(double v)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The same double, bit for bit, or both not a number.
bool Same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string field; std::getline(s, field, ',');)
        f.push_back(field);
    if (!line.empty() && line.back() == ',')
        f.push_back("");
    return f;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

class TypedTools : public InOwnDirectory {
protected:
    // Runs a program of the build in the test's directory, with input on standard input.
    Outcome Run(const char* program, const std::string& args, const std::string& input = "")
    {
        const std::string in = dir_ + "stdin", out = dir_ + "stdout", err = dir_ + "stderr";
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = "cd '" + dir_ + "' && '" + program + "' " + args + " <stdin >stdout 2>stderr";
        const int raw = std::system(command.c_str());
        Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
        for (const std::string& path : {in, out, err})
            std::remove(path.c_str());
        return o;
    }

    // The dialogue's answers for the parameters p.
    static std::string Dialogue(const Params& p)
    {
        return Text(p.e) + "\n" + Text(p.h) + "\n" + Text(p.Uoo) + "\n" + Text(p.u0[0]) + "\n" + Text(p.u0[1]) + "\n";
    }

    // descent prints the result line of the reference, or reports its fault.
    void ExpectDescent(const std::string& function, const Params& p, const c_method::Descent& c)
    {
        SCOPED_TRACE("descent");
        const Outcome o = Run(DESCENT_BINARY, function, Dialogue(p));
        if (c.end == Ending::fault) {
            EXPECT_EQ(o.status, 3);
            EXPECT_EQ(o.err, std::string("Floating point error: ") + c.fault + ".\nAbnormal program termination\n");
            EXPECT_EQ(o.out.find("iteration."), std::string::npos);
            return;
        }
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        const std::string line =
            Formatted("\nJ(%lf,%lf)=%lf.    %d iteration.\n", c.last[0], c.last[1], c.rows.back().f, c.N);
        ASSERT_GE(o.out.size(), line.size());
        EXPECT_EQ(o.out.substr(o.out.size() - line.size()), line);
    }

    // descent-plot's trace is the reference's, row by row: every value to
    // the bit, and the evaluations of the line function the method makes.
    void ExpectPlot(const std::string& function, const Params& p, const c_method::Descent& c)
    {
        SCOPED_TRACE("descent-plot");
        const Outcome o =
            Run(DESCENT_PLOT_BINARY, function + " --e " + Text(p.e) + " --h " + Text(p.h) + " --uoo " + Text(p.Uoo) +
                                         " --u0 " + Text(p.u0[0]) + "," + Text(p.u0[1]) + " --csv -");
        EXPECT_EQ(o.status, c.end == Ending::fault ? 3 : 0) << o.err;
        const std::vector<std::string> lines = Lines(o.out);
        ASSERT_EQ(lines.size(), c.rows.size() + 1);
        EXPECT_EQ(lines[0], "iteration,x,y,Jn,gx,gy,alp,a,b,evaluations,made,search");
        for (size_t k = 0; k < c.rows.size(); ++k) {
            const c_method::Row& r = c.rows[k];
            const std::vector<std::string> f = Fields(lines[k + 1]);
            ASSERT_EQ(f.size(), 12u) << lines[k + 1];
            EXPECT_EQ(f[0], std::to_string(r.iteration));
            const double expected[] = {r.x, r.y, r.f, r.gx, r.gy, r.alp, r.a, r.b};
            for (int i = 0; i < (k == 0 ? 3 : 8); ++i) {
                EXPECT_TRUE(Same(Number(f[static_cast<size_t>(i) + 1]), expected[i]))
                    << "row " << k << " column " << i + 1 << ": " << f[static_cast<size_t>(i) + 1] << " against "
                    << Text(expected[i]);
            }
            if (k > 0) {
                EXPECT_EQ(f[9], std::to_string(r.evaluations)) << "row " << k;
            }
        }
    }

    // Every cell of descent-map is the reference's descent from its centre:
    // its end to the bit, the function there, N, how it ended and the
    // evaluations the method makes.
    void ExpectMap(const std::string& function, const double* window, const Params& p, int& cells)
    {
        SCOPED_TRACE("descent-map");
        const Outcome o =
            Run(DESCENT_MAP_BINARY, function + Formatted(" --size 3,3 --csv - --x %.17g,%.17g --y %.17g,%.17g",
                                                         window[0], window[1], window[2], window[3]));
        EXPECT_EQ(o.status, 0) << o.err;
        const std::vector<std::string> lines = Lines(o.out);
        size_t first = 0;
        while (first < lines.size() && lines[first].rfind("row,", 0) != 0)
            ++first;
        ASSERT_EQ(lines.size(), first + 10);
        for (size_t k = first + 1; k < lines.size(); ++k) {
            const std::vector<std::string> f = Fields(lines[k]);
            ASSERT_EQ(f.size(), 12u) << lines[k];
            Params q = p;
            q.u0[0] = Number(f[2]);
            q.u0[1] = Number(f[3]);
            const c_method::Descent c = c_method::Descend(Calls::f, Calls::g, q);
            SCOPED_TRACE(lines[k]);
            EXPECT_TRUE(Same(Number(f[4]), c.last[0]) && Same(Number(f[5]), c.last[1]));
            EXPECT_TRUE(Same(Number(f[6]), c_method::ValueAt(Calls::f, c.last)));
            EXPECT_EQ(f[7], std::to_string(c.N));
            EXPECT_EQ(f[8], EndingName(c.end));
            if (c.end == Ending::fault) {
                EXPECT_EQ(f[9], c.fault);
            } else {
                EXPECT_EQ(f[10], std::to_string(c.evaluations));
            }
            ++cells;
        }
    }

    // The functions of the case being checked, for the map's references.
    struct Calls {
        static inline c_method::Function f = nullptr;
        static inline c_method::Gradient g = nullptr;
    };
};

std::string FunctionOption(const char* text) { return std::string("--function '") + text + "'"; }

// Random sums of squares of polynomials, some with library functions, and
// functions whose descents leave the area or fault, as typed_tools_gen
// wrote them: each tool gives exactly what the same text compiled as C
// gives, from the same start with the dialogue's defaults.
TEST_F(TypedTools, RandomFunctionsGiveInEveryToolWhatTheirCGives)
{
    int converged = 0, ended_otherwise = 0, cells = 0;
    for (int i = 0; i < kTypedToolCount; ++i) {
        const TypedToolCase& t = kTypedToolCases[i];
        SCOPED_TRACE(t.text);
        Params p;
        p.u0[0] = t.start[0];
        p.u0[1] = t.start[1];
        const c_method::Descent c = c_method::Descend(t.f, t.gradient, p);
        ASSERT_FALSE(c.budget);
        if (t.converges) {
            ASSERT_EQ(c.end, Ending::converged);
            ++converged;
        } else {
            ASSERT_NE(c.end, Ending::converged);
            ++ended_otherwise;
        }
        const std::string function = FunctionOption(t.text);
        ExpectDescent(function, p, c);
        ExpectPlot(function, p, c);
        Calls::f = t.f;
        Calls::g = t.gradient;
        ExpectMap(function, t.window, p, cells);
    }
    EXPECT_GE(converged, 24);
    EXPECT_GE(ended_otherwise, 4);
    EXPECT_EQ(cells, 9 * kTypedToolCount);
}

// The classics as plain C: each formula, and the gradient that the library
// derives from it written out in the order of its operations (descent
// --explain prints it); jn by name is the built-in Jn and its gradient Jg.
struct ClassicC {
    const char* name;
    c_method::Function f;
    c_method::Gradient g;
};

const ClassicC kClassicsInC[] = {
    {"jn",
     [](double x, double y) {
         const double P = x * x, T1 = y - P, T2 = 1 - P;
         return T1 * T1 + T2 * T2;
     },
     [](const double* u, double* g) {
         const double x = u[0], y = u[1];
         g[0] = -4 * x * (y - x * x) - 4 * x * (1 - x * x);
         g[1] = (y - x * x) * 2;
     }},
    {"rosenbrock",
     [](double x, double y) {
         const double a = 1.0 - x, b = y - x * x;
         return a * a + 100.0 * (b * b);
     },
     [](const double* u, double* g) {
         const double x = u[0], y = u[1];
         g[0] = 2.0 * (1.0 - x) * -1.0 + 100.0 * (2.0 * (y - x * x) * -(2.0 * x));
         g[1] = 100.0 * (2.0 * (y - x * x));
     }},
    {"himmelblau",
     [](double x, double y) {
         const double a = x * x + y - 11.0, b = x + y * y - 7.0;
         return a * a + b * b;
     },
     [](const double* u, double* g) {
         const double x = u[0], y = u[1], a = x * x + y - 11.0, b = x + y * y - 7.0;
         g[0] = 2.0 * a * (2.0 * x) + 2.0 * b;
         g[1] = 2.0 * a + 2.0 * b * (2.0 * y);
     }},
    {"beale",
     [](double x, double y) {
         const double a = 1.5 - x + x * y, b = 2.25 - x + x * (y * y), c = 2.625 - x + x * (y * y * y);
         return a * a + b * b + c * c;
     },
     [](const double* u, double* g) {
         const double x = u[0], y = u[1];
         const double a = 1.5 - x + x * y, b = 2.25 - x + x * (y * y), c = 2.625 - x + x * (y * y * y);
         g[0] = 2.0 * a * (-1.0 + y) + 2.0 * b * (-1.0 + y * y) + 2.0 * c * (-1.0 + y * y * y);
         g[1] = 2.0 * a * x + 2.0 * b * (x * (2.0 * y)) + 2.0 * c * (x * (3.0 * (y * y)));
     }},
    {"booth",
     [](double x, double y) {
         const double a = x + 2.0 * y - 7.0, b = 2.0 * x + y - 5.0;
         return a * a + b * b;
     },
     [](const double* u, double* g) {
         const double x = u[0], y = u[1], a = x + 2.0 * y - 7.0, b = 2.0 * x + y - 5.0;
         g[0] = 2.0 * a + 2.0 * b * 2.0;
         g[1] = 2.0 * a * 2.0 + 2.0 * b;
     }},
    {"bowl", [](double x, double y) { return x * x + 10.0 * (y * y); },
     [](const double* u, double* g) {
         g[0] = 2.0 * u[0];
         g[1] = 10.0 * (2.0 * u[1]);
     }},
    {"matyas", [](double x, double y) { return 0.26 * (x * x + y * y) - 0.48 * x * y; },
     [](const double* u, double* g) {
         const double x = u[0], y = u[1];
         g[0] = 0.26 * (2.0 * x) - 0.48 * y;
         g[1] = 0.26 * (2.0 * y) - 0.48 * x;
     }},
    {"camel3",
     [](double x, double y) {
         return 2.0 * (x * x) - 1.05 * (x * x * x * x) + x * x * x * x * x * x / 6.0 + x * y + y * y;
     },
     [](const double* u, double* g) {
         const double x = u[0], y = u[1];
         g[0] = 2.0 * (2.0 * x) - 1.05 * (4.0 * (x * x * x)) + 6.0 * (x * x * x * x * x) / 6.0 + y;
         g[1] = x + 2.0 * y;
     }},
};

// Whole runs of every classic, from the dialogue's default start and from
// the centre of its own window, in descent and descent-plot.
TEST_F(TypedTools, TheClassicsRunAsTheirPlainCTranscriptions)
{
    ASSERT_EQ(std::size(kClassicsInC), Classics().size());
    for (const ClassicC& c : kClassicsInC) {
        const Classic* classic = FindClassic(c.name);
        ASSERT_NE(classic, nullptr) << c.name;
        const double defaults[2] = {Params{}.u0[0], Params{}.u0[1]};
        const double centre[2] = {(classic->x_min + classic->x_max) / 2, (classic->y_min + classic->y_max) / 2};
        for (const double* start : {defaults, centre}) {
            SCOPED_TRACE(std::string(c.name) + " from " + Text(start[0]) + "," + Text(start[1]));
            Params p;
            p.u0[0] = start[0];
            p.u0[1] = start[1];
            const c_method::Descent d = c_method::Descend(c.f, c.g, p);
            ASSERT_FALSE(d.budget);
            EXPECT_EQ(d.end, Ending::converged);
            const std::string function = std::string("--function ") + c.name;
            ExpectDescent(function, p, d);
            ExpectPlot(function, p, d);
        }
    }
}

// A function or a gradient that cannot be read is refused before anything
// runs, in one line that names the tool and the option, with exit status 1:
// no prompt, nothing on standard output, no file.
TEST_F(TypedTools, EveryToolRefusesWhatCannotBeRead)
{
    struct Case {
        std::string args;
        std::string message;  // after "TOOL: "
    };
    const std::string too_long(4097, 'x');
    const Case cases[] = {
        {"--function 'x^2 + 3**y'",
         "--function: at column 9: expected a number, x, y, a function or \"(\" after \"*\""},
        {"--function ''", "--function: the function is empty"},
        {"--function 'sinx'",
         "--function: at column 1: unknown name \"sinx\": expected x, y, pi or a function (sqrt, abs, exp, log, sin, "
         "cos, tan, atan, sinh, cosh, tanh)"},
        {"--function '2x'", "--function: at column 2: expected an operator or the end after \"2\""},
        {"--function '(x'", "--function: at column 3: expected an operator or \")\" after \"x\""},
        {"--function '1e999'", "--function: at column 1: the number \"1e999\" is too large for a double"},
        {"--function 'x\xc2\xb2'", "--function: at column 2: unexpected byte 0xc2, not ASCII"},
        {"--function " + too_long, "--function: the function is longer than 4096 characters"},
        {"--function", "option --function needs a function of x and y"},
        {"--gradient 'x; y'",
         "--gradient: Jn's gradient is built in; give it with the function it belongs to (--function)"},
        {"--function x^2 --gradient 2*x", "--gradient: expected \"GX; GY\", two expressions with \";\" between them"},
        {"--function x^2 --gradient '2*x; 3*'",
         "--gradient: in GY, at column 8: expected a number, x, y, a function or \"(\" after \"*\""},
        {"--function list --gradient 'x; y'", "--gradient: --function list prints the classics and takes no gradient"},
    };
    struct Tool {
        const char* name;
        const char* binary;
        const char* outputs;  // the files it is asked for
    };
    const Tool tools[] = {
        {"descent", DESCENT_BINARY, ""},
        {"descent-plot", DESCENT_PLOT_BINARY, " --svg path.svg --csv path.csv"},
        {"descent-map", DESCENT_MAP_BINARY, " --size 4,4 --png map.png --svg map.svg --csv map.csv"},
    };
    for (const Tool& tool : tools)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tool.name) + " " + c.args.substr(0, 60));
            // The dialogue's input would run a descent if it were read.
            const Outcome o = Run(tool.binary, c.args + tool.outputs, "1e-6\n0.001\n1000\n0\n0\n");
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, std::string(tool.name) + ": " + c.message + "\n");
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(Entries(dir_), std::vector<std::string>{});
        }
    // --function list prints the classics, in every tool alike.
    for (const Tool& tool : tools) {
        const Outcome o = Run(tool.binary, "--function list");
        EXPECT_EQ(o.status, 0) << tool.name;
        EXPECT_EQ(o.err, "") << tool.name;
        EXPECT_EQ(o.out, ClassicsList()) << tool.name;
    }
}

}  // namespace
