// Certificates that the computed line function of a typed function does not
// rise over a stretch of scan points.
//
// Along a ray from (u0, u1) with gradient (g0, g1) the value at a step
// length p is computed by the line's program: q0 = g0*p, X0 = u0 - q0,
// q1 = g1*p, X1 = u1 - q1, then the function's operations on X0 and X1, each
// rounded once to nearest or, for the library's functions, within their
// stated error. Each of the arguments below proves, from the chains at the
// two ends of a stretch p_j = lo.p + j*D alone, that J(p_j) >= J(p_{j+1}) at
// every step and that no value of any point's evaluation is infinite or
// not a number, so that no operation faults:
//
// 1. Ranges and per-step changes, node by node. The computed values of each
//    node over the stretch are enclosed from its operands' through the
//    operation's rule: rounding to nearest is monotone, so an operation
//    rounded once takes its extremes where the exact operation does. The
//    change of a node over one step is enclosed by the mean value theorem
//    from the changes of its operands and the slopes over their ranges,
//    widened by the node's rounding; rounding to nearest keeps the sign of
//    an exact change, and every change is a multiple of the spacing of
//    doubles that the node's values share. A node that moves one way takes
//    its values between those of the ends; one whose operands do not move
//    is the same at every point; a sum whose one term stays below half the
//    spacing of doubles at the other is that other at every point. When
//    the change of J is never positive, or J moves one way and does not
//    rise from end to end, no step rises.
// 2. Rounding error against the exact fall. The exact function along the
//    exact ray, F(a) = f(u - g*a), has the derivative -g.grad f, enclosed
//    over the stretch from the derived gradient. If g.grad f >= r > 0 there,
//    F falls by at least D*r over every step; if D*r also exceeds twice the
//    error of the computed J against F at every point, bounded node by node
//    from the errors of the operands and of each rounding, no step rises.
//
// Every value that enters a proof is either a value of the chains (the
// program's own results, bit for bit) or a bound rounded outward, and the
// proof works with the traps held, so that an overflow of its bounds only
// makes it fail. The arithmetic assumed is IEEE binary64, rounding to
// nearest, gradual underflow, no excess precision and no contraction; the
// static checks below and CertificatesHold guard these assumptions.
#include "tape_certificate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "directed_rounding.h"
#include "fault_flags.h"
#include "objective.h"
#include "operation_bounds.h"
#include "scan_certificate.h"
#include "typed_ray.h"

