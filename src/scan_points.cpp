// The first scan points, kept for the step a thread last scanned with.
#include "scan_points.h"

namespace line {

namespace {

struct MadePoints {
    double h = 0;       // the step they were made with; 0 is no step
    int rounding = -1;  // and the rounding mode, which decides the sums
    std::size_t have = 0;
    double s[kMadePoints + 1];
};

thread_local MadePoints made;

// The rounding mode of sums of doubles, told apart by two sums: 1 + t and
// -1 - t, t three quarters of a unit of rounding of 1, round away from 1 or
// towards it, each way in its own mode. Cheaper than asking the floating
// point environment at every scan.
int Rounding()
{
    static volatile double three_quarters = 0x1p-53 * 1.5;
    const double t = three_quarters;
    return (1 + t > 1 ? 2 : 0) + (-1 - t < -1 ? 1 : 0);
}

}  // namespace

const double* MadeScanPoints(double h, std::size_t& have)
{
    MadePoints& m = made;
    const int rounding = Rounding();
    if (!(m.h == h) || m.rounding != rounding) {
        // All of them at once, so that how far they reach never depends on
        // the scans a thread made before.
        m.h = h;
        m.rounding = rounding;
        m.s[0] = 0;
        // Below 2^1020 adding h (a step below that too) cannot overflow.
        std::size_t k = 0;
        while (k < kMadePoints && m.s[k] < 0x1p1020 && h < 0x1p1020) {
            m.s[k + 1] = h + m.s[k];
            ++k;
        }
        m.have = k;
    }
    have = m.have;
    return m.s;
}

}  // namespace line
