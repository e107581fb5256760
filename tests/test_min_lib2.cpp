// The line function, the step choice, the distance and area tests and the descent.
#include <cmath>

#include "block.h"
#include "min_lib1.h"
#include "ray.h"

namespace {

class LineFunction : public BlockTest {};

TEST_F(LineFunction, ValuesAlongKnownRays)
{
    struct Case {
        double u0, u1, alf, value, tolerance;
    };
    const Case cases[] = {
        {0, 1, 0, 2, 0},         {0, 1, 0.5, 1, 0},           {0, 1, 1, 2, 0},
        {0, 1, 1.5, 5, 0},       {0, 1, -0.5, 5, 0},          {0, 0, 0, 1, 0},
        {0, 0, 123.5, 1, 0},     {0, 0, -7, 1, 0},            {7, 1, 0, 4608, 0},
        {7, 1, 0.001, 615.683, 1e-3}, {7, 1, 0.002, 4.7701, 1e-4}, {7, 1, 0.003, 0.041755, 1e-6},
        {7, 1, 0.004, 332.146, 1e-3},
    };
    for (const auto& c : cases) {
        double u[2] = {c.u0, c.u1};
        double value = J(c.alf, u);
        EXPECT_NEAR(value, c.value, c.tolerance) << c.u0 << "," << c.u1 << " at " << c.alf;
        EXPECT_EQ(J(c.alf, u), value);
        EXPECT_EQ(u[0], c.u0);
        EXPECT_EQ(u[1], c.u1);
        EXPECT_EQ(J(0, u), Jn(u));
        // The ray with its gradient taken once gives the same bits.
        EXPECT_EQ(RayAt(u)(c.alf), value);
    }
}

class Geometry : public BlockTest {};

TEST_F(Geometry, DistanceAndArea)
{
    double o[2] = {0, 0};
    double p[2] = {3, 4};
    EXPECT_EQ(ro2(o, p), 5.0);
    EXPECT_EQ(ro2(p, o), 5.0);
    Uoo = 5;
    EXPECT_EQ(OutSpace(p), 1);  // the edge counts as inside
    Uoo = 4.999;
    EXPECT_EQ(OutSpace(p), 0);
}

class StepChoice : public BlockTest {};

TEST_F(StepChoice, AlphaReturnsTheStepAndKeepsTheBracket)
{
    double u[2] = {0, 1};
    for (auto alpha : {plain::Alpha, fast::Alpha, Alpha}) {
        ResetBlock();
        double step = alpha(u);
        EXPECT_NEAR(step, 0.5, 1e-6);
        EXPECT_EQ(uz, step);
        EXPECT_EQ(a, 0.4990000000000004);
        EXPECT_EQ(b, 0.5010000000000003);
    }
}

// One descent and what it must end with.
struct DescentCase {
    const char* name;
    double area;           // Uoo
    double x0, x1;         // original point
    int iterations;        // expected N, or 0 for "fewer than 100"
    double end0, end1;     // expected end point
    double end_tolerance;
    double value, value_tolerance;  // expected Jn at the end
};

class Descent : public BlockTest {};

TEST_F(Descent, EndsWhereTheMethodSays)
{
    const DescentCase cases[] = {
        {"defaults", 1000, 7, 1, 0, -1, 1, 1e-4, 0, 1e-8},
        {"first point outside", 1.5, 7, 1, 1, -1.0684, 1.2882, 1e-4, 0.0415, 1e-4},
        {"start outside, not tested", 5, 7, 1, 0, -1, 1, 1e-4, 0, 1e-8},
        {"minimum outside the area", 1.2, 0.5, 0.5, 2, 0.9747, 0.9975, 1e-4, 0.00476, 1e-5},
        {"saddle", 1000, 0, 0, 1, 0, 0, 0, 1, 0},
        {"minimum", 1000, 1, 1, 1, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ResetBlock();
        Uoo = c.area;
        u0[0] = c.x0;
        u0[1] = c.x1;
        double value = Gradient(u0, um);
        EXPECT_EQ(work.stop, Stop::none) << c.name;
        if (c.iterations > 0) {
            EXPECT_EQ(N, c.iterations) << c.name;
        } else {
            EXPECT_LT(N, 100) << c.name;
        }
        EXPECT_NEAR(um[0], c.end0, c.end_tolerance) << c.name;
        EXPECT_NEAR(um[1], c.end1, c.end_tolerance) << c.name;
        EXPECT_NEAR(value, c.value, c.value_tolerance) << c.name;
        EXPECT_EQ(value, Jn(um)) << c.name;
        EXPECT_EQ(u0[0], c.x0) << c.name;
        EXPECT_EQ(u0[1], c.x1) << c.name;
    }
}

TEST_F(Descent, FirstStepOfTheDefaultRun)
{
    struct Watch {
        int calls = 0;
        double alp = 0, a = 0, b = 0, x = 0, y = 0;
    } watch;
    recorder.ctx = &watch;
    recorder.record = [](void* ctx, const Iteration& it) {
        auto* w = static_cast<Watch*>(ctx);
        if (w->calls++ == 0) {
            w->alp = it.alp;
            w->a = it.a;
            w->b = it.b;
            w->x = it.u1[0];
            w->y = it.u1[1];
        }
    };
    Gradient(u0, um);
    EXPECT_EQ(watch.calls, N);
    EXPECT_NEAR(watch.alp, 0.0030016, 1e-7);
    EXPECT_EQ(watch.a, ScanPoint(2, 0.001));
    EXPECT_EQ(watch.b, ScanPoint(4, 0.001));
    EXPECT_NEAR(watch.x, -1.0684, 1e-4);
    EXPECT_NEAR(watch.y, 1.2882, 1e-4);
    double first[2] = {watch.x, watch.y};
    EXPECT_NEAR(Jn(first), 0.0415, 1e-4);
}

TEST_F(Descent, AFirstMoveShorterThanEEndsAtOnce)
{
    // Near the minimum the first move is already below a coarse threshold.
    e = 0.01;
    u0[0] = 1.001;
    u0[1] = 1.001;
    double value = Gradient(u0, um);
    EXPECT_EQ(N, 1);
    double u[2] = {u0[0], u0[1]};
    double g[2];
    Jg(u, g);
    EXPECT_EQ(um[0], u[0] - g[0] * uz);
    EXPECT_EQ(um[1], u[1] - g[1] * uz);
    EXPECT_EQ(value, J(uz, u));
}

TEST_F(Descent, CounterCountsOn)
{
    Gradient(u0, um);
    int first = N;
    EXPECT_GE(first, 1);
    Gradient(u0, um);
    EXPECT_EQ(N, 2 * first);
}

}  // namespace
