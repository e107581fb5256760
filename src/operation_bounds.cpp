// The rules of operation_bounds.h, one operation at a time.
#include "operation_bounds.h"

#include <cfloat>

namespace bounds {

static_assert(std::numeric_limits<double>::is_iec559, "the bounds need IEEE binary64 doubles");
static_assert(FLT_EVAL_METHOD == 0, "the bounds need doubles evaluated without excess precision");
#if defined(__FAST_MATH__) || defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || \
    (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the bounds need exact IEEE arithmetic; build them without fast-math or its parts"
#endif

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
