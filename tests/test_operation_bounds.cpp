// The interval rules of the operations against exact arithmetic (MPFR): the
// library's functions within the errors their rows state, on this
// processor's variants of them; every rule's exact range holding the exact
// values, its computed range the evaluations, and its slope every difference
// quotient (the mean value theorem the proofs rest on), over random
// intervals of every sign, through zero, at the extremes of sin and cos and
// next to domain edges; and the refusals where no bound is safe.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "operation_bounds.h"

namespace {

using bounds::Interval;

Interval Point(double x) { return {x, x}; }

// An exact real, or one far more precise than a double: 2200 bits hold any
// sum or product of two doubles.
class Real {
public:
    Real() { mpfr_init2(x_, 2200); }
    explicit Real(double d) : Real() { mpfr_set_d(x_, d, MPFR_RNDN); }
    Real(const Real& o) : Real() { mpfr_set(x_, o.x_, MPFR_RNDN); }
    Real& operator=(const Real& o)
    {
        mpfr_set(x_, o.x_, MPFR_RNDN);
        return *this;
    }
    ~Real() { mpfr_clear(x_); }
    mpfr_ptr get() { return x_; }
    mpfr_srcptr get() const { return x_; }
    double Nearest() const { return mpfr_get_d(x_, MPFR_RNDN); }
    bool Within(Interval r) const { return mpfr_cmp_d(x_, r.lo) >= 0 && mpfr_cmp_d(x_, r.hi) <= 0; }
    bool IsFinite() const { return mpfr_number_p(x_) != 0; }

private:
    mpfr_t x_;
};

// The exact op on the doubles a and b (a^k for PowInt); false where it has
// no real value.
bool Exact(Op op, double a, double b, int k, Real& r)
{
    mpfr_ptr x = r.get();
    const Real A(a), B(b);
    // The library's functions to 300 bits, far beyond any error of theirs
    // the checks compare with; the arithmetic exactly.
    mpfr_set_prec(x, bounds::RoundingOf(op) == bounds::Rounding::kLibrary ? 300 : 2200);
    switch (op) {
    case Op::kAdd: mpfr_add(x, A.get(), B.get(), MPFR_RNDN); break;
    case Op::kSub: mpfr_sub(x, A.get(), B.get(), MPFR_RNDN); break;
    case Op::kMul: mpfr_mul(x, A.get(), B.get(), MPFR_RNDN); break;
    case Op::kDiv: mpfr_div(x, A.get(), B.get(), MPFR_RNDN); break;
    case Op::kNeg: mpfr_neg(x, A.get(), MPFR_RNDN); break;
    case Op::kPowInt: mpfr_pow_si(x, A.get(), k, MPFR_RNDN); break;
    case Op::kPow: mpfr_pow(x, A.get(), B.get(), MPFR_RNDN); break;
    case Op::kSqrt: mpfr_sqrt(x, A.get(), MPFR_RNDN); break;
    case Op::kAbs: mpfr_abs(x, A.get(), MPFR_RNDN); break;
    case Op::kExp: mpfr_exp(x, A.get(), MPFR_RNDN); break;
    case Op::kLog: mpfr_log(x, A.get(), MPFR_RNDN); break;
    case Op::kSin: mpfr_sin(x, A.get(), MPFR_RNDN); break;
    case Op::kCos: mpfr_cos(x, A.get(), MPFR_RNDN); break;
    case Op::kTan: mpfr_tan(x, A.get(), MPFR_RNDN); break;
    case Op::kAtan: mpfr_atan(x, A.get(), MPFR_RNDN); break;
    case Op::kSinh: mpfr_sinh(x, A.get(), MPFR_RNDN); break;
    case Op::kCosh: mpfr_cosh(x, A.get(), MPFR_RNDN); break;
    case Op::kTanh: mpfr_tanh(x, A.get(), MPFR_RNDN); break;
    case Op::kSgn: mpfr_set_si(x, a > 0 ? 1 : a < 0 ? -1 : 0, MPFR_RNDN); break;
    default: return false;
    }
    return r.IsFinite();
}

// op on doubles as the tape evaluates it: the table's value column.
double Evaluated(Op op, double a, double b, int k)
{
    [[maybe_unused]] constexpr double c = 0, x = 0, y = 0;
    switch (op) {
#define DESCENT_OP_VALUE(name, text, arity, lanes, faults, value, ...) \
    case Op::k##name: return (value);
        DESCENT_OPERATIONS(DESCENT_OP_VALUE)
#undef DESCENT_OP_VALUE
    }
    (void)k;
    return NAN;
}

// The error of c against the exact y in units in the last place of y: the
// spacing of doubles at |y|, 2^-1074 below the normal range.
double UlpsOff(double c, const Real& y)
{
    Real d(c);
    mpfr_sub(d.get(), d.get(), y.get(), MPFR_RNDN);
    mpfr_abs(d.get(), d.get(), MPFR_RNDN);
    long e = mpfr_zero_p(y.get()) ? -1074 : mpfr_get_exp(y.get()) - 1 - 52;
    if (e < -1074)
        e = -1074;
    mpfr_mul_2si(d.get(), d.get(), -e, MPFR_RNDN);
    return mpfr_get_d(d.get(), MPFR_RNDU);
}

std::mt19937_64& Random()
{
    static std::mt19937_64 rng(20250612);
    return rng;
}
double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(Random()); }
double LogUniform(double lo, double hi) { return std::exp(Uniform(std::log(lo), std::log(hi))); }
double Signed(double x) { return Random()() & 1 ? x : -x; }

