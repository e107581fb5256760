// Directed rounding and interval arithmetic on binary64 doubles: the bounds
// that the certificates of scan_certificate.cpp build their proofs from. Each
// bound is a double on the named side of the exact real result, whatever the
// rounding of the operation it comes from.
#pragma once
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bits.h"

// Every bound and every proof built on them reasons about the exact rounding
// of each operation: one binary64 operation rounded to nearest, with
// infinities and NaN kept and no reordering. A build that breaks it does not
// compile.
static_assert(std::numeric_limits<double>::is_iec559, "the certificates need IEEE binary64 doubles");
static_assert(FLT_EVAL_METHOD == 0, "the certificates need doubles evaluated without excess precision");
#if defined(__FAST_MATH__) || defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || \
    (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the certificates need exact IEEE arithmetic; build them without fast-math or its parts"
#endif

namespace rounding {

constexpr double kEta = 0x1p-1074;  // smallest subnormal: the rounding unit of tiny products

// The double next above x; -inf becomes the most negative double.
inline double Up(double x)
{
    if (!(x < std::numeric_limits<double>::infinity()))  // +inf and NaN stay
        return x;
    if (x == 0)
        return kEta;
    auto bits = BitCast<std::uint64_t>(x);
    return BitCast<double>(x > 0 ? bits + 1 : bits - 1);
}

// The double next below x.
inline double Down(double x) { return -Up(-x); }

// Spacing of the doubles just above |x|: every double of magnitude at least
// |x| is a multiple of it, and no two neighbours up to |x| are farther apart.
inline double Ulp(double x)
{
    auto e = BitCast<std::uint64_t>(std::fabs(x)) >> 52;  // biased exponent
    if (e > 52)
        return BitCast<double>((e - 52) << 52);
    return BitCast<double>(std::uint64_t{1} << (e > 0 ? e - 1 : 0));
}

// 1/x for a normal power of two x, built from its exponent: exact, with no
// division.
inline double Inverse(double x)
{
    auto e = BitCast<std::uint64_t>(x) >> 52;
    return BitCast<double>((2046 - e) << 52);
}

// Bounds of the exact sum a + b of two finite doubles. The rounding error of
// a sum rounded to nearest is itself a double (two-sum), so a sum that is
// exact is not widened. An overflowing sum has a NaN error and is widened.
inline double SumDown(double a, double b)
{
    double s = a + b;
    double bb = s - a;
    double err = (a - (s - bb)) + (b - bb);
    return err >= 0 ? s : Down(s);
}

inline double SumUp(double a, double b)
{
    double s = a + b;
    double bb = s - a;
    double err = (a - (s - bb)) + (b - bb);
    return err <= 0 ? s : Up(s);
}

// Bounds of the exact product a*b. A zero factor gives an exact 0, and a
// product that underflows to zero keeps its known sign.
inline double MulDown(double a, double b)
{
    if (a == 0 || b == 0)
        return 0;
    double p = a * b;
    if (p != 0)
        return Down(p);
    return std::signbit(a) == std::signbit(b) ? 0 : -kEta;
}

inline double MulUp(double a, double b)
{
    if (a == 0 || b == 0)
        return 0;
    double p = a * b;
    if (p != 0)
        return Up(p);
    return std::signbit(a) != std::signbit(b) ? 0 : kEta;
}

// Bounds of the exact quotient a/b, b not zero: one step beyond the rounded
// quotient, and a quotient that underflows to zero keeps its known sign.
inline double DivDown(double a, double b)
{
    if (a == 0)
        return 0;
    double q = a / b;
    if (q != 0)
        return Down(q);
    return std::signbit(a) == std::signbit(b) ? 0 : -kEta;
}

inline double DivUp(double a, double b)
{
    if (a == 0)
        return 0;
    double q = a / b;
    if (q != 0)
        return Up(q);
    return std::signbit(a) != std::signbit(b) ? 0 : kEta;
}

// Bounds of the exact square root of x >= 0, one step beyond the rounded
// root; the lower bound is never below zero.
inline double SqrtDown(double x) { return std::max(0.0, Down(std::sqrt(x))); }
inline double SqrtUp(double x) { return Up(std::sqrt(x)); }

// Upper bounds of the exact sum and product of two bounds that are not
// negative, widened by one step whether or not the operation was exact.
inline double AddUp(double a, double b) { return Up(a + b); }
inline double TimesUp(double a, double b) { return Up(a * b); }

// A closed interval of reals.
struct Interval {
    double lo, hi;
};

inline Interval Span(double a, double b) { return {std::min(a, b), std::max(a, b)}; }

inline Interval Negated(Interval x) { return {-x.hi, -x.lo}; }

inline Interval Difference(Interval x, Interval y) { return {SumDown(x.lo, -y.hi), SumUp(x.hi, -y.lo)}; }

inline Interval Product(Interval x, Interval y)
{
    // Where the signs are fixed, two corners bound the product.
    if (x.lo >= 0 && y.lo >= 0)
        return {MulDown(x.lo, y.lo), MulUp(x.hi, y.hi)};
    if (x.hi <= 0 && y.hi <= 0)
        return {MulDown(x.hi, y.hi), MulUp(x.lo, y.lo)};
    if (x.lo >= 0 && y.hi <= 0)
        return {MulDown(x.hi, y.lo), MulUp(x.lo, y.hi)};
    if (x.hi <= 0 && y.lo >= 0)
        return {MulDown(x.lo, y.hi), MulUp(x.hi, y.lo)};
    return {std::min({MulDown(x.lo, y.lo), MulDown(x.lo, y.hi), MulDown(x.hi, y.lo), MulDown(x.hi, y.hi)}),
            std::max({MulUp(x.lo, y.lo), MulUp(x.lo, y.hi), MulUp(x.hi, y.lo), MulUp(x.hi, y.hi)})};
}

// The product of an interval and one double.
inline Interval Scaled(double a, Interval x)
{
    return a >= 0 ? Interval{MulDown(a, x.lo), MulUp(a, x.hi)} : Interval{MulDown(a, x.hi), MulUp(a, x.lo)};
}

inline Interval Square(Interval x)
{
    if (x.lo >= 0)
        return {MulDown(x.lo, x.lo), MulUp(x.hi, x.hi)};
    if (x.hi <= 0)
        return {MulDown(x.hi, x.hi), MulUp(x.lo, x.lo)};
    return {0, std::max(MulUp(x.lo, x.lo), MulUp(x.hi, x.hi))};
}

inline double LargestAbs(Interval x) { return std::max(std::fabs(x.lo), std::fabs(x.hi)); }

// The smallest magnitude in x: 0 where x holds 0.
inline double SmallestAbs(Interval x)
{
    if (x.lo <= 0 && x.hi >= 0)
        return 0;
    return std::min(std::fabs(x.lo), std::fabs(x.hi));
}

// The smallest interval that holds both.
inline Interval Hull(Interval x, Interval y) { return {std::min(x.lo, y.lo), std::max(x.hi, y.hi)}; }

// Bounds of the exact sum of two intervals.
inline Interval Sum(Interval x, Interval y) { return {SumDown(x.lo, y.lo), SumUp(x.hi, y.hi)}; }

// Bounds of the exact quotient of two intervals; y must not hold 0. Where
// the signs are fixed, two corners bound it, as for the product.
inline Interval Quotient(Interval x, Interval y)
{
    if (y.lo > 0) {
        if (x.lo >= 0)
            return {DivDown(x.lo, y.hi), DivUp(x.hi, y.lo)};
        if (x.hi <= 0)
            return {DivDown(x.lo, y.lo), DivUp(x.hi, y.hi)};
        return {DivDown(x.lo, y.lo), DivUp(x.hi, y.lo)};
    }
    if (x.lo >= 0)
        return {DivDown(x.hi, y.hi), DivUp(x.lo, y.lo)};
    if (x.hi <= 0)
        return {DivDown(x.hi, y.lo), DivUp(x.lo, y.hi)};
    return {DivDown(x.hi, y.hi), DivUp(x.lo, y.hi)};
}

// Rounds a bound of a per-step change onto the multiples of unit (a power of
// two) that every change of the node is: inward, since no change lies
// strictly between. Bounds many units away are left as they are. Scaling by
// a power of two is exact, and so is the division for a subnormal unit.
inline double GridUp(double x, double unit)
{
    if (!(std::fabs(x) < unit * 0x1p52))
        return x;
    if (unit < 0x1p-1022)
        return std::ceil(x / unit) * unit;
    return std::ceil(x * Inverse(unit)) * unit;
}

inline double GridDown(double x, double unit)
{
    if (!(std::fabs(x) < unit * 0x1p52))
        return x;
    if (unit < 0x1p-1022)
        return std::floor(x / unit) * unit;
    return std::floor(x * Inverse(unit)) * unit;
}

}  // namespace rounding
