// The bounds that make every run end, and the refusal of unusable parameters.
#include <cmath>
#include <limits>

#include "block.h"
#include "min_lib1.h"

namespace {

class Guards : public BlockTest {};

TEST_F(Guards, SearchesEndOnThresholdsBelowDoublePrecision)
{
    struct Case {
        const char* name;
        double u0, u1, a, b;
    };
    const Case cases[] = {
        {"minimum inside", 0, 1, 0, 1},
        {"level line", 0, 0, 0, 1},
        {"falling", 0, 1, 0, 0.25},
        {"default start", 7, 1, 0.002, 0.004},
        {"large steps", 0.5, 0.5, 1e6, 1e6 + 1},
    };
    for (double threshold : {1e-300, 5e-324, 0.0}) {
        for (const auto& c : cases) {
            for (auto search : {plain::Min2, plain::Min1, fast::Min2, fast::Min1}) {
                ResetBlock();
                e = threshold;
                a = c.a;
                b = c.b;
                double u[2] = {c.u0, c.u1};
                double value = search(u);
                EXPECT_EQ(work.stop, Stop::none) << c.name;
                EXPECT_LT(work.made, 10000u) << c.name << " e=" << threshold;
                EXPECT_GE(uz, c.a) << c.name;
                EXPECT_LE(uz, c.b) << c.name;
                EXPECT_EQ(value, J(uz, u)) << c.name;
            }
        }
    }
}

TEST_F(Guards, DescentOnATinyThresholdEndsAsConverged)
{
    for (double threshold : {1e-300, 5e-324}) {
        for (auto alpha : {plain::Alpha, fast::Alpha}) {
            ResetBlock();
            e = threshold;
            Descend(u0, um, alpha);
            EXPECT_EQ(work.stop, Stop::none);
            EXPECT_LT(N, 10000);
            EXPECT_NEAR(um[0], -1, 1e-6);
            EXPECT_NEAR(um[1], 1, 1e-6);
        }
    }
}

// The method as written, with none of the guards: the reference that the
// guarded run must match wherever the guards do not fire.
namespace unguarded {

double Min2(double* u)
{
    double s1 = (3 - std::sqrt(5.0)) / 2;
    double s2 = (std::sqrt(5.0) - 1) / 2;
    double a1 = a, b1 = b;
    double u1 = (b1 - a1) * s1 + a1;
    double u2 = (b1 - a1) * s2 + a1;
    double Ju1 = J(u1, u), Ju2 = J(u2, u);
    if (Ju1 > Ju2) {
        a1 = u1;
        u1 = u2;
        Ju1 = Ju2;
    } else {
        b1 = u2;
    }
    while (std::sqrt((b1 - a1) * (b1 - a1)) >= e) {
        u2 = a1 + b1 - u1;
        Ju2 = J(u2, u);
        if (u2 < u1) {
            if (Ju2 > Ju1) {
                a1 = u2;
            } else {
                b1 = u1;
                u1 = u2;
                Ju1 = Ju2;
            }
        } else if (Ju1 > Ju2) {
            a1 = u1;
            u1 = u2;
            Ju1 = Ju2;
        } else {
            b1 = u2;
        }
    }
    uz = u1;
    return Ju1;
}

void FindSegm(double* u)
{
    a = 0;
    b = h;
    double u1 = J(a, u), u2 = J(b, u);
    if (u1 < u2)
        return;
    a = a - h;
    while (u1 >= u2 && Uoo - h > b) {
        a = h + a;
        b = h + b;
        u1 = u2;
        u2 = J(b, u);
    }
}

void Gradient(const double* start, double* end)
{
    double u1[2] = {start[0], start[1]}, u[2], ug[2];
    do {
        ++N;
        u[0] = u1[0];
        u[1] = u1[1];
        Jg(u, ug);
        FindSegm(u);
        Min2(u);
        double alp = uz;
        for (int i = 0; i < 2; ++i)
            u1[i] = u[i] - ug[i] * alp;
    } while (ro2(u, u1) >= e && OutSpace(u1) == 1);
    end[0] = u1[0];
    end[1] = u1[1];
}

}  // namespace unguarded

TEST_F(Guards, OrdinaryThresholdsKeepTheUnguardedResult)
{
    const double starts[][2] = {{7, 1}, {0.5, 0.5}, {-3, 2}, {0.1, -4}, {2, 3}};
    for (double threshold : {0.000001, 1e-9, 1e-12}) {
        for (const auto& start : starts) {
            ResetBlock();
            e = threshold;
            double expected[2];
            unguarded::Gradient(start, expected);
            int iterations = N;
            for (auto alpha : {plain::Alpha, fast::Alpha}) {
                ResetBlock();
                e = threshold;
                Descend(start, um, alpha);
                EXPECT_EQ(work.stop, Stop::none);
                EXPECT_EQ(N, iterations) << start[0] << "," << start[1] << " e=" << threshold;
                EXPECT_EQ(um[0], expected[0]) << start[0] << "," << start[1] << " e=" << threshold;
                EXPECT_EQ(um[1], expected[1]) << start[0] << "," << start[1] << " e=" << threshold;
            }
        }
    }
}

TEST_F(Guards, ScanThatCannotAdvanceStops)
{
    // On a level line with h far below the rounding of step lengths near
    // Uoo the fast scan reaches the point where adding h changes nothing.
    double u[2] = {0, 0};
    h = 1e-20;
    Uoo = 1;
    fast::FindSegm(u);
    EXPECT_EQ(work.stop, Stop::scan_stalled);
    EXPECT_EQ(work.stalled_at + h, work.stalled_at);
    EXPECT_LT(work.stalled_at, Uoo - h);
    // The plain scan would need 2^52 steps to get there: the budget stops it.
    ResetBlock();
    h = 1e-20;
    Uoo = 1;
    ResetWork(1000000);
    plain::FindSegm(u);
    EXPECT_EQ(work.stop, Stop::budget);
    EXPECT_EQ(work.made, 1000000u);
}

TEST_F(Guards, BudgetBoundsTheWholeRun)
{
    for (auto alpha : {plain::Alpha, fast::Alpha}) {
        ResetBlock();
        u0[0] = 0.000001;
        u0[1] = 0;
        h = 0.00001;
        ResetWork(250000);
        Descend(u0, um, alpha);
        EXPECT_EQ(work.stop, Stop::budget);
        EXPECT_EQ(work.made, 250000u);
        EXPECT_EQ(N, 1);
    }
}

TEST_F(Guards, StopMessagesNameTheParameters)
{
    h = 0.25;
    Uoo = 7;
    work.stop = Stop::scan_stalled;
    work.stalled_at = 3;
    testing::internal::CaptureStderr();
    ReportStop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "descent: stopped: the bracketing scan cannot advance: adding the step of scan h=0.25 "
              "no longer changes the step length 3, which is still below Uoo-h=6.75; use a larger h "
              "or a smaller Uoo\n");
    work.stop = Stop::budget;
    work.made = 100;
    work.scan = 90;
    N = 3;
    testing::internal::CaptureStderr();
    ReportStop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "descent: stopped after 100 evaluations of the line function in 3 iterations: the "
              "bracketing scans made 90 of them, because the step of scan h=0.25 is small against the "
              "definitions area Uoo=7 (up to 28 scan steps in one descent step); use a larger h or a "
              "smaller Uoo\n");
    work.scan = 10;
    e = 0.5;
    testing::internal::CaptureStderr();
    ReportStop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "descent: stopped after 100 evaluations of the line function in 3 iterations: the "
              "descent does not get two successive points closer than the threshold e=0.5; use a "
              "larger e\n");
}

