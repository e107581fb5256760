// The classic test functions: their formulas read and print back as
// written, their landmarks are critical points of the derived gradient, and
// their windows show them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "classics.h"
#include "typed_function.h"

namespace {

TEST(Classics, FormulasReadAndPrintAsWritten)
{
    std::set<std::string> names;
    int built_in = 0;
    for (const Classic& c : Classics()) {
        TypedFunction t;
        std::string error;
        ASSERT_TRUE(MakeTypedFunction(c.formula, std::nullopt, t, error)) << c.name << ": " << error;
        EXPECT_EQ(Text(t.graph, t.f), c.formula) << c.name;
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        EXPECT_NE(std::string(c.description), "") << c.name;
        built_in += c.built_in;
        EXPECT_EQ(FindClassic(c.name), &c);
    }
    EXPECT_EQ(built_in, 1);
    ASSERT_NE(FindClassic("jn"), nullptr);
    EXPECT_TRUE(FindClassic("jn")->built_in);
    EXPECT_STREQ(FindClassic("jn")->formula, "(y - x^2)^2 + (1 - x^2)^2");
    EXPECT_EQ(FindClassic("Rosenbrock"), nullptr);
    EXPECT_EQ(FindClassic(""), nullptr);
    EXPECT_EQ(FindClassic("rosenbrock2"), nullptr);
}

// The gradient at a landmark given to 7 significant digits is that of a
// point within a few units of the 8th digit of the critical point: small
// beside the gradient a landmark off in its 4th digit would have.
TEST(Classics, LandmarksAreCriticalPointsInsideTheWindow)
{
    for (const Classic& c : Classics()) {
        TypedFunction t;
        std::string error;
        ASSERT_TRUE(MakeTypedFunction(c.formula, std::nullopt, t, error)) << c.name << ": " << error;
        TapeEvaluator gradient(t.gradient);
        ASSERT_FALSE(c.landmarks.empty()) << c.name;
        ASSERT_LT(c.x_min, c.x_max);
        ASSERT_LT(c.y_min, c.y_max);
        const double mx = 0.05 * (c.x_max - c.x_min), my = 0.05 * (c.y_max - c.y_min);
        for (const Landmark& l : c.landmarks) {
            double g[2];
            ASSERT_EQ(gradient.Eval(l.x, l.y, g), Fault::kNone) << c.name << " " << l.label;
            EXPECT_LT(std::hypot(g[0], g[1]), 1e-4) << c.name << " " << l.label << ": " << g[0] << ", " << g[1];
            EXPECT_TRUE(c.x_min + mx <= l.x && l.x <= c.x_max - mx) << c.name << " " << l.label;
            EXPECT_TRUE(c.y_min + my <= l.y && l.y <= c.y_max - my) << c.name << " " << l.label;
        }
    }
}

}  // namespace
