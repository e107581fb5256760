// The ray's evaluation of many step lengths at once, and its walk along the
// scan points known ahead.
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

// The vectors below never cross a call that is not inlined, so the warning
// that their passing differs between instruction sets does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

// W doubles in one vector, and the W lanes of a comparison (all ones where
// it holds).
typedef double Lanes4 __attribute__((vector_size(32)));
typedef std::int64_t Holds4 __attribute__((vector_size(32)));
typedef double Lanes8 __attribute__((vector_size(64)));
typedef std::int64_t Holds8 __attribute__((vector_size(64)));

template <int W>
struct VectorTypes;
template <>
struct VectorTypes<4> {
    typedef Lanes4 Lanes;
    typedef Holds4 Holds;
    static constexpr Lanes kCounting = {1, 2, 3, 4};
};
template <>
struct VectorTypes<8> {
    typedef Lanes8 Lanes;
    typedef Holds8 Holds;
    static constexpr Lanes kCounting = {1, 2, 3, 4, 5, 6, 7, 8};
};

template <int W>
struct Vectors {
    typedef typename VectorTypes<W>::Lanes Lanes;
    typedef typename VectorTypes<W>::Holds Holds;
    static constexpr int kWidth = W;

    // x in every lane: x - 0 is x, also for -0 and for infinities.
    static Lanes Splat(double x) { return x - Lanes{}; }
    // 1, 2, ... W
    static Lanes Counting() { return VectorTypes<W>::kCounting; }
    // The lanes of v moved up by one, with the last lane of last first.
    static Lanes Before(Lanes last, Lanes v)
    {
        if constexpr (W == 8)
            return __builtin_shufflevector(last, v, 7, 8, 9, 10, 11, 12, 13, 14);
        else
            return __builtin_shufflevector(last, v, 3, 4, 5, 6);
    }
    // The lanes that hold, one bit each from the first, portably.
    static unsigned Mask(Holds c)
    {
        unsigned m = 0;
        for (int i = 0; i < W; ++i)
            m |= static_cast<unsigned>(c[i] & 1) << i;
        return m;
    }
};

// The lanes where J did not rise (before >= v, false on a NaN as the
// scan's own comparison) and the point lies below bound, one bit each.
template <class V>
inline unsigned GoesOn(typename V::Lanes before, typename V::Lanes v, typename V::Lanes bound, typename V::Lanes p)
{
    return V::Mask((before >= v) & (bound > p));
}

#if defined(__x86_64__) || defined(__i386__)
// Four lanes in two SSE2 registers, the processor's least.
struct Sse2Lanes : Vectors<4> {
    static unsigned Mask(Holds c)
    {
        typedef std::int64_t Half __attribute__((vector_size(16)));
        const Half lo = __builtin_shufflevector(c, c, 0, 1);
        const Half hi = __builtin_shufflevector(c, c, 2, 3);
        return static_cast<unsigned>(_mm_movemask_pd(reinterpret_cast<__m128d>(lo)) |
                                     _mm_movemask_pd(reinterpret_cast<__m128d>(hi)) << 2);
    }
};

struct Avx2Lanes : Vectors<4> {
    __attribute__((target("avx2"))) static unsigned Mask(Holds c)
    {
        return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(c)));
    }
};

struct Avx512Lanes : Vectors<8> {
    __attribute__((target("avx512f,avx512dq"))) static unsigned Mask(Holds c)
    {
        return _mm512_movepi64_mask(reinterpret_cast<__m512i>(c));
    }
};

// With AVX-512 a comparison gives its bits at once.
template <>
__attribute__((target("avx512f,avx512dq"))) inline unsigned GoesOn<Avx512Lanes>(Lanes8 before, Lanes8 v, Lanes8 bound,
                                                                                Lanes8 p)
{
    const __m512d b = reinterpret_cast<__m512d>(before), x = reinterpret_cast<__m512d>(v);
    return _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(b, x, _CMP_GE_OS), reinterpret_cast<__m512d>(bound),
                                   reinterpret_cast<__m512d>(p), _CMP_GT_OS);
}
#else
struct PortableLanes : Vectors<4> {};
#endif

