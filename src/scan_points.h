// The scan points of the bracketing scan and its go-on rule.
//
// The scan points come from repeated addition, s(k + 1) = h + s(k). Inside
// one binade [top/2, top) all doubles are multiples of one unit of rounding,
// so h + x rounds to x plus a fixed multiple of that unit. The only exception
// is an h that falls on a rounding tie, where the parity of x decides; but a
// sum that was rounded on a tie is even, so from the second point of a binade
// on, every step adds the same increment D. Once two consecutive scan points
// lie in the same binade, the points ahead are therefore known exactly as
// b + j*D as long as they stay below top; j*D and the sum are exact there.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "bits.h"

namespace line {

// Where a scan stands: its right end b, the two scan points behind it, and J
// at mid and at b.
struct ScanState {
    double a, mid, b;
    double Jmid, Jb;  // J at mid and at b

    // One shift: next becomes the right end, with J there.
    void Shift(double next, double value)
    {
        a = mid;
        mid = b;
        b = next;
        Jmid = Jb;
        Jb = value;
    }
};

// The scan goes on while J did not rise from mid to b and b is still below
// the limit Uoo - h. The value test comes first; equal values go on, and a
// value that is not a number ends the scan like a rise.
struct GoOn {
    double lim;  // Uoo - h

    bool Below(double b) const { return lim > b; }
    bool operator()(double u1, double u2, double b) const { return u1 >= u2 && Below(b); }
    bool operator()(const ScanState& w) const { return (*this)(w.Jmid, w.Jb, w.b); }
};

// The scan points ahead of a right end b, known exactly inside b's binade:
// At(j) = b + j*D for 1 <= j <= n, all below top.
struct KnownPoints {
    double b, D;
    std::uint64_t n;

    double At(std::uint64_t j) const { return b + static_cast<double>(j) * D; }

    // The first j in [1, n] whose point the go-on rule no longer finds below
    // the limit, or n + 1 when every point ahead is below it; b lies below
    // the limit. The quotient only proposes where that is, never past it:
    // with j the answer, lim - b is at most j*D, a double, so neither its
    // rounding nor the rounding of its quotient by D passes j. The rule
    // itself decides.
    std::uint64_t FirstAtLimit(const GoOn& goes) const
    {
        if (goes.Below(At(n)))
            return n + 1;
        double guess = std::ceil((goes.lim - b) / D);
        std::uint64_t j = guess < 1 ? 1 : guess > static_cast<double>(n) ? n : static_cast<std::uint64_t>(guess);
        while (j < n && goes.Below(At(j)))
            ++j;
        return j;
    }
};

// The first scan points of a scan with step h, s(0) = 0 and
// s(k + 1) = h + s(k), made by repeated addition as the scan makes them:
// they depend on h alone, so that every scan of a descent, and every
// descent with the same h, walks the same points. kMadePoints of them are
// kept for the h (and the rounding mode) a thread last asked for; have gets
// how many there are (fewer where they would grow too large to add h to
// without overflow). s(0) is the first.
inline constexpr std::size_t kMadePoints = 4096;
const double* MadeScanPoints(double h, std::size_t& have);

// The points ahead of the scan state w, whose next scan point is next: known
// when mid and b lie in one binade and next does not leave it. False
// otherwise, and for the topmost binade, whose end is not a double.
inline bool KnownAhead(const ScanState& w, double next, KnownPoints& ahead)
{
    if (!(w.b > 0 && next > w.b))
        return false;
    double top;  // the power of two above b
    if (w.b >= 0x1p-1022) {
        // A normal b: its exponent field one higher, its fraction 0.
        const std::uint64_t field = BitCast<std::uint64_t>(w.b) >> 52;
        if (field + 1 >= 2047)
            return false;
        top = BitCast<double>((field + 1) << 52);
    } else {
        int ex = 0;
        std::frexp(w.b, &ex);
        top = std::ldexp(1.0, ex);
    }
    if (!(w.mid >= top / 2 && next < top))
        return false;
    double unit = top >= 0x1p-1021 ? top * 0x1p-53 : 0x1p-1074;  // unit of rounding below top
    double D = next - w.b;
    auto m = static_cast<std::uint64_t>(D / unit);
    auto left = static_cast<std::uint64_t>((top - w.b) / unit);
    ahead = KnownPoints{w.b, D, (left - 1) / m};  // the last j with b + j*D below top
    return true;
}

}  // namespace line
