// What one descent works on and hands on: its parameters, the segment and
// step the searches pass along, its counter, the work account that bounds it,
// how it ended, and who watches it. Descents on different runs share nothing,
// so they can go on side by side.
#pragma once
#include <cstdint>
#include <string>

#include "params.h"

// Why a run stopped before its descent converged or left the area.
enum class Stop {
    none,
    scan_stalled,  // adding h no longer moves the right end of the scan
    budget,        // the line function would be evaluated more often than allowed
    counter,       // the iteration counter cannot count further
};

// How a descent ended.
enum class Ending {
    converged,  // a move was shorter than e
    left_area,  // the new point lies outside the definitions area
    cycle,      // the descent came back to a point it had reached: it would repeat forever
    stopped,    // a bound of the run stopped it (the Stop says which)
    fault,      // an arithmetic fault, with the traps off (the flags say which)
};

inline constexpr std::uint64_t kEvaluationLimit = std::uint64_t{1} << 32;

// Evaluations of the line function that the run has made, against the
// number it may make. Work a search skips because its outcome is known
// exactly is never spent.
struct Work {
    std::uint64_t made = 0;                  // evaluations made so far
    std::uint64_t scan = 0;                  // of which in bracketing scans
    std::uint64_t limit = kEvaluationLimit;  // evaluations allowed in the whole run
    Stop stop = Stop::none;                  // first reason to stop, if any
    double stalled_at = 0;                   // right end of the scan that stopped advancing
};

// What one iteration of the descent did, for a recorder that watches it.
struct Iteration {
    int N;                      // counter after this iteration was counted
    const double* u;            // point the iteration started from
    const double* ug;           // gradient there
    double alp;                 // step length chosen
    double a, b;                // bracket of the scan
    const double* u1;           // point it moved to
    std::uint64_t evaluations;  // line evaluations made in this iteration
};

// Watches every iteration of the descent when set; the descent does no work
// for it otherwise.
struct DescentRecorder {
    void (*record)(void* ctx, const Iteration& it) = nullptr;
    void* ctx = nullptr;
};

struct RunContext {
    Params p;
    double a = 0;   // left end of the segment of step lengths
    double b = 0;   // right end
    double uz = 0;  // step length found by the last one-dimensional search
    int N = 0;      // descent iterations made
    Work work;
    Ending end = Ending::converged;
    std::uint64_t cycle = 0;  // points in the cycle, when the descent repeats one
    int faults = 0;           // the fault flags raised, when it ended on a fault
    DescentRecorder recorder;
};

// Why the run stopped, in one sentence without the program's name.
std::string StopText(const RunContext& r);
// Writes "program: " and StopText(r) to standard error.
void ReportStop(const RunContext& r, const char* program);
// Writes the line that tells a caller that the descent ended on a cycle.
void ReportCycle(const RunContext& r, const char* program);
