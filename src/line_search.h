// The one-dimensional methods, each written once over a line function J(alf)
// that it is given: the bracketing scan, the golden-section search and the
// dichotomy search. Every evaluation goes through a Counted line, which takes
// it from the run's work account, so a run can bound its work; and a step
// that cannot make progress ends the search.
#pragma once
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#ifdef DESCENT_VERIFY
#include <cstdio>
#include <cstdlib>
#endif
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "fault_flags.h"
#include "run.h"
#include "scan_points.h"

namespace line {

// The bracket [a, b] of step lengths that a scan leaves.
struct Bracket {
    double a;
    double b;
};

// Lines that can skip ahead along the scan: they tell a level ray (zero
// gradient, the same value at every step length), tell step lengths up to
// which no evaluation can overflow, and evaluate points ahead of the scan
// several at a time.
template <class Line>
concept SkipsAhead = requires(const Line& J, const double* p, double* v, int n, double alf)
{
    {
        J.Level()
        } -> std::same_as<bool>;
    {
        J.CannotFault(alf)
        } -> std::same_as<bool>;
    J.Values(p, v, n);
};

// Arithmetic traps held while it lives: a point ahead of the scan may lie
// past its end, and a fault there must not be reported. A value that is not
// finite is where a fault happened; the scan evaluates such a point again,
// with the traps as the run has them, if it gets there. Leaving restores the
// traps and the flags as they were. Doubles are computed in the SSE unit, so
// its control register is all there is to hold where the processor has one;
// where there are no flags, the faults watched are held.
class TrapsHeld {
public:
#if defined(__SSE2__)
    TrapsHeld() : csr_(_mm_getcsr()) { _mm_setcsr(csr_ | kMaskAll); }
    ~TrapsHeld() { _mm_setcsr(csr_); }
#elif defined(DESCENT_FAULT_FLAGS)
    TrapsHeld() { std::feholdexcept(&env_); }
    ~TrapsHeld() { std::fesetenv(&env_); }
#else
    TrapsHeld() : faults_(RaisedFaults()) {}
    ~TrapsHeld() { RestoreFaults(faults_); }
#endif
    TrapsHeld(const TrapsHeld&) = delete;
    TrapsHeld& operator=(const TrapsHeld&) = delete;

private:
#if defined(__SSE2__)
    static constexpr unsigned kMaskAll = 0x1f80;  // the six exception masks
    unsigned csr_;
#elif defined(DESCENT_FAULT_FLAGS)
    std::fenv_t env_;
#else
    int faults_;
#endif
};

// Lines whose scans can pass over stretches of points proven not to rise:
// they evaluate the line function with every intermediate value (a Chain),
// and prove from the chains at the two ends of a stretch that it does not
// rise anywhere in it.
template <class Line>
concept Certifies = SkipsAhead<Line> && requires(const Line& J, double p, double D)
{
    {
        J.ChainAt(p).J
        } -> std::convertible_to<double>;
    {
        J.NoRise(J.ChainAt(p), J.ChainAt(p), D)
        } -> std::same_as<bool>;
};

// A line function whose every evaluation is taken from the work account:
// the one way the searches evaluate, so none can evaluate without counting.
// It counts the evaluations it makes and those the plain method makes for
// the same search: each evaluation at a step length the method evaluates
// counts for both, and a scan that skips ahead credits the method with the
// scan points it passed over (Credit). The budget is charged the smaller of
// the two when the search ends, and refuses an evaluation only where both
// counts would pass what is left of it, that is where the plain method
// stops too; the evaluations made have a bound of their own, kMadeFactor
// times the budget, which a run the plain method finishes never reaches. It
// keeps its counts while the search runs, so that the search's loop can keep
// them in registers, and hands them to the account when it ends.
// The evaluations a run may make, as a multiple of its budget. A scan makes
// at most 1.75 times the evaluations of the plain method (each attempt of a
// certificate, at most 49 evaluations, is followed by a stretch of at least
// 64 points passed over or 256 points evaluated, and the last block evaluates
// at most 255 points past the scan's end, after 512 single shifts), and every
// other search exactly as many.
inline constexpr std::uint64_t kMadeFactor = 2;

inline std::uint64_t MadeLimit(const Work& w)
{
    return w.limit > UINT64_MAX / kMadeFactor ? UINT64_MAX : w.limit * kMadeFactor;
}

template <class Line>
class Counted {
public:
    // Evaluations are spent from w, and their charge also added to *tally when given.
    Counted(const Line& J, Work& w, std::uint64_t* tally = nullptr)
        : J_(J),
          w_(w),
          tally_(tally),
          left_(w.charged < w.limit ? w.limit - w.charged : 0),
          room_(w.made < MadeLimit(w) ? MadeLimit(w) - w.made : 0)
    {
    }
    ~Counted()
    {
        std::uint64_t charge = std::min(used_, method_);
        if (charge > left_) {
            // The scan went past what is left by both counts, in a stretch
            // evaluated before its shifts were known: the plain method stops
            // in this search, and the budget is spent.
            charge = left_;
            if (w_.stop == Stop::none)
                w_.stop = Stop::budget;
        }
        w_.made += used_;
        w_.method += method_;
        w_.charged += charge;
        if (tally_ != nullptr)
            *tally_ += charge;
    }
    const Line& line() const { return J_; }
    Work& work() { return w_; }

