// The line functions along one anti-gradient ray that the searches walk: the
// plain one, which evaluates the gradient at every step length, and the ray,
// whose gradient is taken once and which offers the scan its skip-ahead steps.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bits.h"
#include "fault_flags.h"
#include "problem.h"
#include "scan_points.h"

struct RunContext;

// Jg at u into g; returns the kind of fault, as its flag, where it faulted:
// with a finite u its squares and products can only overflow.
inline int JgFault(const double* u, double* g)
{
    JgAt(u, g);
    return std::isfinite(g[0]) && std::isfinite(g[1]) ? 0 : kFaultOverflow;
}

// J(alf, u) as the method writes it: the gradient at u computed afresh, the
// trial point u - Jg(u)*alf, and Jn there.
struct PlainLine {
    double u[2];  // where the ray starts

    static PlainLine At(const double* u, const double*) { return PlainLine{{u[0], u[1]}}; }
    static PlainLine At(const RunContext&, const double* u, const double* g) { return At(u, g); }
    static int GradientAt(const RunContext&, const double* u, double* g) { return JgFault(u, g); }
    double operator()(double alf) const
    {
        double ug[2];
        double uf[2];
        JgAt(u, ug);
        for (int i = 0; i < 2; ++i)
            uf[i] = TrialCoordinate(u[i], ug[i], alf);
        return Watched(JnAt(uf[0], uf[1]));
    }
};

// The binary exponent of x: |x| < 2^(Exponent(x) + 1), for
// finite x; infinities and not-a-numbers come out huge.
inline int Exponent(double x) { return static_cast<int>((BitCast<std::uint64_t>(x) >> 52) & 0x7ff) - 1023; }

// The line function at step length p along a ray, with every intermediate
// value it computes; J is bitwise the value of the ray at p. It is an
// evaluation of the line function, with its faults.
struct Chain {
    double p;
    double q0, X0;  // g0*p and the trial point's first coordinate
    double q1, X1;  // g1*p and the second coordinate
    double P;       // X0*X0
    double T1, T2;  // X1 - P and 1 - P
    double A, B;    // their squares
    double J;       // A + B
};

// J(alf, u) for a fixed u whose gradient g is already known: the trial point
// u - g*alf and Jn there, the very operations of the line function.
struct Ray {
    double u0, u1;  // where the ray starts
    double g0, g1;  // gradient of Jn there

    // The ray from u, whose gradient g = Jg(u) the caller has taken.
    static Ray At(const double* u, const double* g) { return Ray{u[0], u[1], g[0], g[1]}; }
    static Ray At(const RunContext&, const double* u, const double* g) { return At(u, g); }
    static int GradientAt(const RunContext&, const double* u, double* g) { return JgFault(u, g); }
    double operator()(double alf) const
    {
        return Watched(JnAt(TrialCoordinate(u0, g0, alf), TrialCoordinate(u1, g1, alf)));
    }
    // With a zero gradient every trial point is u itself: J is constant.
    bool Level() const { return g0 == 0 && g1 == 0; }
    // True when no evaluation at a step length in [0, alf] can overflow:
    // both coordinates of the trial point stay below 2^250, so every square
    // and sum of the objective stays far inside the range of a double. Only
    // exponents are compared, so the test itself cannot overflow.
    bool CannotFault(double alf) const
    {
        return Exponent(u0) <= 248 && Exponent(u1) <= 248 && Exponent(g0) + Exponent(alf) <= 247 &&
               Exponent(g1) + Exponent(alf) <= 247;
    }
    // Its walks in blocks evaluate without the traps held, so only where
    // no evaluation up to far can fault.
    bool BlocksSafe(double far) const { return CannotFault(far); }
    // The line function at p with every value it computes on the way.
    Chain ChainAt(double p) const
    {
        Chain c;
        c.p = p;
        // The trial point's coordinates as TrialCoordinate makes them, with
        // their products kept.
        c.q0 = g0 * p;
        c.X0 = u0 - c.q0;
        c.q1 = g1 * p;
        c.X1 = u1 - c.q1;
        JnTerms<double> t;
        JnTermsOf(c.X0, c.X1, t);
        c.P = t.P;
        c.T1 = t.T1;
        c.T2 = t.T2;
        c.A = t.A;
        c.B = t.B;
        c.J = Watched(t.J);
        return c;
    }
    // True only when it is proven that J does not rise along the scan points
    // from lo.p to hi.p in steps of D (scan_certificate.h).
    bool NoRise(const Chain& lo, const Chain& hi, double D) const;
    // J at n step lengths at once, with the widest vectors the processor has.
    void Values(const double* alf, double* value, int n) const;
    // Walks the scan on from w, which goes on, through the points w.b + j*D,
    // j = 1 .. most, known exactly ahead of it, while the go-on rule holds
    // (J does not rise, and the right end is below lim), evaluating them
    // several at a time with the widest vectors the processor has, and only
    // where no evaluation can fault (CannotFault). Returns the
    // shifts made, and adds the evaluations made to made.
    std::uint64_t BlocksInBinade(line::ScanState& w, double D, std::uint64_t most, double lim,
                                 std::uint64_t& made) const;
    static constexpr int kBlockPoints = 8;  // the points a walk evaluates at once, on every processor
    // Walks the scan on in the same way through points made ahead: from the
    // state whose right end is s[0], through s[1], s[2], ... s[most] and a
    // few more that the walk may evaluate past its end (kBlockPoints - 1).
    std::uint64_t BlocksOfMadePoints(line::ScanState& w, const double* s, std::uint64_t most, double lim,
                                     std::uint64_t& made) const;
};

// The widths of vector the walks can use on this processor, the narrowest
// 0 and the widest BlockWidths() - 1, and the choice of one for the calling
// thread (a width it lacks, or -1, chooses the widest). Every width makes
// the same shifts and the same evaluations; the choice lets tests and
// benchmarks compare them on one machine.
int BlockWidths();
void UseBlockWidth(int n);
// The walks the calling thread has made with width n: what tests read to
// see that the width chosen is the width that runs.
std::uint64_t BlockWalksWith(int n);

// The line of type Line from u, its gradient computed here.
template <class Line>
Line LineFrom(const double* u)
{
    double g[2];
    JgAt(u, g);
    return Line::At(u, g);
}

// The line function the program runs: the ray, or the plain line in the
// build that keeps the plain method.
#ifdef DESCENT_PLAIN
inline constexpr bool kPlainMethod = true;
using MethodLine = PlainLine;
#else
inline constexpr bool kPlainMethod = false;
using MethodLine = Ray;
#endif