namespace {

using namespace rounding;
using bounds::Rounding;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// op on doubles, as the tape evaluates it: the table's value column.
inline double Evaluate(Op op, double a, double b, int k)
{
    // The leaves never stand on a program; their values stand in for the table.
    [[maybe_unused]] constexpr double c = 0, x = 0, y = 0;
    switch (op) {
#define DESCENT_OP_VALUE(name, text, arity, lanes, faults, value, ...) \
    case Op::k##name: return (value);
        DESCENT_OPERATIONS(DESCENT_OP_VALUE)
#undef DESCENT_OP_VALUE
    }
    (void)k;
    return kNaN;
}

Interval Point(double x) { return {x, x}; }
bool Fixed(Interval d) { return d.lo == 0 && d.hi == 0; }
bool HoldsZero(Interval x) { return x.lo <= 0 && x.hi >= 0; }
bool Inside(double x, Interval r) { return x >= r.lo && x <= r.hi; }
Interval Widened(Interval x, double e)
{
    if (e == 0)
        return x;
    return {SumDown(x.lo, -e), SumUp(x.hi, e)};
}

// A change about which nothing is known.
constexpr Interval kAnyChange{-INFINITY, INFINITY};

// What the first argument knows of one value over the stretch: the range of
// its computed values at the scan points and of its change over one step.
struct Moves {
    Interval range;
    Interval change;
};

// What the second knows: the range of its exact value over the real step
// lengths of the stretch, and a bound of the error of the computed value
// against it at every scan point.
struct Errs {
    Interval exact;
    double error;
};

// Workspaces of the proofs, one for each thread, kept at the size of the
// largest program it proved over.
thread_local std::vector<Moves> moves;
thread_local std::vector<Errs> errs;
thread_local std::vector<Interval> derivatives;
thread_local std::vector<double> slopes;

// The change of a node rounded from an exact result whose change over
// every step lies in exact, its computed values in range: each computed
// value lies within gap/2 of its exact result, and a sign that rounding
// keeps is kept. No change is larger than the range is wide, and every
// change is a multiple of the spacing of doubles at the smallest magnitude
// of the range, since every value there is. Inlined into each rule's
// step: called, its interval comes back through memory, at a stall a step.
[[gnu::always_inline]] inline Interval StepChange(Interval exact, double gap, bool never_falls, bool never_rises,
                                                  Interval range)
{
    Interval c{SumDown(exact.lo, -gap), SumUp(exact.hi, gap)};
    if (!(c.lo <= c.hi))  // infinite ends of opposite signs
        c = kAnyChange;
    if (never_falls)
        c.lo = std::max(c.lo, 0.0);
    if (never_rises)
        c.hi = std::min(c.hi, 0.0);
    const double width = SumUp(range.hi, -range.lo);
    c.lo = std::max(c.lo, -width);
    c.hi = std::min(c.hi, width);
    const double unit = HoldsZero(range) ? kEta : Ulp(SmallestAbs(range));
    return {GridUp(c.lo, unit), GridDown(c.hi, unit)};
}

// True when fl(big + small) == big for every big in big_range and small in
// small_range: |small| below half the spacing of doubles next to every big,
// in the direction small moves it. The spacing above |big| is at least the
// spacing above its smallest magnitude, and the spacing below at least half
// of that (below a power of two); away says that small never moves big
// towards zero.
bool Absorbs(Interval big_range, Interval small_range, bool away)
{
    if (HoldsZero(big_range))
        return false;
    const double room = Ulp(SmallestAbs(big_range));
    return (away ? 2 : 4) * LargestAbs(small_range) < room;
}

// The mean value theorem: the exact change of the operation R over one
// step, from the changes of its operands and its slopes over the box of
// their ranges. An operand that does not move adds nothing, whatever its
// slope; a sum's slopes are 1 and -1.
template <class Kind, class R>
Interval ExactChange(int arity, int k, const Moves& a, const Moves& b)
{
    Interval c{0, 0};
    if constexpr (std::is_same_v<R, bounds::rules::Add>) {
        c = Sum(a.change, b.change);
    } else if constexpr (std::is_same_v<R, bounds::rules::Sub>) {
        c = Difference(a.change, b.change);
    } else if constexpr (std::is_same_v<R, bounds::rules::Neg>) {
        c = Negated(a.change);
    } else {
        for (int operand = 0; operand < arity; ++operand) {
            const Interval d = operand == 0 ? a.change : b.change;
            if (Fixed(d))
                continue;
            const Interval slope = bounds::SlopeOf<Kind, R>(operand, a.range, b.range, k);
            if (!bounds::Encloses(slope))
                return kAnyChange;
            c = Sum(c, Product(slope, d));
        }
    }
    return c.lo <= c.hi ? c : kAnyChange;
}

// The moves of one step's value from its operands': false where its range
// is no enclosure (a value that may not be finite, or a refused rule), or
// disagrees with the values at the ends.
template <class Kind, class R>
bool StepMoves(Op op, int arity, int k, const Moves& a, const Moves& b, double at_lo, double at_hi, Moves& out)
{
    Interval range = bounds::ComputedOf<Kind, R>(a.range, b.range, k);
    if (!bounds::Encloses(range) || !Inside(at_lo, range) || !Inside(at_hi, range))
        return false;
    // A sum whose one term is too small to move the other: the other at
    // every point.
    if constexpr (std::is_same_v<R, bounds::rules::Add> || std::is_same_v<R, bounds::rules::Sub>) {
        const bool add = std::is_same_v<R, bounds::rules::Add>;
        const Interval addend = add ? b.range : Negated(b.range);
        const bool away = (a.range.lo >= 0 && addend.lo >= 0) || (a.range.hi <= 0 && addend.hi <= 0);
        if (Absorbs(a.range, addend, away)) {
            out = a;
            return true;
        }
        if (Absorbs(addend, a.range, away)) {
            out = add ? b : Moves{Negated(b.range), Negated(b.change)};
            return true;
        }
    }
    const Interval exact = ExactChange<Kind, R>(arity, k, a, b);
    // Rounding to nearest, and no rounding at all, keep the sign of the
    // exact change; a library function is not known to.
    constexpr bool keeps = Kind::kRounding != Rounding::kLibrary;
    const bool never_falls = keeps && exact.lo >= 0;
    const bool never_rises = keeps && exact.hi <= 0;
    if (never_falls || never_rises) {
        // Monotone: its values lie between those of the ends, and where
        // those are equal it is constant.
        range = Span(at_lo, at_hi);
        if (at_lo == at_hi) {
            out = {range, {0, 0}};
            return true;
        }
    }
    double gap = 0;  // the largest change of a rounding error over one step
    if constexpr (Kind::kRounding == Rounding::kNearest)
        gap = op == Op::kPowInt && k > 2 ? 2 * bounds::ErrorOf<Kind>(LargestAbs(range), k) : Ulp(LargestAbs(range));
    else if constexpr (Kind::kRounding == Rounding::kLibrary)
        gap = 2 * bounds::ErrorOf<Kind>(LargestAbs(range), k);
    Interval change = StepChange(exact, gap, never_falls, never_rises, range);
    if (!(change.lo <= change.hi))  // no multiple of the unit in the bounds: no step could be
        return false;
    if (change.lo >= 0 || change.hi <= 0) {
        range = Span(at_lo, at_hi);
        if (at_lo == at_hi)
            change = {0, 0};
    }
    out = {range, change};
    return true;
}

// The exact range of one step's value and the error of its computed value,
// from its operands'; carried, the error of its exact operation on the
// computed operands, before its own rounding. False where a rule refuses or
// a bound is not finite.
template <class Kind, class R>
bool StepErrors(int arity, int k, const Errs& a, const Errs& b, Errs& out, double& carried)
{
    const Interval exact = bounds::RangeOf<Kind, R>(a.exact, b.exact, k);
    if (!bounds::Encloses(exact))
        return false;
    // The operands' errors carried through the slopes over the ranges that
    // hold both the exact and the computed operands.
    const Interval wa = Widened(a.exact, a.error), wb = Widened(b.exact, b.error);
    carried = 0;
    for (int operand = 0; operand < arity; ++operand) {
        const double error = operand == 0 ? a.error : b.error;
        if (error == 0)
            continue;
        const Interval slope = bounds::SlopeOf<Kind, R>(operand, wa, wb, k);
        if (!bounds::Encloses(slope))
            return false;
        carried = AddUp(carried, TimesUp(LargestAbs(slope), error));
    }
    // The exact result on the computed operands is within carried of the
    // exact value; its rounding adds its own error.
    const double magnitude = AddUp(LargestAbs(exact), carried);
    out = {exact, AddUp(carried, bounds::ErrorOf<Kind>(magnitude, k))};
    return std::isfinite(out.error);
}

}  // namespace

