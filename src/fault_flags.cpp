// The kind of the first fault a descent raised with the traps off.
#include "fault_flags.h"

const char* FaultKindOfFlags(int flags)
{
    if (flags & kFaultOverflow)
        return "Overflow";
    if (flags & kFaultDivide)
        return "Divide by 0";
    return "Domain";
}
