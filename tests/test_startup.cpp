// The parameter block as main finds it, in a process where nothing else has
// touched it.
#include <gtest/gtest.h>

#include <cmath>

#include "main_module.h"
#include "min_lib1.h"

TEST(Startup, BlockHoldsItsStartValuesAndBCopiesUoo)
{
    EXPECT_EQ(e, 0.000001);
    EXPECT_EQ(h, 0.001);
    EXPECT_EQ(Uoo, 1000.0);
    EXPECT_EQ(u0[0], 7.0);
    EXPECT_EQ(u0[1], 1.0);
    EXPECT_EQ(N, 0);
    EXPECT_EQ(uz, 0.0);
    EXPECT_EQ(um[0], 0.0);
    EXPECT_EQ(um[1], 0.0);
    EXPECT_EQ(Null[0], 0.0);
    EXPECT_EQ(Null[1], 0.0);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 1000.0);
    // The user gives Uoo = 50: until a scan sets them, the searches still
    // narrow the start-up segment [0, 1000]. A coarse threshold leaves the
    // better of the first two test points, 1000*s1 on a level line.
    Uoo = 50;
    e = 2000;
    double saddle[2] = {0, 0};
    Min2(saddle);
    EXPECT_EQ(b, 1000.0);
    EXPECT_EQ(uz, 1000 * ((3 - std::sqrt(5.0)) / 2));
}