std::vector<int> TapeCertificate::Leaves(const Tape& tape, Program& out)
{
    std::vector<int> value(static_cast<std::size_t>(tape.slots), -1);
    for (std::size_t s = 2; s < tape.initial.size(); ++s) {
        value[s] = static_cast<int>(out.initial.size());
        out.initial.push_back(tape.initial[s]);
    }
    return value;
}

void TapeCertificate::Lower(const Tape& tape, std::vector<int> value, int x, int y, Program& out)
{
    value[Tape::kX] = x;
    value[Tape::kY] = y;
    const auto push = [&](Op op, int a, int b, int k) {
        out.steps.push_back({op, static_cast<std::int16_t>(k), OpCanFault(op), a, b});
        return out.Values() - 1;
    };
    for (const Instruction& in : tape.code) {
        const int a = value[static_cast<std::size_t>(in.a)];
        const int b = OpArity(in.op) == 2 ? value[static_cast<std::size_t>(in.b)] : a;
        int r;
        if (in.op == Op::kMul && in.a == in.b) {
            r = push(Op::kPowInt, a, a, 2);  // a square: one operand, one rounding
        } else if (in.op == Op::kPowInt) {
            // u^k as its chain of products, the first a square.
            r = push(Op::kPowInt, a, a, 2);
            for (int i = 2; i < in.k; ++i)
                r = push(Op::kMul, r, a, 0);
        } else {
            r = push(in.op, a, b, in.k);
        }
        value[static_cast<std::size_t>(in.dst)] = r;
    }
    for (int slot : tape.outputs)
        out.outputs.push_back(value[static_cast<std::size_t>(slot)]);
}