    // The scan passed over k scan points that the plain method evaluates.
    void Credit(std::uint64_t k) { method_ += k; }

    // J at alf, an evaluation of the method; false (and the run stops) when
    // the budget is spent.
    bool At(double alf, double& value)
    {
        if (!Take(1, 1))
            return false;
        value = J_(alf);
        return true;
    }

    // J at n step lengths of the method, in their order.
    bool At(const double* alf, double* value, int n)
    {
        const auto count = static_cast<std::uint64_t>(n);
        if (!Take(count, count))
            return false;
        for (int i = 0; i < n; ++i)
            value[i] = J_(alf[i]);
        return true;
    }

    // J at one step length of the method after another, in a loop of the
    // caller's: next proposes the step length of each evaluation, or says
    // that the loop is done, and use takes the value. Every evaluation is
    // counted; false when the budget ends the loop (the run stops).
    template <class Next, class Use>
    bool Serial(Next&& next, Use&& use)
    {
        // Copies of their own, which the loop keeps in registers. Each
        // evaluation counts for both counts, so the budget ends the loop
        // once the smaller one reaches what is left.
        const Line line = J_;
        const std::uint64_t least = std::min(used_, method_);
        const std::uint64_t left =
            std::min(left_ > least ? left_ - least : 0, room_ > used_ ? room_ - used_ : std::uint64_t{0});
        std::uint64_t made = 0;
        bool spent = false;
        for (double alf; next(alf);) {
            if (made == left) {
                spent = true;
                break;
            }
            ++made;
            use(alf, line(alf));
        }
        used_ += made;
        method_ += made;
        if (spent)
            w_.stop = Stop::budget;
        return !spent;
    }

    // J at n points ahead of the scan that it may never reach, the last the
    // farthest. Where an evaluation could overflow, the traps are held (see
    // TrapsHeld) and a value that is not finite tells of the fault.
    bool Ahead(const double* alf, double* value, int n) requires SkipsAhead<Line>
    {
        if (!Take(static_cast<std::uint64_t>(n), 0))
            return false;
        if (J_.CannotFault(alf[n - 1])) {
            J_.Values(alf, value, n);
        } else {
            const TrapsHeld held;
            J_.Values(alf, value, n);
        }
        return true;
    }

    // J at p, ahead of the scan, in a stretch proven to hold only finite
    // values.
    bool Proven(double p, double& value)
    {
        if (!Take(1, 0))
            return false;
        value = J_(p);
        return true;
    }

    // The line function at p with every intermediate value, p a point that
    // the scan may never reach, evaluated as Ahead evaluates.
    template <class C>
    bool ChainAhead(double p, C& chain) requires Certifies<Line>
    {
        if (!Take(1, 0))
            return false;
        if (J_.CannotFault(p)) {
            chain = J_.ChainAt(p);
        } else {
            const TrapsHeld held;
            chain = J_.ChainAt(p);
        }
        return true;
    }

private:
    // n evaluations, m of them at step lengths the method evaluates. The
    // budget refuses them only where both counts would pass what is left.
    bool Take(std::uint64_t n, std::uint64_t m)
    {
        if ((used_ + n > left_ && method_ + m > left_) || used_ + n > room_) {
            w_.stop = Stop::budget;
            return false;
        }
        used_ += n;
        method_ += m;
        return true;
    }

