// The one-dimensional searches, bound to a run and to the parameter block.
#include "min_lib1.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bits.h"
#include "line_search.h"
#include "main_module.h"
#include "traps_held.h"
#include "typed_ray.h"

template <class Line>
void FindSegm(RunContext& r, const Line& J)
{
    FindSegmAlong(r, J);
}

namespace {

// The test of a search's segment of length d, as the searches make it.
bool Goes(double d, double e) { return std::sqrt(d * d) >= e; }

}  // namespace

double LeastGoingLength(double e)
{
    // A product and a root rounded to nearest are monotone, so the lengths
    // that go on are the doubles from the least one up: found by bisection
    // on the bits of the non-negative doubles, whose order is theirs.
    // Squares that overflow and a threshold that is not a number must not
    // report a fault here, nor leave a flag behind.
    line::TrapsHeld held;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    if (!Goes(kInf, e))
        return std::numeric_limits<double>::quiet_NaN();
    std::uint64_t lo = 0, hi = BitCast<std::uint64_t>(kInf);  // the least is in (lo, hi], or 0
    if (Goes(0, e))
        return 0;
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        (Goes(BitCast<double>(mid), e) ? hi : lo) = mid;
    }
    return BitCast<double>(hi);
}

template <class Line>
double Min2(RunContext& r, const Line& J)
{
    line::Counted<Line> counted(J, r.work);
    // The segment's test against the least length that goes on, without
    // the square and its root, where the square of [a, b] cannot overflow.
    if (std::fabs(r.b - r.a) <= 0x1p500) {
        // The least length that goes on, found once for each threshold.
        thread_local double known_e = std::numeric_limits<double>::quiet_NaN(), least = known_e;
        if (BitCast<std::uint64_t>(r.p.e) != BitCast<std::uint64_t>(known_e)) {
            known_e = r.p.e;
            least = LeastGoingLength(known_e);
        }
        return line::GoldenSection(counted, r.a, r.b, r.p.e, r.uz, line::Unwatched{}, line::ByLeastLength{least});
    }
    return line::GoldenSection(counted, r.a, r.b, r.p.e, r.uz);
}

template <class Line>
double Min1(RunContext& r, const Line& J)
{
    line::Counted<Line> counted(J, r.work);
    return line::Dichotomy(counted, r.a, r.b, r.p.e, r.uz);
}

template void FindSegm(RunContext&, const PlainLine&);
template void FindSegm(RunContext&, const Ray&);
template double Min2(RunContext&, const PlainLine&);
template double Min2(RunContext&, const Ray&);
template double Min1(RunContext&, const PlainLine&);
template double Min1(RunContext&, const Ray&);
template void FindSegm(RunContext&, const TypedPlainLine&);
template void FindSegm(RunContext&, const TypedRay&);
template double Min2(RunContext&, const TypedPlainLine&);
template double Min2(RunContext&, const TypedRay&);
template double Min1(RunContext&, const TypedPlainLine&);
template double Min1(RunContext&, const TypedRay&);

void FindSegm(double* u)
{
    RunContext& r = BoundRun();
    OnRunLine(r, u, [&r](const auto& J) { FindSegm(r, J); });
    HandBack(r);
}

double Min2(double* u)
{
    RunContext& r = BoundRun();
    double value = OnRunLine(r, u, [&r](const auto& J) { return Min2(r, J); });
    HandBack(r);
    return value;
}

double Min1(double* u)
{
    RunContext& r = BoundRun();
    double value = OnRunLine(r, u, [&r](const auto& J) { return Min1(r, J); });
    HandBack(r);
    return value;
}
