// Arithmetic faults as a report and an abnormal end, from the hardware trap.
#include "fault_report.h"

#include <cfenv>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

void Write(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void (*volatile clean_up)() = nullptr;

// Only async-signal-safe calls: write and _exit, and the clean-up, which
// promises as much.
void OnFault(int, siginfo_t* info, void*)
{
    if (clean_up != nullptr)
        clean_up();
    Write(kFaultReportBefore);
    Write(FaultKind(info != nullptr ? info->si_code : 0));
    Write(kFaultReportAfter);
    _exit(3);
}

}  // namespace

const char* FaultKind(int si_code)
{
    switch (si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV: return "Divide by 0";
    case FPE_FLTOVF:
    case FPE_INTOVF: return "Overflow";
    case FPE_FLTUND: return "Underflow";
    case FPE_FLTRES: return "Partial loss of precision";
    default: return "Domain";
    }
}

void EnableFaultReport()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
#ifdef DESCENT_FAULT_FLAGS
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(kFaultFlags);
#endif
}

void SetFaultCleanUp(void (*cleanup)()) { clean_up = cleanup; }

void DisableFaultTraps()
{
#ifdef DESCENT_FAULT_FLAGS
    fedisableexcept(kFaultFlags);
#endif
}
