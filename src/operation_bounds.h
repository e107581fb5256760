// The interval extension of each operation of the table, with directed
// rounding: the bounds that the proofs over a typed function's tape build on
// (tape_certificate.h). For every operation a rule encloses, over intervals
// of its operands, its exact values (Range), the values its evaluation
// computes (Computed) and its partial derivatives (Slope), and bounds the
// error of one computed value (Error). The table's bounds column says how
// the operation's computed value relates to its exact value; the rule is
// the struct of bounds::rules named for the operation.
//
// An operation rounded once to nearest is monotone in each operand wherever
// the exact operation is, since rounding to nearest is monotone: its
// computed values over a box lie between its own evaluations at the corners
// of each monotone piece. A library function is not known to be monotone:
// its computed values are its exact values widened by its error bound, and
// its exact values come from its monotone pieces alone, each end evaluated
// by the library and widened by the same bound.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "directed_rounding.h"
#include "expression.h"

namespace bounds {

using namespace rounding;

// How the value an operation computes relates to its exact value on the
// same operands: the bounds column of the table.
enum class Rounding : std::uint8_t {
    kLeaf,     // x, y and constants, which never stand on a tape
    kExact,    // it is the exact value (-a, abs, sgn)
    kNearest,  // the exact value rounded once to nearest (+ - * / sqrt; each product of a whole power)
    kLibrary,  // the C library's function, within UlpsOf(op) units in the last place of the exact value
};

// The kinds of rows, as the bounds column names them.
struct LeafKind {
    static constexpr Rounding kRounding = Rounding::kLeaf;
    static constexpr int kUlps = 0;
};
struct ExactKind {
    static constexpr Rounding kRounding = Rounding::kExact;
    static constexpr int kUlps = 0;
};
struct NearestKind {
    static constexpr Rounding kRounding = Rounding::kNearest;
    static constexpr int kUlps = 0;
};
template <int n>
struct LibraryKind {
    static constexpr Rounding kRounding = Rounding::kLibrary;
    static constexpr int kUlps = n;
};
#define DESCENT_BOUNDS_Leaf LeafKind
#define DESCENT_BOUNDS_Exact ExactKind
#define DESCENT_BOUNDS_Nearest NearestKind
#define DESCENT_BOUNDS_Library(n) LibraryKind<n>

constexpr Rounding RoundingOf(Op op)
{
    switch (op) {
#define DESCENT_OP_ROUNDING(name, text, arity, lanes, faults, value, rule, bounds) \
    case Op::k##name: return DESCENT_BOUNDS_##bounds::kRounding;
        DESCENT_OPERATIONS(DESCENT_OP_ROUNDING)
#undef DESCENT_OP_ROUNDING
    }
    return Rounding::kLeaf;
}

// The bound of a library function's error in units in the last place of its
// exact value: the bound its manual states, with a margin; 0 for the others.
constexpr int UlpsOf(Op op)
{
    switch (op) {
#define DESCENT_OP_ULPS(name, text, arity, lanes, faults, value, rule, bounds) \
    case Op::k##name: return DESCENT_BOUNDS_##bounds::kUlps;
        DESCENT_OPERATIONS(DESCENT_OP_ULPS)
#undef DESCENT_OP_ULPS
    }
    return 0;
}

// True where the C library is the one whose bounds the rules take, glibc,
// as tests/test_operation_bounds.cpp measures them; elsewhere the library's
// functions have no bounds, and every rule of one refuses. The bounds hold
// while rounding to nearest, which the proofs check before they start.
#if defined(__GLIBC__)
inline constexpr bool kLibraryBoundsHold = true;
#else
inline constexpr bool kLibraryBoundsHold = false;
#endif

// The result of a rule that has no safe enclosure: a domain's edge or pole
// inside the interval, a library function too far out, an enclosure that is
// not finite.
inline Interval Refused()
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    return {kNaN, kNaN};
}
// True for an enclosure, false for a refusal: finite ends in order.
inline bool Encloses(Interval x) { return x.lo <= x.hi && std::isfinite(x.lo) && std::isfinite(x.hi); }

