// The certificates over a typed function's tape, checked against evaluation
// of every point they pass over: the chain against the ray, hard stretches
// and random functions, the derived gradient against a wrong one given, the
// form of a stretch, the traps; and whole descents along the typed ray
// against the typed plain line, and typed Jn against the built-in.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "counted.h"
#include "edge_stretches.h"
#include "fault_report.h"
#include "main_module.h"
#include "min_lib1.h"
#include "min_lib2.h"
#include "objective.h"
#include "random_functions.h"
#include "ray.h"
#include "scan_certificate.h"
#include "steps.h"
#include "traps_held.h"
#include "typed_ray.h"

namespace {

constexpr const char* kJn = "(y - x^2)^2 + (1 - x^2)^2";
constexpr const char* kJnGradient = "-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2";

// The typed function of the text, with the gradient given or derived. Every
// one made stays alive: a thread keeps the workspace of the tape it used
// last by the tape's address, which a later function must not take over.
const TypedObjective& Objective(const std::string& text, std::optional<std::string> gradient = std::nullopt)
{
    static std::vector<std::unique_ptr<TypedObjective>> all;
    std::unique_ptr<TypedObjective> f;
    std::string error;
    EXPECT_TRUE(ReadObjective(text, gradient, f, error) && f) << text << ": " << error;
    all.push_back(std::move(f));
    return *all.back();
}

// The typed ray from (x, y), its gradient the function's.
TypedRay RayFrom(const TypedObjective& f, double x, double y)
{
    const double u[2] = {x, y};
    double g[2];
    f.Gradient(u, g);
    return TypedRay{&f, x, y, g[0], g[1]};
}

double StepAt(double h, double b) { return (h + b) - b; }

long StepsBelow(double lo, double D, double end)
{
    auto m = static_cast<long>((end - lo) / D);
    while (m > 0 && lo + static_cast<double>(m) * D >= end)
        --m;
    return m;
}

// The first step j at which J rises or is not finite (0 for the first
// point), or -1 when there is none: every point evaluated.
long FirstRise(const TypedRay& J, double lo, double D, long m)
{
    double before = J(lo);
    if (!std::isfinite(before))
        return 0;
    for (long j = 1; j <= m; ++j) {
        const double v = J(lo + static_cast<double>(j) * D);
        if (!(std::isfinite(v) && before >= v))
            return j;
        before = v;
    }
    return -1;
}

// NoRise on the stretch of m steps from lo, every point checked where it holds.
bool Certified(const TypedRay& J, double lo, double D, long m)
{
    const bool holds = J.NoRise(J.ChainAt(lo), J.ChainAt(lo + static_cast<double>(m) * D), D);
    if (holds) {
        EXPECT_EQ(FirstRise(J, lo, D, m), -1)
            << J.f->typed() << std::hexfloat << ": u = (" << J.u0 << ", " << J.u1 << "), g = (" << J.g0 << ", " << J.g1
            << "), lo = " << lo << ", D = " << D << ", m = " << m;
    }
    return holds;
}

// The whole stretch and its halves down to a few points, from either end.
int CheckStretches(const TypedRay& J, double lo, double D, long m)
{
    int held = 0;
    for (long len = m; len >= 1; len /= 2) {
        held += Certified(J, lo, D, len);
        held += Certified(J, lo + static_cast<double>(m - len) * D, D, len);
    }
    return held;
}

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(TypedChain, IsTheRaysValueBitForBit)
{
    const char* const functions[] = {
        kJn,
        "(1 - x)^2 + 100*(y - x^2)^2",
        "x^7 - 3*x^64*y + y^-3 + 1/x",
        "exp(x) - log(y) + sin(x*y)*cos(y) + tan(x)/atan(y) + sinh(x)*cosh(y) - tanh(x*x)",
        "sqrt(x) + abs(y) + x^1.5 + y^x",
        "abs(x)",     // a fault where a coordinate overflows, though abs(inf) is inf
        "sin(x)",     // the same, where sin(inf) is a NaN
        "1/(x - 1)",  // a division by zero at x = 1
        "2.5",        // constant
    };
    struct RayCase {
        double u0, u1, g0, g1;
    };
    const RayCase rays[] = {
        {0.3, 0.7, -1.5, 2.25},         {-2, 3, 0.125, -0.5}, {1e-300, 1e-310, 1e-310, -1e-300}, {0, 1, -1, 0},
        {1e300, -1e300, -1e300, 1e300},  // the trial point overflows
        {1e300, 0.5, -1e300, 0.25},      // its first coordinate alone
    };
    const double steps[] = {1e-5, 0.001, 0.5, 1, 3.7, 512, 1e10, 0x1p-1070};
    for (const char* text : functions) {
        const TypedObjective& f = Objective(text);
        for (const RayCase& r : rays) {
            const TypedRay J{&f, r.u0, r.u1, r.g0, r.g1};
            for (double p : steps) {
                const TypedChain c = J.ChainAt(p);
                EXPECT_EQ(c.p, p);
                EXPECT_EQ(Bits(c.J), Bits(J(p))) << text << std::hexfloat << " along (" << r.u0 << ", " << r.u1
                                                 << ") - (" << r.g0 << ", " << r.g1 << ")*" << p;
            }
        }
    }
    // x = 1 at p = 1: the division by zero of the tape is the chain's fault.
    const TypedObjective& pole = Objective("1/(x - 1)");
    const TypedRay J{&pole, 0, 0, -1, 0};
    EXPECT_TRUE(std::isnan(J.ChainAt(1).J));
    EXPECT_TRUE(std::isnan(J(1)));
}

// Stretches where a wrong certificate is easy to give: J moves by about one
// unit of rounding per step, turns inside the stretch, rises although the
// exact function falls, meets a pole or a domain's edge, or lies where a
// library function is not monotone. The stretch runs from `before` steps
// below the point `at` to `after` steps above it.
struct HardRay {
    const char* name;
    const char* f;
    double u0, u1;
    bool given;     // the gradient below, else the function's at u
    double g0, g1;  // the built-in Jn's gradient where taken from it
    double h, at;
    long before, after;
    bool rises;  // the computed values rise somewhere in the stretch, or fault
};

// Jn's gradient at (x, y), for the rays of Jn's own hard cases.
HardRay JnRay(const char* name, double x, double y, double h, double at, long before, long after, bool rises)
{
    const double u[2] = {x, y};
    double g[2];
    JgAt(u, g);
    return {name, kJn, x, y, true, g[0], g[1], h, at, before, after, rises};
}

std::vector<HardRay> HardRays()
{
    return {
        // Jn's: J about 1 rising by one unit although the exact function falls
        JnRay("Jn plateau rise 1", -0x1.4bbfdb3291ae1p-26, 0x1.c4d5c37fc4081p-24, 1e-5, 0x1.121815a07ba4ep-1, 1000,
              1000, true),
        JnRay("Jn plateau rise 2", 0x1.84660f21be5b9p-26, -0x1.75efc2a76675dp-28, 1e-5, 0x1.2f4299d882f34p+0, 3000, 300,
              true),
        JnRay("Jn plateau rise 3", -0x1.9aa967696220fp-22, 0x1.97e5c94e30d1p-27, 1e-5, 0x1.a09e98dcd8de5p-1, 257, 256,
              true),
        JnRay("Jn near the saddle", 1e-8, 0, 1e-5, 512, 0, 100000, false),
        JnRay("Jn near (1, 1), past the ray's minimum", 1 + 0x1p-40, 1 - 0x1p-38, 1e-5, 0.5, 0, 6000, true),
        JnRay("Jn tie step", 0.000001, 0, 0x1p-23 + 0x1p-53, 1, 0, 80000, false),
        // across the minimum of the ray
        {"Rosenbrock across its valley", "(1 - x)^2 + 100*(y - x^2)^2", -1.2, 1, false, 0, 0, 1e-7, 0x1p-10, 0, 9000,
         true},
        {"bowl across the ray's minimum", "x^2 + 10*y^2", 5, 1, false, 0, 0, 1e-7, 500.0 / 8200, 3000, 3000, true},
        {"Himmelblau near a minimum", "(x^2 + y - 11)^2 + (x + y^2 - 7)^2", 3 + 1e-7, 2 - 1e-7, false, 0, 0, 1e-8,
         0x1p-7, 0, 20000, false},
        {"Himmelblau across the ray's minimum", "(x^2 + y - 11)^2 + (x + y^2 - 7)^2", 3 + 1e-7, 2 - 1e-7, false, 0, 0,
         1e-6, 0.02, 4000, 10000, true},
        {"a line, falling", "3*x - y", 0, 0, true, 1, -1, 1e-3, 0.25, 0, 200, false},
        {"a line, rising", "3*x - y", 0, 0, true, -1, 1, 1e-3, 0.25, 0, 200, true},
        {"a constant", "2.5", 1, 1, true, 0.5, 0.5, 1e-3, 0.25, 0, 200, false},
        // the library's functions, monotone and not
        {"sin over periods", "sin(x)", 0, 0, true, -1, 0, 0x1p-10, 8, 0, 7000, true},
        {"sin over its maximum", "-sin(x)", 1.5, 0, true, -1, 0, 0x1p-20, 0.0625, 0, 60000, true},
        {"exp falling", "exp(x)", 0, 0, true, 1, 0, 1e-5, 0.5, 0, 40000, false},
        // exp(x^2) is 1 + 2^-52 at both ends and 1 between, though its
        // exact change over a step is a fraction of a unit: only its error
        // bound tells that it may change by one
        {"exp of a square near 1", "exp(x^2)", -1.5, 0, true, -1, 0, 0x1p-30, 1.5, 16, 16, true},
        {"exp overflowing inside", "exp(x)", 700, 0, true, -10, 0, 1e-3, 1, 0, 999, true},
        {"log falling towards its edge", "log(x)", 1, 0, true, 1, 0, 1e-4, 0.5, 0, 4999, false},
        {"a pole inside", "1/(x^2 - 1)", 0, 0, true, -1, 0, 1e-3, 1, 0, 999, true},
        {"abs across 0", "abs(x)", 0.3, 0, true, 1, 0, 1e-4, 0.25, 0, 2000, true},
        {"cosh across 0", "cosh(x)", 0.3, 0, true, 1, 0, 1e-4, 0.25, 0, 2000, true},
        {"tanh saturating", "-tanh(x)", 0, 0, true, -1, 0, 1e-3, 32, 0, 31000, false},
        {"sqrt falling towards its edge", "sqrt(x)", 0.25, 0, true, 1, 0, 1e-5, 0.125, 0, 12000, false},
        {"a power of a base through 1", "(x^2 + 1)^y", 0.5, 1, true, 0, 1, 1e-4, 0.5, 0, 4000, false},
        {"atan falling steeply through 0", "atan(x*1e6)", 1e-3, 0, true, 1, 0, 1e-9, 0x1p-10, 0, 50000, false},
        {"exp(-1/x^2) through 0", "exp(-1/x^2)", 0.6, 0, true, 1, 0, 1e-3, 0.5, 0, 499, true},
        {"a whole power of 64", "(x - 1)^64", 0, 0, true, -1, 0, 1e-4, 0.5, 0, 4999, false},
    };
}

TEST(TypedNoRise, NeverCertifiesARiseOnHardRays)
{
    for (const HardRay& c : HardRays()) {
        SCOPED_TRACE(c.name);
        const TypedObjective& f = Objective(c.f);
        const TypedRay J = c.given ? TypedRay{&f, c.u0, c.u1, c.g0, c.g1} : RayFrom(f, c.u0, c.u1);
        const double D = StepAt(c.h, c.at);
        const double lo = c.at - static_cast<double>(c.before) * D;
        const long m = c.before + c.after;
        ASSERT_EQ(std::ilogb(lo), std::ilogb(lo + static_cast<double>(m) * D));  // one binade
        EXPECT_EQ(FirstRise(J, lo, D, m) != -1, c.rises);
        CheckStretches(J, lo, D, m);
    }
}

// Typed Jn on the stretches at the edge of each term of Jn's own bounds:
// every one rises, and the typed proof refuses it too.
TEST(TypedNoRise, RefusesTheStretchesAtTheEdgeOfJnsBounds)
{
    const TypedObjective& jn = Objective(kJn, kJnGradient);
    for (const EdgeStretch& c : kEdgeStretches) {
        SCOPED_TRACE(c.term);
        const TypedRay J{&jn, c.J.u0, c.J.u1, c.J.g0, c.J.g1};
        const double hi = c.lo + static_cast<double>(c.m) * c.D;
        ASSERT_NE(FirstRise(J, c.lo, c.D, c.m), -1);
        EXPECT_FALSE(J.NoRise(J.ChainAt(c.lo), J.ChainAt(hi), c.D));
    }
}

// A gradient given wrong moves the descent elsewhere, but the proofs take
// the function's own: along a ray that crosses the minimum of (x - 1.5)^2
// inside one binade of step lengths, the given gradient says it falls all
// the way, and a proof that believed it would certify the rise behind the
// minimum.
TEST(TypedNoRise, TakesTheDerivedGradientNotTheGivenOne)
{
    const TypedObjective& f = Objective("(x - 1.5)^2", "-1; 0");
    const TypedRay J = RayFrom(f, 0, 0);  // along +x: falls to x = 1.5, rises after
    ASSERT_EQ(J.g0, -1);
    const double D = 0x1p-20, lo = 1.25;
    const long m = StepsBelow(lo, D, 1.75);
    const double hi = lo + static_cast<double>(m) * D;
    ASSERT_NE(FirstRise(J, lo, D, m), -1);
    ASSERT_GE(J(lo), J(hi));
    ASSERT_TRUE(WellFormedStretch(lo, hi, D));
    EXPECT_FALSE(J.NoRise(J.ChainAt(lo), J.ChainAt(hi), D));
    // Before the minimum it falls, and the proof says so.
    EXPECT_TRUE(Certified(J, 1, D, StepsBelow(1, D, 1.25)));
}

TEST(TypedNoRise, NeverCertifiesARiseOnRandomFunctions)
{
    std::mt19937_64 rng(20250613);
    RandomFunctions functions(20250613);
    auto uniform = [&] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
    auto power = [&](double lo, double hi) { return std::pow(10.0, lo + (hi - lo) * uniform()); };
    int tried = 0, held = 0, library = 0;
    for (int t = 0; t < 1500; ++t) {
        const std::string text = t % 2 ? functions.SumOfSquares() : functions.WithLibrary();
        const TypedObjective& f = Objective(text);
        const double x = t % 5 == 0 ? (uniform() - 0.5) * 1e-6 : 4 * uniform() - 2;
        const double y = t % 7 == 0 ? 0 : 4 * uniform() - 2;
        const TypedRay J = RayFrom(f, x, y);
        if (!std::isfinite(J.g0) || !std::isfinite(J.g1))
            continue;
        // a binade, a scan step and a point of the binade
        const int n = static_cast<int>(rng() % 40) - 34;
        const double top = std::ldexp(1.0, n);
        const double unit = std::ldexp(1.0, n - 53);
        const double h = std::ldexp(0.5 + uniform(), n - 1 - static_cast<int>(rng() % 45));
        const double b = top / 2 + std::floor(uniform() * top / unit / 4) * unit;
        const double D = StepAt(h, b);
        const long m = std::min(static_cast<long>(power(0, 4.5)), StepsBelow(b, D, top));
        if (m < 1)
            continue;
        ++tried;
        if (Certified(J, b, D, m)) {
            ++held;
            library += t % 2 == 0;
        }
    }
    // The check means something only where many stretches were certified,
    // with the library's functions among them.
    EXPECT_GT(held, tried / 4);
    EXPECT_GT(library, held / 10);
}

// The stretches that make the fast path fast: the long falls and the flat
// runs of the benchmark's workloads, and of typed Jn where Jn's own
// certificates hold.
TEST(TypedNoRise, CertifiesLongStretchesOfFallingAndFlatRays)
{
    const TypedObjective& jn = Objective(kJn, kJnGradient);
    // The first ray of the falling start: the binade [512, 1000), the flat
    // start at two steps, and near the saddle, long runs of equal values.
    const TypedRay falling = RayFrom(jn, 0.000001, 0);
    double D = StepAt(0.00001, 512);
    EXPECT_TRUE(Certified(falling, 512, D, StepsBelow(512, D, 1000)));
    D = StepAt(0.00001, 0x1p-10);
    EXPECT_TRUE(Certified(falling, 0x1p-10, D, StepsBelow(0x1p-10, D, 0x1p-9)));
    D = StepAt(0.000001, 0x1p-10);
    EXPECT_TRUE(Certified(falling, 0x1p-10, D, StepsBelow(0x1p-10, D, 0x1p-9)));
    const TypedRay saddle = RayFrom(jn, 1e-8, 0);
    D = StepAt(0.00001, 512);
    EXPECT_TRUE(Certified(saddle, 512, D, 100000));
    const TypedRay plateau = RayFrom(jn, 0x1p-20 * 0x1.9cc8acdd22aebp0, 0x1p-23 * 0x1.a2e787fed4beep0);
    const double lo = 0x1.354ba575a022bp-1;
    D = StepAt(0.00001, lo);
    EXPECT_TRUE(Certified(plateau, lo, D, 5000));
    const TypedRay level = RayFrom(jn, 0, 0);
    EXPECT_TRUE(level.NoRise(level.ChainAt(1), level.ChainAt(2 - 0x1p-52), 0x1p-52));
    // Past the line's minimum at p = 1/2, where the exact function rises
    // again but J still rounds to 1 at every point: flat, and certified.
    const TypedRay past = RayFrom(Objective("1 + (x - 0.5)^2"), 1, 0);
    EXPECT_TRUE(Certified(past, 0.5, 0x1p-40, 4096));
    // The workloads' first rays, over a binade the first scan crosses.
    struct Workload {
        const char* f;
        double x, y, h, lo;
    };
    const Workload workloads[] = {
        {"(y - x^2)^2 + (1.25 - x^2)^2", 0.000001, 0, 1e-5, 256},
        {"(y - x^2)^2 + (1.25 - x^2)^2", 0.000001, 0, 1e-10, 4},
        {"(1 - x)^2 + 100*(y - x^2)^2", -1.2, 1, 1e-7, 0x1p-12},
        {"(x^2 + y - 11)^2 + (x + y^2 - 7)^2", 0.01, -0.2, 1e-8, 0x1p-7},
        {"x^2 + 10*y^2", 5, 1, 1e-7, 0x1p-7},
    };
    for (const Workload& w : workloads) {
        const TypedRay J = RayFrom(Objective(w.f), w.x, w.y);
        D = StepAt(w.h, w.lo);
        const long m = std::min(StepsBelow(w.lo, D, 2 * w.lo), 1000000L);
        EXPECT_TRUE(Certified(J, w.lo, D, m)) << w.f << " h = " << w.h;
    }
}

TEST(TypedNoRise, RefusesStretchesThatAreNotWellFormed)
{
    const TypedObjective& f = Objective("x^2 + y");
    const TypedRay level{&f, 0.5, 0.3, 0, 0};  // J is constant: only the form of the stretch can fail
    const double lo = 1.5;
    const double D = 0x1p-20;
    struct Case {
        const char* name;
        double lo, hi, D;
    };
    const Case cases[] = {
        {"zero step", lo, lo + D, 0},
        {"negative step", lo, lo + D, -D},
        {"NaN step", lo, lo + D, std::nan("")},
        {"no whole number of steps", lo, lo + 3 * D, 2 * D},
        {"step not on the binade's grid", lo, lo + 2 * 0x1p-53, 0x1p-53},
        {"ends reversed", lo + D, lo, D},
        {"two binades", lo, 2.5, 0.5},
        {"zero start", 0, 0x1p-1074, 0x1p-1074},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(level.NoRise(level.ChainAt(c.lo), level.ChainAt(c.hi), c.D)) << c.name;
    EXPECT_TRUE(level.NoRise(level.ChainAt(lo), level.ChainAt(lo + 3 * D), D));
    // Chains of another function, or of none, are no chains of this one.
    const TypedRay other{&Objective("x^3 + y^2 + 1"), 0.5, 0.3, 0, 0};
    EXPECT_FALSE(level.NoRise(other.ChainAt(lo), other.ChainAt(lo + 3 * D), D));
    EXPECT_FALSE(level.NoRise(TypedChain{}, TypedChain{}, D));
}

// The proof runs where the scan holds the run's traps round its chains and
// proofs: its own bounds may overflow, and the hold leaves the flags as
// they were.
TEST(TypedNoRise, RaisesNoTrapAndLeavesTheFlagsAsTheyWere)
{
    struct Case {
        const char* f;
        double u0, u1, g0, g1, lo, hi, D;
    };
    const Case cases[] = {
        {"exp(x)", 700, 0, -1, 0, 8, 8.5, 0x1p-20},  // exp overflows inside
        {"x^64 + y^64", 1e4, 1e4, -1e4, 1e4, 1, 1.5, 0x1p-20},
        {"1/(x - 1) + log(y)", 0, 1, -1, 0.5, 0.5, 1.5 - 0x1p-20, 0x1p-20},  // a pole inside
        {"(x^2 + 1)^(1e3*y)", 1, 0, 0, -1, 0.5, 1, 0x1p-20},                 // pow overflows inside
        {"x*1e300*y", 1e8, 1e8, -1e8, -1e8, 1, 1.5, 0x1p-20},
    };
    for (const Case& c : cases) {
        const TypedRay J{&Objective(c.f), c.u0, c.u1, c.g0, c.g1};
        const TypedChain lo = J.ChainAt(c.lo), hi = J.ChainAt(c.hi);
        std::feclearexcept(FE_ALL_EXCEPT);
        {
            const line::TrapsHeld held;
            J.NoRise(lo, hi, c.D);
        }
        EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO), 0) << c.f;
        std::feraiseexcept(FE_OVERFLOW);
        {
            const line::TrapsHeld held;
            J.NoRise(lo, hi, c.D);
        }
        EXPECT_NE(std::fetestexcept(FE_OVERFLOW), 0) << c.f;
    }
    // With the run's traps on: the chains taken with them held, as the
    // scan takes them, and none of these stretches certified.
    const auto under_traps = [&] {
        EnableFaultReport();
        int certified = 0;
        for (const Case& c : cases) {
            const TypedRay J{&Objective(c.f), c.u0, c.u1, c.g0, c.g1};
            const line::TrapsHeld held;
            certified += J.NoRise(J.ChainAt(c.lo), J.ChainAt(c.hi), c.D);
        }
        std::exit(certified == 0 ? 0 : 1);
    };
    EXPECT_EXIT(under_traps(), testing::ExitedWithCode(0), "");
}

