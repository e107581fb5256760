// The bounds that make every run end: the work budget of the line function and the reasons a run stops early.
#pragma once
#include <cstdint>

// Why a run stopped before its descent converged or left the area.
enum class Stop {
    none,
    scan_stalled,   // adding h no longer moves the right end of the scan
    budget,         // the line function would be evaluated more often than allowed
    counter,        // the iteration counter cannot count further
};

// Evaluations of the line function that the run has made, against the
// number it may make. Work a search skips because its outcome is known
// exactly is never spent.
struct Work {
    std::uint64_t made = 0;       // evaluations made so far
    std::uint64_t scan = 0;       // of which in bracketing scans
    std::uint64_t limit = 0;      // evaluations allowed in the whole run
    Stop stop = Stop::none;       // first reason to stop, if any
    double stalled_at = 0;        // right end of the scan that stopped advancing

    // Takes n evaluations from the budget; false (and the run stops) when
    // fewer are left.
    bool Spend(std::uint64_t n)
    {
        if (limit - made < n) {
            stop = Stop::budget;
            return false;
        }
        made += n;
        return true;
    }
    std::uint64_t Left() const { return limit - made; }
};

inline constexpr std::uint64_t kEvaluationLimit = std::uint64_t{1} << 32;

// The run's own account. Tests may lower the limit.
extern Work work;

// Resets the account for a new run with the given budget.
void ResetWork(std::uint64_t limit = kEvaluationLimit);

// Writes the message for the stop recorded in work to standard error.
void ReportStop();
