// The ray's evaluation of many step lengths at once, and its walk along the
// scan points known ahead, with the widest vectors the processor has.
#include "ray.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// J at n step lengths, inlined into both instruction sets below; neither
// contracts a product and a sum into one rounding, so both give the same bits.
__attribute__((always_inline)) inline void ValuesOf(const Ray& J, const double* alf, double* value, int n)
{
    for (int i = 0; i < n; ++i)
        value[i] = JnAt(J.u0 - J.g0 * alf[i], J.u1 - J.g1 * alf[i]);
}

__attribute__((target("avx2"))) void ValuesWide(const Ray& J, const double* alf, double* value, int n)
{
    ValuesOf(J, alf, value, n);
}

void ValuesNarrow(const Ray& J, const double* alf, double* value, int n) { ValuesOf(J, alf, value, n); }

// The walk of the scan in vectors, once for each instruction set. None of
// its vectors crosses a call, so the warning that their passing would differ
// between instruction sets does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#if defined(__x86_64__) || defined(__i386__)

// SSE2, the least every such processor has: four lanes in two registers.
namespace sse2 {
typedef double Lanes __attribute__((vector_size(32)));
typedef std::int64_t Holds __attribute__((vector_size(32)));
constexpr int kWidth = 4;
// The lanes of v moved up by one, with the last lane of last first.
[[gnu::always_inline]] inline Lanes Before(Lanes last, Lanes v) { return __builtin_shufflevector(last, v, 3, 4, 5, 6); }
// The lanes where J did not rise (before >= v, false on a NaN as the scan's
// own comparison) and the point lies below bound, one bit each.
[[gnu::always_inline]] inline unsigned GoesOn(Lanes before, Lanes v, Lanes bound, Lanes p)
{
    typedef std::int64_t Half __attribute__((vector_size(16)));
    const Holds c = (before >= v) & (bound > p);
    const Half lo = __builtin_shufflevector(c, c, 0, 1);
    const Half hi = __builtin_shufflevector(c, c, 2, 3);
    return static_cast<unsigned>(_mm_movemask_pd(reinterpret_cast<__m128d>(lo)) |
                                 _mm_movemask_pd(reinterpret_cast<__m128d>(hi)) << 2);
}
#include "ray_walk.inc"
}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
// AVX2: four lanes.
namespace avx2 {
typedef double Lanes __attribute__((vector_size(32)));
typedef std::int64_t Holds __attribute__((vector_size(32)));
constexpr int kWidth = 4;
[[gnu::always_inline]] inline Lanes Before(Lanes last, Lanes v) { return __builtin_shufflevector(last, v, 3, 4, 5, 6); }
[[gnu::always_inline]] inline unsigned GoesOn(Lanes before, Lanes v, Lanes bound, Lanes p)
{
    const Holds c = (before >= v) & (bound > p);
    return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(c)));
}
#include "ray_walk.inc"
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
// AVX-512: eight lanes, whose comparisons give their bits at once.
namespace avx512 {
typedef double Lanes __attribute__((vector_size(64)));
typedef std::int64_t Holds __attribute__((vector_size(64)));
constexpr int kWidth = 8;
[[gnu::always_inline]] inline Lanes Before(Lanes last, Lanes v)
{
    return __builtin_shufflevector(last, v, 7, 8, 9, 10, 11, 12, 13, 14);
}
[[gnu::always_inline]] inline unsigned GoesOn(Lanes before, Lanes v, Lanes bound, Lanes p)
{
    const __m512d b = reinterpret_cast<__m512d>(before), x = reinterpret_cast<__m512d>(v);
    return _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(b, x, _CMP_GE_OS), reinterpret_cast<__m512d>(bound),
                                   reinterpret_cast<__m512d>(p), _CMP_GT_OS);
}
#include "ray_walk.inc"
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

// Elsewhere: four lanes, as the compiler makes them of what the processor has.
namespace portable {
typedef double Lanes __attribute__((vector_size(32)));
typedef std::int64_t Holds __attribute__((vector_size(32)));
constexpr int kWidth = 4;
[[gnu::always_inline]] inline Lanes Before(Lanes last, Lanes v) { return __builtin_shufflevector(last, v, 3, 4, 5, 6); }
[[gnu::always_inline]] inline unsigned GoesOn(Lanes before, Lanes v, Lanes bound, Lanes p)
{
    const Holds c = (before >= v) & (bound > p);
    unsigned m = 0;
    for (int i = 0; i < kWidth; ++i)
        m |= static_cast<unsigned>(c[i] & 1) << i;
    return m;
}
#include "ray_walk.inc"
}  // namespace portable

#endif

#if defined(__x86_64__) || defined(__i386__)
// The widest vectors the processor has: 2 with AVX-512, 1 with AVX2, 0 with
// SSE2 alone.
int Width()
{
    static const int width = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
            return 2;
        return __builtin_cpu_supports("avx2") ? 1 : 0;
    }();
    return width;
}

bool Wide() { return Width() >= 1; }
#endif

}  // namespace

std::uint64_t Ray::Walk(line::ScanState& w, double D, std::uint64_t most, double lim, std::uint64_t& made) const
{
#if defined(__x86_64__) || defined(__i386__)
    switch (Width()) {
    case 2: return avx512::WalkBinade(*this, w, D, most, lim, made);
    case 1: return avx2::WalkBinade(*this, w, D, most, lim, made);
    default: return sse2::WalkBinade(*this, w, D, most, lim, made);
    }
#else
    return portable::WalkBinade(*this, w, D, most, lim, made);
#endif
}

std::uint64_t Ray::WalkPoints(line::ScanState& w, const double* s, std::uint64_t most, double lim,
                              std::uint64_t& made) const
{
#if defined(__x86_64__) || defined(__i386__)
    switch (Width()) {
    case 2: return avx512::WalkPoints(*this, w, s, most, lim, made);
    case 1: return avx2::WalkPoints(*this, w, s, most, lim, made);
    default: return sse2::WalkPoints(*this, w, s, most, lim, made);
    }
#else
    return portable::WalkPoints(*this, w, s, most, lim, made);
#endif
}

void Ray::Values(const double* alf, double* value, int n) const
{
    if (Wide())
        ValuesWide(*this, alf, value, n);
    else
        ValuesNarrow(*this, alf, value, n);
}