// What stays the same through one scan: the ray and the limit, in lanes.
template <class V>
struct ScanLanes {
    typename V::Lanes u0, u1, g0, g1, limit;
    explicit ScanLanes(const Ray& J, double lim)
        : u0(V::Splat(J.u0)), u1(V::Splat(J.u1)), g0(V::Splat(J.g0)), g1(V::Splat(J.g1)), limit(V::Splat(lim))
    {
    }
    // J at the points p, the very operations of the line function.
    typename V::Lanes Values(typename V::Lanes p) const
    {
        const typename V::Lanes x0 = u0 - g0 * p;
        const typename V::Lanes x1 = u1 - g1 * p;
        const typename V::Lanes first = x1 - x0 * x0;
        const typename V::Lanes second = 1.0 - x0 * x0;
        return first * first + second * second;
    }
};

// The scan state w after the shifts into the block p, where J is v, that
// mask allows, most of them at most; plast and last are the block before.
// The shift into the block's first point was decided before it; each lane
// that goes on decides the shift into the next; none reaches past the lanes
// that are scan points (known). Returns the shifts into the block.
template <class V>
inline std::uint64_t Settle(typename V::Lanes plast, typename V::Lanes p, typename V::Lanes last, typename V::Lanes v,
                            unsigned mask, unsigned known, std::uint64_t most, line::ScanState& w)
{
    constexpr int W = V::kWidth;
    std::uint64_t k = 1 + static_cast<std::uint64_t>(__builtin_ctz(~mask | 1u << (W - 1)));
    const auto points = static_cast<std::uint64_t>(__builtin_ctz(~known | 1u << W));
    if (k > points)
        k = points;
    if (k > most)
        k = most;
    double at[2 * W];      // the points of the block before and of this one
    double values[2 * W];  // J there
    std::memcpy(at, &plast, sizeof plast);
    std::memcpy(at + W, &p, sizeof p);
    std::memcpy(values, &last, sizeof last);
    std::memcpy(values + W, &v, sizeof v);
    const std::uint64_t i = W - 1 + k;
    w = line::ScanState{at[i - 2], at[i - 1], at[i], values[i - 1], values[i]};
    return k;
}

// The lanes before a block, from the scan state w that the block follows.
template <class V>
inline void Behind(const line::ScanState& w, typename V::Lanes& plast, typename V::Lanes& last)
{
    constexpr int W = V::kWidth;
    plast = V::Splat(w.b);
    last = V::Splat(w.u2);
    plast[W - 3] = w.a;
    plast[W - 2] = w.mid;
    last[W - 2] = w.u1;
}

// The walk of the scan through points known ahead, inlined into each
// instruction set below: a block of W of them at a time, those of the block
// got by next from the block before. A block whose every lane goes on is
// passed whole without waiting for its values to decide where the next one
// starts, so that the evaluations of successive blocks overlap. It walks
// while the go-on rule holds, at most most shifts; the caller has made sure
// that no evaluation the walk can make may fault.
template <class V, class Next>
inline std::uint64_t WalkOf(const ScanLanes<V>& L, line::ScanState& w, typename V::Lanes p, Next next,
                            std::uint64_t most, std::uint64_t& made)
{
    typedef typename V::Lanes Lanes;
    constexpr int W = V::kWidth;
    constexpr unsigned kAll = (1u << W) - 1;
    Lanes plast, last;  // the points of the block before, and J there
    Behind<V>(w, plast, last);
    Lanes v;                 // J at the block's points
    std::uint64_t done = 0;  // shifts into the blocks before
    unsigned mask;           // the lanes after which the scan goes on
    for (;;) {
        v = L.Values(p);
        made += W;
        // Lane j goes on after the shift into it where J did not rise from
        // the point before it and it lies below the limit.
        mask = GoesOn<V>(V::Before(last, v), v, L.limit, p);
        if (mask != kAll || most - done <= W)
            break;
        done += W;
        last = v;
        plast = p;
        p = next(p);
    }
    return done + Settle<V>(plast, p, last, v, mask, kAll, most - done, w);
}

