// What the searches evaluate along: the kinds of lines they can walk, and
// the one way they evaluate them, which counts every evaluation against the
// run's work account.
#pragma once
#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>

#include "fault_flags.h"
#include "scan_points.h"
#include "traps_held.h"
#include "work.h"

namespace line {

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

// Lines whose scans walk the points known ahead several at a time, in
// vectors, where no evaluation can fault, shifting as the go-on rule says.
template <class Line>
concept WalksInBlocks = SkipsAhead<Line> &&
    requires(const Line& J, ScanState& w, double D, std::uint64_t n, double lim, std::uint64_t& made)
{
    {
        J.BlocksInBinade(w, D, n, lim, made)
        } -> std::same_as<std::uint64_t>;
    {
        J.BlocksSafe(lim)
        } -> std::same_as<bool>;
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

// The kind of fault, as its flag, that the evaluation of J at alf raises
// first, for an evaluation whose value is not finite. A line of the
// objective's own arithmetic (Jn's squares and sums, with a finite start,
// gradient and step) can only overflow; a line that can fault otherwise
// says which fault it finds.
template <class Line>
int FaultKindAt(const Line& J, double alf)
{
    if constexpr (requires { J.FaultAt(alf); })
        return J.FaultAt(alf);
    else
        return kFaultOverflow;
}

// The evaluations a run may make, as a multiple of its budget. No search
// makes more than four times the evaluations of the plain method: the
// golden section and the dichotomy make exactly theirs. A scan evaluates its
// first two points, then walks the points made ahead, evaluating at most a
// block of kBlockPoints lanes past where it ends, after at least one shift (10
// evaluations where the plain method makes 3). Past kCertifyAfter points,
// each attempt of a certificate (at most 49 evaluations) is made only on a
// stretch of at least kMinStretch points, which it passes over or the scan
// then shifts through, and a block evaluated where a fault could happen goes
// at most kMaxChunk - 1 points past the scan's end.
inline constexpr std::uint64_t kMadeFactor = 4;

inline std::uint64_t MadeLimit(const Work& w)
{
    return w.limit > UINT64_MAX / kMadeFactor ? UINT64_MAX : w.limit * kMadeFactor;
}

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
    // The evaluations of the plain method so far in this search.
    std::uint64_t Method() const { return method_; }

    // J at alf, an evaluation of the method; false (and the run stops) when
    // the budget is spent.
    bool At(double alf, double& value)
    {
        if (!Take(1, 1))
            return false;
        value = J_(alf);
        return !Faulted(alf, value);
    }

    // J at n step lengths of the method, in their order; an evaluation that
    // faults is the last one made.
    bool At(const double* alf, double* value, int n)
    {
        const auto count = static_cast<std::uint64_t>(n);
        if (!Take(count, count))
            return false;
        for (int i = 0; i < n; ++i) {
            value[i] = J_(alf[i]);
            if (Faulted(alf[i], value[i])) {
                const auto unmade = static_cast<std::uint64_t>(n - 1 - i);
                used_ -= unmade;
                method_ -= unmade;
                return false;
            }
        }
        return true;
    }

    // A fault of the method's own arithmetic outside the line function, of
    // the given kind (a flag of fault_flags.h): the run stops here, as the
    // trap would have stopped it. Returns false, for the caller to pass on.
    bool Fault(int kind)
    {
        w_.stop = Stop::fault;
        w_.fault = kind;
        return false;
    }

    // The test of a search's segment [a1, b1] against e, sqrt of the square
    // of its length as the method makes it; false where the segment is
    // shorter than e, or where its square overflows, which is a fault.
    bool Goes(double a1, double b1, double e)
    {
        const double length = std::sqrt((b1 - a1) * (b1 - a1));
        if (!std::isfinite(length))
            return Fault(kFaultOverflow);
        return length >= e;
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
        bool faulted = false;
        double at = 0;  // the step length of the evaluation that faulted
        for (double alf; next(alf);) {
            if (made == left) {
                spent = true;
                break;
            }
            ++made;
            const double value = line(alf);
            if (!std::isfinite(value)) {
                faulted = true;
                at = alf;
                break;
            }
            use(alf, value);
        }
        used_ += made;
        method_ += made;
        if (spent)
            w_.stop = Stop::budget;
        if (faulted)
            return Fault(FaultKindAt(J_, at));
        return !spent;
    }

    // J at n points ahead of the scan that it may never reach, the last the
    // farthest. Where an evaluation could overflow, the traps are held (see
    // TrapsHeld) and a value that is not finite tells of the fault.
    bool ValuesAhead(const double* alf, double* value, int n) requires SkipsAhead<Line>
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

    // Walks the scan state w on through the points w.b + j*D, j = 1 ..
    // most, known ahead, as Line::BlocksInBinade does; returns the shifts made, which
    // the method evaluates one by one. 0 when the budget is spent.
    std::uint64_t BlocksInBinade(ScanState& w, double D, std::uint64_t most, double lim) requires WalksInBlocks<Line>
    {
        const std::uint64_t lanes = Line::kBlockPoints;
        const std::uint64_t most_made = (most + lanes - 1) / lanes * lanes;
        if (!Take(most_made, 0))
            return 0;
        std::uint64_t made = 0;
        const std::uint64_t k = J_.BlocksInBinade(w, D, most, lim, made);
        used_ -= most_made - made;
        method_ += k;
        return k;
    }

    // Walks the scan on from w through the points made ahead s[1], s[2],
    // ..., as Line::BlocksOfMadePoints does, at most most of them and within what
    // the budget allows; returns the shifts made, each an evaluation of the
    // method.
    std::uint64_t BlocksOfMadePoints(ScanState& w, const double* s, std::uint64_t most,
                                     double lim) requires WalksInBlocks<Line>
    {
        // Every shift counts for the method, so the plain method would not
        // stop before left_ - method_ of them; and made stays within room_.
        const std::uint64_t allowed = left_ > method_ ? left_ - method_ : 0;
        most = std::min(most, allowed);
        if (most == 0 || room_ < used_ + most + Line::kBlockPoints)
            return 0;
        std::uint64_t made = 0;
        const std::uint64_t k = J_.BlocksOfMadePoints(w, s, most, lim, made);
        used_ += made;
        method_ += k;
        return k;
    }

    // The line function at p with every intermediate value, p a point that
    // the scan may never reach, evaluated as ValuesAhead evaluates.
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
    // A value of the method that is not finite tells of a fault in its
    // evaluation: with the traps on, the run has ended in it already; with
    // them off, it ends here, where the trap would have ended it, with the
    // kind of fault the line finds at alf.
    bool Faulted(double alf, double value)
    {
        if (std::isfinite(value))
            return false;
        Fault(FaultKindAt(J_, alf));
        return true;
    }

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

}  // namespace line
