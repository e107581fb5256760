// The line functions of a typed function along one anti-gradient ray, as
// ray.h has them for Jn: the plain one, which evaluates the gradient at every
// step length, and the ray, whose gradient is taken once and which offers the
// scan its walks in blocks and its proofs that a stretch cannot rise. The
// searches walk them as they walk Jn's.
#pragma once
#include <cmath>
#include <cstdint>

#include "fault_flags.h"
#include "objective.h"
#include "problem.h"
#include "ray.h"
#include "run.h"
#include "scan_points.h"
#include "tape_certificate.h"

// The kind of fault, as its flag, of an evaluation at a trial point x: an
// overflow where a coordinate is not finite (the step length or the product
// of the gradient by it overflowed), else the function's own.
inline int TrialFault(const TypedObjective& f, double x0, double x1)
{
    if (!std::isfinite(x0) || !std::isfinite(x1))
        return kFaultOverflow;
    return f.ValueFault(x0, x1);
}

// J(alf, u) as the method writes it, for a typed function: the gradient at u
// afresh, the trial point u - g*alf, and the function there.
struct TypedPlainLine {
    const TypedObjective* f;
    double u[2];  // where the ray starts

    static TypedPlainLine At(const RunContext& r, const double* u, const double*)
    {
        return TypedPlainLine{r.objective, {u[0], u[1]}};
    }
    static int GradientAt(const RunContext& r, const double* u, double* g) { return r.objective->Gradient(u, g); }

    double operator()(double alf) const
    {
        double ug[2];
        double uf[2];
        f->Gradient(u, ug);
        for (int i = 0; i < 2; ++i)
            uf[i] = TrialCoordinate(u[i], ug[i], alf);
        return Watched(f->Value(uf[0], uf[1]));
    }
    int FaultAt(double alf) const
    {
        double ug[2];
        f->Gradient(u, ug);
        return TrialFault(*f, TrialCoordinate(u[0], ug[0], alf), TrialCoordinate(u[1], ug[1], alf));
    }
};

// J(alf, u) for a typed function at a fixed u whose gradient g is known.
struct TypedRay {
    const TypedObjective* f;
    double u0, u1;  // where the ray starts
    double g0, g1;  // the gradient there

    static TypedRay At(const RunContext& r, const double* u, const double* g)
    {
        return TypedRay{r.objective, u[0], u[1], g[0], g[1]};
    }
    static int GradientAt(const RunContext& r, const double* u, double* g) { return r.objective->Gradient(u, g); }

    double operator()(double alf) const { return Watched(f->ValueAlong(alf, u0, u1, g0, g1)); }
    int FaultAt(double alf) const { return TrialFault(*f, TrialCoordinate(u0, g0, alf), TrialCoordinate(u1, g1, alf)); }
    // J is constant where every trial point is u itself, bit for bit: a zero
    // gradient, except where a negative zero of u would meet a negative zero
    // of g, since u - (-0*p) rounds -0 to +0, which a typed function may tell
    // apart (1/x does).
    bool Level() const
    {
        auto still = [](double u, double g) { return g == 0 && !(std::signbit(g) && u == 0 && std::signbit(u)); };
        return still(u0, g0) && still(u1, g1);
    }
    // The line function at p with every value the tape computes on the way,
    // evaluated as the ray evaluates it, with its faults: J is bitwise the
    // ray's value at p (tape_certificate.h).
    TypedChain ChainAt(double p) const;
    // True only when it is proven that J does not rise along the scan points
    // from lo.p to hi.p in steps of D, and is finite at every one of them;
    // called with the traps held.
    bool NoRise(const TypedChain& lo, const TypedChain& hi, double D) const;
    // A typed function can fault anywhere, so no stretch is known not to.
    bool CannotFault(double) const { return false; }
    // Its walks evaluate with the traps held and stop before a point whose
    // evaluation faulted, which the scan then evaluates as the method does.
    bool BlocksSafe(double) const { return true; }
    // J at n step lengths, each not finite where its evaluation faults.
    void Values(const double* alf, double* value, int n) const;
    // The walks of the scan as Ray has them (ray.h).
    std::uint64_t BlocksInBinade(line::ScanState& w, double D, std::uint64_t most, double lim,
                                 std::uint64_t& made) const;
    static constexpr int kBlockPoints = 8;
    std::uint64_t BlocksOfMadePoints(line::ScanState& w, const double* s, std::uint64_t most, double lim,
                                     std::uint64_t& made) const;
};

// The typed line the program runs: the ray, or the plain line in the build
// that keeps the plain method.
#ifdef DESCENT_PLAIN
using TypedMethodLine = TypedPlainLine;
#else
using TypedMethodLine = TypedRay;
#endif

// The line of type Line from u for the run r, its gradient computed here.
template <class Line>
Line LineAt(const RunContext& r, const double* u)
{
    double g[2];
    Line::GradientAt(r, u, g);
    return Line::At(r, u, g);
}

// What search returns along the line the run r evaluates from u: the typed
// one where it has a typed objective, Jn's otherwise.
template <class Search>
auto OnRunLine(RunContext& r, const double* u, Search&& search)
{
    if (r.objective != nullptr)
        return search(LineAt<TypedMethodLine>(r, u));
    return search(LineAt<MethodLine>(r, u));
}
