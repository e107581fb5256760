// The report of arithmetic faults: an invalid operation, a division by zero
// or an overflow stops the run with "Floating point error: <kind>." and
// "Abnormal program termination" on standard error, exit status 3.
#pragma once
#include "fault_flags.h"

// The report around the kind: kFaultReportBefore, the kind, kFaultReportAfter.
inline constexpr char kFaultReportBefore[] = "Floating point error: ";
inline constexpr char kFaultReportAfter[] = ".\nAbnormal program termination\n";

// Unmasks the three faults and installs the report. Underflow and inexact
// results stay silent. Where the processor has no traps (WebAssembly) the
// report cannot fire, and a run finds its faults with RaisedFaults.
void EnableFaultReport();

// A function that the report calls before the program ends, such as one
// that removes the files the run was writing; it may only make calls that
// are safe in a signal handler.
void SetFaultCleanUp(void (*cleanup)());

// Masks the three faults again; the report stays installed but cannot fire.
void DisableFaultTraps();

// The kind named in the report for a SIGFPE code.
const char* FaultKind(int si_code);