// Arguments of each library function where its behaviour changes: small and
// large magnitudes, both signs, subnormal results, next to multiples of
// pi/2, next to 1.
std::vector<double> ArgumentsOf(Op op, int n)
{
    std::vector<double> x;
    for (int i = 0; i < n; ++i) {
        switch (op) {
        case Op::kExp: x.push_back(i % 4 == 0 ? Uniform(-745, -700) : Signed(LogUniform(1e-20, 709.7))); break;
        case Op::kLog:
            x.push_back(i % 4 == 0   ? 1 + Signed(LogUniform(1e-16, 0.5))
                        : i % 4 == 1 ? LogUniform(4.9e-324, 2.2e-308)
                                     : LogUniform(1e-300, 1e300));
            break;
        case Op::kSin:
        case Op::kCos:
        case Op::kTan:
            // next to multiples of pi/2, and anywhere up to 2^26
            x.push_back(i % 3 == 0 ? std::floor(Uniform(-4e7, 4e7)) * (M_PI / 2) + Signed(LogUniform(1e-12, 0.1))
                                   : Signed(LogUniform(1e-20, 0x1p26)));
            break;
        case Op::kAtan: x.push_back(Signed(LogUniform(1e-20, 1e300))); break;
        case Op::kSinh:
        case Op::kCosh: x.push_back(Signed(LogUniform(1e-20, 710.4))); break;
        case Op::kTanh: x.push_back(Signed(LogUniform(1e-20, 40))); break;
        default: break;
        }
    }
    return x;
}

constexpr Op kLibrary[] = {Op::kExp,  Op::kLog,  Op::kSin,  Op::kCos, Op::kTan,
                           Op::kAtan, Op::kSinh, Op::kCosh, Op::kTanh};

// Each library function that runs here, its FMA variant where the processor
// has one, errs by no more than its row states, and the exact value lies in
// the enclosure of its value. The largest errors measured are printed.
TEST(LibraryBounds, TheFunctionsThatRunErrWithinTheirStatedUlps)
{
    ASSERT_TRUE(bounds::kLibraryBoundsHold);
    for (Op op : kLibrary) {
        double worst = 0;
        for (double a : ArgumentsOf(op, 20000)) {
            Real y;
            const double c = Evaluated(op, a, 0, 0);
            if (!Exact(op, a, 0, 0, y) || !std::isfinite(c))
                continue;
            const double off = UlpsOff(c, y);
            worst = std::max(worst, off);
            EXPECT_LE(off, bounds::UlpsOf(op)) << OpText(op) << std::hexfloat << "(" << a << ") = " << c;
            EXPECT_TRUE(y.Within(bounds::AroundLibraryValue(c, bounds::UlpsOf(op))))
                << OpText(op) << std::hexfloat << "(" << a << ")";
        }
        std::printf("%-5s largest error %.3f ulps, bound %d\n", OpText(op), worst, bounds::UlpsOf(op));
    }
    // pow over bases and exponents whose powers are finite
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
        const double a = i % 3 == 0 ? 1 + Signed(LogUniform(1e-15, 0.5)) : LogUniform(1e-10, 1e10);
        const double b = Uniform(-30, 30);
        Real y;
        const double c = std::pow(a, b);
        if (!Exact(Op::kPow, a, b, 0, y) || !std::isfinite(c))
            continue;
        const double off = UlpsOff(c, y);
        worst = std::max(worst, off);
        EXPECT_LE(off, bounds::UlpsOf(Op::kPow)) << std::hexfloat << "pow(" << a << ", " << b << ") = " << c;
    }
    std::printf("pow   largest error %.3f ulps, bound %d\n", worst, bounds::UlpsOf(Op::kPow));
}

