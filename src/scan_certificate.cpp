// Certificates that the computed line function does not rise over a stretch
// of scan points.
//
// Along a ray from (u0, u1) with gradient (g0, g1), the value at a step length
// p is computed by these rounded operations, each one rounding of the exact
// result:
//     q0 = g0*p   X0 = u0 - q0   q1 = g1*p   X1 = u1 - q1
//     P  = X0*X0  T1 = X1 - P    T2 = 1 - P
//     A  = T1*T1  B  = T2*T2     J  = A + B
// Each of the three arguments below proves, from the chains at the two ends
// of a stretch p_j = lo.p + j*D alone, that J(p_j) >= J(p_{j+1}) at every step:
//
// 1. Monotone composition. Rounding to nearest is monotone, and each
//    operation is monotone in each argument where its signs are fixed, so a
//    node that moves one way over the stretch makes the next node move one
//    way too; when A and B move the same way J does, and J(lo) >= J(hi) then
//    means it falls or stays. When one square stays below half the spacing of
//    doubles at the other, the sum rounds to the other square at every point.
// 2. Rounding error against the exact fall. The exact function F falls by at
//    least 2*D*r over a step when -F'/2 >= r on the stretch; when that fall
//    exceeds twice the rounding error of A + B, no rounding can undo it.
// 3. Per-step changes on the rounding grid. The change of each node over one
//    step is enclosed from the change of its arguments, widened by the
//    rounding, with the sign that monotone rounding keeps, and narrowed to
//    the multiples of the spacing of doubles that the node's values share.
//    When the changes of A and B add up to at most 0, J cannot rise. This
//    covers lines where J moves by about one unit of rounding per step.
//
// Every value that enters a proof is either a value of the chains (the line
// function's own results, so the computed values at every point lie between
// those of the ends) or a bound rounded outward. The arithmetic assumed is
// IEEE binary64, rounding to nearest, gradual underflow, no excess precision
// and no contraction of a*b + c into one rounding; the static checks below and
// CertificatesHold guard these assumptions.
#include "scan_certificate.h"

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>

#include "directed_rounding.h"

// The proofs reason about the exact rounding of every operation of the line
// function and of their own bounds (directed_rounding.h refuses a build that
// breaks it). Contraction into fused multiply-add and the rounding mode are
// checked when the program runs (CertificatesHold), and so is gradual
// underflow.

