// Test fixture: the parameter block and the run's account at their start values.
#pragma once
#include <gtest/gtest.h>

#include "main_module.h"
#include "min_lib2.h"
#include "run_limits.h"

inline void ResetBlock()
{
    e = 0.000001;
    h = 0.001;
    Uoo = 1000;
    u0[0] = 7;
    u0[1] = 1;
    N = 0;
    uz = 0;
    um[0] = um[1] = 0;
    Null[0] = Null[1] = 0;
    a = 0;
    b = 1000;
    ResetWork();
    recorder = DescentRecorder{};
}

class BlockTest : public ::testing::Test {
protected:
    void SetUp() override { ResetBlock(); }
    void TearDown() override { ResetBlock(); }
};

// Scan point s(k) as repeated addition of h makes it.
inline double ScanPoint(long k, double step)
{
    double s = 0;
    for (long i = 0; i < k; ++i)
        s = step + s;
    return s;
}
