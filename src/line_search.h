// The one-dimensional methods, each written once over a line function J(alf)
// that it is given: the bracketing scan, the golden-section search and the
// dichotomy search. Every evaluation goes through a Counted line
// (counted.h), which takes it from the run's work account, so a run can
// bound its work; a scan along a line that can skip ahead leaves that to the
// engine of scan_engine.h; and a step that cannot make progress ends the
// search.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "counted.h"
#include "fault_flags.h"
#include "scan_engine.h"
#include "scan_points.h"
#include "work.h"

namespace line {

// The bracket [a, b] of step lengths that a scan leaves.
struct Bracket {
    double a;
    double b;
};

// Bracketing scan from step length 0 with step h: it goes on while J does
// not rise and the right end is below Uoo - h. The left end repeats the
// additions of the right end two scan points behind it. False when the run
// must stop (stall or budget, recorded in the work account). A line that
// walks ahead walks the scan points made ahead in vectors, where no
// evaluation can fault, or shifts one point at a time, until the scan has
// come kCertifyAfter points far; only then does it skip ahead (at once on a
// level ray), so that short scans never pay for a proof.
template <class Line>
bool Scan(Counted<Line>& J, double h, double Uoo, Bracket& s)
{
    s.a = 0;
    s.b = h;
    const double start[2] = {s.a, s.b};
    double value[2];
    if (!J.At(start, value, 2))  // J(0) first, then J(h)
        return false;
    if (value[0] < value[1])  // J rises at once: [0, h]
        return true;
    ScanState w{s.a - h, s.a, s.b, value[0], value[1]};
    const GoOn goes{Uoo - h};
    if (!std::isfinite(goes.lim))
        return J.Fault(kFaultOverflow);
    if constexpr (!SkipsAhead<Line>) {
        if (!Shifts(J, w, h, goes, UINT64_MAX))
            return false;
    } else {
        const bool level = J.line().Level();
        std::uint64_t run = kFirstRun;
        // The scan points made ahead, and the number of the right end among
        // them; the walk in blocks evaluates only there, and only where its
        // blocks are safe: no evaluation in them can fault, or the line's
        // blocks stop before one that faults.
        std::size_t have = 0;
        const double* made = nullptr;
        std::size_t index = 1;
        bool in_blocks = false;
        if constexpr (WalksInBlocks<Line>) {
            if (!level) {
                made = MadeScanPoints(h, have);
                in_blocks = have > 0 && J.line().BlocksSafe(made[have]);
            }
        }
        while (goes(w)) {
            if constexpr (WalksInBlocks<Line>) {
                // Short scans, and the start of every scan until it could
                // try a proof: walked in blocks through the scan points made
                // ahead, where the blocks are safe. Where the walk stops
                // short while the scan goes on (the budget, or a point whose
                // evaluation faulted), a single shift decides.
                if (in_blocks && index + Line::kBlockPoints < have && J.Method() < kCertifyAfter) {
                    const std::uint64_t most =
                        std::min<std::uint64_t>(have - index - Line::kBlockPoints, kCertifyAfter - J.Method());
                    const std::uint64_t k = J.BlocksOfMadePoints(w, made + index, most, goes.lim);
                    index += k;
                    if (k == 0 && goes(w)) {
                        if (!Shifts(J, w, h, goes, 1))
                            return false;
                        ++index;
                    }
                    continue;
                }
            }
            if (!level && J.Method() < kCertifyAfter) {
                // Single shifts up to where a scan skips ahead, so that a
                // short scan evaluates no point past its end.
                if (!ShiftsApart(J, w, h, goes, kCertifyAfter - J.Method()))
                    return false;
                continue;
            }
            ScanState ahead;
            if (std::uint64_t serial = SkipAhead(J, ahead, w, h + w.b, goes, level, run); serial == 0)
                w = ahead;
            else if (J.work().stop != Stop::none || !ShiftsApart(J, w, h, goes, serial))
                return false;
        }
    }
    s.a = w.a;
    s.b = w.b;
    return true;
}

// One cut of a search, for a watcher that shows the method at work: the
// test points it evaluated in the cut and J there, the segment it left, and
// the point it keeps (the golden section's lowest so far; the dichotomy's
// middle of the pair).
struct Cut {
    int points;     // test points evaluated in the cut, 1 or 2
    double t[2];    // their step lengths
    double Jt[2];   // J there
    double a1, b1;  // the segment left
    double kept;
};

// The watcher of a search that nobody watches.
struct Unwatched {
    void operator()(const Cut&) const {}
};

// The golden fractions, s1 + s2 = 1.
inline double GoldenS1() { return (3 - std::sqrt(5.0)) / 2; }
inline double GoldenS2() { return (std::sqrt(5.0) - 1) / 2; }

// The opening of a golden-section search: its first two test points, at the
// golden fractions of [a, b], and its first cut, which keeps the better one.
struct GoldenOpening {
    double a1, b1;              // ends of the shrinking segment
    double u1, Ju1;             // kept point, lowest value so far
    double first[2], value[2];  // the two test points and J there
};

// Leaves the first test point in uz; false where the work account refuses
// the evaluations.
template <class Line>
[[gnu::always_inline]] inline bool OpenGolden(Counted<Line>& J, double a, double b, double& uz, GoldenOpening& g)
{
    g.first[0] = (b - a) * GoldenS1() + a;
    g.first[1] = (b - a) * GoldenS2() + a;
    uz = g.first[0];
    if (!J.At(g.first, g.value, 2))
        return false;
    if (g.value[0] > g.value[1]) {  // the part left of the first point goes
        g.a1 = g.first[0];
        g.b1 = b;
        g.u1 = g.first[1];
        g.Ju1 = g.value[1];
    } else {  // the part right of the second goes
        g.a1 = a;
        g.b1 = g.first[1];
        g.u1 = g.first[0];
        g.Ju1 = g.value[0];
    }
    return true;
}

// The segment of a golden-section search as it shrinks: its ends, and the
// kept point with the lowest value met so far.
struct GoldenSegment {
    double a1, b1;   // ends of the shrinking segment
    double u1, Ju1;  // kept point and J there

