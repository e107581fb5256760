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
    double inner = 0;   // the scan point in it with the lowest value the scan saw
    double Jinner = 0;  // J there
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
    s.inner = s.a;
    s.Jinner = value[0];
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
        // them; the walk evaluates only there, and only where no evaluation
        // can fault.
        std::size_t have = 0;
        const double* made = nullptr;
        std::size_t index = 1;
        bool walks = false;
        if constexpr (WalksAhead<Line>) {
            if (!level) {
                made = MadeScanPoints(h, have);
                walks = have > 0 && J.line().CannotFault(made[have]);
            }
        }
        while (goes(w)) {
            if constexpr (WalksAhead<Line>) {
                // Short scans, and the start of every scan until it could
                // try a proof: walked in vectors through the scan points made
                // ahead, where no evaluation there can fault. Where the walk
                // stops short of that while the scan goes on (the budget),
                // a single shift decides.
                if (walks && index + Line::kWalkLanes < have && J.Method() < kCertifyAfter) {
                    const std::uint64_t most =
                        std::min<std::uint64_t>(have - index - Line::kWalkLanes, kCertifyAfter - J.Method());
                    const std::uint64_t k = J.WalkPoints(w, made + index, most, goes.lim);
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
    s.inner = w.mid;
    s.Jinner = w.u1;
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

// Golden-section search on [a, b] down to a segment shorter than e. Leaves
// the kept point (the lowest value met, the smaller step on ties) in uz and
// returns J there. A pass that leaves the segment no shorter than before
// cannot make progress at double precision and ends the search.
template <class Line, class Watch = Unwatched>
double GoldenSection(Counted<Line>& J, double a, double b, double e, double& uz, Watch watch = {})
{
    GoldenOpening g;
    if (!OpenGolden(J, a, b, uz, g))
        return 0;
    double a1 = g.a1, b1 = g.b1, u1 = g.u1, Ju1 = g.Ju1;
    watch(Cut{2, {g.first[0], g.first[1]}, {g.value[0], g.value[1]}, a1, b1, u1});
    while (J.Goes(a1, b1, e)) {
        double before = b1 - a1;
        const double u2 = a1 + b1 - u1;  // mirror of the kept point
        double Ju2;
        if (!J.At(u2, Ju2))
            break;
        if (u2 < u1) {  // new point left of the kept one
            if (Ju2 > Ju1) {
                a1 = u2;
            } else {
                b1 = u1;
                u1 = u2;
                Ju1 = Ju2;
            }
        } else {  // new point right of the kept one, or on it
            if (Ju1 > Ju2) {
                a1 = u1;
                u1 = u2;
                Ju1 = Ju2;
            } else {
                b1 = u2;
            }
        }
        watch(Cut{1, {u2, 0}, {Ju2, 0}, a1, b1, u1});
        if (!(b1 - a1 < before))  // no progress: rounding holds the segment
            break;
    }
    uz = u1;
    return Ju1;
}

#if defined(__x86_64__) || defined(__i386__)
// The golden-section search as GoldenSection makes it, for a line whose
// evaluations in [a, b] cannot fault, with its one branch in a pass on a
// forecast of the pass in place of the values: every pass is made as a
// model of the line foretells it, and its value only checks the forecast;
// where it tells otherwise the pass is made as the value says. A branch on
// the forecast is decided as soon as the model is, while one on the value
// waits for the value, so that a branch the processor guessed wrong costs
// little, and one it guessed right lets it run on from pass to pass. Every
// evaluation, its order and every outcome are those of GoldenSection. The
// segment's test is made on its length against least, LeastGoingLength(e),
// which gives GoldenSection's outcome without its product and root.
//
// The model. In exact arithmetic the kept point is one of the segment's two
// golden points, the new point the other. Let t be the lowest point of a
// parabola through the first two test points and the scan's inner point, at
// x = (t - a1)/(b1 - a1) in the segment. The new point is kept when it lies
// on t's side of the middle; then, or when it is dropped, the lower part of
// the segment remains when t lies in its lower half (x < 1/2), and the kept
// point is then its upper golden point; the segment is s2 times as long,
// so that x becomes x/s2, or (x - s1)/s2 when the upper part remains. So
// each pass turns on one question, whether x < 1/2, and the model answers it
// by itself. Rounding moves the points off their golden places and can put
// the new point on the other side; the check catches that too, and the
// model then takes up the segment as it is.
template <class Line>
double GoldenSectionAhead(Counted<Line>& J, double a, double b, double least, double& uz, double inner, double Jinner)
{
    GoldenOpening g;
    if (!OpenGolden(J, a, b, uz, g))
        return 0;
    // The lowest point of the parabola through the two test points and the
    // inner point; where it is not convex, or its
    // lowest point lies far out, the lower of the segment's ends; the middle
    // where the inner point is not between the test points. No step of this
    // can fault: the values are below 2^1004 (CannotFault), the spacings are
    // taken as parts of their sum, and the quotient only where it is within 8.
    double t = (a + b) / 2;
    if (inner > g.first[0] && inner < g.first[1]) {
        const double width = g.first[1] - g.first[0];
        const double p1 = (inner - g.first[0]) / width, p2 = (g.first[1] - inner) / width;  // each in [0, 1]
        const double f1 = Jinner - g.value[0], f2 = Jinner - g.value[1];
        const double num = p1 * p1 * f2 - p2 * p2 * f1;
        const double den = p1 * f2 + p2 * f1;  // below 0 where the parabola is convex
        if (den < 0 && std::fabs(num) <= -8 * den)
            t = inner - width / 2 * (num / den);
        else
            t = g.value[0] > g.value[1] ? b : a;
    }
    double a1 = g.a1, b1 = g.b1, u1 = g.u1, Ju1 = g.Ju1;
    double u2 = 0, Ju2 = 0;  // newest test point and J there
    const double grow = 1 / GoldenS2(), shift = GoldenS1() / GoldenS2();
    double x = 0;        // t's place in the segment
    double before = 0;   // the length of the segment before the pass
    bool left = false;   // the new point lies below the kept one
    bool keeps = false;  // and it is kept, as its value says
    bool lower = false;  // t lies in the lower half of the segment, as the model says
    // A pass up to its forecast; false where the search ends before it.
    const auto place = [&] {
        if (!(std::fabs(b1 - a1) >= least))
            return false;
        before = b1 - a1;
        u2 = a1 + b1 - u1;  // mirror of the kept point
        if (!J.At(u2, Ju2))
            return false;
        left = u2 < u1;
        keeps = left ? !(Ju2 > Ju1) : Ju1 > Ju2;  // on equal values the right part goes
        lower = x < 0.5;
        return true;
    };
    // Where the value and the forecast differ: the pass as the value says,
    // and the model taken up again.
    const auto correct = [&] {
        if (keeps) {
            (left ? b1 : a1) = u1;
            u1 = u2;
            Ju1 = Ju2;
        } else {
            (left ? a1 : b1) = u2;
        }
    };
resume:
    // t's place in the segment, within [0, 1] while t lies in it.
    x = b1 > a1 && t > a1 && t < b1 ? (t - a1) / (b1 - a1) : 0.5;
    if (u1 > (a1 + b1) / 2)
        goto kept_upper;
kept_lower:
    // The kept point is the lower golden point; the new point lies above it.
    if (!place())
        goto done;
    if (left || keeps == lower) [[unlikely]] {
        correct();
        goto check_and_resume;
    }
    if (lower) {  // the new point is dropped, the part above it goes
        b1 = u2;
        x = x * grow;
        if (!(b1 - a1 < before))
            goto done;
        goto kept_upper;
    }
    // the new point is kept, the part below the old kept point goes
    a1 = u1;
    u1 = u2;
    Ju1 = Ju2;
    x = x * grow - shift;
    if (!(b1 - a1 < before))
        goto done;
    goto kept_lower;
kept_upper:
    // The kept point is the upper golden point; the new point lies below it.
    if (!place())
        goto done;
    if (!left || keeps != lower) [[unlikely]] {
        correct();
        goto check_and_resume;
    }
    if (lower) {  // the new point is kept, the part above the old kept point goes
        b1 = u1;
        u1 = u2;
        Ju1 = Ju2;
        x = x * grow;
        if (!(b1 - a1 < before))
            goto done;
        goto kept_upper;
    }
    // the new point is dropped, the part below it goes
    a1 = u2;
    x = x * grow - shift;
    if (!(b1 - a1 < before))
        goto done;
    goto kept_lower;
check_and_resume:
    if (!(b1 - a1 < before))  // no progress: rounding holds the segment
        goto done;
    goto resume;
done:
    uz = u1;
    return Ju1;
}
#endif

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