namespace {

using namespace rounding;

constexpr double kU = 0x1p-53;  // relative error of one rounding to nearest, at most

// The square of a computed node with the line function's own rounding. Since
// rounding is monotone, it bounds the computed squares of the node's values.
Interval RoundedSquare(Interval x)
{
    if (x.lo >= 0)
        return {x.lo * x.lo, x.hi * x.hi};
    if (x.hi <= 0)
        return {x.hi * x.hi, x.lo * x.lo};
    return {0, std::max(x.lo * x.lo, x.hi * x.hi)};
}

// Ranges of the computed values of every node over the stretch. q and X are
// monotone in p whatever the sign of g, so their ranges are spanned by the
// ends; each later range comes from the ranges of its arguments through the
// very operations of the line function, which are monotone in each of them.
struct Ranges {
    Interval q0, X0, q1, X1, P, T1, T2, A, B, J;
};

Ranges RangesOf(const Chain& lo, const Chain& hi)
{
    Ranges r;
    r.q0 = Span(lo.q0, hi.q0);
    r.X0 = Span(lo.X0, hi.X0);
    r.q1 = Span(lo.q1, hi.q1);
    r.X1 = Span(lo.X1, hi.X1);
    r.P = RoundedSquare(r.X0);
    r.T1 = {r.X1.lo - r.P.hi, r.X1.hi - r.P.lo};
    r.T2 = {1 - r.P.hi, 1 - r.P.lo};
    r.A = RoundedSquare(r.T1);
    r.B = RoundedSquare(r.T2);
    r.J = {r.A.lo + r.B.lo, r.A.hi + r.B.hi};
    return r;
}

// Encloses the per-step change N(p_{j+1}) - N(p_j) of a rounded node, over
// every step, from an enclosure of the change of its exact result. Each
// value is its exact result moved by at most half the spacing of doubles
// there, so a change moves by at most one spacing at the top of the range.
// Rounding to nearest is monotone, so an exact result that never falls
// gives a node that never falls, and one that is monotone with equal ends is
// constant. All values in the range are multiples of the spacing at its
// smallest magnitude, and so is every change.
Interval StepChange(Interval exact, Interval range, double at_lo, double at_hi)
{
    bool never_falls = exact.lo >= 0;
    bool never_rises = exact.hi <= 0;
    if ((never_falls || never_rises) && at_lo == at_hi)
        return {0, 0};
    double gap = Ulp(LargestAbs(range));
    Interval c{Down(exact.lo - gap), Up(exact.hi + gap)};
    if (never_falls)
        c.lo = std::max(c.lo, 0.0);
    if (never_rises)
        c.hi = std::min(c.hi, 0.0);
    double width = SumUp(range.hi, -range.lo);
    c.lo = std::max(c.lo, -width);
    c.hi = std::min(c.hi, width);
    bool holds_zero = range.lo <= 0 && range.hi >= 0;
    double unit = holds_zero ? kEta : Ulp(std::min(std::fabs(range.lo), std::fabs(range.hi)));
    return {GridUp(c.lo, unit), GridDown(c.hi, unit)};
}

// Per-step changes of the two squares, enclosed over the whole stretch.
struct SquareChanges {
    Interval A, B;
};

SquareChanges ChangesOf(const Ray& ray, const Chain& lo, const Chain& hi, const Ranges& r, double D)
{
    // A step moves p by exactly D, so g*p moves by exactly g*D.
    Interval q0 = StepChange({MulDown(ray.g0, D), MulUp(ray.g0, D)}, r.q0, lo.q0, hi.q0);
    Interval X0 = StepChange(Negated(q0), r.X0, lo.X0, hi.X0);
    Interval q1 = StepChange({MulDown(ray.g1, D), MulUp(ray.g1, D)}, r.q1, lo.q1, hi.q1);
    Interval X1 = StepChange(Negated(q1), r.X1, lo.X1, hi.X1);
    // A square moves by the change of its argument times the sum of the
    // argument's two values; doubling a finite node here is exact.
    Interval P = StepChange(Product(X0, {2 * r.X0.lo, 2 * r.X0.hi}), r.P, lo.P, hi.P);
    // Where X1 and P move the same way, the bounds of their changes decide
    // which way T1 goes.
    Interval T1 = StepChange(Difference(X1, P), r.T1, lo.T1, hi.T1);
    Interval T2 = StepChange(Negated(P), r.T2, lo.T2, hi.T2);
    Interval A = StepChange(Product(T1, {2 * r.T1.lo, 2 * r.T1.hi}), r.A, lo.A, hi.A);
    Interval B = StepChange(Product(T2, {2 * r.T2.lo, 2 * r.T2.hi}), r.B, lo.B, hi.B);
    return {A, B};
}

bool Monotone(Interval change) { return change.lo >= 0 || change.hi <= 0; }

// Monotone composition: J moves one way over the stretch, so it does not rise
// when it does not rise from end to end.
bool MonotoneFall(const Chain& lo, const Chain& hi, const Ranges& r, const SquareChanges& d)
{
    if (!(lo.J >= hi.J))
        return false;
    bool together = (d.A.lo >= 0 && d.B.lo >= 0) || (d.A.hi <= 0 && d.B.hi <= 0);
    if (together)
        return true;
    // One square below half the spacing of doubles above the other one's
    // smallest value: A + B rounds to the larger square at every point.
    if (Monotone(d.B) && 2 * r.A.hi < Ulp(r.B.lo))
        return true;
    return Monotone(d.A) && 2 * r.B.hi < Ulp(r.A.lo);
}

// Rounding error against the exact fall. Over the real step lengths of the
// stretch, the exact trial point is x = u - g*a, with t1 = x1 - x0^2,
// t2 = 1 - x0^2 and F = t1^2 + t2^2. If -F'/2 >= r > 0 there, F falls by at
// least 2*r*D over every step; if r*D also bounds the rounding error of A + B
// at every point, the computed sum cannot rise, and neither can its rounding.
bool FallBeyondRounding(const Ray& ray, const Chain& lo, const Chain& hi, double D)
{
    Interval p{lo.p, hi.p};
    Interval x0 = Difference({ray.u0, ray.u0}, Scaled(ray.g0, p));
    Interval x1 = Difference({ray.u1, ray.u1}, Scaled(ray.g1, p));
    Interval sq = Square(x0);
    Interval t1 = Difference(x1, sq);
    Interval t2 = Difference({1, 1}, sq);
    // -F'/2 = t1*(g1 - 2*g0*x0) - 2*g0*x0*t2
    Interval w = Scaled(2, Scaled(ray.g0, x0));
    Interval v = Difference({ray.g1, ray.g1}, w);
    double r = Difference(Product(t1, v), Product(w, t2)).lo;
    if (!(r > 0))
        return false;

    // Bounds of the rounding error of each node, from the largest magnitudes
    // of the exact values. A product that underflows errs by up to kEta/2,
    // covered by one step up from a bound that is not negative; a sum that
    // underflows is exact.
    double m0 = LargestAbs(x0), m1 = LargestAbs(x1), mt1 = LargestAbs(t1), mt2 = LargestAbs(t2);
    auto square_error = [](double e_arg, double m_arg) {
        // (X + x)(X - x) with |X - x| <= e_arg, then the rounding of X*X
        double widened = AddUp(m_arg, e_arg);
        return Up(AddUp(TimesUp(e_arg, AddUp(2 * m_arg, e_arg)), TimesUp(kU, TimesUp(widened, widened))));
    };
    auto coordinate_error = [&](double g, double m) {
        double eq = Up(TimesUp(kU, TimesUp(std::fabs(g), hi.p)));  // of g*p
        return AddUp(eq, TimesUp(kU, AddUp(m, eq)));               // of u - g*p
    };
    double e0 = coordinate_error(ray.g0, m0);
    double e1 = coordinate_error(ray.g1, m1);
    double eP = square_error(e0, m0);
    double eT1 = AddUp(AddUp(e1, eP), TimesUp(kU, AddUp(mt1, AddUp(e1, eP))));
    double eT2 = AddUp(eP, TimesUp(kU, AddUp(mt2, eP)));
    double eA = square_error(eT1, mt1);
    double eB = square_error(eT2, mt2);
    return MulDown(D, r) >= AddUp(eA, eB);
}

// The line function runs with traps on overflow, invalid operations and
// division by zero, so a certificate must raise none of its own. Its bounds
// grow up to about the fourth power of the ray's coordinates, gradient and
// products g*p; with all of those at most 2^240 every bound stays below
// 2^970, so nothing overflows, and with finite values nothing becomes
// invalid. Rays farther out are left to evaluation.
constexpr double kModerate = 0x1p240;

bool Moderate(double x) { return std::fabs(x) <= kModerate; }

bool Moderate(const Ray& ray, const Chain& lo, const Chain& hi)
{
    return Moderate(ray.u0) && Moderate(ray.u1) && Moderate(ray.g0) && Moderate(ray.g1) && Moderate(lo.q0) &&
           Moderate(lo.X0) && Moderate(lo.q1) && Moderate(lo.X1) && Moderate(hi.q0) && Moderate(hi.X0) &&
           Moderate(hi.q1) && Moderate(hi.X1);
}

// a*b + c for values where one rounding of the exact result differs from two.
bool ContractsIntoFusedMultiplyAdd()
{
    volatile double a = 1 + 0x1p-30;
    volatile double b = 1 - 0x1p-30;
    volatile double c = -1;
    double r = a * b + c;  // a*b = 1 - 2^-60 rounds to 1, so the sum is 0 unless fused
    return r != 0;
}

}  // namespace

