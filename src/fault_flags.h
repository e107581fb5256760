// Which arithmetic faults a descent raised while it ran with the traps off:
// an invalid operation, a division by zero or an overflow. Where the
// processor keeps floating-point flags they say it. WebAssembly has none, so
// there the method watches the values where a fault shows: a fault of the
// line function, of the gradient, of a move or of a distance leaves a value
// that is not finite, as every later operation on an infinity or a
// not-a-number does, except a comparison, which the method makes only of
// values it watched. With finite inputs the first fault is always an
// overflow (see FaultKindOfFlags), so a value that is not finite counts as
// one.
#pragma once
#include <cfenv>
#include <cmath>
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <xmmintrin.h>

// The SSE unit's control and status register as it is now. The compiler
// does not know that arithmetic raises its flags, and would take two reads
// of it with no write between as one, or a read in a loop as one before it:
// each read is its own instruction, where it is written.
inline unsigned CsrNow()
{
    unsigned csr;
    asm volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}
#endif

#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW)
#define DESCENT_FAULT_FLAGS 1
inline constexpr int kFaultInvalid = FE_INVALID;
inline constexpr int kFaultDivide = FE_DIVBYZERO;
inline constexpr int kFaultOverflow = FE_OVERFLOW;
#else
inline constexpr int kFaultInvalid = 1;
inline constexpr int kFaultDivide = 2;
inline constexpr int kFaultOverflow = 4;
#endif

// The faults the report stops a run on, as flags.
inline constexpr int kFaultFlags = kFaultInvalid | kFaultDivide | kFaultOverflow;

#if defined(DESCENT_FAULT_FLAGS) && defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// Doubles are computed in the SSE unit, whose status register holds these
// flags at the same places as the flags of <cfenv>: reading it is all that
// a test of them takes, once an iteration of every descent.
static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08);
inline void ClearFaults() { _mm_setcsr(CsrNow() & ~static_cast<unsigned>(kFaultFlags)); }
inline int RaisedFaults() { return static_cast<int>(CsrNow()) & kFaultFlags; }
#elif defined(DESCENT_FAULT_FLAGS)
inline void ClearFaults() { std::feclearexcept(kFaultFlags); }
inline int RaisedFaults() { return std::fetestexcept(kFaultFlags); }
#endif

#ifdef DESCENT_FAULT_FLAGS
inline void RestoreFaults(int flags)
{
    std::feclearexcept(kFaultFlags);
    std::feraiseexcept(flags);
}
// The flags see every operation; nothing to watch.
inline double Watched(double x) { return x; }
#else
// The faults seen since the last ClearFaults, on this thread.
inline thread_local int watched_faults = 0;
inline void ClearFaults() { watched_faults = 0; }
inline int RaisedFaults() { return watched_faults; }
inline void RestoreFaults(int flags) { watched_faults = flags; }
// x, a value of the method; one that is not finite counts as the overflow
// that made it, and a not-a-number also as the invalid operation.
inline double Watched(double x)
{
    if (!std::isfinite(x))
        watched_faults |= kFaultOverflow | (std::isnan(x) ? kFaultInvalid : 0);
    return x;
}
#endif

// The kind the fault report would name for a computation that ran with the
// traps off and raised the given flags: the kind of its first fault. With
// finite inputs the descent's first fault is always an overflow, since an
// invalid operation needs an infinite or not-a-number operand and the descent
// divides by nothing it computes; the order follows that.
const char* FaultKindOfFlags(int flags);
