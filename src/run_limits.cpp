// Messages for runs that a bound of the method stopped.
#include "run_limits.h"

#include <cstdio>

#include "main_module.h"

// Keeps one work account for the whole program and turns the bound that ended a run into a message
// on standard error. ResetWork starts the account afresh with a limit, and ReportStop later picks
// the message by the stop recorded in it. The message also reads the globals N, h, Uoo and e, so
// report before any of them or the account is changed for another run.
Work work{0, 0, kEvaluationLimit, Stop::none, 0};

// Replaces the account whole, so no count or stop reason of an earlier run survives.
void ResetWork(std::uint64_t limit) { work = Work{0, 0, limit, Stop::none, 0}; }

void ReportStop()
{
    switch (work.stop) {
    case Stop::none:
        break;
    case Stop::scan_stalled:
        // Seventeen significant digits identify a double uniquely, so values that differ only in
        // their last bit still print differently.
        std::fprintf(stderr,
                     "descent: stopped: the bracketing scan cannot advance: adding the step of scan "
                     "h=%.17g no longer changes the step length %.17g, which is still below Uoo-h=%.17g; "
                     "use a larger h or a smaller Uoo\n",
                     h, work.stalled_at, Uoo - h);
        break;
    case Stop::budget:
        // Half is enough to blame the scans: of 1000 evaluations, 500 from scans choose the first
        // message and 499 the second.
        if (work.scan * 2 >= work.made)
            std::fprintf(stderr,
                         "descent: stopped after %llu evaluations of the line function in %d iterations: "
                         "the bracketing scans made %llu of them, because the step of scan h=%.17g is "
                         "small against the definitions area Uoo=%.17g (up to %.17g scan steps in one "
                         "descent step); use a larger h or a smaller Uoo\n",
                         static_cast<unsigned long long>(work.made), N,
                         static_cast<unsigned long long>(work.scan), h, Uoo, Uoo / h);
        else
            std::fprintf(stderr,
                         "descent: stopped after %llu evaluations of the line function in %d iterations: "
                         "the descent does not get two successive points closer than the threshold "
                         "e=%.17g; use a larger e\n",
                         static_cast<unsigned long long>(work.made), N, e);
        break;
    case Stop::counter:
        std::fprintf(stderr,
                     "descent: stopped after %d iterations: the iteration counter cannot count further; "
                     "the threshold e=%.17g is too small for this start\n",
                     N, e);
        break;
    }
}
