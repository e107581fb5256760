// The certificates that a stretch of scan points cannot rise, checked against
// evaluation of every point they pass over.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "edge_stretches.h"
#include "fault_report.h"
#include "main_module.h"
#include "ray.h"
#include "scan_certificate.h"

namespace {

// The ray of the line function at the point (x, y).
Ray RayFrom(double x, double y)
{
    double u[2] = {x, y};
    return LineFrom<Ray>(u);
}

// The increment between scan points in the binade of b, as repeated addition
// of h makes it there.
double StepAt(double h, double b) { return (h + b) - b; }

// The largest number of steps D from lo that stays below end.
long StepsBelow(double lo, double D, double end)
{
    auto m = static_cast<long>((end - lo) / D);
    while (m > 0 && lo + static_cast<double>(m) * D >= end)
        --m;
    return m;
}

// Evaluates every point of the stretch: the first step j at which J rises or
// a value is not finite (0 for the first point), or -1 when there is none.
long FirstRise(const Ray& J, double lo, double D, long m)
{
    double before = J(lo);
    if (!std::isfinite(before))
        return 0;
    for (long j = 1; j <= m; ++j) {
        double v = J(lo + static_cast<double>(j) * D);
        if (!(std::isfinite(v) && before >= v))
            return j;
        before = v;
    }
    return -1;
}

// NoRise on the stretch of m steps from lo; where it holds, every point is
// evaluated to check it.
bool Certified(const Ray& J, double lo, double D, long m)
{
    bool holds = NoRise(J, J.ChainAt(lo), J.ChainAt(lo + static_cast<double>(m) * D), D);
    if (holds) {
        EXPECT_EQ(FirstRise(J, lo, D, m), -1) << std::hexfloat << "u = (" << J.u0 << ", " << J.u1 << "), g = (" << J.g0
                                              << ", " << J.g1 << "), lo = " << lo << ", D = " << D << ", m = " << m;
    }
    return holds;
}

// Stretches the way a scan tries them: from lo, the whole length and its
// halves down to a few points, and the same lengths ending at the last point.
void CheckStretches(const Ray& J, double lo, double D, long m)
{
    for (long len = m; len >= 1; len /= 2) {
        Certified(J, lo, D, len);
        Certified(J, lo + static_cast<double>(m - len) * D, D, len);
    }
}

TEST(Chain, IsTheLineFunctionBitForBit)
{
    const Ray rays[] = {
        RayFrom(7, 1),
        RayFrom(0.000001, 0),
        RayFrom(1e-8, 0),
        RayFrom(0, 1e-12),
        RayFrom(-3, 2),
        Ray{0.5, 0.3, 0, -1.6},                // zero gradient component
        Ray{1e-310, 2e-310, -3e-310, 5e-320},  // subnormal point and gradient
        Ray{1e100, 0, 1e200, 0},               // overflows at once
        Ray{1e-150, 1e-150, 1e150, -1e150},    // moderate g*p, huge squares
    };
    const double steps[] = {1e-5, 0.001, 0.5, 1, 3.7, 512, 999.9999, 0x1p-1070, 1e10};
    for (const Ray& J : rays) {
        for (double p : steps) {
            Chain c = J.ChainAt(p);
            EXPECT_EQ(c.p, p);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(c.J), std::bit_cast<std::uint64_t>(J(p)))
                << std::hexfloat << J.u0 << " " << J.u1 << " " << J.g0 << " " << J.g1 << " at " << p;
        }
    }
}

// Rays where a wrong certificate is easy to give: J moves by about one unit
// of rounding per step, does not move for long runs, rises although the exact
// function falls, or overflows. The stretch runs from `before` steps below
// the point `at` to `after` steps above it.
struct HardRay {
    const char* name;
    Ray J;
    double h;     // step of scan
    double at;    // a point of the stretch
    long before;  // steps of the stretch below it
    long after;   // and above it
    bool rises;   // the computed values rise somewhere in the stretch
};

