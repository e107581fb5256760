// The bracketing scan, the golden-section search and the dichotomy search.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "block.h"
#include "unguarded.h"

namespace {

// One scan, with exact bracket ends and the evaluations of J the plain
// line makes.
struct ScanCase {
    const char* name;
    double u0, u1;  // point the ray starts from
    double step;    // h
    double area;    // Uoo
    double a, b;    // expected bracket
    unsigned long evaluations;
};

template <class Line>
RunContext Scanned(const ScanCase& c)
{
    RunContext r = RunWith(0.000001, c.step, c.area);
    r.a = 12345;  // whatever the ends held before plays no part
    r.b = -12345;
    double u[2] = {c.u0, c.u1};
    FindSegm(r, LineFrom<Line>(u));
    EXPECT_EQ(u[0], c.u0);
    EXPECT_EQ(u[1], c.u1);
    return r;
}

class Scan : public BlockTest {};

TEST_F(Scan, EveryOutcomeGivesItsBracketAndEvaluations)
{
    const ScanCase cases[] = {
        {"rises at once", 0, 1, 1.5, 1000, 0, 1.5, 2},
        {"equal values go on", 0, 1, 1, 10, 0, 2, 3},
        {"minimum inside, exact steps", 0, 1, 0.0625, 1000, 0.4375, 0.5625, 10},
        {"default start", 7, 1, 0.001, 1000, 0.002, 0.004, 5},
        {"minimum inside, default step", 0, 1, 0.001, 1000, 0.4990000000000004, 0.5010000000000003, 502},
        {"limit before the first shift", 0, 1, 0.125, 0.25, -0.125, 0.125, 2},
        {"limit below zero", 0, 1, 0.125, -3, -0.125, 0.125, 2},
        {"still falling at the limit", 0, 1, 0.125, 0.5, 0.125, 0.375, 4},
        {"level line", 0, 0, 0.125, 1, 0.625, 0.875, 8},
        // k*h would stop one shift earlier, at 0.9.
        {"repeated addition decides the last shift", 0, 0, 0.1, 1, 0.7999999999999999, 0.9999999999999999, 11},
        {"level line, defaults", 0, 0, 0.001, 1000, ScanPoint(999998, 0.001), 999.9999999832651, 1000001},
    };
    for (const auto& c : cases) {
        RunContext plain = Scanned<PlainLine>(c);
        EXPECT_EQ(plain.a, c.a) << c.name;
        EXPECT_EQ(plain.b, c.b) << c.name;
        EXPECT_EQ(plain.work.made, c.evaluations) << c.name;
        EXPECT_EQ(plain.work.scan, c.evaluations) << c.name;
        EXPECT_EQ(plain.work.stop, Stop::none) << c.name;
        RunContext ray = Scanned<Ray>(c);
        EXPECT_EQ(ray.a, c.a) << c.name << " (ray)";
        EXPECT_EQ(ray.b, c.b) << c.name << " (ray)";
        EXPECT_EQ(ray.work.stop, Stop::none) << c.name;
        // The block's own FindSegm, on the program's run.
        ResetBlock();
        h = c.step;
        Uoo = c.area;
        double u[2] = {c.u0, c.u1};
        FindSegm(u);
        EXPECT_EQ(a, c.a) << c.name << " (block)";
        EXPECT_EQ(b, c.b) << c.name << " (block)";
        // The method as written gives the same bracket from as many evaluations.
        a = b = 0;
        unguarded::evaluations = 0;
        unguarded::FindSegm(u);
        EXPECT_EQ(a, c.a) << c.name << " (as written)";
        EXPECT_EQ(b, c.b) << c.name << " (as written)";
        EXPECT_EQ(unguarded::evaluations, c.evaluations) << c.name << " (as written)";
    }
    // A level ray is walked without evaluating its points.
    RunContext level = Scanned<Ray>(cases[10]);
    EXPECT_LT(level.work.made, 100u);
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

// The search as written, on the block, makes the case's evaluations.
void CheckAsWritten(double (*search)(double*), const NarrowCase& c)
{
    e = c.e;
    a = c.a;
    b = c.b;
    double u[2] = {c.u0, c.u1};
    unguarded::evaluations = 0;
    search(u);
    EXPECT_EQ(unguarded::evaluations, c.evaluations) << "as written: " << c.name;
}

template <class Line>
void CheckNarrowing(double (*search)(RunContext&, const Line&), const NarrowCase& c, const char* which)
{
    RunContext r = RunWith(c.e, 0.001, 1000);
    r.a = c.a;
    r.b = c.b;
    double u[2] = {c.u0, c.u1};
    double value = search(r, LineFrom<Line>(u));
    EXPECT_EQ(r.work.made, c.evaluations) << which << ": " << c.name;
    EXPECT_NEAR(r.uz, c.uz, c.tolerance) << which << ": " << c.name;
    EXPECT_NEAR(value, c.value, c.value_tolerance) << which << ": " << c.name;
    EXPECT_EQ(value, J(r.uz, u)) << which << ": " << c.name;
    EXPECT_GE(r.uz, c.a) << which << ": " << c.name;
    EXPECT_LE(r.uz, c.b) << which << ": " << c.name;
    EXPECT_EQ(r.a, c.a);
    EXPECT_EQ(r.b, c.b);
}

class Narrow : public BlockTest {};

TEST_F(Narrow, GoldenSectionPassesAndSteps)
{
    // The golden ratios as doubles: (3 - sqrt 5) / 2 and (sqrt 5 - 1) / 2.
    const double s2 = 0.6180339887498949;
    const NarrowCase cases[] = {
        {"zero-length segment", 0, 1, 0.3, 0.3, 1e-6, 2, 0.3, 0, 1.16, 1e-12},
        {"short after the first cut", 0, 1, 0, 0.001, 0.001, 2, 0.0006180339887498949, 0, 1.997529, 1e-6},
        // After the first cut the segment is [0, s2], exactly e long: one
        // pass still runs, to the point a + b - u1 = s2 - s1.
        {"exactly e long after the first cut", 0, 0, 0, 1, s2, 3, 0.2360679774997898, 0, 1, 0},
        {"known minimiser", 0, 1, 0, 1, 1e-6, 30, 0.5, 1e-6, 1, 4e-12},
        {"falling", 0, 1, 0, 0.25, 1e-6, 27, 0.25, 1e-6, 1.25, 1e-5},
        {"rising", 0, 1, 0.75, 1, 1e-6, 27, 0.75, 1e-6, 1.25, 1e-5},
        {"equal values", 0, 0, 0, 1, 1e-6, 30, 5.4e-7, 0.1e-7, 1, 0},
        {"default segment 2h", 0, 1, 0.499, 0.501, 1e-6, 17, 0.5, 1e-6, 1, 4e-12},
        {"default segment h", 0, 1, 0.4995, 0.5005, 1e-6, 16, 0.5, 1e-6, 1, 4e-12},
    };
    for (const auto& c : cases) {
        CheckNarrowing<PlainLine>(Min2, c, "plain");
        CheckNarrowing<Ray>(Min2, c, "ray");
        CheckAsWritten(unguarded::Min2, c);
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
        CheckNarrowing<PlainLine>(Min1, c, "plain");
        CheckNarrowing<Ray>(Min1, c, "ray");
        CheckAsWritten(unguarded::Min1, c);
    }
}

TEST_F(Narrow, TiesKeepTheLeftEnd)
{
    // On a level line every comparison is a tie: the left end never moves, so
    // the step found is the smallest the search can reach.
    double u[2] = {0, 0};
    a = 0;
    b = 1;
    Min2(u);
    double golden = uz;
    Min1(u);
    EXPECT_LT(golden, 8.7e-7);
    EXPECT_GT(golden, 0);
    EXPECT_LT(uz, 9.64e-7);
    EXPECT_GT(uz, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST_F(Narrow, FirstCutKeepsTheBetterTestPoint)
{
    double u[2] = {0, 1};
    a = 0;
    b = 0.001;
    e = 0.001;
    // The test points 0.001 s1 and 0.001 s2 on the ray down from (0, 1), where
    // J(alf) = (1 - 2 alf)^2 + 1: 1.9984727195471343 and 1.9975293919090453.
    EXPECT_EQ(J(0.0003819660112501051, u), 1.9984727195471343);
    EXPECT_EQ(J(0.0006180339887498949, u), 1.9975293919090453);
    EXPECT_EQ(Min2(u), 1.9975293919090453);
    EXPECT_EQ(uz, 0.0006180339887498949);
}

// The length a segment must have to go on: the search's own test holds from
// it up and below it nowhere, for thresholds of every kind, also where the
// square underflows or overflows.
TEST(LeastGoingLength, TheSearchTestHoldsFromItUp)
{
    auto goes = [](double d, double e) { return std::sqrt(d * d) >= e; };
    const double inf = std::numeric_limits<double>::infinity();
    const double thresholds[] = {0.000001,
                                 1,
                                 0.1,
                                 1e-300,
                                 1e-160,  // squares near it are subnormal
                                 5e-324,
                                 std::numeric_limits<double>::min(),
                                 1e154,
                                 1e300,  // passes only where the square overflows
                                 std::numeric_limits<double>::max(),
                                 inf,
                                 0,
                                 -0.0,
                                 -1};
    std::mt19937_64 random(7);
    for (double e : thresholds) {
        const double least = LeastGoingLength(e);
        ASSERT_GE(least, 0) << e;
        EXPECT_TRUE(goes(least, e)) << e;
        if (least > 0) {
            EXPECT_FALSE(goes(std::nextafter(least, 0.0), e)) << e;
        }
        // Lengths about it and far from it, of both signs.
        for (int k = 0; k < 2000; ++k) {
            double d = least == 0 ? std::ldexp(static_cast<double>(random() >> 11), -1100 + k)
                                  : std::nextafter(least, k % 2 ? inf : 0.0);
            if (k >= 2)
                d = k < 1000 ? least * std::ldexp(1.0 + static_cast<double>(random() >> 11) * 0x1p-53, -8 + k % 16)
                             : BitCast<double>(BitCast<std::uint64_t>(least) + (random() % 64) - 32);
            for (double x : {d, -d})
                EXPECT_EQ(std::fabs(x) >= least, goes(x, e)) << "e=" << e << " d=" << x;
        }
    }
    // It is found where the traps are on, as in descent: neither the squares
    // that overflow nor a threshold that is not a number raise a flag.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(std::isnan(LeastGoingLength(nan)));
    EXPECT_GT(LeastGoingLength(1e300), 1e154);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO), 0);
}

}  // namespace