    // One cut by the new test point u2, J there Ju2: left says it lies
    // left of the kept point, keeps that it is kept. A kept point drops
    // the part beyond the old kept point and takes its place; a dropped one
    // drops the part beyond itself.
    [[gnu::always_inline]] void Cut(bool left, bool keeps, double u2, double Ju2)
    {
        // Each end made as a value: an end chosen by its address would keep
        // the segment in memory, where a compiler cannot hold it in registers.
        const double a = left ? (keeps ? a1 : u2) : (keeps ? u1 : a1);
        const double b = left ? (keeps ? u1 : b1) : (keeps ? b1 : u2);
        a1 = a;
        b1 = b;
        if (keeps) {
            u1 = u2;
            Ju1 = Ju2;
        }
    }
};

// How the golden section tests its segment before each pass, as the method
// writes it: the segment goes on while sqrt of the square of its length is
// at least e.
struct ByValues {
    template <class Line>
    bool Goes(Counted<Line>& J, const GoldenSegment& s, double e) const
    {
        return J.Goes(s.a1, s.b1, e);
    }
};

// The same test made on the segment's length against least,
// LeastGoingLength(e): the method's outcome without its product and root,
// for a search that starts on a segment whose square cannot overflow (the
// segments only shrink).
struct ByLeastLength {
    double least;

    template <class Line>
    bool Goes(Counted<Line>&, const GoldenSegment& s, double) const
    {
        return std::fabs(s.b1 - s.a1) >= least;
    }
};

// Golden-section search on [a, b] down to a segment shorter than e, its
// segment tested as test says (ByValues or ByLeastLength, which give the
// same outcome). Leaves the kept point (the lowest value met, the smaller step
// on ties) in uz and returns J there. A pass that leaves the segment no
// shorter than before cannot make progress at double precision and ends the
// search.
template <class Line, class Watch = Unwatched, class Test = ByValues>
double GoldenSection(Counted<Line>& J, double a, double b, double e, double& uz, Watch watch = {}, Test test = {})
{
    GoldenOpening g;
    if (!OpenGolden(J, a, b, uz, g))
        return 0;
    GoldenSegment s{g.a1, g.b1, g.u1, g.Ju1};
    watch(Cut{2, {g.first[0], g.first[1]}, {g.value[0], g.value[1]}, s.a1, s.b1, s.u1});
    while (test.Goes(J, s, e)) {
        const double before = s.b1 - s.a1;
        const double u2 = s.a1 + s.b1 - s.u1;  // mirror of the kept point
        double Ju2;
        if (!J.At(u2, Ju2))
            break;
        // The cut the values make: the new point lies left of the kept one,
        // or right of it or on it; it is kept where its value is lower, and
        // on equal values the right part goes.
        const bool left = u2 < s.u1;
        const bool keeps = left ? !(Ju2 > s.Ju1) : s.Ju1 > Ju2;
        s.Cut(left, keeps, u2, Ju2);
        watch(Cut{1, {u2, 0}, {Ju2, 0}, s.a1, s.b1, s.u1});
        if (!(s.b1 - s.a1 < before))  // no progress: rounding holds the segment
            break;
    }
    uz = s.u1;
    return s.Ju1;
}

// Dichotomy search on [a, b]: two test points e/100 apart round the middle,
// the part beyond the worse one goes. Leaves the middle of the last pair in
// uz (the middle of [a, b] when no pass runs) and returns J there. A pass
// that leaves the segment no shorter than before ends the search.
template <class Line, class Watch = Unwatched>
double Dichotomy(Counted<Line>& J, double a, double b, double e, double& uz, Watch watch = {})
{
    double d = e / 100;  // distance between the two test points
    double a1 = a;       // ends of the shrinking segment
    double b1 = b;
    double u1 = 0;  // test points of the latest pass
    double u2 = 0;
    bool passed = false;
    while (J.Goes(a1, b1, e)) {
        double before = b1 - a1;
        u1 = (a1 + b1 - d) / 2;
        u2 = (a1 + b1 + d) / 2;
        passed = true;
        const double pair[2] = {u1, u2};
        double value[2];
        if (!J.At(pair, value, 2)) {
            uz = (u1 + u2) / 2;
            return 0;
        }
        if (value[0] > value[1])
            a1 = u1;
        else
            b1 = u2;
        watch(Cut{2, {u1, u2}, {value[0], value[1]}, a1, b1, (u1 + u2) / 2});
        if (!(b1 - a1 < before))
            break;
    }
    uz = passed ? (u1 + u2) / 2 : (a + b) / 2;
    double value = 0;
    J.At(uz, value);
    return value;
}

}  // namespace line
