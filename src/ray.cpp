// The ray's evaluation of many step lengths at once, and its walk along the
// scan points known ahead, with the widest vectors the processor has.
// The kernels below use vectors of every width, each inlined whole into
// the functions of its instruction set: none crosses a call, so the warning
// that their passing would differ between instruction sets does not apply,
// here or in the templates of the objective they inline.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "ray.h"

#include "traps_held.h"
#include "typed_ray.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace {

// J at n step lengths, inlined into both instruction sets below; neither
// contracts a product and a sum into one rounding, so both give the same bits.
__attribute__((always_inline)) inline void ValuesOf(const Ray& J, const double* alf, double* value, int n)
{
    for (int i = 0; i < n; ++i)
        value[i] = Watched(JnAt(TrialCoordinate(J.u0, J.g0, alf[i]), TrialCoordinate(J.u1, J.g1, alf[i])));
}

void ValuesNarrow(const Ray& J, const double* alf, double* value, int n) { ValuesOf(J, alf, value, n); }

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void ValuesWide(const Ray& J, const double* alf, double* value, int n)
{
    ValuesOf(J, alf, value, n);
}
#endif

// The walk of the scan in vectors, once for each instruction set. Every one
// walks blocks of kBlock points, in as many registers as it takes, so that
// the evaluations made (a block past a scan's end) are the same on every
// processor. None of its vectors crosses a call, so the warning that their
// passing would differ between instruction sets does not apply.
constexpr int kBlock = Ray::kBlockPoints;

// The walks this thread made with each width, as UseBlockWidth numbers
// them; each walk counts itself once, outside its loop.
thread_local std::uint64_t walks[3];

#if defined(__x86_64__) || defined(__i386__)

// SSE2, the least every such processor has: four registers of two lanes.
namespace sse2 {
typedef double Lanes __attribute__((vector_size(16)));
constexpr int kLanes = 2;
// The lanes of v moved up by one, with the last lane of last first.
[[gnu::always_inline]] inline Lanes Before(Lanes last, Lanes v) { return __builtin_shufflevector(last, v, 1, 2); }
// The lanes where J did not rise (before >= v, false on a NaN as the scan's
// own comparison), and the lanes that lie below bound, each as a lane of
// all ones; both at once, and their top bits, one a lane. In the
// instructions themselves: the compiler's own comparisons of vectors take a
// detour through integer lanes here.
typedef __m128d Goes;
[[gnu::always_inline]] inline Goes NoRise(Lanes before, Lanes v)
{
    return _mm_cmpge_pd(reinterpret_cast<__m128d>(before), reinterpret_cast<__m128d>(v));
}
[[gnu::always_inline]] inline Goes Below(Lanes bound, Lanes p)
{
    return _mm_cmpgt_pd(reinterpret_cast<__m128d>(bound), reinterpret_cast<__m128d>(p));
}
[[gnu::always_inline]] inline Goes Both(Goes a, Goes b) { return _mm_and_pd(a, b); }
[[gnu::always_inline]] inline unsigned Bits(Goes c) { return static_cast<unsigned>(_mm_movemask_pd(c)); }
#include "tape_lanes.inc"
// The walks, over the tape's lanes.
#include "ray_blocks.inc"
}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
// AVX2: two registers of four lanes.
namespace avx2 {
typedef double Lanes __attribute__((vector_size(32)));
constexpr int kLanes = 4;
[[gnu::always_inline]] inline Lanes Before(Lanes last, Lanes v) { return __builtin_shufflevector(last, v, 3, 4, 5, 6); }
typedef __m256d Goes;
[[gnu::always_inline]] inline Goes NoRise(Lanes before, Lanes v)
{
    return _mm256_cmp_pd(reinterpret_cast<__m256d>(before), reinterpret_cast<__m256d>(v), _CMP_GE_OS);
}
[[gnu::always_inline]] inline Goes Below(Lanes bound, Lanes p)
{
    return _mm256_cmp_pd(reinterpret_cast<__m256d>(bound), reinterpret_cast<__m256d>(p), _CMP_GT_OS);
}
[[gnu::always_inline]] inline Goes Both(Goes a, Goes b) { return _mm256_and_pd(a, b); }
[[gnu::always_inline]] inline unsigned Bits(Goes c) { return static_cast<unsigned>(_mm256_movemask_pd(c)); }
#include "tape_lanes.inc"
// The walks, over the tape's lanes.
#include "ray_blocks.inc"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
#endif
// AVX-512: one register of eight lanes, whose comparisons give their bits at once.
namespace avx512 {
typedef double Lanes __attribute__((vector_size(64)));
constexpr int kLanes = 8;
[[gnu::always_inline]] inline Lanes Before(Lanes last, Lanes v)
{
    return __builtin_shufflevector(last, v, 7, 8, 9, 10, 11, 12, 13, 14);
}
typedef __mmask8 Goes;  // in a mask register
[[gnu::always_inline]] inline Goes NoRise(Lanes before, Lanes v)
{
    return _mm512_cmp_pd_mask(reinterpret_cast<__m512d>(before), reinterpret_cast<__m512d>(v), _CMP_GE_OS);
}
[[gnu::always_inline]] inline Goes Below(Lanes bound, Lanes p)
{
    return _mm512_cmp_pd_mask(reinterpret_cast<__m512d>(bound), reinterpret_cast<__m512d>(p), _CMP_GT_OS);
}
[[gnu::always_inline]] inline Goes Both(Goes a, Goes b) { return static_cast<Goes>(a & b); }
[[gnu::always_inline]] inline unsigned Bits(Goes c) { return c; }
#include "tape_lanes.inc"
// The walks, over the tape's lanes.
#include "ray_blocks.inc"
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

// Elsewhere: two lanes at a time, as the compiler makes them of what the
// processor has: WebAssembly's SIMD where it is enabled, the twin of SSE2's
// two lanes, lane for lane.
namespace portable {
typedef double Lanes __attribute__((vector_size(16)));
typedef std::int64_t Holds __attribute__((vector_size(16)));
constexpr int kLanes = 2;
[[gnu::always_inline]] inline Lanes Before(Lanes last, Lanes v) { return __builtin_shufflevector(last, v, 1, 2); }
typedef Holds Goes;
[[gnu::always_inline]] inline Goes NoRise(Lanes before, Lanes v) { return before >= v; }
[[gnu::always_inline]] inline Goes Below(Lanes bound, Lanes p) { return bound > p; }
[[gnu::always_inline]] inline Goes Both(Goes a, Goes b) { return a & b; }
[[gnu::always_inline]] inline unsigned Bits(Goes c)
{
#if defined(__wasm_simd128__)
    // The lanes' top bits at once, as SSE2's movemask gives them.
    return wasm_i64x2_bitmask(reinterpret_cast<v128_t>(c));
#else
    return static_cast<unsigned>((c[0] & 1) | (c[1] & 2));
#endif
}
#include "tape_lanes.inc"
// The walks, over the tape's lanes.
#include "ray_blocks.inc"
}  // namespace portable

#endif

#if defined(__x86_64__) || defined(__i386__)
// The widest vectors the processor has: 2 with AVX-512, 1 with AVX2, 0 with
// SSE2 alone.
int Widest()
{
    static const int widest = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
            return 2;
        return __builtin_cpu_supports("avx2") ? 1 : 0;
    }();
    return widest;
}

// The vectors this thread uses, the widest unless a comparison chose
// narrower ones.
thread_local int width = -1;

int Width()
{
    if (width < 0)
        width = Widest();
    return width;
}

bool Wide() { return Width() >= 1; }
#endif

}  // namespace