// The walk through points s[k + 1], s[k + 2], ... of the scan, made ahead,
// from the state whose right end is s[k].
template <class V>
inline std::uint64_t WalkPointsOf(const Ray& J, line::ScanState& w, const double* s, std::uint64_t most, double lim,
                                  std::uint64_t& made)
{
    typedef typename V::Lanes Lanes;
    constexpr int W = V::kWidth;
    const ScanLanes<V> L(J, lim);
    const double* at = s + 1;
    Lanes p;
    std::memcpy(&p, at, sizeof p);
    return WalkOf<V>(
        L, w, p,
        [&](Lanes) {
            at += W;
            Lanes q;
            std::memcpy(&q, at, sizeof q);
            return q;
        },
        most, made);
}

// The walk through the points w.b + j*D of one binade.
template <class V>
inline std::uint64_t WalkBinadeOf(const Ray& J, line::ScanState& w, double D, std::uint64_t most, double lim,
                                  std::uint64_t& made)
{
    typedef typename V::Lanes Lanes;
    constexpr int W = V::kWidth;
    const ScanLanes<V> L(J, lim);
    const Lanes step = V::Splat(W * D);
    return WalkOf<V>(
        L, w, w.b + V::Counting() * V::Splat(D), [&](Lanes p) { return p + step; }, most, made);
}

#if defined(__x86_64__) || defined(__i386__)
#define DESCENT_WALKS(name, V, target)                                                                          \
    __attribute__((target, flatten)) std::uint64_t WalkBinade##name(                                            \
        const Ray& J, line::ScanState& w, double D, std::uint64_t most, double lim, std::uint64_t& made)        \
    {                                                                                                           \
        return WalkBinadeOf<V>(J, w, D, most, lim, made);                                                       \
    }                                                                                                           \
    __attribute__((target, flatten)) std::uint64_t WalkPoints##name(                                            \
        const Ray& J, line::ScanState& w, const double* s, std::uint64_t most, double lim, std::uint64_t& made) \
    {                                                                                                           \
        return WalkPointsOf<V>(J, w, s, most, lim, made);                                                       \
    }
DESCENT_WALKS(Widest, Avx512Lanes, target("avx512f,avx512dq"))
DESCENT_WALKS(Wide, Avx2Lanes, target("avx2"))
DESCENT_WALKS(Narrow, Sse2Lanes, target("sse2"))
#undef DESCENT_WALKS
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

bool HasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    return Wide();
#else
    return false;
#endif
}

namespace {

}  // namespace

std::uint64_t Ray::Walk(line::ScanState& w, double D, std::uint64_t most, double lim, std::uint64_t& made) const
{
#if defined(__x86_64__) || defined(__i386__)
    switch (Width()) {
    case 2: return WalkBinadeWidest(*this, w, D, most, lim, made);
    case 1: return WalkBinadeWide(*this, w, D, most, lim, made);
    default: return WalkBinadeNarrow(*this, w, D, most, lim, made);
    }
#else
    return WalkBinadeOf<PortableLanes>(*this, w, D, most, lim, made);
#endif
}

std::uint64_t Ray::WalkPoints(line::ScanState& w, const double* s, std::uint64_t most, double lim,
                              std::uint64_t& made) const
{
#if defined(__x86_64__) || defined(__i386__)
    switch (Width()) {
    case 2: return WalkPointsWidest(*this, w, s, most, lim, made);
    case 1: return WalkPointsWide(*this, w, s, most, lim, made);
    default: return WalkPointsNarrow(*this, w, s, most, lim, made);
    }
#else
    return WalkPointsOf<PortableLanes>(*this, w, s, most, lim, made);
#endif
}

void Ray::Values(const double* alf, double* value, int n) const
{
    if (Wide())
        ValuesWide(*this, alf, value, n);
    else
        ValuesNarrow(*this, alf, value, n);
}