TapeCertificate::TapeCertificate(const Tape& value, const Tape& derived)
{
    // p, u0, g0, u1, g1, given at each chain, and the function's constants;
    // then the trial point's four steps, and the function's on X0 and X1.
    line_.initial.assign(5, 0.0);
    const std::vector<int> constants = Leaves(value, line_);
    // A trial point's coordinate that is not finite is a fault of the
    // evaluation, as the tape's code tells one; a product that overflows
    // makes its coordinate infinite.
    const auto push = [&](Op op, int a, int b, bool watched) {
        line_.steps.push_back({op, 0, watched, a, b});
        return line_.Values() - 1;
    };
    const int q0 = push(Op::kMul, 2, 0, false);
    const int X0 = push(Op::kSub, 1, q0, true);
    const int q1 = push(Op::kMul, 4, 0, false);
    const int X1 = push(Op::kSub, 3, q1, true);
    Lower(value, constants, X0, X1, line_);
    // The derivatives over x and y, values 0 and 1.
    derived_.initial.assign(2, 0.0);
    Lower(derived, Leaves(derived, derived_), 0, 1, derived_);
    made_ = line_.outputs.size() == 1 && derived_.outputs.size() == 2;
}

TypedChain TapeCertificate::ChainAt(const RayStart& ray, double p) const
{
    TypedChain c;
    c.p = p;
    if (!made_) {
        c.J = kNaN;
        return c;
    }
    c.v.resize(static_cast<std::size_t>(line_.Values()));
    double* v = c.v.data();
    std::copy(line_.initial.begin(), line_.initial.end(), v);
    v[0] = p;
    v[1] = ray.u0;
    v[2] = ray.g0;
    v[3] = ray.u1;
    v[4] = ray.g1;
    // A fault, as the tape tells one: a coordinate of the trial point, or
    // the result of an operation that can fault, that is not finite.
    bool fault = false;
    double* r = v + line_.initial.size();
    for (const Step& s : line_.steps) {
        const double value = Evaluate(s.op, v[s.a], v[s.b], s.k);
        fault = fault || (s.watched && !std::isfinite(value));
        *r++ = value;
    }
    c.J = Watched(fault ? kNaN : v[line_.outputs[0]]);
    return c;
}