const HardRay kHardRays[] = {
    // J about 1: B falls by up to one unit per step while A grows, and J
    // rises by one unit at `at` although the exact function falls there.
    {"plateau rise 1", RayFrom(-0x1.4bbfdb3291ae1p-26, 0x1.c4d5c37fc4081p-24), 1e-5, 0x1.121815a07ba4ep-1, 1000, 1000,
     true},
    {"plateau rise 2", RayFrom(0x1.84660f21be5b9p-26, -0x1.75efc2a76675dp-28), 1e-5, 0x1.2f4299d882f34p+0, 3000, 300,
     true},
    {"plateau rise 3", RayFrom(-0x1.9aa967696220fp-22, 0x1.97e5c94e30d1p-27), 1e-5, 0x1.a09e98dcd8de5p-1, 257, 256,
     true},
    // J about 1 moving by one unit now and then, or by a few units per step
    {"saddle (1e-8, 0)", RayFrom(1e-8, 0), 1e-5, 512, 0, 100000, false},
    {"saddle (1e-8, 0), early", RayFrom(1e-8, 0), 1e-5, 0.125, 0, 12000, false},
    {"saddle (0, 1e-12)", RayFrom(0, 1e-12), 1e-5, 0.5, 0, 20000, false},
    {"saddle (0, 1e-12), X1 through zero", Ray{0, 1e-12, 0, 3e-12}, 1e-5, 1.0 / 3, 8000, 8000, false},
    {"plateau, a few units a step", RayFrom(0x1.9cc8acdd22aebp-21, 0x1.a2e787fed4beep-23), 1e-5, 0x1.354ba575a022bp-1,
     0, 20000, false},
    // the minimum of J = (1 - 2p)^2 + 1 at p = 0.5, and of (1 - 3p)^2 + 1
    {"(0, 1) before its minimum", RayFrom(0, 1), 0.001, 0.25, 0, 249, false},
    {"(0, 1) after its minimum", RayFrom(0, 1), 0.001, 0.5, 0, 499, true},
    {"across a minimum", Ray{0, 1, 0, 3}, 0x1p-12, 1.0 / 3, 300, 300, true},
    // near a minimum, |g|*h below the rounding of the coordinates
    {"near (1, 1)", RayFrom(1 + 0x1p-40, 1 - 0x1p-38), 1e-5, 0x1p-10, 0, 90, false},
    {"near (1, 1), along the first axis", RayFrom(1 + 0x1p-30, 1 + 0x1p-29), 1e-5, 0x1p-6, 0, 1500, false},
    {"near (1, 1), past the ray's minimum", RayFrom(1 + 0x1p-40, 1 - 0x1p-38), 1e-5, 0.5, 0, 6000, true},
    {"near (-1, 1), past the ray's minimum", RayFrom(-1 - 0x1p-30, 1 + 0x1p-31), 1e-5, 64, 0, 100000, true},
    {"near (1, 1), steep", RayFrom(1.0000001, 1.0000002), 0.0001, 0.25, 0, 2499, true},
    // zero and negative gradient components
    {"zero gradient", Ray{0.5, 0.3, 0, 0}, 0.01, 1, 0, 99, false},
    {"zero g0", Ray{0.5, 0.3, 0, -1.6}, 0.001, 0.125, 0, 124, true},
    {"zero g1", Ray{0.5, 0.3, -1.6, 0}, 0.001, 0.125, 0, 124, true},
    {"negative g", Ray{-0.5, 2, -1, -2}, 0x1p-10, 0.25, 0, 255, true},
    // tie step of [1, 2)
    {"tie step", RayFrom(0.000001, 0), 0x1p-23 + 0x1p-53, 1, 0, 80000, false},
    // overflow inside the stretch, and points far out
    {"overflowing", Ray{1e-3, 0, -1e76, 0}, 1e-4, 0.5, 0, 4999, true},
    {"far out", Ray{1e100, 1e100, 1e-200, -1e-200}, 1, 0x1p20, 0, 1000, true},
    {"far out, finite", Ray{1e50, 1e100, 1e-60, 0}, 1, 0x1p20, 0, 1000, false},
    // traps for a proof that misses a condition: X0 crosses zero, so P and B
    // turn while A stays below the rounding of B; the changes of X0 are
    // multiples of the spacing at its smallest value, not its largest; J is
    // equal at both ends but not monotone between them
    {"B turns", Ray{0x1.47e360dd7b0aap-20, -0x1.2626a0540e865p-35, 0x1.d53eec83011b2p-10, 0x1.cbe0e874cd4f1p-39},
     0x1.ab6dce6c69fp-18, 0x1.613bf1325e338p-11, 0, 46, true},
    {"X0 spans binades",
     Ray{-0x1.0147011cf190ap-26, 0x1.5e8bea2804f8dp-30, -0x1.50da35805682bp-23, 0x1.5aee61ed3f876p-46},
     0x1.69081ca93ea8p-11, 0x1.7f07e627389a9p-5, 0, 21, true},
    {"equal ends", Ray{0x1.af2c8152e4377p-2, -0x1.99d058d048033p-5, -0x1.00b6041667f72p+0, -0x1.d18f87ccfb23bp-2},
     0x1.cp-57, 0x1.0feeb0a9d77d7p-7, 0, 5, true},
    // subnormal step and gradients
    {"subnormal h", Ray{0.5, 0.3, -1.6, 0.1}, 0x1p-1060, 0x1p-1058, 0, 3, false},
    {"subnormal g", Ray{1e-300, 0, -3e-310, 7e-320}, 0.001, 1, 0, 999, false},
    {"subnormal trial point", Ray{1e-310, 0, -1e-311, -1e-312}, 1e-5, 0.5, 0, 49999, false},
};