// The units in the last place at x: the spacing of doubles of its binade,
// 2^-1074 below the normal range.
double UlpAt(double x)
{
    if (x == 0)
        return 0x1p-1074;
    return std::ldexp(1.0, std::max(std::ilogb(x), -1022) - 52);
}

// What the error bounds claim, against the definition of a unit in the last
// place, on magnitudes from subnormal to huge and next to powers of two: a
// library function's enclosure of the exact value from a computed one holds
// every real within its ulps of it, and the bound of one evaluation covers
// its ulps (half a unit for a rounding to nearest) of every exact value up
// to the magnitude given.
TEST(LibraryBounds, TheErrorBoundsCoverTheirUnitsInTheLastPlace)
{
    const double magnitudes[] = {
        0x1p-1074, 0x1p-1060, 0x1.8p-1023, 0x1p-1022, 0x1.0000000000001p-1022, 1e-300, 0x1p-1, 0x1.fffffffffffffp-1, 1,
        1.5,       3,         1e10,        0x1p1000,  0x1.fffffffffffffp1000};
    for (Op op : {Op::kExp, Op::kLog, Op::kSin, Op::kPow, Op::kSinh, Op::kTanh}) {
        const int ulps = bounds::UlpsOf(op);
        for (double m : magnitudes) {
            for (double c : {m, -m}) {
                // The reals ulps units away from c, and as far towards zero
                // as the smaller units below a power of two allow.
                Real away(c), towards(c);
                mpfr_add_d(away.get(), away.get(), std::copysign(ulps * UlpAt(c), c), MPFR_RNDN);
                mpfr_sub_d(towards.get(), towards.get(), std::copysign(ulps * UlpAt(c) / 2, c), MPFR_RNDN);
                const Interval around = bounds::AroundLibraryValue(c, ulps);
                EXPECT_TRUE(away.Within(around)) << OpText(op) << std::hexfloat << " at " << c;
                EXPECT_TRUE(towards.Within(around)) << OpText(op) << std::hexfloat << " at " << c;
            }
            EXPECT_GE(bounds::Error(op, m), ulps * UlpAt(m)) << OpText(op) << std::hexfloat << " of " << m;
        }
    }
    for (Op op : {Op::kAdd, Op::kMul, Op::kDiv, Op::kSqrt})
        for (double m : magnitudes)
            EXPECT_GE(bounds::Error(op, m), UlpAt(m) / 2) << OpText(op) << std::hexfloat << " of " << m;
    EXPECT_EQ(bounds::Error(Op::kNeg, 1e300), 0);
    EXPECT_EQ(bounds::Error(Op::kAbs, 1e300), 0);
}

