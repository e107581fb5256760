// What one descent works on and hands on: its parameters, the segment and
// step the searches pass along, its counter, the work account that bounds it,
// how it ended, and who watches it. Descents on different runs share nothing,
// so they can go on side by side.
#pragma once
#include <cstdint>
#include <string>

#include "params.h"
#include "work.h"

// How a descent ended.
enum class Ending {
    converged,  // a move was shorter than e
    left_area,  // the new point lies outside the definitions area
    cycle,      // the descent came back to a point it had reached: it would repeat forever
    stopped,    // a bound of the run stopped it (the Stop says which)
    fault,      // an arithmetic fault, with the traps off (the flags say which)
};

// The one-dimensional search that narrows each step's bracket: the
// golden-section search Min2, or the dichotomy search Min1 offered beside it.
enum class Search {
    golden,
    dichotomy,
};

// "golden" or "dichotomy", as the tools write and read it.
const char* SearchName(Search s);
bool ParseSearch(const std::string& text, Search& s);

// What one iteration of the descent did, for a recorder that watches it.
struct Iteration {
    int N;                 // counter after this iteration was counted
    const double* u;       // point the iteration started from
    const double* ug;      // gradient there
    double alp;            // step length chosen
    double a, b;           // bracket of the scan
    const double* u1;      // point it moved to
    std::uint64_t made;    // line evaluations made in this iteration
    std::uint64_t method;  // line evaluations the plain method makes in it
};

// Watches every iteration of the descent when set; the descent does no work
// for it otherwise.
struct DescentRecorder {
    void (*record)(void* ctx, const Iteration& it) = nullptr;
    void* ctx = nullptr;
};

class TypedObjective;

struct RunContext {
    Params p;
    // The function minimised: a typed one, or Jn where none is given.
    const TypedObjective* objective = nullptr;
    Search search = Search::golden;  // how each step's bracket is narrowed
    double a = 0;                    // left end of the segment of step lengths
    double b = 0;                    // right end
    double uz = 0;                   // step length found by the last one-dimensional search
    int N = 0;                       // descent iterations made
    Work work;
    Ending end = Ending::converged;
    std::uint64_t cycle = 0;  // points in the cycle, when the descent repeats one
    int faults = 0;           // the fault flags raised, when it ended on a fault
    DescentRecorder recorder;
};

// How a descent ended, in one word as the tools write it: "converged",
// "left_area", "cycle", "stopped" or "fault".
const char* EndingName(Ending e);

// Why the run stopped, in one sentence without the program's name.
std::string StopText(const RunContext& r);
// Writes "program: " and StopText(r) to standard error.
void ReportStop(const RunContext& r, const char* program);
// That the descent ended on a cycle, in one sentence without the program's name.
std::string CycleText(const RunContext& r);
// Writes the line that tells a caller that the descent ended on a cycle.
void ReportCycle(const RunContext& r, const char* program);