TEST(NoRise, NeverCertifiesARiseOnHardRays)
{
    for (const HardRay& c : kHardRays) {
        SCOPED_TRACE(c.name);
        double D = StepAt(c.h, c.at);
        double lo = c.at - static_cast<double>(c.before) * D;
        long m = c.before + c.after;
        ASSERT_EQ(std::ilogb(lo), std::ilogb(lo + static_cast<double>(m) * D));  // one binade
        EXPECT_EQ(FirstRise(c.J, lo, D, m) != -1, c.rises);
        CheckStretches(c.J, lo, D, m);
    }
}

TEST(NoRise, RefusesTheStretchesAtTheEdgeOfEachTermOfItsBounds)
{
    for (const EdgeStretch& c : kEdgeStretches) {
        SCOPED_TRACE(c.term);
        const double hi = c.lo + static_cast<double>(c.m) * c.D;
        ASSERT_EQ(std::ilogb(c.lo), std::ilogb(hi));  // one binade
        ASSERT_NE(FirstRise(c.J, c.lo, c.D, c.m), -1);
        EXPECT_FALSE(NoRise(c.J, c.J.ChainAt(c.lo), c.J.ChainAt(hi), c.D));
    }
}

TEST(NoRise, NeverCertifiesARiseOnRandomRays)
{
    std::mt19937_64 rng(20240611);
    auto uniform = [&] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
    auto power = [&](double lo, double hi) { return std::pow(10.0, lo + (hi - lo) * uniform()); };
    auto sign = [&] { return (rng() & 1) != 0 ? 1.0 : -1.0; };
    int tried = 0, held = 0;
    for (int t = 0; t < 3000; ++t) {
        Ray J{};
        switch (t % 6) {
        case 0:  // near the saddle
            J = RayFrom(sign() * power(-12, -3), rng() % 3 == 0 ? 0 : sign() * power(-16, -3));
            break;
        case 1:  // near a minimum
            J = RayFrom(sign() * (1 + sign() * power(-10, -2)), 1 + sign() * power(-10, -2));
            break;
        case 2:  // anywhere near the minima
            J = RayFrom(sign() * power(-3, 1), sign() * power(-3, 1));
            break;
        case 3:  // any gradient, zero components included
            J = Ray{sign() * power(-3, 3), sign() * power(-3, 3), rng() % 4 == 0 ? 0 : sign() * power(-320, 10),
                    rng() % 4 == 0 ? 0 : sign() * power(-320, 10)};
            break;
        case 4:  // far out
            J = Ray{sign() * power(5, 75), sign() * power(5, 150), sign() * power(-300, 60), sign() * power(-300, 120)};
            break;
        default:  // subnormal
            J = Ray{sign() * power(-320, -300), sign() * power(-320, 0), sign() * power(-324, -300),
                    sign() * power(-324, 0)};
            break;
        }
        // a binade, a scan step and a point of the binade
        int n = static_cast<int>(rng() % 60) - 40;
        double top = std::ldexp(1.0, n);
        double unit = std::ldexp(1.0, n - 53);
        double h = std::ldexp(0.5 + uniform(), n - 1 - static_cast<int>(rng() % 52));
        double b = top / 2 + std::floor(uniform() * top / unit / 4) * unit;
        double D = StepAt(h, b);
        long m = std::min(static_cast<long>(power(0, 5)), StepsBelow(b, D, top));
        if (m < 1)
            continue;
        ++tried;
        held += Certified(J, b, D, m);
    }
    // The check means something only if many stretches were certified.
    EXPECT_GT(held, tried / 2);
}