// The exact f(x) enclosed from the library's value c = f(x), within ulps
// units in the last place of the exact value: |c - f| <= ulps*(2^-52*|f| +
// eta) and |f| <= |c| + |c - f|, so |c - f| <= ulps*(2^-51*|c| + 2*eta)
// while ulps is far below 2^50.
inline Interval AroundLibraryValue(double c, int ulps)
{
    const double error = AddUp(TimesUp(ulps * 0x1p-51, std::fabs(c)), ulps * 0x1p-1073);
    return {SumDown(c, -error), SumUp(c, error)};
}

// The error of one evaluation, rounded as Kind says, of an operation whose
// exact value on the computed operands has a magnitude of at most m.
template <class Kind>
inline double ErrorOf(double m, int k)
{
    if constexpr (Kind::kRounding == Rounding::kNearest) {
        // Half a unit in the last place of a normal result, at most u*m;
        // half of the smallest subnormal where it underflows. A whole power
        // of k > 2 is k - 1 such roundings, each of a product whose factors
        // carry the errors before: (1 + u)^(k - 1) - 1 < 1.01*(k - 1)*u for
        // k <= 64.
        if (k > 2)
            return AddUp(TimesUp(1.01 * (k - 1) * 0x1p-53, m), (k - 1) * kEta);
        return AddUp(TimesUp(0x1p-53, m), kEta);
    } else if constexpr (Kind::kRounding == Rounding::kLibrary) {
        // ulps units in the last place of the exact value: at most 2^-52 of
        // a normal value, and the smallest subnormal below.
        return AddUp(TimesUp(Kind::kUlps * 0x1p-52, m), Kind::kUlps * kEta);
    } else {
        return 0;
    }
}

