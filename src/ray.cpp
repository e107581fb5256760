// Fast bracketing scan along a ray.
//
// The scan points come from repeated addition, s(k + 1) = h + s(k). Inside
// one binade [top/2, top) all doubles are multiples of one unit of rounding,
// so h + x rounds to x plus a fixed multiple of that unit. The only exception
// is an h that falls on a rounding tie, where the parity of x decides; but a
// sum that was rounded on a tie is even, so from the second point of a binade
// on, every step adds the same increment delta. Once two consecutive scan
// points lie in the same binade, the points ahead are therefore known exactly
// as b + j*delta, as long as they stay below top; j*delta and the sum are
// exact there. That lets the scan jump over a level line and evaluate points
// of a falling line several at a time.
#include "ray.h"

#include <cfenv>
#include <cfloat>
#include <cstdint>

Ray RayAt(const double* u)
{
    double g[2];
    Jg(u, g);
    return Ray{u[0], u[1], g[0], g[1]};
}

namespace {

// State of the scan: a and mid are the two scan points behind b.
struct Walk {
    double a, mid, b;
    double u1, u2;  // J at mid and at b
};

// Upper end of the binade that holds x > 0, or 0 for the topmost binade,
// whose end is not a double.
double BinadeTop(double x)
{
    int ex = 0;
    std::frexp(x, &ex);
    return ex >= 1024 ? 0 : std::ldexp(1.0, ex);
}

// The unit of rounding inside the binade below top.
double UnitBelow(double top) { return top >= 0x1p-1021 ? top * 0x1p-53 : 0x1p-1074; }

// Scan points evaluated together; a block is taken only once the scan has
// made this many single shifts, so short scans never pay for it.
constexpr int kBlock = 8;
constexpr int kSerialBeforeBlocks = 16;

// On a level ray J is the same at every scan point, so the scan goes on
// until b reaches lim. Moves w to the last scan point it reaches inside
// the binade of w.b (delta apart), with no evaluation.
void JumpLevel(Walk& w, double delta, double top, double lim)
{
    double unit = UnitBelow(top);
    auto m = static_cast<std::uint64_t>(delta / unit);
    auto n = static_cast<std::uint64_t>((top - w.b) / unit);
    std::uint64_t j = (n - 1) / m;  // last j with b + j*delta below top
    if (lim < top) {
        auto gap = static_cast<std::uint64_t>((lim - w.b) / unit);
        std::uint64_t first = (gap + m - 1) / m;  // first j with b + j*delta >= lim
        if (first < j)
            j = first;
    }
    double base = w.b;
    w.a = j >= 2 ? base + static_cast<double>(j - 2) * delta : w.mid;
    w.mid = base + static_cast<double>(j - 1) * delta;
    w.b = base + static_cast<double>(j) * delta;
}

// Walks blocks of kBlock scan points ahead of w.b, known exactly inside the
// binade below top. A block is evaluated with arithmetic traps held, since
// points past the end of the scan must not report a fault; a block whose
// values are all finite raised none. It is taken whole when every one of its
// shifts goes on. The walk stops at the first block that is not taken, near
// the end of the binade, or near the end of the budget, and leaves the rest
// to single shifts, made exactly as the plain scan makes them.
void WalkBlocks(const Ray& J, double lim, double delta, double top, Walk& w, Work& work)
{
    std::fenv_t env;
    std::feholdexcept(&env);
    while (w.u1 >= w.u2 && lim > w.b && w.b + kBlock * delta < top && work.Left() >= kBlock) {
        double p[kBlock];  // the next scan points
        double v[kBlock];  // J there
        for (int j = 0; j < kBlock; ++j)
            p[j] = w.b + (j + 1) * delta;
        for (int j = 0; j < kBlock; ++j)
            v[j] = J(p[j]);
        bool goes = lim > p[kBlock - 2] && w.u2 >= v[0];
        bool finite = v[kBlock - 1] <= DBL_MAX;
        for (int j = 1; j < kBlock; ++j) {
            goes &= v[j - 1] >= v[j];
            finite &= v[j - 1] <= DBL_MAX;
        }
        if (!(goes && finite))
            break;
        work.made += kBlock;
        work.scan += kBlock;
        w.a = p[kBlock - 3];
        w.mid = p[kBlock - 2];
        w.b = p[kBlock - 1];
        w.u1 = v[kBlock - 2];
        w.u2 = v[kBlock - 1];
    }
    std::fesetenv(&env);
}

}  // namespace

bool ScanRay(const Ray& J, double h, double Uoo, line::Bracket& s, Work& work)
{
    s.a = 0;
    s.b = h;
    if (!work.Spend(2))
        return false;
    work.scan += 2;
    double u1 = J(s.a);
    double u2 = J(s.b);
    if (u1 < u2)
        return true;
    Walk w{0 - h, 0, h, u1, u2};
    const double lim = Uoo - h;
    const bool level = J.Level();
    int shifts = 0;  // single shifts made; blocks come only after kSerialBeforeBlocks
    int single = 0;  // single shifts owed before the next walk of blocks
    while (w.u1 >= w.u2 && lim > w.b) {
        double next = h + w.b;
        if (next == w.b) {
            work.stop = Stop::scan_stalled;
            work.stalled_at = w.b;
            return false;
        }
        double top = BinadeTop(w.b);
        // mid and b in one binade: the increment from b on is fixed
        bool known_ahead = top != 0 && w.mid >= top / 2 && next < top;
        if (known_ahead && level) {
            JumpLevel(w, next - w.b, top, lim);
            continue;
        }
        if (known_ahead && shifts >= kSerialBeforeBlocks && single == 0) {
            WalkBlocks(J, lim, next - w.b, top, w, work);
            single = kBlock;
            continue;
        }
        if (!work.Spend(1))
            return false;
        work.scan += 1;
        ++shifts;
        if (single > 0)
            --single;
        w.a = w.mid;
        w.mid = w.b;
        w.b = next;
        w.u1 = w.u2;
        w.u2 = J(next);
    }
    s.a = w.a;
    s.b = w.b;
    return true;
}