TEST(TypedNoRise, OnlyWhileRoundingToNearest)
{
    const TypedObjective& f = Objective("exp(x) + y^2");
    const TypedRay J = RayFrom(f, 1, 1);
    const double D = 0x1p-30;
    const TypedChain lo = J.ChainAt(0.25), hi = J.ChainAt(0.25 + 1000 * D);
    EXPECT_TRUE(J.NoRise(lo, hi, D));
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        const bool certified = J.NoRise(lo, hi, D);
        std::fesetround(FE_TONEAREST);
        EXPECT_FALSE(certified) << mode;
    }
}

struct TypedRun {
    const char* name;
    const char* f;
    double x, y, e, h, Uoo;
};

const TypedRun kTypedRuns[] = {
    {"Rosenbrock, coarse", "(1 - x)^2 + 100*(y - x^2)^2", -1.2, 1, 1e-6, 1e-4, 100},
    {"Himmelblau", "(x^2 + y - 11)^2 + (x + y^2 - 7)^2", 0.01, -0.2, 1e-6, 1e-5, 1000},
    {"bowl", "x^2 + 10*y^2", 5, 1, 1e-6, 1e-5, 1000},
    {"Beale", "(1.5 - x + x*y)^2 + (2.25 - x + x*y^2)^2 + (2.625 - x + x*y^3)^2", 1, 1, 1e-6, 1e-5, 100},
    {"three-hump camel", "2*x^2 - 1.05*x^4 + x^6/6 + x*y + y^2", 1.5, 1, 1e-6, 1e-5, 100},
    {"falling 1.25", "(y - x^2)^2 + (1.25 - x^2)^2", 0.000001, 0, 1e-6, 1e-4, 1000},
    {"library functions", "exp(0.1*x^2) + log(1 + y^2) - cos(x*y) + atan(x - y)^2", 2, 1.5, 1e-6, 1e-5, 100},
    {"hyperbolic", "cosh(x) + tanh(y)^2 + sinh(x*y)^2", 1, -0.5, 1e-6, 1e-5, 100},
    {"powers and roots", "sqrt(1 + x^2) + abs(y)^1.5 + (x - y)^-2", 2, 0.3, 1e-6, 1e-5, 100},
    {"a fault on the way", "log(x) + (y - 1)^2", 3, 2, 1e-6, 1e-5, 1000},
    {"an overflow on the way", "exp(x^2) - y", 1, 0, 1e-6, 1e-5, 1000},
};