// Stretches of the scans of the descent that the certificates exist for.
TEST(NoRise, CertifiesLongStretchesOfFallingAndFlatRays)
{
    // The first ray of the falling start falls by far more than its rounding
    // at every step of the binade [512, 1000).
    Ray falling = RayFrom(0.000001, 0);
    double D = StepAt(0.00001, 512);
    EXPECT_TRUE(Certified(falling, 512, D, StepsBelow(512, D, 1000)));
    // Near its start the same ray is flat: J falls by one or two units now
    // and then, and the square of X1 - P is far below the rounding of 1.
    D = StepAt(0.00001, 0x1p-10);
    EXPECT_TRUE(Certified(falling, 0x1p-10, D, StepsBelow(0x1p-10, D, 0x1p-9)));
    D = StepAt(0.000001, 0x1p-10);
    EXPECT_TRUE(Certified(falling, 0x1p-10, D, StepsBelow(0x1p-10, D, 0x1p-9)));
    // Near the saddle: long runs of equal values.
    Ray saddle = RayFrom(1e-8, 0);
    D = StepAt(0.00001, 512);
    EXPECT_TRUE(Certified(saddle, 512, D, 100000));
    // J about 1 falling by a few units at every step, with the other square
    // large enough to move the sum's rounding.
    Ray plateau = RayFrom(0x1p-20 * 0x1.9cc8acdd22aebp0, 0x1p-23 * 0x1.a2e787fed4beep0);
    double lo = 0x1.354ba575a022bp-1;
    D = StepAt(0.00001, lo);
    EXPECT_TRUE(Certified(plateau, lo, D, 5000));
    // A level ray, the whole binade at the finest step: J is the same at
    // every point, too many to evaluate here.
    Ray level = RayFrom(0, 0);
    EXPECT_TRUE(NoRise(level, level.ChainAt(1), level.ChainAt(2 - 0x1p-52), 0x1p-52));
}

TEST(NoRise, RefusesStretchesThatAreNotWellFormed)
{
    const Ray level{0.5, 0.3, 0, 0};  // J is constant: only the form of the stretch can fail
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
        {"infinite step", lo, lo + D, INFINITY},
        {"no whole number of steps", lo, lo + 3 * D, 2 * D},
        {"step not on the binade's grid", lo, lo + 2 * 0x1p-53, 0x1p-53},
        {"ends reversed", lo + D, lo, D},
        {"equal ends", lo, lo, D},
        {"two binades", lo, 2.5, 0.5},
        {"step longer than the stretch", lo, lo + D, 2 * D},
        {"negative step lengths", -1.75, -1.5, 0.25},
        {"zero start", 0, 0x1p-1074, 0x1p-1074},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(NoRise(level, level.ChainAt(c.lo), level.ChainAt(c.hi), c.D)) << c.name;
    EXPECT_TRUE(NoRise(level, level.ChainAt(lo), level.ChainAt(lo + 3 * D), D));
}