// An interval of operands for op: of one sign, through zero, tiny, huge,
// next to domain edges and, for sin and cos, over their extremes.
Interval IntervalFor(Op op, int operand)
{
    auto around = [](double c, double w) { return Interval{c - w, c + w}; };
    const int kind = static_cast<int>(Random()() % 6);
    const double scale = std::ldexp(1.0, static_cast<int>(Random()() % 40) - 20);
    Interval r;
    switch (kind) {
    case 0: r = {Signed(scale), 0}; break;                                     // to zero
    case 1: r = around(Signed(scale), scale * LogUniform(1e-12, 0.9)); break;  // one sign
    case 2: r = around(Signed(scale) * 1e-3, scale); break;                    // through zero
    case 3: r = around(Signed(scale), scale * 1e-15); break;                   // a few doubles wide
    case 4: {
        const double p = Signed(LogUniform(1e-300, 1e300));
        r = {p, p};  // one point
        break;
    }
    default: r = around(Signed(LogUniform(1e-10, 1e10)), LogUniform(1e-10, 1e3)); break;
    }
    if (r.lo > r.hi)
        std::swap(r.lo, r.hi);
    // Domains and the ranges where the functions are finite.
    switch (op) {
    case Op::kSqrt:
    case Op::kLog:
        if (kind % 2 == 0) {
            r = {std::fabs(r.lo), std::fabs(r.lo) + std::fabs(r.hi)};
        }
        break;
    case Op::kPow:
        if (operand == 0)
            r = {std::fabs(r.lo) + 1e-3, std::fabs(r.lo) + 1e-3 + std::min(std::fabs(r.hi - r.lo), 100.0)};
        else if (kind == 4)  // no exponent so tiny that powers differ from 1 past 300 bits
            r = Point(Uniform(-20, 20));
        else
            r = {std::max(r.lo, -20.0), std::min(std::max(r.hi, -20.0), 20.0)};
        break;
    case Op::kExp:
    case Op::kSinh:
    case Op::kCosh: r = {std::max(r.lo, -700.0), std::min(std::max(r.hi, -700.0), 700.0)}; break;
    case Op::kSin:
    case Op::kCos:
    case Op::kTan:
        if (kind == 5)  // over an extreme or a pole
            r = around(std::floor(Uniform(-1e6, 1e6)) * (M_PI / 2), LogUniform(1e-9, 2));
        break;
    case Op::kPowInt: r = {std::max(r.lo, -1e4), std::min(std::max(r.hi, -1e4), 1e4)}; break;
    default: break;
    }
    if (r.lo > r.hi)
        std::swap(r.lo, r.hi);
    return r;
}

// Points of an interval: both ends, zero where it holds it, and random ones.
std::vector<double> PointsOf(Interval r, int n)
{
    std::vector<double> p{r.lo, r.hi};
    if (r.lo < 0 && r.hi > 0)
        p.push_back(0);
    for (int i = 0; i < n; ++i) {
        const double t = Uniform(r.lo, r.hi);
        p.push_back(std::min(std::max(t, r.lo), r.hi));
    }
    return p;
}

struct RuleCase {
    Op op;
    int k;  // the exponent of a whole power
};

const RuleCase kRules[] = {
    {Op::kAdd, 0},    {Op::kSub, 0},    {Op::kMul, 0},    {Op::kDiv, 0},     {Op::kNeg, 0}, {Op::kPowInt, 2},
    {Op::kPowInt, 3}, {Op::kPowInt, 4}, {Op::kPowInt, 7}, {Op::kPowInt, 64}, {Op::kPow, 0}, {Op::kSqrt, 0},
    {Op::kAbs, 0},    {Op::kExp, 0},    {Op::kLog, 0},    {Op::kSin, 0},     {Op::kCos, 0}, {Op::kTan, 0},
    {Op::kAtan, 0},   {Op::kSinh, 0},   {Op::kCosh, 0},   {Op::kTanh, 0},    {Op::kSgn, 0},
};

