// The first scan points, kept for the step a thread last scanned with.
#include "scan_points.h"

#include <cfenv>

namespace line {

namespace {

struct MadePoints {
    double h = 0;       // the step they were made with; 0 is no step
    int rounding = -1;  // and the rounding mode, which decides the sums
    std::size_t have = 0;
    double s[kMadePoints + 1];
};

thread_local MadePoints made;

}  // namespace

const double* MadeScanPoints(double h, std::size_t n, std::size_t& have)
{
    MadePoints& m = made;
    const int rounding = std::fegetround();
    if (!(m.h == h) || m.rounding != rounding) {
        m.h = h;
        m.rounding = rounding;
        m.s[0] = 0;
        m.have = 0;
    }
    // More than asked for, so that a scan that goes on finds them made.
    const std::size_t want = n < kMadePoints / 2 ? 2 * n : kMadePoints;
    // Below 2^1020 adding h (a step below that too) cannot overflow.
    std::size_t k = m.have;
    while (k < want && m.s[k] < 0x1p1020 && h < 0x1p1020) {
        m.s[k + 1] = h + m.s[k];
        ++k;
    }
    m.have = k;
    have = k;
    return m.s;
}

}  // namespace line