bool WellFormedStretch(double lo, double hi, double D)
{
    if (!(D > 0 && lo > 0 && hi > lo && hi <= DBL_MAX))
        return false;
    double unit = Ulp(lo);
    double span = hi - lo;  // exact within one binade
    if (Ulp(hi) != unit || !(D <= span))
        return false;
    if (std::floor(D / unit) != D / unit)  // both quotients are at most 2^53
        return false;
    double m = std::floor(span / D);
    return m * D == span;
}

bool CertificatesHold()
{
    if (std::fegetround() != FE_TONEAREST)
        return false;
    // Contraction is fixed when the program is built; probe it once, under
    // rounding to nearest, which the probe's expected value assumes.
    static const bool unfused = !ContractsIntoFusedMultiplyAdd();
    if (!unfused)
        return false;
    // Flushing tiny results or inputs to zero would break the bounds on
    // products that underflow.
    volatile double smallest = 0x1p-1074;
    volatile double least_normal = 0x1p-1022;
    return smallest * 2 == 0x1p-1073 && least_normal / 2 == 0x1p-1023;
}

bool NoRise(const Ray& ray, const Chain& lo, const Chain& hi, double D)
{
    // A stretch that ends higher than it starts rises somewhere. The quiet
    // comparison lets a chain that is not a number fail here without raising
    // the invalid operation, which the traps of the run would report.
    if (!std::isgreaterequal(lo.J, hi.J) || !WellFormedStretch(lo.p, hi.p, D) || !Moderate(ray, lo, hi) ||
        !CertificatesHold())
        return false;
    // Every computed value at every point lies within these ranges, so a
    // finite bound of J means that no operation of the line function
    // overflows or becomes invalid anywhere in the stretch.
    Ranges r = RangesOf(lo, hi);
    if (!std::isfinite(r.J.hi))
        return false;
    SquareChanges d = ChangesOf(ray, lo, hi, r, D);
    if (MonotoneFall(lo, hi, r, d))
        return true;
    if (SumUp(d.A.hi, d.B.hi) <= 0)  // per-step changes of A + B never positive
        return true;
    return FallBeyondRounding(ray, lo, hi, D);
}

bool Ray::NoRise(const Chain& lo, const Chain& hi, double D) const { return ::NoRise(*this, lo, hi, D); }
