// The parameter block as main finds it.
#include <gtest/gtest.h>

#include "main_module.h"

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
    // b is a copy taken at start-up: a later Uoo does not reach it.
    Uoo = 50;
    EXPECT_EQ(b, 1000.0);
}
