// The ray's evaluation of many step lengths at once.
#include "ray.h"

namespace {

// J at n step lengths, inlined into both instruction sets below; neither
// contracts a product and a sum into one rounding, so both give the same bits.
__attribute__((always_inline)) inline void ValuesOf(const Ray& J, const double* alf, double* value, int n)
{
    for (int i = 0; i < n; ++i)
        value[i] = Watched(JnAt(J.u0 - J.g0 * alf[i], J.u1 - J.g1 * alf[i]));
}

void ValuesNarrow(const Ray& J, const double* alf, double* value, int n) { ValuesOf(J, alf, value, n); }

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void ValuesWide(const Ray& J, const double* alf, double* value, int n)
{
    ValuesOf(J, alf, value, n);
}

bool Wide()
{
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
}
#endif

}  // namespace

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
