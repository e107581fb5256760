// The rules of operation_bounds.h, one operation at a time.
#include "operation_bounds.h"

namespace bounds {

namespace {

// A result that is no enclosure, as a refusal.
Interval Checked(Interval x) { return Encloses(x) ? x : Refused(); }

}  // namespace

Interval Range(Op op, Interval a, Interval b, int k)
{
    return WithRule(op, [&]<class Kind, class R>() { return Checked(RangeOf<Kind, R>(a, b, k)); });
}

Interval Computed(Op op, Interval a, Interval b, int k)
{
    return WithRule(op, [&]<class Kind, class R>() { return Checked(ComputedOf<Kind, R>(a, b, k)); });
}

Interval Slope(Op op, int operand, Interval a, Interval b, int k)
{
    return WithRule(op, [&]<class Kind, class R>() { return Checked(SlopeOf<Kind, R>(operand, a, b, k)); });
}

double Error(Op op, double m, int k)
{
    return WithRule(op, [&]<class Kind, class R>() { return ErrorOf<Kind>(m, k); });
}

}  // namespace bounds