// The line function runs with traps on overflow, invalid operations and
// division by zero, so the proof must raise none of its own.
TEST(NoRise, RaisesNoArithmeticFaultOfItsOwn)
{
    struct Case {
        const char* name;
        Ray J;
        double lo, hi, D;
    };
    // X0 goes from 0 to 2^255.875 over [1, 1.5] while X1 follows X0^2: finite
    // ends, but the range of X1 - P over the stretch squares past 2^1024.
    const double c0 = 0x1.d5818dcfba487p+256;  // 2^256.875
    const double c1 = 0x1.ae89f995ad3adp+512;  // 2^512.75
    const Case cases[] = {
        {"squares overflow between the ends", Ray{-c0, -c1, -c0, -c1}, 1, 1.5, 0x1p-20},
        {"huge gradient", Ray{1, 1, 0x1p600, -0x1p600}, 0x1p-700, 0x1.8p-700, 0x1p-740},
        {"large but moderate", Ray{0x1p200, -0x1p200, 0x1p200, 0x1p200}, 0.5, 0.75, 0x1p-30},
        {"far out", Ray{1e100, -1e100, 1e-290, 1e-200}, 0x1p40, 0x1.8p40, 0x1p-10},
        {"subnormal", Ray{1e-310, 2e-310, -1e-320, 4e-310}, 0x1p-1060, 0x1.8p-1060, 0x1p-1070},
    };
    for (const Case& c : cases) {
        Chain lo = c.J.ChainAt(c.lo);
        Chain hi = c.J.ChainAt(c.hi);
        std::feclearexcept(FE_ALL_EXCEPT);
        NoRise(c.J, lo, hi, c.D);
        EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO), 0) << c.name;
    }
    // The first stretch has finite values at its ends; the overflow would be the proof's.
    Chain lo = cases[0].J.ChainAt(1);
    Chain hi = cases[0].J.ChainAt(1.5);
    EXPECT_TRUE(std::isfinite(lo.J) && std::isfinite(hi.J));
    EXPECT_TRUE(std::isinf((hi.X1 - lo.P) * (hi.X1 - lo.P) + hi.B));
}

// A chain that is not a number fails the proof before anything else, and
// quietly: with the run's traps on, the comparison itself must not report an
// invalid operation.
TEST(NoRise, RefusesAChainThatIsNotANumberWithoutATrap)
{
    // X0 squares past the range of doubles at every step length, and X1
    // follows it to infinity from 2^1024/10^300 on: there X1 - P is not a
    // number. The chains are taken with the traps off.
    const Ray J{1e200, 0, 0, -1e300};
    const Chain infinite = J.ChainAt(1);
    const Chain nan = J.ChainAt(0x1p30);
    const Chain next = J.ChainAt(0x1p30 + 0x1p-20);
    ASSERT_TRUE(std::isinf(infinite.J));
    ASSERT_TRUE(std::isnan(nan.J) && std::isnan(next.J));
    EXPECT_EXIT(
        {
            EnableFaultReport();
            const bool certified =
                NoRise(J, nan, nan, 0x1p-20) || NoRise(J, infinite, nan, 0x1p-20) || NoRise(J, nan, next, 0x1p-20);
            std::exit(certified ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(CertificatesHold, OnlyWhileRoundingToNearest)
{
    const Ray level{0.5, 0.3, 0, 0};
    Chain lo = level.ChainAt(1);
    Chain hi = level.ChainAt(1.5);
    EXPECT_TRUE(CertificatesHold());
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        bool holds = CertificatesHold();
        bool certified = NoRise(level, lo, hi, 0x1p-20);
        std::fesetround(FE_TONEAREST);
        EXPECT_FALSE(holds) << mode;
        EXPECT_FALSE(certified) << mode;
    }
    EXPECT_TRUE(NoRise(level, lo, hi, 0x1p-20));
}

}  // namespace
