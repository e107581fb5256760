// The last check of what a program wrote on standard output.
#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool StandardOutputWritten(const char* program)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (flushed && !std::ferror(stdout))
        return true;
    // An earlier write that failed leaves its reason behind only when the
    // flush meets it again.
    if (!flushed && reason != 0)
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(reason));
    else
        std::fprintf(stderr, "%s: cannot write standard output\n", program);
    return false;
}
