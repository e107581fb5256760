// Writes a C++ source of typed functions for the tests of the three tools:
// random sums of squares of polynomials with random literal coefficients,
// some with library functions in them, each as its text, as C written from
// the text by the library's C printer, and with the C of its derived
// gradient; then a few functions whose descents leave the area or fault.
// Each has a start and a window of 3 by 3 cells round it. A random function
// is kept where every descent of its window converges within a few thousand
// iterations, so that the tests stay short.
// Usage: typed_tools_gen OUT.cpp COUNT SEED
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "min_lib2.h"
#include "objective.h"
#include "run.h"

namespace {

std::uint64_t state;

std::uint64_t Next()
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

const char* const kCoefficients[] = {"0.5", "1.5", "2", "3", "0.25", "1.25", "0.75", "2.5", "4", "0.1", "1"};
const char* const kMonomials[] = {"x", "y", "x*y", "x^2", "y^2", "x^2*y"};
const char* const kCalls[] = {"sin(x)",        "cos(y)",       "atan(x*y)",   "exp(0.5*x)",
                              "sqrt(1 + x^2)", "log(1 + y^2)", "tanh(x - y)", "cosh(0.5*y)"};

// A polynomial of two to four terms, now and then with a library function
// in place of a monomial.
std::string Polynomial(bool calls)
{
    std::string p = std::to_string(Below(9) - 4);
    const int terms = 2 + Below(3);
    for (int t = 0; t < terms; ++t) {
        p += Below(2) ? " + " : " - ";
        p += kCoefficients[Below(std::size(kCoefficients))];
        p += "*";
        p += calls && Below(3) == 0 ? kCalls[Below(std::size(kCalls))] : kMonomials[Below(std::size(kMonomials))];
    }
    return p;
}

std::string RandomFunction(bool calls)
{
    const int squares = 2 + Below(2);
    std::string f;
    for (int k = 0; k < squares; ++k)
        f += (k > 0 ? " + (" : "(") + Polynomial(calls) + ")^2";
    return f;
}

struct Case {
    std::string text;
    double start[2];
};

// The functions whose descents end otherwise, and where they start.
const Case kEndings[] = {
    {"x - 2*y", {0.5, 0.25}},                // a plane: every descent leaves the area
    {"-(x^2 + y^2) + 0.5*x", {0.75, -0.5}},  // a dome: the same
    {"log(x) + (y - 1)^2", {0.5, 0}},        // log of a negative: Domain
    {"sqrt(x) + y^2", {1, 1}},               // sqrt of a negative: Domain
    {"exp(x^2) + y^2", {27, 0}},             // exp(729) overflows
    {"log(x) + y^2", {0, 1}},                // 1/0 in the gradient where the descent starts
};

// The window of 3 by 3 cells of a quarter each round the start, whose centre cell starts there.
void Window(const double* start, double* window)
{
    window[0] = start[0] - 0.375;
    window[1] = start[0] + 0.375;
    window[2] = start[1] - 0.375;
    window[3] = start[1] + 0.375;
}

// Whether every descent of the window converges within the bounds that keep the tests short.
bool Converges(const TypedObjective& f, const double* window)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            RunContext run;
            run.objective = &f;
            run.work.limit = std::uint64_t{1} << 24;
            run.p.u0[0] = window[0] + 0.125 + 0.25 * i;
            run.p.u0[1] = window[2] + 0.125 + 0.25 * j;
            double end[2];
            Descend(run, run.p.u0, end);
            if (run.end != Ending::converged || run.N > 2000 || run.work.method > 2000000)
                return false;
        }
    return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: typed_tools_gen OUT.cpp COUNT SEED\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    state = std::strtoull(argv[3], nullptr, 10);
    std::vector<Case> cases;
    for (int tries = 0; static_cast<int>(cases.size()) < count && tries < 100 * count; ++tries) {
        Case c{RandomFunction(tries % 4 == 3), {(Below(49) - 24) / 16.0, (Below(49) - 24) / 16.0}};
        std::unique_ptr<TypedObjective> f;
        std::string error;
        if (!ReadObjective(c.text, std::nullopt, f, error)) {
            std::fprintf(stderr, "typed_tools_gen: %s: %s\n", c.text.c_str(), error.c_str());
            return 1;
        }
        double window[4];
        Window(c.start, window);
        if (Converges(*f, window))
            cases.push_back(c);
    }
    if (static_cast<int>(cases.size()) < count) {
        std::fprintf(stderr, "typed_tools_gen: only %zu functions converge\n", cases.size());
        return 1;
    }
    cases.insert(cases.end(), std::begin(kEndings), std::end(kEndings));

    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by typed_tools_gen: typed functions, their C and the C of their derived gradients.\n");
    std::fprintf(out, "#include <cmath>\n\n#include \"typed_tools_cases.h\"\n\nusing namespace std;\n\n");
    std::fprintf(out, "%s\n", CPrelude());
    std::fprintf(out, "double UseTheToolsPrelude(double u) { return sgn(u) + ipow(u, 2); }\n\nnamespace {\n\n");
    for (size_t i = 0; i < cases.size(); ++i) {
        TypedFunction t;
        std::string error;
        if (!MakeTypedFunction(cases[i].text, std::nullopt, t, error)) {
            std::fprintf(stderr, "typed_tools_gen: %s: %s\n", cases[i].text.c_str(), error.c_str());
            return 1;
        }
        std::fprintf(out, "double F%zu(double x, double y)\n{\n    (void)x, (void)y;\n    return %s;\n}\n", i,
                     CText(t.graph, t.f).c_str());
        std::fprintf(out,
                     "void G%zu(const double* u, double* g)\n{\n    const double x = u[0], y = u[1];\n    (void)x, "
                     "(void)y;\n    g[0] = %s;\n    g[1] = %s;\n}\n",
                     i, CText(t.graph, t.gx).c_str(), CText(t.graph, t.gy).c_str());
    }
    std::fprintf(out, "\n}  // namespace\n\nconst TypedToolCase kTypedToolCases[] = {\n");
    for (size_t i = 0; i < cases.size(); ++i) {
        double window[4];
        Window(cases[i].start, window);
        std::fprintf(out, "    {%s, F%zu, G%zu, {%.17g, %.17g}, {%.17g, %.17g, %.17g, %.17g}, %s},\n",
                     Quoted(cases[i].text).c_str(), i, i, cases[i].start[0], cases[i].start[1], window[0], window[1],
                     window[2], window[3], i < static_cast<size_t>(count) ? "true" : "false");
    }
    std::fprintf(out, "};\nconst int kTypedToolCount = %zu;\n", cases.size());
    return std::fclose(out) == 0 ? 0 : 1;
}
