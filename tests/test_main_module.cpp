// The objective and its gradient.
#include <gtest/gtest.h>

#include "main_module.h"

namespace {

// Checks Jn and its gradient Jg in two ways: against exact values at six tabulated points, then
// against slopes measured from Jn itself, mostly at points outside that table.
struct ProblemCase {
    double x0, x1;
    double jn;
    double g0, g1;
};

TEST(Problem, ValuesAndGradientAtKnownPoints)
{
    const ProblemCase cases[] = {
        {1, 1, 0, 0, 0},         {-1, 1, 0, 0, 0},   {0, 0, 1, 0, 0},
        {7, 1, 4608, 2688, -96}, {2, 3, 10, 32, -2}, {0.5, 0.5, 0.625, -2, 0.5},
    };
    for (const auto& c : cases) {
        double x[2] = {c.x0, c.x1};
        // No expected component is -1, so an entry that Jg leaves unwritten fails the comparison.
        double g[2] = {-1, -1};
        Jg(x, g);
        EXPECT_EQ(Jn(x), c.jn) << c.x0 << "," << c.x1;
        EXPECT_EQ(g[0], c.g0) << c.x0 << "," << c.x1;
        EXPECT_EQ(g[1], c.g1) << c.x0 << "," << c.x1;
    }
}

TEST(Problem, GradientAgreesWithCentralDifferences)
{
    const double points[][2] = {{0.3, -0.7}, {1.7, 2.2}, {-2.5, 0.1}, {7, 1}};
    const double step = 1e-6;
    for (const auto& p : points) {
        double g[2];
        Jg(p, g);
        for (int i = 0; i < 2; ++i) {
            // Fresh copies for each i keep the other coordinate unshifted, so diff approximates
            // one partial derivative.
            double up[2] = {p[0], p[1]};
            double down[2] = {p[0], p[1]};
            up[i] += step;
            down[i] -= step;
            // The tolerance below grows with the slope: at (7, 1) the first component is 2688,
            // which allows about 0.027.
            double diff = (Jn(up) - Jn(down)) / (2 * step);
            EXPECT_NEAR(g[i], diff, 1e-5 * (1 + std::abs(diff))) << p[0] << "," << p[1] << " i=" << i;
        }
    }
}

}  // namespace