int BlockWidths()
{
#if defined(__x86_64__) || defined(__i386__)
    return Widest() + 1;
#else
    return 1;
#endif
}

void UseBlockWidth(int n)
{
#if defined(__x86_64__) || defined(__i386__)
    width = n < 0 || n > Widest() ? Widest() : n;
#else
    (void)n;
#endif
}

std::uint64_t BlockWalksWith(int n) { return n >= 0 && n < 3 ? walks[n] : 0; }

namespace {

// What walk returns of the walks of the width this thread uses: walk takes
// the instruction set's Walks and calls the one it needs.
template <class Walk>
std::uint64_t OfWidth(Walk walk)
{
#if defined(__x86_64__) || defined(__i386__)
    switch (Width()) {
    case 2: return walk(avx512::Walks{});
    case 1: return walk(avx2::Walks{});
    default: return walk(sse2::Walks{});
    }
#else
    return walk(portable::Walks{});
#endif
}

}  // namespace

std::uint64_t Ray::BlocksInBinade(line::ScanState& w, double D, std::uint64_t most, double lim,
                                  std::uint64_t& made) const
{
    return OfWidth([&](auto walks) { return walks.InBinade(*this, w, D, most, lim, made); });
}

std::uint64_t Ray::BlocksOfMadePoints(line::ScanState& w, const double* s, std::uint64_t most, double lim,
                                      std::uint64_t& made) const
{
    return OfWidth([&](auto walks) { return walks.OfMadePoints(*this, w, s, most, lim, made); });
}

void Ray::Values(const double* alf, double* value, int n) const
{
#if defined(__x86_64__) || defined(__i386__)
    if (Wide()) {
        ValuesWide(*this, alf, value, n);
        return;
    }
#endif
    ValuesNarrow(*this, alf, value, n);
}

std::uint64_t TypedRay::BlocksInBinade(line::ScanState& w, double D, std::uint64_t most, double lim,
                                       std::uint64_t& made) const
{
    // A point of the walk may fault: the faults of the walk are held, and
    // the point is left to the scan's own evaluation.
    const line::TrapsHeld held;
    return OfWidth([&](auto walks) { return walks.InBinade(*this, w, D, most, lim, made); });
}

std::uint64_t TypedRay::BlocksOfMadePoints(line::ScanState& w, const double* s, std::uint64_t most, double lim,
                                           std::uint64_t& made) const
{
    const line::TrapsHeld held;
    return OfWidth([&](auto walks) { return walks.OfMadePoints(*this, w, s, most, lim, made); });
}

void TypedRay::Values(const double* alf, double* value, int n) const
{
    const double ray[4] = {u0, u1, g0, g1};
    f->Values(alf, n, ray, value);
}
