// The bracketing scan, the golden-section search and the dichotomy search.
#include <cmath>

#include "block.h"
#include "min_lib1.h"

namespace {

// One scan, with exact bracket ends and the evaluations of J it makes.
struct ScanCase {
    const char* name;
    double u0, u1;  // point the ray starts from
    double step;    // h
    double area;    // Uoo
    double a, b;    // expected bracket
    unsigned long evaluations;
};

class Scan : public BlockTest {};

TEST_F(Scan, EveryOutcomeGivesItsBracketAndEvaluations)
{
    const ScanCase cases[] = {
        {"rises at once", 0, 1, 1.5, 1000, 0, 1.5, 2},
        {"equal values go on", 0, 1, 1, 10, 0, 2, 3},
        {"minimum inside, exact steps", 0, 1, 0.0625, 1000, 0.4375, 0.5625, 10},
        {"default start", 7, 1, 0.001, 1000, ScanPoint(2, 0.001), ScanPoint(4, 0.001), 5},
        {"minimum inside, default step", 0, 1, 0.001, 1000, 0.4990000000000004, 0.5010000000000003, 502},
        {"limit before the first shift", 0, 1, 0.125, 0.25, -0.125, 0.125, 2},
        {"limit below zero", 0, 1, 0.125, -3, -0.125, 0.125, 2},
        {"still falling at the limit", 0, 1, 0.125, 0.5, 0.125, 0.375, 4},
        {"level line", 0, 0, 0.125, 1, 0.625, 0.875, 8},
        {"repeated addition decides the last shift", 0, 0, 0.1, 1, 0.7999999999999999,
         0.9999999999999999, 11},
        {"level line, defaults", 0, 0, 0.001, 1000, ScanPoint(999998, 0.001), 999.9999999832651, 1000001},
    };
    for (const auto& c : cases) {
        for (int fast_path = 0; fast_path < 2; ++fast_path) {
            ResetBlock();
            h = c.step;
            Uoo = c.area;
            a = 12345;  // whatever the ends held before plays no part
            b = -12345;
            double u[2] = {c.u0, c.u1};
            fast_path ? fast::FindSegm(u) : plain::FindSegm(u);
            EXPECT_EQ(a, c.a) << c.name << (fast_path ? " (fast)" : " (plain)");
            EXPECT_EQ(b, c.b) << c.name << (fast_path ? " (fast)" : " (plain)");
            EXPECT_EQ(work.stop, Stop::none) << c.name;
            // A level line is skipped by the fast scan, so only the plain one
            // makes every evaluation there.
            if (!fast_path || c.u0 != 0 || c.u1 != 0) {
                EXPECT_EQ(work.made, c.evaluations) << c.name << (fast_path ? " (fast)" : " (plain)");
            }
            EXPECT_EQ(u[0], c.u0);
            EXPECT_EQ(u[1], c.u1);
        }
    }
    EXPECT_EQ(ScanPoint(500, 0.001), 0.5000000000000003);
    // k*h would have stopped one shift earlier, at 0.9.
    EXPECT_LT(ScanPoint(9, 0.1), 0.9);
}

// One narrowing search on a given segment.
struct NarrowCase {
    const char* name;
    double u0, u1;
    double a, b, e;
    unsigned long evaluations;
    double uz, tolerance;  // expected step, and how far off it may be
    double value, value_tolerance;
};

void CheckNarrowing(double (*search)(double*), const NarrowCase& c, const char* which)
{
    ResetBlock();
    a = c.a;
    b = c.b;
    e = c.e;
    double u[2] = {c.u0, c.u1};
    double value = search(u);
    EXPECT_EQ(work.made, c.evaluations) << which << ": " << c.name;
    EXPECT_NEAR(uz, c.uz, c.tolerance) << which << ": " << c.name;
    EXPECT_NEAR(value, c.value, c.value_tolerance) << which << ": " << c.name;
    EXPECT_EQ(value, J(uz, u)) << which << ": " << c.name;
    EXPECT_GE(uz, c.a) << which << ": " << c.name;
    EXPECT_LE(uz, c.b) << which << ": " << c.name;
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
}

class Narrow : public BlockTest {};

TEST_F(Narrow, GoldenSectionPassesAndSteps)
{
    const double s2 = (std::sqrt(5.0) - 1) / 2;
    const NarrowCase cases[] = {
        {"zero-length segment", 0, 1, 0.3, 0.3, 1e-6, 2, 0.3, 0, 1.16, 1e-12},
        {"short after the first cut", 0, 1, 0, 0.001, 0.001, 2, 0.001 * s2, 0, 1.997529, 1e-6},
        {"known minimiser", 0, 1, 0, 1, 1e-6, 30, 0.5, 1e-6, 1, 4e-12},
        {"falling", 0, 1, 0, 0.25, 1e-6, 27, 0.25, 1e-6, 1.25, 1e-5},
        {"rising", 0, 1, 0.75, 1, 1e-6, 27, 0.75, 1e-6, 1.25, 1e-5},
        {"equal values", 0, 0, 0, 1, 1e-6, 30, 5.4e-7, 0.1e-7, 1, 0},
        {"default segment 2h", 0, 1, 0.499, 0.501, 1e-6, 17, 0.5, 1e-6, 1, 4e-12},
        {"default segment h", 0, 1, 0.4995, 0.5005, 1e-6, 16, 0.5, 1e-6, 1, 4e-12},
    };
    for (const auto& c : cases) {
        CheckNarrowing(plain::Min2, c, "plain");
        CheckNarrowing(fast::Min2, c, "fast");
    }
}

TEST_F(Narrow, DichotomyPassesAndSteps)
{
    const NarrowCase cases[] = {
        {"segment exactly e long", 0, 1, 0, 0.5, 0.5, 3, 0.25, 0, 1.25, 0},
        {"known minimiser", 0, 1, 0, 1, 1e-6, 41, 0.5, 1e-6, 1, 4e-12},
        {"falling", 0, 1, 0, 0.25, 1e-6, 37, 0.25, 1e-6, 1.25, 1e-5},
        {"equal values", 0, 0, 0, 1, 1e-6, 41, 9.59e-7, 0.01e-7, 1, 0},
        {"default segment 2h", 0, 1, 0.499, 0.501, 1e-6, 23, 0.5, 1e-6, 1, 4e-12},
        {"default segment h", 0, 1, 0.4995, 0.5005, 1e-6, 21, 0.5, 1e-6, 1, 4e-12},
        // No pass: the middle of [a, b], one evaluation.
        {"already shorter than e", 0, 1, 0.25, 0.2500004, 1e-6, 1, 0.2500002, 0, 1.25, 1e-6},
    };
    for (const auto& c : cases) {
        CheckNarrowing(plain::Min1, c, "plain");
        CheckNarrowing(fast::Min1, c, "fast");
    }
}

TEST_F(Narrow, TiesKeepTheLeftEnd)
{
    // On a level line every comparison is a tie: the left end never moves, so
    // the step found is the smallest the search can reach.
    double u[2] = {0, 0};
    a = 0;
    b = 1;
    plain::Min2(u);
    double golden = uz;
    plain::Min1(u);
    EXPECT_LT(golden, 8.7e-7);
    EXPECT_GT(golden, 0);
    EXPECT_LT(uz, 9.64e-7);
    EXPECT_GT(uz, 0);
}

TEST_F(Narrow, FirstCutKeepsTheBetterTestPoint)
{
    double u[2] = {0, 1};
    a = 0;
    b = 0.001;
    e = 0.001;
    const double s1 = (3 - std::sqrt(5.0)) / 2;
    const double s2 = (std::sqrt(5.0) - 1) / 2;
    EXPECT_GT(J(0.001 * s1, u), J(0.001 * s2, u));
    EXPECT_EQ(plain::Min2(u), J(0.001 * s2, u));
    EXPECT_EQ(uz, 0.001 * s2);
}

}  // namespace