// For every rule, over random boxes of operands: the exact value at every
// point is in Range, the evaluation in Computed, and the exact difference
// quotient of each operand between two points in Slope; each where the rule
// gives an enclosure. Enough of them must, for the check to mean something.
TEST(IntervalRules, EncloseTheExactValuesTheEvaluationsAndTheSlopes)
{
    for (const RuleCase& rule : kRules) {
        SCOPED_TRACE(OpText(rule.op) + std::string(" k=") + std::to_string(rule.k));
        const bool binary = OpArity(rule.op) == 2;
        int enclosed = 0, tried = 0;
        for (int t = 0; t < 600; ++t) {
            const Interval A = IntervalFor(rule.op, 0);
            const Interval B = binary ? IntervalFor(rule.op, 1) : A;
            const Interval range = bounds::Range(rule.op, A, B, rule.k);
            const Interval computed = bounds::Computed(rule.op, A, B, rule.k);
            const Interval slope_a = bounds::Slope(rule.op, 0, A, B, rule.k);
            const Interval slope_b = binary ? bounds::Slope(rule.op, 1, A, B, rule.k) : Interval{0, 0};
            ++tried;
            enclosed += bounds::Encloses(range);
            const std::vector<double> as = PointsOf(A, 6);
            const std::vector<double> bs = binary ? PointsOf(B, 3) : std::vector<double>{A.lo};
            for (double a : as) {
                for (double b : bs) {
                    Real y;
                    const bool real = Exact(rule.op, a, b, rule.k, y);
                    if (bounds::Encloses(range) && real) {
                        EXPECT_TRUE(y.Within(range))
                            << std::hexfloat << "Range [" << A.lo << ", " << A.hi << "] [" << B.lo << ", " << B.hi
                            << "] at " << a << ", " << b << ": [" << range.lo << ", " << range.hi << "]";
                    }
                    const double v = Evaluated(rule.op, a, b, rule.k);
                    if (bounds::Encloses(computed) && std::isfinite(v)) {
                        EXPECT_TRUE(v >= computed.lo && v <= computed.hi)
                            << std::hexfloat << "Computed [" << A.lo << ", " << A.hi << "] [" << B.lo << ", " << B.hi
                            << "] at " << a << ", " << b << " = " << v << ": [" << computed.lo << ", " << computed.hi
                            << "]";
                    }
                    // The difference quotients towards the first point of
                    // each operand.
                    for (int operand = 0; operand < (binary ? 2 : 1); ++operand) {
                        const Interval slope = operand == 0 ? slope_a : slope_b;
                        const double a0 = operand == 0 ? as[0] : a, b0 = operand == 0 ? b : bs[0];
                        if (!bounds::Encloses(slope) || (operand == 0 ? a0 == a : b0 == b))
                            continue;
                        Real y0, y1;
                        if (!Exact(rule.op, a0, b0, rule.k, y0) || !Exact(rule.op, a, b, rule.k, y1))
                            continue;
                        Real q;
                        mpfr_sub(q.get(), y1.get(), y0.get(), MPFR_RNDN);
                        Real step(operand == 0 ? a : b);
                        mpfr_sub_d(step.get(), step.get(), operand == 0 ? a0 : b0, MPFR_RNDN);
                        mpfr_div(q.get(), q.get(), step.get(), MPFR_RNDN);
                        EXPECT_TRUE(q.Within(slope))
                            << std::hexfloat << "Slope " << operand << " [" << A.lo << ", " << A.hi << "] [" << B.lo
                            << ", " << B.hi << "] between " << a0 << ", " << b0 << " and " << a << ", " << b << ": ["
                            << slope.lo << ", " << slope.hi << "]";
                    }
                }
            }
        }
        EXPECT_GT(enclosed, tried / 3);
    }
}

// A whole power is k - 1 roundings: its error bound holds at every k the
// language has, on magnitudes from tiny to huge.
TEST(IntervalRules, AWholePowersChainErrsWithinItsBound)
{
    for (int k = 2; k <= 64; ++k) {
        for (int i = 0; i < 200; ++i) {
            const double x = Signed(LogUniform(0x1p-1000 / k, std::pow(0x1p1000, 1.0 / k)));
            Real y;
            ASSERT_TRUE(Exact(Op::kPowInt, x, 0, k, y));
            const double c = WholePower(x, k);
            Real error(c);
            mpfr_sub(error.get(), error.get(), y.get(), MPFR_RNDN);
            mpfr_abs(error.get(), error.get(), MPFR_RNDN);
            EXPECT_LE(mpfr_cmp_d(error.get(), bounds::Error(Op::kPowInt, std::fabs(y.Nearest()) * (1 + 0x1p-50), k)), 0)
                << std::hexfloat << x << "^" << k;
        }
    }
}