// Every iteration of every descent, the method's count included: the typed
// ray counts what the typed plain line makes, however many points it passed
// over, and makes at most kMadeFactor times as many.
TEST(TypedRayAgainstTypedPlainLine, DescentsAreBitIdentical)
{
    for (const TypedRun& c : kTypedRuns) {
        SCOPED_TRACE(c.name);
        const TypedObjective& f = Objective(c.f);
        RunContext plain, ray;
        plain.p = ray.p = Params{c.e, c.h, c.Uoo, {c.x, c.y}};
        plain.objective = ray.objective = &f;
        std::vector<Step> plain_steps, ray_steps;
        plain.recorder = DescentRecorder{KeepStep, &plain_steps};
        ray.recorder = DescentRecorder{KeepStep, &ray_steps};
        double plain_end[2], ray_end[2];
        Descend<TypedPlainLine>(plain, plain.p.u0, plain_end);
        Descend<TypedRay>(ray, ray.p.u0, ray_end);
        EXPECT_EQ(ray.N, plain.N);
        EXPECT_EQ(ray.end, plain.end);
        EXPECT_EQ(ray.faults, plain.faults);
        EXPECT_EQ(Bits(ray_end[0]), Bits(plain_end[0]));
        EXPECT_EQ(Bits(ray_end[1]), Bits(plain_end[1]));
        EXPECT_TRUE(ray_steps == plain_steps);
        EXPECT_EQ(ray.work.method, plain.work.made);
        EXPECT_LE(ray.work.made, line::kMadeFactor * ray.work.method);
    }
}

