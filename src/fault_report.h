// The report of arithmetic faults: an invalid operation, a division by zero
// or an overflow stops the run with "Floating point error: <kind>." and
// "Abnormal program termination" on standard error, exit status 3.
#pragma once
#include <cfenv>

// The faults the report stops a run on, as floating-point flags.
inline constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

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