// A forecast, not a proof: true where the exact function along the ray
// rises at the stretch's last trial point by more than twice the spacing of
// doubles at J there over one step. The computed J then rises near the end,
// and neither proof can hold; asking them would cost a pass over the
// program in intervals for nothing. A forecast that errs only leaves the
// stretch to the walk.
bool TapeCertificate::RisesAtEnd(const RayStart& ray, const TypedChain& hi, double D) const
{
    std::vector<double>& d = slopes;
    d.resize(static_cast<std::size_t>(derived_.Values()));
    const std::size_t leaves = line_.initial.size();
    d[0] = hi.v[leaves + 1];  // X0
    d[1] = hi.v[leaves + 3];  // X1
    std::copy(derived_.initial.begin() + 2, derived_.initial.end(), d.begin() + 2);
    double* r = d.data() + derived_.initial.size();
    for (const Step& s : derived_.steps)
        *r++ = Evaluate(s.op, d[static_cast<std::size_t>(s.a)], d[static_cast<std::size_t>(s.b)], s.k);
    // The fall of F per unit of step length, -F' = g.grad f.
    const double fall = ray.g0 * d[static_cast<std::size_t>(derived_.outputs[0])] +
                        ray.g1 * d[static_cast<std::size_t>(derived_.outputs[1])];
    return -fall * D > 2 * Ulp(hi.J);
}

bool TapeCertificate::ChangesCannotRise(const RayStart& ray, const TypedChain& lo, const TypedChain& hi, double D,
                                        bool& finite) const
{
    finite = false;
    const std::size_t leaves = line_.initial.size();
    std::vector<Moves>& m = moves;
    m.resize(static_cast<std::size_t>(line_.Values()));
    // The leaves: p moves by D at every step, the rest not at all.
    m[0] = {{lo.p, hi.p}, {D, D}};
    const double given[4] = {ray.u0, ray.g0, ray.u1, ray.g1};
    for (std::size_t i = 1; i < leaves; ++i) {
        const double c = i < 5 ? given[i - 1] : line_.initial[i];
        m[i] = {Point(c), {0, 0}};
    }
    for (std::size_t s = 0; s < line_.steps.size(); ++s) {
        const Step& st = line_.steps[s];
        const std::size_t i = leaves + s;
        const Moves& a = m[static_cast<std::size_t>(st.a)];
        const Moves& b = m[static_cast<std::size_t>(st.b)];
        const int arity = OpArity(st.op);
        const double at_lo = lo.v[i], at_hi = hi.v[i];
        // Operands that do not move: the same value at every point.
        if (Fixed(a.change) && (arity < 2 || Fixed(b.change))) {
            if (!std::isfinite(at_lo) || !(at_lo == at_hi))
                return false;
            m[i] = {Point(at_lo), {0, 0}};
            continue;
        }
        const bool moved = bounds::WithRule(st.op, [&]<class Kind, class R>() {
            return StepMoves<Kind, R>(st.op, arity, st.k, a, b, at_lo, at_hi, m[i]);
        });
        if (!moved)
            return false;
    }
    finite = true;
    const Moves& J = m[static_cast<std::size_t>(line_.outputs[0])];
    // Never rising, or moving one way from an end no lower than the other.
    return J.change.hi <= 0 || (J.change.lo >= 0 && lo.J >= hi.J);
}