// The long scans pass over most of their points: far fewer evaluations made
// than the plain method's, on functions with and without the library's.
TEST(TypedRayAgainstTypedPlainLine, LongScansPassOverMostPoints)
{
    struct Case {
        const char* f;
        double x, y, h, Uoo;
    };
    const Case cases[] = {
        {"(y - x^2)^2 + (1.25 - x^2)^2", 0.000001, 0, 1e-7, 1000},
        {"exp(0.1*x^2) + log(1 + y^2)", 2, 1.5, 1e-8, 100},
        {"sqrt(1 + x^2) + atan(y)^2", 2, 0.3, 1e-8, 100},
    };
    for (const Case& c : cases) {
        RunContext r;
        r.objective = &Objective(c.f);
        r.p = Params{1e-6, c.h, c.Uoo, {c.x, c.y}};
        FindSegm(r, LineAt<TypedRay>(r, r.p.u0));
        EXPECT_EQ(r.work.stop, Stop::none) << c.f;
        EXPECT_GT(r.work.method, 100000u) << c.f;
        EXPECT_LT(r.work.made * 20, r.work.method) << c.f;
    }
}

// Jn typed with its gradient is Jn: its descents along the typed ray are the
// built-in's, and the generic proofs pass over at least the stretches that
// Jn's own pass over.
TEST(TypedJn, DescendsAsTheBuiltInWithItsEvaluations)
{
    const TypedObjective& jn = Objective(kJn, kJnGradient);
    struct Case {
        const char* name;
        double e, h, Uoo, x, y;
    };
    const Case cases[] = {
        {"falling", 1e-6, 1e-5, 1000, 1e-6, 0}, {"saddle", 1e-6, 1e-5, 1000, 1e-8, 0},
        {"fine", 1e-6, 1e-6, 100, 0.5, 0.3},    {"level", 1e-6, 1e-5, 1000, 0, 0},
        {"default", 1e-6, 1e-3, 1000, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunContext built, typed;
        built.p = typed.p = Params{c.e, c.h, c.Uoo, {c.x, c.y}};
        typed.objective = &jn;
        std::vector<Step> built_steps, typed_steps;
        built.recorder = DescentRecorder{KeepStep, &built_steps};
        typed.recorder = DescentRecorder{KeepStep, &typed_steps};
        double built_end[2], typed_end[2];
        Descend<Ray>(built, built.p.u0, built_end);
        Descend<TypedRay>(typed, typed.p.u0, typed_end);
        EXPECT_EQ(typed.N, built.N);
        EXPECT_EQ(Bits(typed_end[0]), Bits(built_end[0]));
        EXPECT_EQ(Bits(typed_end[1]), Bits(built_end[1]));
        EXPECT_TRUE(typed_steps == built_steps);
        EXPECT_EQ(typed.work.method, built.work.method);
        EXPECT_LE(typed.work.made, built.work.made);
    }
}

}  // namespace
