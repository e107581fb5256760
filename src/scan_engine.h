// The engine that lets a scan skip ahead along a line that can: walks in
// vectors through the points known ahead, proofs that a stretch cannot rise,
// and single shifts where neither applies. Each step moves the scan state as
// the plain shifts would, deciding every shift by the scan's own go-on rule
// or by a proof that the rule holds at every shift of a stretch.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#ifdef DESCENT_VERIFY
#include <cstdio>
#include <cstdlib>
#endif
#include <optional>

#include "counted.h"
#include "scan_points.h"

namespace line {

// How a scan skips ahead. Inside a binade it walks the points known ahead in
// vectors where no evaluation can fault. Once the scan has come kCertifyAfter
// points far (short scans never pay for a proof), stretches of at least
// kMinStretch points are offered to the certificates, the whole rest of the
// binade first, then halves of it. Where none holds, the points are
// evaluated in runs that start at kFirstRun points and double up to kMaxRun
// while certificates keep failing; where an evaluation could fault, in
// blocks of at most kMaxChunk with the traps held, shorter rests of a binade in
// blocks down to kMinChunk points, and below that in single shifts.
inline constexpr std::uint64_t kCertifyAfter = 2048;
inline constexpr std::uint64_t kMinStretch = 512;
inline constexpr std::uint64_t kFirstRun = 1024;
inline constexpr std::uint64_t kMaxRun = 8192;
inline constexpr int kMaxChunk = 256;
inline constexpr int kMinChunk = 32;

// How many shifts the scan at state w makes into a block of points ahead,
// p[j] with J there v[j]: the shift into p[j] is decided at the state whose
// right end is p[j - 1], and is made only with a finite value, since a value
// that is not finite must be evaluated again with the run's traps.
inline int ShiftsInto(const GoOn& goes, const ScanState& w, const double* p, const double* v, int n)
{
    if (!goes(w) || !std::isfinite(v[0]))
        return 0;
    double before = w.Jb;  // J one point behind p[j - 1]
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
        return ScanState{w.mid, w.b, p[0], w.Jb, v[0]};
    return ScanState{k >= 3 ? p[k - 3] : w.b, p[k - 2], p[k - 1], v[k - 2], v[k - 1]};
}

// Where a scan stands in the points known ahead of it: the points shifted
// into so far, and how far it can get (past the first point at the limit no
// shift is made).
struct AheadProgress {
    KnownPoints ahead;
    std::uint64_t done;  // w.b is ahead.At(done)
    std::uint64_t end;   // the farthest point it can reach in this binade
};

// Evaluates the next `points` points ahead (or fewer, to the end) in blocks
// that double from kMinChunk to kMaxChunk points, so that few are evaluated past
// the end of the scan, and shifts into them while the go-on rule holds. Returns how many shifts
// it made; fewer than it evaluated means the scan ended there, or reached a
// value that is not finite, which the caller leaves to a single shift.
template <class Line>
std::uint64_t HeldChunks(Counted<Line>& J, ScanState& w, AheadProgress& at, const GoOn& goes, std::uint64_t points)
{
    std::uint64_t made = 0;
    for (int size = kMinChunk; made < points && goes(w); size = std::min(2 * size, kMaxChunk)) {
        const int n = static_cast<int>(
            std::min<std::uint64_t>({static_cast<std::uint64_t>(size), points - made, at.end - at.done}));
        if (n < kMinChunk)
            break;
        double p[kMaxChunk];  // the next scan points
        double v[kMaxChunk];  // J there
        for (int j = 0; j < n; ++j)
            p[j] = w.b + (j + 1) * at.ahead.D;
        if (!J.ValuesAhead(p, v, n))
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

// Walks the next `points` points ahead (or fewer, to the end) in vectors
// while the go-on rule holds; returns how many shifts it made.
template <class Line>
std::uint64_t BinadeInBlocks(Counted<Line>& J, ScanState& w, AheadProgress& at, const GoOn& goes, std::uint64_t points)
{
    if (!goes(w))
        return 0;
    const std::uint64_t k = J.BlocksInBinade(w, at.ahead.D, std::min(points, at.end - at.done), goes.lim);
    at.done += k;
    return k;
}

#ifdef DESCENT_VERIFY
// The build that checks its certificates: every point of a certified stretch
// evaluated, outside the work account, and the run aborted where a value is
// not finite or rises.
template <class Line>
void VerifyStretch(const Line& J, const KnownPoints& ahead, std::uint64_t first, std::uint64_t last)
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
bool Certified(Counted<Line>& J, ScanState& w, AheadProgress& at)
{
    const Line& ray = J.line();
    // Where the chains may fault, each of them and each proof holds the
    // traps: held here once, round them all, the holds within cost nothing.
    std::optional<TrapsHeld> held;
    if (!ray.CannotFault(at.ahead.At(at.end)))
        held.emplace();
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
        // J at the point before the last is not needed: only the go-on test
        // at this state reads it, which the proof has passed, and lo.J,
        // which is no lower, passes it too.
        w = ScanState{at.ahead.At(last - 2), at.ahead.At(last - 1), hi.p, lo.J, hi.J};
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
    AheadProgress at{};
    if (!KnownAhead(w, next, at.ahead))
        return 1;
    at.end = std::min(at.ahead.n, at.ahead.FirstAtLimit(goes));
    bool vectors = false;
    if constexpr (WalksInBlocks<Line>) {
        // The walk evaluates up to a block past the farthest point.
        const double far = at.ahead.At(at.end) + Line::kBlockPoints * at.ahead.D;
        vectors = J.line().BlocksSafe(far);
    }
    if (!level && !vectors && at.ahead.n < static_cast<std::uint64_t>(kMinChunk))
        return at.ahead.n + 1;  // the rest of the binade, and into the next one
    if (level) {
        // Level jump: J is the same everywhere, so every shift up to end
        // goes on, and the values stay as they are.
        const std::uint64_t end = at.end;
        out = ScanState{end >= 2 ? at.ahead.At(end - 2) : w.mid, at.ahead.At(end - 1), at.ahead.At(end), w.Jmid, w.Jb};
        J.Credit(end);
        return 0;
    }
    bool moved = false;
    while (goes(w) && at.done < at.end && J.work().stop == Stop::none) {
        std::uint64_t points = at.end - at.done;
        if constexpr (Certifies<Line>) {
            if (J.Method() < kCertifyAfter) {
                points = std::min(points, kCertifyAfter - J.Method());
            } else {
                if (points >= kMinStretch) {
                    if (Certified(J, w, at)) {
                        moved = true;
                        run = kFirstRun;
                        continue;
                    }
                    if (J.work().stop != Stop::none)
                        break;
                }
                points = std::min(run, points);
            }
        }
        const std::uint64_t made =
            vectors ? BinadeInBlocks(J, w, at, goes, points) : HeldChunks(J, w, at, goes, points);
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

}  // namespace line
