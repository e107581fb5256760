// Everything each iteration of a descent decided, recorded for comparing
// two descents bit for bit.
#pragma once
#include <cstdint>
#include <vector>

#include "run.h"

struct Step {
    int N;
    double u0, u1, g0, g1, alp, a, b, x0, x1;
    std::uint64_t method;  // evaluations of the plain method in the iteration
    bool operator==(const Step&) const = default;
};

// A recorder that keeps the steps in the std::vector<Step> at ctx.
inline void KeepStep(void* ctx, const Iteration& it)
{
    static_cast<std::vector<Step>*>(ctx)->push_back(
        Step{it.N, it.u[0], it.u[1], it.ug[0], it.ug[1], it.alp, it.a, it.b, it.u1[0], it.u1[1], it.method});
}
