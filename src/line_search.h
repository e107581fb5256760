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
    s.inner = w.mid;
    s.Jinner = w.Jmid;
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
        if (keeps) {
            (left ? b1 : a1) = u1;
            u1 = u2;
            Ju1 = Ju2;
        } else {
            (left ? a1 : b1) = u2;
        }
    }
};

// How each pass of the golden section chooses its cut: by the values, as
// the method writes it. The segment goes on while sqrt of the square of its
// length is at least e.
struct ByValues {
    static constexpr bool kForecasts = false;

    template <class Line>
    bool Goes(Counted<Line>& J, const GoldenSegment& s, double e) const
    {
        return J.Goes(s.a1, s.b1, e);
    }
};

// How each pass chooses its cut: by a forecast of the pass, made before its
// value is known, which the value then only checks. A branch on the
// forecast is decided as soon as the model is, while one on the value waits
// for the value, so that a branch the processor guessed wrong costs little,
// and one it guessed right lets it run on from pass to pass. Where the
// forecast and the value differ, the cut is made as the value says and the
// model is taken up again from the segment as it is. So every evaluation,
// its order and every outcome are those of the search by the values. The
// segment's test is made on its length against least, LeastGoingLength(e),
// which gives the method's outcome without its product and root; the search
// must start on a segment whose square cannot overflow.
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
// the new point on the other side; the check catches that too.
class ByForecast {
public:
    static constexpr bool kForecasts = true;

    // least: LeastGoingLength(e); inner: the scan point in [a, b] with the
    // lowest value the scan saw, and J there.
    ByForecast(double least, double inner, double Jinner) : least_(least), inner_(inner), Jinner_(Jinner) {}

    template <class Line>
    bool Goes(Counted<Line>&, const GoldenSegment& s, double) const
    {
        return std::fabs(s.b1 - s.a1) >= least_;
    }

    // The lowest point of the parabola through the two first test points
    // and the inner point; where it is not convex, or its lowest point lies
    // far out, the lower of the segment's ends; the middle where the inner
    // point is not between the test points, or where a value is so large
    // that the model's arithmetic could overflow. No step of this can
    // fault: the values are below 2^1000, the spacings are taken as parts of
    // their sum, and the quotient only where it is within 8.
    void Open(const GoldenOpening& g, double a, double b)
    {
        t_ = (a + b) / 2;
        const double p = inner_;
        constexpr double kLarge = 0x1p1000;
        if (p > g.first[0] && p < g.first[1] && std::fabs(Jinner_) < kLarge && std::fabs(g.value[0]) < kLarge &&
            std::fabs(g.value[1]) < kLarge) {
            const double width = g.first[1] - g.first[0];
            const double p1 = (p - g.first[0]) / width, p2 = (g.first[1] - p) / width;  // each in [0, 1]
            const double f1 = Jinner_ - g.value[0], f2 = Jinner_ - g.value[1];
            const double num = p1 * p1 * f2 - p2 * p2 * f1;
            const double den = p1 * f2 + p2 * f1;  // below 0 where the parabola is convex
            if (den < 0 && std::fabs(num) <= -8 * den)
                t_ = p - width / 2 * (num / den);
            else
                t_ = g.value[0] > g.value[1] ? b : a;
        }
    }

    // Takes the model up from the segment: t's place in it, and which
    // golden point the kept one is.
    void Resume(const GoldenSegment& s)
    {
        // t's place in the segment, within [0, 1] while t lies in it.
        x_ = s.b1 > s.a1 && t_ > s.a1 && t_ < s.b1 ? (t_ - s.a1) / (s.b1 - s.a1) : 0.5;
        kept_ = s.u1 > (s.a1 + s.b1) / 2 ? Kept::upper : Kept::lower;
    }

    // The pass with the new point u2, whose value Ju2 says the cut (left,
    // keeps): made as the model foretells it where they agree.
    [[gnu::always_inline]] void Pass(GoldenSegment& s, bool left, bool keeps, double u2, double Ju2)
    {
        const bool lower = x_ < 0.5;  // the lower part remains, as the model says
        if (kept_ == Kept::lower) {
            // The kept point is the lower golden point; the new point lies above it.
            if (left || keeps == lower) [[unlikely]] {
                s.Cut(left, keeps, u2, Ju2);
                Resume(s);
            } else if (lower) {  // the new point is dropped, the part above it goes
                s.Cut(false, false, u2, Ju2);
                Shrink(true);
            } else {  // the new point is kept, the part below the old kept point goes
                s.Cut(false, true, u2, Ju2);
                Shrink(false);
            }
        } else {
            // The kept point is the upper golden point; the new point lies below it.
            if (!left || keeps != lower) [[unlikely]] {
                s.Cut(left, keeps, u2, Ju2);
                Resume(s);
            } else if (lower) {  // the new point is kept, the part above the old kept point goes
                s.Cut(true, true, u2, Ju2);
                Shrink(true);
            } else {  // the new point is dropped, the part below it goes
                s.Cut(true, false, u2, Ju2);
                Shrink(false);
            }
        }
    }

private:
    // Which of the segment's golden points the kept point is.
    enum class Kept { lower, upper };

    // The segment shrank to its lower or its upper part, as foretold: t's
    // place in the new segment, whose upper or lower golden point the kept
    // point now is.
    [[gnu::always_inline]] void Shrink(bool lower)
    {
        const double grow = 1 / GoldenS2(), shift = GoldenS1() / GoldenS2();
        // In exact arithmetic x stays in [0, 1); the bound keeps rounding
        // from letting it grow past 1 and on, over the thousands of passes
        // of a long search, until it overflows.
        x_ = std::min(lower ? x_ * grow : x_ * grow - shift, 1.0);
        kept_ = lower ? Kept::upper : Kept::lower;
    }

    double least_;
    double inner_, Jinner_;
    double t_ = 0;  // the model's lowest point
    double x_ = 0;  // its place in the segment
    Kept kept_ = Kept::lower;
};

// Golden-section search on [a, b] down to a segment shorter than e, each
// cut chosen as choice says (by the values, or by a forecast that gives the
// same cuts). Leaves the kept point (the lowest value met, the smaller step
// on ties) in uz and returns J there. A pass that leaves the segment no
// shorter than before cannot make progress at double precision and ends the
// search.
template <class Line, class Watch = Unwatched, class Choice = ByValues>
double GoldenSection(Counted<Line>& J, double a, double b, double e, double& uz, Watch watch = {}, Choice choice = {})
{
    GoldenOpening g;
    if (!OpenGolden(J, a, b, uz, g))
        return 0;
    GoldenSegment s{g.a1, g.b1, g.u1, g.Ju1};
    watch(Cut{2, {g.first[0], g.first[1]}, {g.value[0], g.value[1]}, s.a1, s.b1, s.u1});
    if constexpr (Choice::kForecasts) {
        choice.Open(g, a, b);
        choice.Resume(s);
    }
    while (choice.Goes(J, s, e)) {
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
        if constexpr (Choice::kForecasts)
            choice.Pass(s, left, keeps, u2, Ju2);
        else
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