// The pieces the rules are made of.
namespace rules {

// pi between two doubles: the double nearest pi lies below it.
inline constexpr double kPiLow = 0x1.921fb54442d18p+1;
inline constexpr double kPiHigh = 0x1.921fb54442d19p+1;

// Beyond this magnitude the trigonometric functions refuse: the monotone
// pieces are told apart by enclosures of multiples of pi, and the library's
// bound is tested up to here.
inline constexpr double kPeriodicLimit = 0x1p26;

inline Interval Point(double x) { return {x, x}; }
inline bool HoldsZero(Interval x) { return x.lo <= 0 && x.hi >= 0; }
inline Interval Clamped(Interval x, double lo, double hi) { return {std::max(x.lo, lo), std::min(x.hi, hi)}; }

// The library's functions of one operand, the very calls of the tape.
inline double LibraryExp(double x) { return std::exp(x); }
inline double LibraryLog(double x) { return std::log(x); }
inline double LibrarySin(double x) { return std::sin(x); }
inline double LibraryCos(double x) { return std::cos(x); }
inline double LibraryTan(double x) { return std::tan(x); }
inline double LibraryAtan(double x) { return std::atan(x); }
inline double LibrarySinh(double x) { return std::sinh(x); }
inline double LibraryCosh(double x) { return std::cosh(x); }
inline double LibraryTanh(double x) { return std::tanh(x); }

// The exact f at the ends of a piece where f is monotone, from the
// library's values there.
inline Interval Increasing(double (*f)(double), Interval a, int ulps)
{
    return {AroundLibraryValue(f(a.lo), ulps).lo, AroundLibraryValue(f(a.hi), ulps).hi};
}
inline Interval Decreasing(double (*f)(double), Interval a, int ulps)
{
    return {AroundLibraryValue(f(a.hi), ulps).lo, AroundLibraryValue(f(a.lo), ulps).hi};
}

// Bounds of x^k, x >= 0, by k - 1 products rounded the same way.
inline double PowerDown(double x, int k)
{
    double p = x;
    for (int i = 1; i < k; ++i)
        p = MulDown(p, x);
    return p;
}
inline double PowerUp(double x, int k)
{
    double p = x;
    for (int i = 1; i < k; ++i)
        p = MulUp(p, x);
    return p;
}

// The exact a^k, k >= 0, over an interval: increasing for odd k, and for
// even k falling to 0 and rising from it.
inline Interval WholePowerRange(Interval a, int k)
{
    if (k == 0)
        return {1, 1};
    const bool odd = k % 2 != 0;
    if (a.lo >= 0)
        return {PowerDown(a.lo, k), PowerUp(a.hi, k)};
    if (a.hi <= 0) {
        if (odd)
            return {-PowerUp(-a.lo, k), -PowerDown(-a.hi, k)};
        return {PowerDown(-a.hi, k), PowerUp(-a.lo, k)};
    }
    if (odd)
        return {-PowerUp(-a.lo, k), PowerUp(a.hi, k)};
    return {0, PowerUp(std::max(-a.lo, a.hi), k)};
}

// The multiples (j + phase)*pi, phase 0 or 1/2, that may lie in a: calls
// at(j) for each, from the lowest. Enclosures of the multiples decide, so
// that one that might lie in a is never missed. a is within
// kPeriodicLimit, narrower than 2*pi.
template <class At>
inline void MultiplesOfPi(Interval a, double phase, At at)
{
    const double first = std::floor(a.lo / kPiLow - phase) - 1;
    const double last = std::ceil(a.hi / kPiLow - phase) + 1;
    for (double j = first; j <= last; ++j) {
        const Interval c = Scaled(j + phase, {kPiLow, kPiHigh});
        if (c.hi >= a.lo && c.lo <= a.hi)
            at(j);
    }
}

inline bool Periodic(Interval a) { return std::fabs(a.lo) <= kPeriodicLimit && std::fabs(a.hi) <= kPeriodicLimit; }

// sin and cos, whose extremes (-1)^j lie at (j + phase)*pi: the ends'
// values and every extreme that may lie between them.
inline Interval PeriodicRange(double (*f)(double), Interval a, double phase, int ulps)
{
    if (!Periodic(a))
        return Refused();
    if (!(SumDown(a.hi, -a.lo) < 6))  // more than a period: no piece to tell
        return {-1, 1};
    Interval r = Hull(AroundLibraryValue(f(a.lo), ulps), AroundLibraryValue(f(a.hi), ulps));
    MultiplesOfPi(a, phase, [&](double j) {
        const double extreme = std::fmod(j, 2) == 0 ? 1 : -1;
        r = Hull(r, Point(extreme));
    });
    return Clamped(r, -1, 1);
}

// The rules, each with Range, Slope and, for an operation that is not a
// library function, Computed: of one operand a (b the same) or two; k is
// the exponent of a whole power.
struct Add {
    static Interval Range(Interval a, Interval b, int) { return Sum(a, b); }
    static Interval Computed(Interval a, Interval b, int) { return {a.lo + b.lo, a.hi + b.hi}; }
    static Interval Slope(int, Interval, Interval, int) { return {1, 1}; }
};

struct Sub {
    static Interval Range(Interval a, Interval b, int) { return Difference(a, b); }
    static Interval Computed(Interval a, Interval b, int) { return {a.lo - b.hi, a.hi - b.lo}; }
    static Interval Slope(int operand, Interval, Interval, int) { return operand == 0 ? Point(1) : Point(-1); }
};

struct Mul {
    static Interval Range(Interval a, Interval b, int) { return Product(a, b); }
    static Interval Computed(Interval a, Interval b, int)
    {
        const double c[4] = {a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi};
        return {std::min({c[0], c[1], c[2], c[3]}), std::max({c[0], c[1], c[2], c[3]})};
    }
    static Interval Slope(int operand, Interval a, Interval b, int) { return operand == 0 ? b : a; }
};

struct Div {
    static Interval Range(Interval a, Interval b, int)
    {
        if (HoldsZero(b))
            return Refused();
        return Quotient(a, b);
    }
    // a/b is monotone in each operand for b of one sign: the corners bound it.
    static Interval Computed(Interval a, Interval b, int)
    {
        if (HoldsZero(b))
            return Refused();
        const double c[4] = {a.lo / b.lo, a.lo / b.hi, a.hi / b.lo, a.hi / b.hi};
        return {std::min({c[0], c[1], c[2], c[3]}), std::max({c[0], c[1], c[2], c[3]})};
    }
    // d/da = 1/b, d/db = -a/b^2
    static Interval Slope(int operand, Interval a, Interval b, int)
    {
        if (HoldsZero(b))
            return Refused();
        if (operand == 0)
            return Quotient({1, 1}, b);
        return Negated(Quotient(a, Square(b)));
    }
};

struct Neg {
    static Interval Range(Interval a, Interval, int) { return Negated(a); }
    static Interval Computed(Interval a, Interval, int) { return Negated(a); }
    static Interval Slope(int, Interval, Interval, int) { return {-1, -1}; }
};

// u^k as the language computes it: the chain of products ((u*u)*u)..., each
// rounded once. On each sign of u the chain's magnitude is a chain of
// products of magnitudes, monotone in |u|, and its sign is fixed: so the
// chain is increasing for odd k, and for even k falls to 0 and rises from it,
// as the exact power does.
struct PowInt {
    static Interval Range(Interval a, Interval, int k) { return WholePowerRange(a, k); }
    static Interval Computed(Interval a, Interval, int k)
    {
        const double at_lo = WholePower(a.lo, k), at_hi = WholePower(a.hi, k);
        if (k % 2 != 0 || a.lo >= 0)
            return {at_lo, at_hi};
        if (a.hi <= 0)
            return {at_hi, at_lo};
        return {0, std::max(at_lo, at_hi)};
    }
    static Interval Slope(int, Interval a, Interval, int k) { return Scaled(k, WholePowerRange(a, k - 1)); }
};

struct Sqrt {
    static Interval Range(Interval a, Interval, int)
    {
        if (a.lo < 0)
            return Refused();
        return {SqrtDown(a.lo), SqrtUp(a.hi)};
    }
    static Interval Computed(Interval a, Interval, int)
    {
        if (a.lo < 0)
            return Refused();
        return {std::sqrt(a.lo), std::sqrt(a.hi)};
    }
    // 1/(2*sqrt(a)), unbounded at 0
    static Interval Slope(int, Interval a, Interval, int)
    {
        if (!(a.lo > 0))
            return Refused();
        return {DivDown(0.5, SqrtUp(a.hi)), DivUp(0.5, SqrtDown(a.lo))};
    }
};

struct Sgn {
    static Interval Range(Interval a, Interval, int)
    {
        if (a.lo > 0)
            return {1, 1};
        if (a.hi < 0)
            return {-1, -1};
        return {a.lo < 0 ? -1.0 : 0.0, a.hi > 0 ? 1.0 : 0.0};
    }
    static Interval Computed(Interval a, Interval b, int k) { return Range(a, b, k); }
    // A step across 0 has no bounded difference quotient.
    static Interval Slope(int, Interval a, Interval, int)
    {
        if (HoldsZero(a))
            return Refused();
        return {0, 0};
    }
};

struct Abs {
    static Interval Range(Interval a, Interval, int)
    {
        if (a.lo >= 0)
            return a;
        if (a.hi <= 0)
            return Negated(a);
        return {0, std::max(-a.lo, a.hi)};
    }
    static Interval Computed(Interval a, Interval b, int k) { return Range(a, b, k); }
    // ||a1| - |a0|| <= |a1 - a0|: the signs, or [-1, 1] across 0.
    static Interval Slope(int, Interval a, Interval b, int k) { return Sgn::Range(a, b, k); }
};

// The library's functions: the exact values of their monotone pieces, and
// their slopes from the exact values of their derivatives.
struct Exp {
    static Interval Range(Interval a, Interval, int)
    {
        return Clamped(Increasing(LibraryExp, a, UlpsOf(Op::kExp)), 0, INFINITY);
    }
    static Interval Slope(int, Interval a, Interval b, int k) { return Range(a, b, k); }
};

struct Log {
    static Interval Range(Interval a, Interval, int)
    {
        if (!(a.lo > 0))
            return Refused();
        return Increasing(LibraryLog, a, UlpsOf(Op::kLog));
    }
    static Interval Slope(int, Interval a, Interval, int)
    {
        if (!(a.lo > 0))
            return Refused();
        return Quotient({1, 1}, a);
    }
};

// sin's extremes lie at (j + 1/2)*pi, cos's at j*pi.
struct Sin {
    static Interval Range(Interval a, Interval, int) { return PeriodicRange(LibrarySin, a, 0.5, UlpsOf(Op::kSin)); }
    static Interval Slope(int, Interval a, Interval, int) { return PeriodicRange(LibraryCos, a, 0, UlpsOf(Op::kCos)); }
};

struct Cos {
    static Interval Range(Interval a, Interval, int) { return PeriodicRange(LibraryCos, a, 0, UlpsOf(Op::kCos)); }
    static Interval Slope(int, Interval a, Interval, int)
    {
        return Negated(PeriodicRange(LibrarySin, a, 0.5, UlpsOf(Op::kSin)));
    }
};

// Increasing between its poles at (j + 1/2)*pi; refused where one may lie
// in the interval.
struct Tan {
    static Interval Range(Interval a, Interval, int)
    {
        if (!Periodic(a) || !(SumDown(a.hi, -a.lo) < 3))
            return Refused();
        bool pole = false;
        MultiplesOfPi(a, 0.5, [&](double) { pole = true; });
        if (pole)
            return Refused();
        return Increasing(LibraryTan, a, UlpsOf(Op::kTan));
    }
    // 1 + tan^2
    static Interval Slope(int, Interval a, Interval b, int k) { return Sum({1, 1}, Square(Range(a, b, k))); }
};

struct Atan {
    static Interval Range(Interval a, Interval, int)
    {
        return Clamped(Increasing(LibraryAtan, a, UlpsOf(Op::kAtan)), -kPiHigh / 2, kPiHigh / 2);
    }
    // 1/(1 + a^2)
    static Interval Slope(int, Interval a, Interval, int) { return Quotient({1, 1}, Sum({1, 1}, Square(a))); }
};

// Falling to 1 at 0 and rising from it.
inline Interval CoshRange(Interval a)
{
    const int ulps = UlpsOf(Op::kCosh);
    if (a.lo >= 0)
        return Clamped(Increasing(LibraryCosh, a, ulps), 1, INFINITY);
    if (a.hi <= 0)
        return Clamped(Decreasing(LibraryCosh, a, ulps), 1, INFINITY);
    return {1,
            std::max(AroundLibraryValue(LibraryCosh(a.lo), ulps).hi, AroundLibraryValue(LibraryCosh(a.hi), ulps).hi)};
}

struct Sinh {
    static Interval Range(Interval a, Interval, int) { return Increasing(LibrarySinh, a, UlpsOf(Op::kSinh)); }
    static Interval Slope(int, Interval a, Interval, int) { return CoshRange(a); }
};

struct Cosh {
    static Interval Range(Interval a, Interval, int) { return CoshRange(a); }
    static Interval Slope(int, Interval a, Interval b, int k) { return Sinh::Range(a, b, k); }
};

struct Tanh {
    static Interval Range(Interval a, Interval, int)
    {
        return Clamped(Increasing(LibraryTanh, a, UlpsOf(Op::kTanh)), -1, 1);
    }
    // 1 - tanh^2, within [0, 1]
    static Interval Slope(int, Interval a, Interval b, int k)
    {
        const Interval t2 = Square(Range(a, b, k));
        return Clamped({SumDown(1, -t2.hi), SumUp(1, -t2.lo)}, 0, 1);
    }
};

// pow(a, b) for a > 0: monotone in a for each b (rising for b > 0) and in b
// for each a (rising for a > 1), so its extremes over a box lie at corners.
struct Pow {
    static Interval Range(Interval a, Interval b, int)
    {
        if (!(a.lo > 0))
            return Refused();
        const int ulps = UlpsOf(Op::kPow);
        Interval r = AroundLibraryValue(std::pow(a.lo, b.lo), ulps);
        for (double x : {a.lo, a.hi})
            for (double y : {b.lo, b.hi})
                r = Hull(r, AroundLibraryValue(std::pow(x, y), ulps));
        return Clamped(r, 0, INFINITY);
    }
    // d/da = b*a^(b - 1), d/db = a^b*log(a)
    static Interval Slope(int operand, Interval a, Interval b, int k)
    {
        if (!(a.lo > 0))
            return Refused();
        if (operand == 0)
            return Product(b, Range(a, {SumDown(b.lo, -1), SumUp(b.hi, -1)}, k));
        return Product(Range(a, b, k), Log::Range(a, b, k));
    }
};

// The leaves never stand on a tape: their rules refuse.
struct Leaf {
    static Interval Range(Interval, Interval, int) { return Refused(); }
    static Interval Computed(Interval, Interval, int) { return Refused(); }
    static Interval Slope(int, Interval, Interval, int) { return Refused(); }
};
struct Const : Leaf {};
struct X : Leaf {};
struct Y : Leaf {};

}  // namespace rules