// The edges of what a rule can enclose: a domain's edge or a pole inside
// the interval, no bounded slope, a trigonometric function too far out.
TEST(IntervalRules, RefuseWhereNoEnclosureIsSafe)
{
    struct Case {
        const char* name;
        Op op;
        int what;  // 0 Range, 1 Computed, 2 the slope by a, 3 by b
        Interval a, b;
    };
    const double kFar = 0x1p27;
    const Case cases[] = {
        {"log of an interval through 0", Op::kLog, 0, {-1, 2}, {}},
        {"log of an interval from 0", Op::kLog, 0, {0, 2}, {}},
        {"sqrt of an interval through 0", Op::kSqrt, 1, {-1e-300, 4}, {}},
        {"quotient by an interval through 0", Op::kDiv, 0, {1, 2}, {-1, 1}},
        {"quotient by an interval from 0", Op::kDiv, 1, {1, 2}, {0, 1}},
        {"slope of a quotient by an interval through 0", Op::kDiv, 3, {1, 2}, {-0.5, 1}},
        {"slope of sqrt at 0", Op::kSqrt, 2, {0, 1}, {}},
        {"slope of sgn across 0", Op::kSgn, 2, {-1, 1}, {}},
        {"tan over a pole", Op::kTan, 0, {1.5, 1.6}, {}},
        {"tan next to a pole", Op::kTan, 0, {M_PI / 2 - 1e-17, M_PI / 2}, {}},
        {"tan wider than a period", Op::kTan, 0, {0, 3.5}, {}},
        {"pow of a base through 0", Op::kPow, 0, {-1, 2}, {0.5, 0.5}},
        {"pow of a base from 0", Op::kPow, 1, {0, 2}, {0.5, 0.5}},
        {"sin beyond 2^26", Op::kSin, 0, {kFar, kFar + 1}, {}},
        {"cos beyond 2^26", Op::kCos, 1, {-kFar - 1, -kFar}, {}},
        {"exp that overflows", Op::kExp, 0, {700, 710}, {}},
        {"cosh that overflows", Op::kCosh, 1, {-720, 1}, {}},
        {"a product that overflows", Op::kMul, 0, {1e200, 1e200}, {1e200, 1e200}},
        {"a leaf", Op::kX, 0, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        const Interval b = OpArity(c.op) == 2 ? c.b : c.a;
        const Interval r = c.what == 0   ? bounds::Range(c.op, c.a, b)
                           : c.what == 1 ? bounds::Computed(c.op, c.a, b)
                                         : bounds::Slope(c.op, c.what - 2, c.a, b);
        EXPECT_FALSE(bounds::Encloses(r)) << c.name << ": [" << r.lo << ", " << r.hi << "]";
    }
    // And just inside those edges, they enclose.
    EXPECT_TRUE(bounds::Encloses(bounds::Range(Op::kLog, {1e-300, 2}, {})));
    EXPECT_TRUE(bounds::Encloses(bounds::Range(Op::kTan, {1.5, 1.57}, {})));
    EXPECT_TRUE(bounds::Encloses(bounds::Range(Op::kSin, {kFar / 4, kFar / 4 + 1}, {})));
    EXPECT_TRUE(bounds::Encloses(bounds::Slope(Op::kSqrt, 0, {0x1p-1074, 1}, {})));
}

// sin and cos over their extremes reach them, and their ranges stay within
// [-1, 1]; a wide interval gives the whole of it.
TEST(IntervalRules, SinAndCosReachTheExtremesTheyCross)
{
    const Interval over_max = bounds::Range(Op::kSin, {1.5, 1.6}, {});
    EXPECT_EQ(over_max.hi, 1);
    EXPECT_LT(over_max.lo, std::sin(1.5));
    const Interval over_min = bounds::Range(Op::kCos, {3.1, 3.2}, {});
    EXPECT_EQ(over_min.lo, -1);
    const Interval monotone = bounds::Range(Op::kSin, {0.5, 1.5}, {});
    EXPECT_LT(monotone.hi, 1);
    EXPECT_GT(monotone.lo, 0.47);
    const Interval wide = bounds::Range(Op::kCos, {-10, 10}, {});
    EXPECT_EQ(wide.lo, -1);
    EXPECT_EQ(wide.hi, 1);
}

}  // namespace