bool TapeCertificate::FallBeyondRounding(const RayStart& ray, const TypedChain& lo, const TypedChain& hi,
                                         double D) const
{
    const std::size_t leaves = line_.initial.size();
    const std::size_t out = static_cast<std::size_t>(line_.outputs[0]);
    if (out < leaves)  // J is a constant, which the first argument proves
        return false;
    std::vector<Errs>& e = errs;
    e.resize(static_cast<std::size_t>(line_.Values()));
    // The leaves are exact: p runs over the real step lengths of the
    // stretch, which hold every scan point.
    e[0] = {{lo.p, hi.p}, 0};
    const double given[4] = {ray.u0, ray.g0, ray.u1, ray.g1};
    for (std::size_t i = 1; i < leaves; ++i)
        e[i] = {Point(i < 5 ? given[i - 1] : line_.initial[i]), 0};
    // The errors of a step's value, from its operands'; for J's step, the
    // error of its exact operation on the computed operands, before its own
    // rounding, which is monotone (a library function's is not).
    double before_rounding = 0;
    const auto step = [&](std::size_t s) {
        const Step& st = line_.steps[s];
        const Errs& a = e[static_cast<std::size_t>(st.a)];
        const Errs& b = e[static_cast<std::size_t>(st.b)];
        return bounds::WithRule(st.op, [&]<class Kind, class R>() {
            double carried = 0;
            if (!StepErrors<Kind, R>(OpArity(st.op), st.k, a, b, e[leaves + s], carried))
                return false;
            if (leaves + s == out)
                before_rounding = Kind::kRounding == Rounding::kLibrary ? e[leaves + s].error : carried;
            return true;
        });
    };
    // The trial point first: the exact fall along the ray needs its range.
    for (std::size_t s = 0; s < 4; ++s)
        if (!step(s))
            return false;
    // The derivative of f along the ray, over the exact trial points.
    std::vector<Interval>& d = derivatives;
    d.resize(static_cast<std::size_t>(derived_.Values()));
    d[0] = e[leaves + 1].exact;  // X0
    d[1] = e[leaves + 3].exact;  // X1
    for (std::size_t i = 2; i < derived_.initial.size(); ++i)
        d[i] = Point(derived_.initial[i]);
    const std::size_t first = derived_.initial.size();
    for (std::size_t s = 0; s < derived_.steps.size(); ++s) {
        const Step& st = derived_.steps[s];
        const Interval a = d[static_cast<std::size_t>(st.a)], b = d[static_cast<std::size_t>(st.b)];
        d[first + s] =
            bounds::WithRule(st.op, [&]<class Kind, class R>() { return bounds::RangeOf<Kind, R>(a, b, st.k); });
        if (!bounds::Encloses(d[first + s]))
            return false;
    }
    const Interval fx = d[static_cast<std::size_t>(derived_.outputs[0])];
    const Interval fy = d[static_cast<std::size_t>(derived_.outputs[1])];
    // -F' = g0*fx + g1*fy >= r: F falls by at least D*r over every step.
    const double r = SumDown(Scaled(ray.g0, fx).lo, Scaled(ray.g1, fy).lo);
    if (!(r > 0))
        return false;
    for (std::size_t s = 4; s < line_.steps.size(); ++s)
        if (!step(s))
            return false;
    // Each computed J is within before_rounding of F before its own
    // rounding: no step of it rises.
    return MulDown(D, r) >= AddUp(before_rounding, before_rounding);
}

bool TapeCertificate::NoRise(const RayStart& ray, const TypedChain& lo, const TypedChain& hi, double D) const
{
    // A stretch that ends higher than it starts rises somewhere. The quiet
    // comparison lets a chain that is not a number fail here without raising
    // the invalid operation, which the traps of the run would report.
    const auto values = static_cast<std::size_t>(line_.Values());
    if (!made_ || !std::isgreaterequal(lo.J, hi.J) || lo.v.size() != values || hi.v.size() != values ||
        !WellFormedStretch(lo.p, hi.p, D) || !CertificatesHold())
        return false;
    if (RisesAtEnd(ray, hi, D))
        return false;
    bool finite = false;
    if (ChangesCannotRise(ray, lo, hi, D, finite))
        return true;
    // Every value at every point lies in the ranges of the first argument:
    // where they are finite, no operation faults anywhere in the stretch.
    return finite && FallBeyondRounding(ray, lo, hi, D);
}

TypedChain TypedRay::ChainAt(double p) const { return f->function().proof.ChainAt(RayStart{u0, u1, g0, g1}, p); }

bool TypedRay::NoRise(const TypedChain& lo, const TypedChain& hi, double D) const
{
    return f->function().proof.NoRise(RayStart{u0, u1, g0, g1}, lo, hi, D);
}