// Range, Computed, Slope and Error of the rule R of a row of kind Kind.
template <class Kind, class R>
inline Interval RangeOf(Interval a, Interval b, int k)
{
    if constexpr (Kind::kRounding == Rounding::kLibrary && !kLibraryBoundsHold)
        return Refused();
    return R::Range(a, b, k);
}
template <class Kind, class R>
inline Interval ComputedOf(Interval a, Interval b, int k)
{
    if constexpr (Kind::kRounding == Rounding::kLibrary) {
        // Each computed value lies within the bound of the exact value on
        // the same operand, which lies in the range.
        const Interval r = RangeOf<Kind, R>(a, b, k);
        const double e = ErrorOf<Kind>(LargestAbs(r), k);
        return {SumDown(r.lo, -e), SumUp(r.hi, e)};
    } else {
        return R::Computed(a, b, k);
    }
}
template <class Kind, class R>
inline Interval SlopeOf(int operand, Interval a, Interval b, int k)
{
    if constexpr (Kind::kRounding == Rounding::kLibrary && !kLibraryBoundsHold)
        return Refused();
    return R::Slope(operand, a, b, k);
}

// Calls f.template operator()<Kind, R>() with the kind and the rule of op's
// row, and returns what it returns: one dispatch, after which everything
// the proof does with the operation is inlined.
template <class F>
inline decltype(auto) WithRule(Op op, F&& f)
{
    switch (op) {
#define DESCENT_OP_RULE(name, text, arity, lanes, faults, value, rule, bounds) \
    case Op::k##name: return f.template operator()<DESCENT_BOUNDS_##bounds, rules::name>();
        DESCENT_OPERATIONS(DESCENT_OP_RULE)
#undef DESCENT_OP_RULE
    }
    return f.template operator()<LeafKind, rules::Leaf>();
}

// The same for one operation, each call a dispatch of its own: every exact
// value of op (a^k for PowInt, k >= 1) on reals a in A and b in B, enclosed
// with directed rounding; every value its evaluation computes on doubles a
// in A and b in B; the partial derivative of the exact op by its operand (0:
// a, 1: b) over A x B, or for abs and sgn, where they have no derivative, an
// enclosure of every difference quotient, so that the mean value theorem
// holds with it (refused where there is none: sqrt at 0, sgn across 0); and
// a bound of |computed - exact| for one evaluation whose exact value on the
// computed operands has a magnitude of at most m. A refusal is a result
// that is no enclosure.
Interval Range(Op op, Interval a, Interval b, int k = 0);
Interval Computed(Op op, Interval a, Interval b, int k = 0);
Interval Slope(Op op, int operand, Interval a, Interval b, int k = 0);
double Error(Op op, double m, int k = 0);

}  // namespace bounds
