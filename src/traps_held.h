// Arithmetic traps held for a while, for evaluations that must not report a
// fault.
#pragma once
#include <cfenv>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "fault_flags.h"

namespace line {

// Arithmetic traps held while it lives: a point ahead of the scan may lie
// past its end, and a fault there must not be reported. A value that is not
// finite is where a fault happened; the scan evaluates such a point again,
// with the traps as the run has them, if it gets there. Leaving restores the
// traps and the flags as they were. Doubles are computed in the SSE unit, so
// its control register is all there is to hold where the processor has one;
// where there are no flags, the faults watched are held.
class TrapsHeld {
public:
#if defined(__SSE2__)
    // The register is written only where it changes: within a hold that
    // is already in place, as where a scan's certificates hold the traps
    // round their chains and proofs, a hold costs two reads.
    TrapsHeld() : csr_(CsrNow())
    {
        if ((csr_ & kMaskAll) != kMaskAll)
            _mm_setcsr(csr_ | kMaskAll);
    }
    ~TrapsHeld()
    {
        if (CsrNow() != csr_)
            _mm_setcsr(csr_);
    }
#elif defined(DESCENT_FAULT_FLAGS)
    TrapsHeld() { std::feholdexcept(&env_); }
    ~TrapsHeld() { std::fesetenv(&env_); }
#else
    TrapsHeld() : faults_(RaisedFaults()) {}
    ~TrapsHeld() { RestoreFaults(faults_); }
#endif
    TrapsHeld(const TrapsHeld&) = delete;
    TrapsHeld& operator=(const TrapsHeld&) = delete;

private:
#if defined(__SSE2__)
    static constexpr unsigned kMaskAll = 0x1f80;  // the six exception masks
    unsigned csr_;
#elif defined(DESCENT_FAULT_FLAGS)
    std::fenv_t env_;
#else
    int faults_;
#endif
};

}  // namespace line