TEST_F(Guards, CounterThatWouldOverflowStops)
{
    N = std::numeric_limits<int>::max();
    Gradient(u0, um);
    EXPECT_EQ(work.stop, Stop::counter);
    EXPECT_EQ(N, std::numeric_limits<int>::max());
}

TEST_F(Guards, RefusalsNameEachBadParameter)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double e, h, Uoo, x, y;
        int refused;
        const char* message;
    };
    const Case cases[] = {
        {0.000001, 0.001, 1000, 7, 1, 0, ""},
        {0.000001, 0.001, -5, -1e300, 1, 0, ""},
        {0, 0.001, 1000, 7, 1, 1,
         "descent: refused threshold e = 0: it must be a finite number greater than 0\n"},
        {-1, 0, 1000, 7, 1, 2,
         "descent: refused threshold e = -1: it must be a finite number greater than 0\n"
         "descent: refused step of scan h = 0: it must be a finite number greater than 0\n"},
        {inf, -0.5, nan, inf, -inf, 5,
         "descent: refused threshold e = inf: it must be a finite number greater than 0\n"
         "descent: refused step of scan h = -0.5: it must be a finite number greater than 0\n"
         "descent: refused definitions area Uoo = nan: it must be a finite number\n"
         "descent: refused original point u0, first coordinate = inf: it must be a finite number\n"
         "descent: refused original point u0, second coordinate = -inf: it must be a finite number\n"},
    };
    for (const auto& c : cases) {
        e = c.e;
        h = c.h;
        Uoo = c.Uoo;
        u0[0] = c.x;
        u0[1] = c.y;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RefusePar(), c.refused);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

}  // namespace
