// Test fixture: the parameter block and the program's run at their start values.
#pragma once
#include <gtest/gtest.h>

#include "main_module.h"
#include "min_lib1.h"
#include "min_lib2.h"
#include "params.h"
#include "ray.h"
#include "run.h"

inline void ResetBlock()
{
    const Params defaults;
    e = defaults.e;
    h = defaults.h;
    Uoo = defaults.Uoo;
    u0[0] = defaults.u0[0];
    u0[1] = defaults.u0[1];
    N = 0;
    uz = 0;
    um[0] = um[1] = 0;
    Null[0] = Null[1] = 0;
    a = 0;
    b = 1000;
    ProgramRun() = RunContext{};
}

class BlockTest : public ::testing::Test {
protected:
    void SetUp() override { ResetBlock(); }
    void TearDown() override { ResetBlock(); }
};

// The work account of the program's run.
inline Work& ProgramWork() { return ProgramRun().work; }

// A run with the given parameters, nothing else set.
inline RunContext RunWith(double e_, double h_, double Uoo_, double x = 7, double y = 1)
{
    RunContext r;
    r.p = Params{e_, h_, Uoo_, {x, y}};
    return r;
}

// Scan point s(k) as repeated addition of h makes it.
inline double ScanPoint(long k, double step)
{
    double s = 0;
    for (long i = 0; i < k; ++i)
        s = step + s;
    return s;
}
