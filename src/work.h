// The work account of a run: the evaluations of the line function it has
// made, those the plain method makes, the budget's charge and why the
// searches stopped early. The searches keep it; the run around them holds it.
#pragma once
#include <cstdint>

// Why a run stopped before its descent converged or left the area.
enum class Stop {
    none,
    scan_stalled,  // adding h no longer moves the right end of the scan
    budget,        // the line function would be evaluated more often than allowed
    counter,       // the iteration counter cannot count further
    fault,         // an arithmetic fault with the traps off, which ends the searches where it happened;
                   // the descent then ends on the fault and clears the stop
};

inline constexpr std::uint64_t kEvaluationLimit = std::uint64_t{1} << 32;

// Evaluations of the line function: those the run has made, those the plain
// method makes for the same searches, and the budget's count. Each search is
// charged the smaller of its two counts, so that a search never costs the
// budget more than it costs the plain method, and work that a search skips
// because its outcome is known exactly is never spent. A run that the plain
// method ends within the limit is therefore never stopped by it.
struct Work {
    std::uint64_t made = 0;                  // evaluations made so far
    std::uint64_t method = 0;                // evaluations the plain method makes for the same searches
    std::uint64_t charged = 0;               // the budget's count: each search's smaller count, summed
    std::uint64_t scan = 0;                  // of the charge, in bracketing scans
    std::uint64_t limit = kEvaluationLimit;  // the charge allowed in the whole run
    Stop stop = Stop::none;                  // first reason to stop, if any
    double stalled_at = 0;                   // right end of the scan that stopped advancing
    int fault = 0;                           // the kind of the fault, as its flag, on a stop by a fault
};
