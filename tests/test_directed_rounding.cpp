// The directed roundings and intervals of the certificates against exact
// arithmetic (MPFR), on doubles at the edges of binades, subnormals, products
// and sums that fall on rounding ties, and results that underflow or overflow.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "directed_rounding.h"

namespace {

using namespace rounding;

constexpr double kInf = std::numeric_limits<double>::infinity();

// An exact real: 2200 bits hold any sum or product of two doubles, from
// 2^-2148 up to 2^2048, without rounding.
class Exact {
public:
    explicit Exact(double d)
    {
        mpfr_init2(x_, 2200);
        mpfr_set_d(x_, d, MPFR_RNDN);
    }
    Exact(const Exact& other) : Exact(0.0) { mpfr_set(x_, other.x_, MPFR_RNDN); }
    Exact& operator=(const Exact& other)
    {
        mpfr_set(x_, other.x_, MPFR_RNDN);
        return *this;
    }
    ~Exact() { mpfr_clear(x_); }

    static Exact Sum(double a, double b)
    {
        Exact r(a);
        mpfr_add_d(r.x_, r.x_, b, MPFR_RNDN);
        return r;
    }
    static Exact Product(double a, double b)
    {
        Exact r(a);
        mpfr_mul_d(r.x_, r.x_, b, MPFR_RNDN);
        return r;
    }
    mpfr_ptr get() { return x_; }
    // The doubles next below and above, or equal when the real is one.
    double Down() const { return mpfr_get_d(x_, MPFR_RNDD); }
    double Up() const { return mpfr_get_d(x_, MPFR_RNDU); }
    bool operator<(const Exact& other) const { return mpfr_less_p(x_, other.x_) != 0; }
    // The sign of this real minus d.
    int Compare(double d) const { return mpfr_cmp_d(x_, d); }
    // x = this minus d, exactly.
    Exact Minus(double d) const
    {
        Exact r(*this);
        mpfr_sub_d(r.x_, r.x_, d, MPFR_RNDN);
        return r;
    }
    // True when this real is a whole multiple of unit.
    bool MultipleOf(double unit) const
    {
        Exact q(*this);
        mpfr_div_d(q.x_, q.x_, unit, MPFR_RNDN);  // a power of two: exact
        return mpfr_integer_p(q.x_) != 0;
    }

private:
    mpfr_t x_;
};

double Next(double x) { return std::nextafter(x, kInf); }
double Previous(double x) { return std::nextafter(x, -kInf); }

// Doubles not below zero at the edges that directed rounding gets wrong:
// subnormals and the normal range's first binade, the neighbours of 1 and of
// powers of two, factors whose products and sums fall on ties (3 and 1.5
// times an odd last bit, 1 plus half an ulp), squares that underflow, and
// products and sums that overflow.
const double kPositive[] = {
    0,
    0x1p-1074,
    0x3p-1074,
    0x1.8p-1060,
    0x0.fffffffffffffp-1022,
    0x1p-1022,
    0x1.0000000000001p-1022,
    0x1.8p-538,
    0x1p-537,
    0x1.6a09e667f3bcdp-538,
    0x1p-53,
    0x1.8p-53,
    0x1p-52,
    0x1.5555555555555p-2,
    0.1,
    0x1.fffffffffffffp-1,
    1,
    0x1.0000000000001p0,
    0x1.0000000000003p0,
    1.5,
    0x1.fffffffffffffp0,
    3,
    1000.001,
    0x1.6a09e667f3bcdp511,
    0x1.fffffffffffffp511,
    0x1p512,
    0x1p1023,
    DBL_MAX,
};

// The values above with both signs.
std::vector<double> Signed()
{
    std::vector<double> all;
    for (double x : kPositive) {
        all.push_back(x);
        all.push_back(-x);
    }
    return all;
}

TEST(DirectedRounding, UpAndDownAreTheNeighbouringDoubles)
{
    std::vector<double> all = Signed();
    all.insert(all.end(), {kInf, -kInf});
    for (double x : all) {
        if (x == kInf)
            EXPECT_EQ(Up(x), kInf);
        else
            EXPECT_EQ(Up(x), Next(x)) << std::hexfloat << x;
        if (x == -kInf)
            EXPECT_EQ(Down(x), -kInf);
        else
            EXPECT_EQ(Down(x), Previous(x)) << std::hexfloat << x;
    }
    EXPECT_EQ(Up(-kInf), -DBL_MAX);
    EXPECT_EQ(Down(kInf), DBL_MAX);
    EXPECT_TRUE(std::isnan(Up(std::nan(""))));
    EXPECT_TRUE(std::isnan(Down(std::nan(""))));
}

TEST(DirectedRounding, UlpIsTheSpacingOfDoublesJustAboveTheMagnitude)
{
    for (double x : Signed()) {
        double m = std::fabs(x);
        // Above DBL_MAX there is no double: the spacing is the top binade's.
        double spacing = m == DBL_MAX ? m - Previous(m) : Next(m) - m;
        EXPECT_EQ(Ulp(x), spacing) << std::hexfloat << x;
    }
}

TEST(DirectedRounding, InverseOfAPowerOfTwoIsExact)
{
    // The powers of two whose inverse is normal: the units the grid divides by.
    for (int k = -1022; k <= 1022; ++k)
        EXPECT_EQ(Inverse(std::ldexp(1.0, k)), std::ldexp(1.0, -k)) << k;
}

// The sum is widened only where it was rounded, so its bounds are exactly the
// directed roundings of the exact sum, ties, underflow and overflow included.
TEST(DirectedRounding, SumBoundsAreTheDirectedRoundingsOfTheExactSum)
{
    const std::vector<double> all = Signed();
    for (double a : all) {
        for (double b : all) {
            const Exact sum = Exact::Sum(a, b);
            EXPECT_EQ(SumDown(a, b), sum.Down()) << std::hexfloat << a << " + " << b;
            EXPECT_EQ(SumUp(a, b), sum.Up()) << std::hexfloat << a << " + " << b;
        }
    }
    // 1 + 2^-53 is a tie that rounds down to 1; 1 + 3*2^-53 one that rounds up.
    EXPECT_EQ(SumDown(1, 0x1p-53), 1);
    EXPECT_EQ(SumUp(1, 0x1p-53), 1 + 0x1p-52);
    EXPECT_EQ(SumDown(1 + 0x1p-52, 0x1p-53), 1 + 0x1p-52);
    EXPECT_EQ(SumUp(1 + 0x1p-52, 0x1p-53), 1 + 0x1p-51);
}

// A product is widened by one step beyond its rounding: the bound lies on
// its side of the exact product, at most one double past its directed
// rounding. A product that underflows to zero keeps its sign.
TEST(DirectedRounding, ProductBoundsEncloseTheExactProductWithinOneStep)
{
    const std::vector<double> all = Signed();
    for (double a : all) {
        for (double b : all) {
            const Exact product = Exact::Product(a, b);
            const double down = MulDown(a, b);
            const double up = MulUp(a, b);
            EXPECT_LE(product.Compare(up), 0) << std::hexfloat << a << " * " << b << " up " << up;
            EXPECT_GE(product.Compare(down), 0) << std::hexfloat << a << " * " << b << " down " << down;
            EXPECT_LE(up, Next(product.Up())) << std::hexfloat << a << " * " << b;
            EXPECT_GE(down, Previous(product.Down())) << std::hexfloat << a << " * " << b;
        }
    }
    // 1.5 * (1 + 2^-52) is a tie that rounds up, 3 * (1 + 2^-52) another.
    EXPECT_LT(MulDown(1.5, 1 + 0x1p-52), 1.5 + 0x1.8p-52);
    EXPECT_LT(MulDown(3, 1 + 0x1p-52), 3 + 0x1.8p-51);
    // Products of opposite signs that underflow to -0.
    EXPECT_EQ(MulDown(0x1p-600, -0x1p-600), -0x1p-1074);
    EXPECT_EQ(MulUp(-0x1p-600, 0x1p-600), 0);
    EXPECT_EQ(MulUp(-0x1p-600, -0x1p-600), 0x1p-1074);
}

// The same for quotients, by every divisor but zero, and square roots: a
// quotient that underflows to zero keeps its sign, and a root's lower bound
// is never below zero.
TEST(DirectedRounding, QuotientAndRootBoundsEncloseTheExactValuesWithinOneStep)
{
    const std::vector<double> all = Signed();
    for (double a : all) {
        for (double b : all) {
            if (b == 0)
                continue;
            Exact quotient(a);
            mpfr_div_d(quotient.get(), quotient.get(), b, MPFR_RNDN);
            const double down = DivDown(a, b), up = DivUp(a, b);
            EXPECT_LE(quotient.Compare(up), 0) << std::hexfloat << a << " / " << b << " up " << up;
            EXPECT_GE(quotient.Compare(down), 0) << std::hexfloat << a << " / " << b << " down " << down;
            EXPECT_LE(up, Next(quotient.Up())) << std::hexfloat << a << " / " << b;
            EXPECT_GE(down, Previous(quotient.Down())) << std::hexfloat << a << " / " << b;
        }
        if (a >= 0) {
            Exact root(a);
            mpfr_sqrt(root.get(), root.get(), MPFR_RNDN);
            EXPECT_LE(root.Compare(SqrtUp(a)), 0) << std::hexfloat << a;
            EXPECT_GE(root.Compare(SqrtDown(a)), 0) << std::hexfloat << a;
            EXPECT_GE(SqrtDown(a), 0);
        }
    }
    // Quotients that underflow to -0 and +0.
    EXPECT_EQ(DivDown(0x1p-600, -0x1p600), -0x1p-1074);
    EXPECT_EQ(DivUp(0x1p-600, -0x1p600), 0);
    EXPECT_EQ(DivUp(-0x1p-600, -0x1p600), 0x1p-1074);
    EXPECT_EQ(DivDown(-0x1p-600, -0x1p600), 0);
}

// The bounds of sums and products of bounds not below zero are widened
// whether or not the operation was exact.
TEST(DirectedRounding, UpperBoundsOfPositiveBoundsLieAbove)
{
    for (double a : kPositive) {
        for (double b : kPositive) {
            const Exact sum = Exact::Sum(a, b);
            const Exact product = Exact::Product(a, b);
            EXPECT_LT(sum.Compare(AddUp(a, b)), 0) << std::hexfloat << a << " + " << b;
            EXPECT_LE(AddUp(a, b), Next(sum.Up())) << std::hexfloat << a << " + " << b;
            EXPECT_LT(product.Compare(TimesUp(a, b)), 0) << std::hexfloat << a << " * " << b;
            EXPECT_LE(TimesUp(a, b), Next(product.Up())) << std::hexfloat << a << " * " << b;
        }
    }
}

// Intervals with ends of every sign, from the edge values: the same end twice,
// both ends of one sign, and ends on both sides of zero.
std::vector<Interval> Intervals()
{
    const double ends[] = {0,
                           0x1p-1074,
                           0x1.8p-538,
                           0x1p-53,
                           0.1,
                           0x1.fffffffffffffp-1,
                           1,
                           0x1.0000000000001p0,
                           1.5,
                           3,
                           0x1.fffffffffffffp511,
                           DBL_MAX};
    std::vector<double> all;
    for (double x : ends) {
        all.push_back(x);
        all.push_back(-x);
    }
    std::vector<Interval> intervals;
    for (double lo : all)
        for (double hi : all)
            if (lo <= hi)
                intervals.push_back({lo, hi});
    return intervals;
}

// The smallest and the largest of the exact products of the corners.
struct Extremes {
    Exact least, most;
};

Extremes CornerProducts(Interval x, Interval y)
{
    Extremes e{Exact::Product(x.lo, y.lo), Exact::Product(x.lo, y.lo)};
    for (double a : {x.lo, x.hi}) {
        for (double b : {y.lo, y.hi}) {
            Exact p = Exact::Product(a, b);
            if (p < e.least)
                e.least = p;
            if (e.most < p)
                e.most = p;
        }
    }
    return e;
}

// The enclosure holds the exact range and is at most one double wider on
// each side than its directed rounding.
void ExpectEncloses(Interval got, const Extremes& exact, Interval x, Interval y, const char* what)
{
    EXPECT_GE(exact.least.Compare(got.lo), 0)
        << what << std::hexfloat << " [" << x.lo << ", " << x.hi << "] [" << y.lo << ", " << y.hi << "] lo " << got.lo;
    EXPECT_LE(exact.most.Compare(got.hi), 0)
        << what << std::hexfloat << " [" << x.lo << ", " << x.hi << "] [" << y.lo << ", " << y.hi << "] hi " << got.hi;
    EXPECT_GE(got.lo, Previous(exact.least.Down())) << what;
    EXPECT_LE(got.hi, Next(exact.most.Up())) << what;
}

TEST(DirectedRounding, IntervalProductsEncloseEveryExactProduct)
{
    const std::vector<Interval> intervals = Intervals();
    for (Interval x : intervals) {
        for (Interval y : intervals)
            ExpectEncloses(Product(x, y), CornerProducts(x, y), x, y, "product");
        // The square ranges over x*x alone, from 0 where x holds 0.
        Extremes square = CornerProducts(x, x);
        if (x.lo < 0 && x.hi > 0)
            square.least = Exact(0);
        ExpectEncloses(Square(x), square, x, x, "square");
        for (double a : Signed())
            ExpectEncloses(Scaled(a, x), CornerProducts({a, a}, x), {a, a}, x, "scaled");
    }
}

TEST(DirectedRounding, IntervalDifferencesEncloseEveryExactDifference)
{
    const std::vector<Interval> intervals = Intervals();
    for (Interval x : intervals) {
        for (Interval y : intervals) {
            const Interval d = Difference(x, y);
            EXPECT_EQ(d.lo, Exact::Sum(x.lo, -y.hi).Down()) << std::hexfloat << x.lo << " - " << y.hi;
            EXPECT_EQ(d.hi, Exact::Sum(x.hi, -y.lo).Up()) << std::hexfloat << x.hi << " - " << y.lo;
        }
    }
}

// Bounds within 2^52 units are moved inward, never past the nearest multiple
// of the unit; bounds farther out are left alone. Units from the smallest
// subnormal to the largest spacing of finite doubles.
TEST(DirectedRounding, GridBoundsAreTheNearestMultiplesOfTheUnit)
{
    const double units[] = {0x1p-1074, 0x1p-1073, 0x1p-1023, 0x1p-1022, 0x1p-1021, 0x1p-60,
                            0x1p-52,   1,         0x1p60,    0x1p900,   0x1p971};
    const double multiples[] = {0,        0.25,       0.5,          0.75,   1,          1.5,    2.5,      3,
                                1000.001, 0x1p52 - 1, 0x1p52 - 0.5, 0x1p52, 0x1p52 + 2, 0x1p60, 0x1p-1000};
    for (double unit : units) {
        for (double m : multiples) {
            for (double x : {m * unit, -m * unit, Next(m * unit), Previous(m * unit)}) {
                const double up = GridUp(x, unit);
                const double down = GridDown(x, unit);
                if (!(std::fabs(x) < unit * 0x1p52)) {
                    EXPECT_EQ(up, x) << std::hexfloat << x << " unit " << unit;
                    EXPECT_EQ(down, x) << std::hexfloat << x << " unit " << unit;
                    continue;
                }
                // Never past the nearest multiple, so no change of the node is lost.
                EXPECT_TRUE(Exact(up).MultipleOf(unit)) << std::hexfloat << x << " unit " << unit;
                EXPECT_LT(Exact(up).Minus(unit).Compare(x), 0) << std::hexfloat << x << " unit " << unit;
                EXPECT_TRUE(Exact(down).MultipleOf(unit)) << std::hexfloat << x << " unit " << unit;
                EXPECT_GT(Exact(down).Minus(-unit).Compare(x), 0) << std::hexfloat << x << " unit " << unit;
                // And onto it, unless x is so far below the unit that x/unit
                // underflows to zero: then the bound moves to zero only.
                if (x / unit != 0) {
                    EXPECT_GE(up, x) << std::hexfloat << x << " unit " << unit;
                    EXPECT_LE(down, x) << std::hexfloat << x << " unit " << unit;
                }
            }
        }
    }
}

}  // namespace
