// The report of arithmetic faults: an invalid operation, a division by zero
// or an overflow stops the run with "Floating point error: <kind>." and
// "Abnormal program termination" on standard error, exit status 3.
#pragma once
#include <cfenv>
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <xmmintrin.h>
#endif

// The faults the report stops a run on, as floating-point flags.
inline constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// Doubles are computed in the SSE unit, whose status register holds these
// flags at the same places as the flags of <cfenv>: reading it is all that
// a test of them takes, once an iteration of every descent.
static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08);

// The fault flags raised since they were last cleared.
inline int RaisedFaults() { return static_cast<int>(_mm_getcsr()) & kFaultFlags; }
inline void ClearFaults() { _mm_setcsr(_mm_getcsr() & ~static_cast<unsigned>(kFaultFlags)); }
#else
inline int RaisedFaults() { return std::fetestexcept(kFaultFlags); }
inline void ClearFaults() { std::feclearexcept(kFaultFlags); }
#endif

// Unmasks the three faults and installs the report. Underflow and inexact
// results stay silent.
void EnableFaultReport();

// A function that the report calls before the program ends, such as one
// that removes the files the run was writing; it may only make calls that
// are safe in a signal handler.
void SetFaultCleanUp(void (*cleanup)());

// Masks the three faults again; the report stays installed but cannot fire.
void DisableFaultTraps();

// The kind named in the report for a SIGFPE code.
const char* FaultKind(int si_code);

// The kind the report would name for a computation that ran with the traps
// off and raised the given flags: the kind of its first fault. With finite
// inputs the descent's first fault is always an overflow, since an invalid
// operation needs an infinite or not-a-number operand and the descent
// divides by nothing it computes; the order below follows that.
const char* FaultKindOfFlags(int flags);