    const Line J_;
    Work& w_;
    std::uint64_t* tally_;
    std::uint64_t left_;        // the charge the budget allowed when the search began
    std::uint64_t room_;        // the evaluations it allowed to be made
    std::uint64_t used_ = 0;    // evaluations made since
    std::uint64_t method_ = 0;  // evaluations of the plain method since
};

// How a scan skips ahead once it has made kSerialBeforeSkip single shifts
// (short scans never pay for it). Stretches of at least kMinStretch points
// are offered to the certificates, the whole rest of the binade first, then
// halves of it. Where none holds, the points are evaluated in runs that start
// at kFirstRun points and double up to kMaxRun while certificates keep
// failing, in blocks of at most kBlock; shorter rests of a binade go in
// blocks down to kMinBlock points, and below that in single shifts.
inline constexpr int kSerialBeforeSkip = 512;
inline constexpr std::uint64_t kMinStretch = 64;
inline constexpr std::uint64_t kFirstRun = 256;
inline constexpr std::uint64_t kMaxRun = 8192;
inline constexpr int kBlock = 256;
inline constexpr int kMinBlock = 32;

// How many shifts the scan at state w makes into a block of points ahead,
// p[j] with J there v[j]: the shift into p[j] is decided at the state whose
// right end is p[j - 1], and is made only with a finite value, since a value
// that is not finite must be evaluated again with the run's traps.
inline int ShiftsInto(const GoOn& goes, const ScanState& w, const double* p, const double* v, int n)
{
    if (!goes(w) || !std::isfinite(v[0]))
        return 0;
    double before = w.u2;  // J one point behind p[j - 1]
    for (int j = 1; j < n; ++j) {
        if (!std::isfinite(v[j]) || !goes(before, v[j - 1], p[j - 1]))
            return j;
        before = v[j - 1];
    }
    return n;
}

// The scan state after k >= 1 shifts into the block p, v.
inline ScanState Shifted(const ScanState& w, const double* p, const double* v, int k)
{
    if (k == 1)
        return ScanState{w.mid, w.b, p[0], w.u2, v[0]};
    return ScanState{k >= 3 ? p[k - 3] : w.b, p[k - 2], p[k - 1], v[k - 2], v[k - 1]};
}

// Where a scan stands in the points known ahead of it: the points shifted
// into so far, and how far it can get (past the first point at the limit no
// shift is made).
struct Walk {
    Ahead ahead;
    std::uint64_t done;  // w.b is ahead.At(done)
    std::uint64_t end;   // the farthest point it can reach in this binade
};

// Evaluates the next `points` points ahead (or fewer, to the end) in blocks
// that double from kMinBlock to kBlock points, so that few are evaluated past
// the end of the scan, and shifts into them while the go-on rule holds. Returns how many shifts
// it made; fewer than it evaluated means the scan ended there, or reached a
// value that is not finite, which the caller leaves to a single shift.
template <class Line>
std::uint64_t WalkRun(Counted<Line>& J, ScanState& w, Walk& at, const GoOn& goes, std::uint64_t points)
{
    std::uint64_t made = 0;
    for (int size = kMinBlock; made < points && goes(w); size = std::min(2 * size, kBlock)) {
        const int n = static_cast<int>(
            std::min<std::uint64_t>({static_cast<std::uint64_t>(size), points - made, at.end - at.done}));
        if (n < kMinBlock)
            break;
        double p[kBlock];  // the next scan points
        double v[kBlock];  // J there
        for (int j = 0; j < n; ++j)
            p[j] = w.b + (j + 1) * at.ahead.D;
        if (!J.Ahead(p, v, n))
            break;
        const int k = ShiftsInto(goes, w, p, v, n);
        if (k > 0)
            w = Shifted(w, p, v, k);
        made += static_cast<std::uint64_t>(k);
        at.done += static_cast<std::uint64_t>(k);
        J.Credit(static_cast<std::uint64_t>(k));
        if (k < n)
            break;
    }
    return made;
}

#ifdef DESCENT_VERIFY
// The build that checks its certificates: every point of a certified stretch
// evaluated, outside the work account, and the run aborted where a value is
// not finite or rises.
template <class Line>
void VerifyStretch(const Line& J, const Ahead& ahead, std::uint64_t first, std::uint64_t last)
{
    double before = J(ahead.At(first));
    for (std::uint64_t j = first + 1; j <= last; ++j) {
        double value = J(ahead.At(j));
        if (!std::isfinite(value) || value > before) {
            std::fprintf(stderr, "descent: a certified stretch rises at the scan point %.17g: %.17g after %.17g\n",
                         ahead.At(j), value, before);
            std::abort();
        }
        before = value;
    }
}
#endif

// Offers the certificates the rest of the binade from w.b, then halves of
// it down to kMinStretch points. When one holds, J does not rise at any step
// of the stretch and every value in it is finite, and the stretch ends at or
// before the first point at the limit: so every shift up to its end goes on,
// and the scan moves there, with J at its last two points. False when none
// holds (or the budget is spent).
template <class Line>
bool Certified(Counted<Line>& J, ScanState& w, Walk& at)
{
    const Line& ray = J.line();
    decltype(ray.ChainAt(0.0)) lo, hi;
    if (!J.ChainAhead(w.b, lo))
        return false;
    for (std::uint64_t L = at.end - at.done; L >= kMinStretch; L /= 2) {
        const std::uint64_t last = at.done + L;
        if (!J.ChainAhead(at.ahead.At(last), hi))
            return false;
        if (!ray.NoRise(lo, hi, at.ahead.D))
            continue;
#ifdef DESCENT_VERIFY
        VerifyStretch(ray, at.ahead, at.done, last);
#endif
        double before = 0;  // J at the point before the last, proven finite
        if (!J.Proven(at.ahead.At(last - 1), before))
            return false;
        w = ScanState{at.ahead.At(last - 2), at.ahead.At(last - 1), hi.p, before, hi.J};
        J.Credit(last - at.done);
        at.done = last;
        return true;
    }
    return false;
}

// Skip-ahead steps of the scan over points known ahead (scan_points.h).
// Each moves the scan state to a later scan point as the plain shifts would,
// deciding every shift by the scan's own go-on rule or by a certificate that
// the rule holds at every shift of a stretch, and returns 0. When it cannot
// move, it returns how many single shifts the scan should make before it
// tries again. The state is passed in and out by value, so that the scan's
// own loop keeps it in registers; run is the length of the next run of
// evaluated points, which grows while certificates keep failing.
template <class Line>
std::uint64_t SkipAhead(Counted<Line>& J, ScanState& out, const ScanState in, double next, const GoOn& goes, bool level,
                        std::uint64_t& run)
{
    ScanState w = in;
    Walk at{};
    if (!KnownAhead(w, next, at.ahead))
        return 1;
    if (!level && at.ahead.n < static_cast<std::uint64_t>(kMinBlock))
        return at.ahead.n + 1;  // the rest of the binade, and into the next one
    at.end = std::min(at.ahead.n, at.ahead.FirstAtLimit(goes));
    if (level) {
        // Level jump: J is the same everywhere, so every shift up to end
        // goes on, and the values stay as they are.
        const std::uint64_t end = at.end;
        out = ScanState{end >= 2 ? at.ahead.At(end - 2) : w.mid, at.ahead.At(end - 1), at.ahead.At(end), w.u1, w.u2};
        J.Credit(end);
        return 0;
    }
    bool moved = false;
    while (goes(w) && at.done < at.end && J.work().stop == Stop::none) {
        if constexpr (Certifies<Line>) {
            if (at.end - at.done >= kMinStretch) {
                if (Certified(J, w, at)) {
                    moved = true;
                    run = kFirstRun;
                    continue;
                }
                if (J.work().stop != Stop::none)
                    break;
            }
        }
        const std::uint64_t points = std::min(run, at.end - at.done);
        const std::uint64_t made = WalkRun(J, w, at, goes, points);
        moved = moved || made > 0;
        if (made < points)
            break;
        run = std::min(2 * run, kMaxRun);
    }
    out = w;
    return moved ? 0 : std::max<std::uint64_t>(1, at.end - at.done);
}

// Single shifts, as the method makes them, while the go-on rule holds, at
// most `most` of them. False when the run must stop: the budget is spent, or
// h is below the rounding of b, so that the scan cannot reach its limit.
template <class Line>
[[gnu::always_inline]] inline bool Shifts(Counted<Line>& J, ScanState& w, double h, const GoOn& goes,
                                          std::uint64_t most)
{
    ScanState v = w;  // a copy of its own, which the loop keeps in registers
    const GoOn rule = goes;
    const double step = h;
    bool stalled = false;
    std::uint64_t made = 0;
    bool spent = !J.Serial(
        [&](double& next) {
            if (made == most || !rule(v))
                return false;
            next = step + v.b;
            stalled = next == v.b;
            return !stalled;
        },
        [&](double next, double value) {
            v.Shift(next, value);
            ++made;
        });
    w = v;
    if (stalled) {
        J.work().stop = Stop::scan_stalled;
        J.work().stalled_at = v.b;
    }
    return !(stalled || spent);
}

// The same as a function of its own, for a scan whose loop also skips
// ahead: compiled apart, the shifts keep their state in registers.
template <class Line>
[[gnu::noinline]] bool ShiftsApart(Counted<Line>& J, ScanState& w, double h, const GoOn& goes, std::uint64_t most)
{
    return Shifts(J, w, h, goes, most);
}

// Bracketing scan from step length 0 with step h: it goes on while J does
// not rise and the right end is below Uoo - h. The left end repeats the
// additions of the right end two scan points behind it. False when the run
// must stop (stall or budget, recorded in the work account). A line that
// skips ahead does so only once the scan has made kSerialBeforeSkip single
// shifts, or at once on a level ray, so that short scans run as tight as the
// plain method.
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
    const GoOn goes{Watched(Uoo - h)};
    if constexpr (!SkipsAhead<Line>) {
        if (!Shifts(J, w, h, goes, UINT64_MAX))
            return false;
    } else {
        const bool level = J.line().Level();
        if (!level && !ShiftsApart(J, w, h, goes, kSerialBeforeSkip))
            return false;
        std::uint64_t run = kFirstRun;
        while (goes(w)) {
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

// Golden-section search on [a, b] down to a segment shorter than e. Leaves
// the kept point (the lowest value met, the smaller step on ties) in uz and
// returns J there. A pass that leaves the segment no shorter than before
// cannot make progress at double precision and ends the search.
template <class Line, class Watch = Unwatched>
double GoldenSection(Counted<Line>& J, double a, double b, double e, double& uz, Watch watch = {})
{
    double s1 = (3 - std::sqrt(5.0)) / 2;  // golden fractions, s1 + s2 = 1
    double s2 = (std::sqrt(5.0) - 1) / 2;
    double a1 = a;  // ends of the shrinking segment
    double b1 = b;
    double u1 = (b1 - a1) * s1 + a1;  // kept point, lowest value so far
    double u2 = (b1 - a1) * s2 + a1;  // newest test point
    uz = u1;
    const double first[2] = {u1, u2};
    double value[2];
    if (!J.At(first, value, 2))
        return 0;
    double Ju1 = value[0];
    double Ju2 = value[1];
    if (Ju1 > Ju2) {  // first cut: the part left of u1 goes
        a1 = u1;
        u1 = u2;
        Ju1 = Ju2;
    } else {  // the part right of u2 goes
        b1 = u2;
    }
    watch(Cut{2, {first[0], first[1]}, {value[0], value[1]}, a1, b1, u1});
    while (Watched(std::sqrt((b1 - a1) * (b1 - a1))) >= e) {
        double before = b1 - a1;
        u2 = a1 + b1 - u1;  // mirror of the kept point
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
    while (Watched(std::sqrt((b1 - a1) * (b1 - a1))) >= e) {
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
