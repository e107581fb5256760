// The typed objective: what --function and --gradient read, its evaluations
// and faults, and its descents, which are Jn's where it is Jn's text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "min_lib2.h"
#include "objective.h"
#include "ray.h"
#include "steps.h"
#include "typed_ray.h"

namespace {

std::unique_ptr<TypedObjective> Read(const char* function, const char* gradient = nullptr)
{
    std::unique_ptr<TypedObjective> objective;
    std::string error;
    const std::optional<std::string> g = gradient != nullptr ? std::optional<std::string>(gradient) : std::nullopt;
    EXPECT_TRUE(ReadObjective(std::string(function), g, objective, error)) << function << ": " << error;
    return objective;
}

// Jn's text with Jg's, so that the typed function computes Jn and its
// gradient with the very operations of the built-in ones.
constexpr const char* kJnText = "(y - x^2)^2 + (1 - x^2)^2";
constexpr const char* kJgText = "-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2";

TEST(ReadObjective, NamesTheOptionOfWhatItCannotRead)
{
    struct Case {
        std::optional<std::string> function, gradient;
        bool typed;         // it gives a typed objective (else Jn, or an error)
        const char* error;  // the message, or "" where it reads
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, ""},
        {"jn", std::nullopt, false, ""},  // the built-in, by its name
        {"jn", kJgText, true, ""},        // Jn's text with a gradient given is typed
        {"rosenbrock", std::nullopt, true, ""},
        {"x^2 + y^2", std::nullopt, true, ""},
        {"x^2 + y^2", "2*x; 2*y", true, ""},
        {std::nullopt, "2*x; 2*y", false,
         "--gradient: Jn's gradient is built in; give it with the function it belongs to (--function)"},
        {"2*x + *y", std::nullopt, false,
         "--function: at column 7: expected a number, x, y, a function or \"(\" after \"+\""},
        {"rosenbrok", std::nullopt, false,
         "--function: at column 1: unknown name \"rosenbrok\": expected x, y, pi or a function (sqrt, abs, exp, log, "
         "sin, cos, tan, atan, sinh, cosh, tanh)"},
        {"x^2", "2*x", false, "--gradient: expected \"GX; GY\", two expressions with \";\" between them"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TypedObjective> objective;
        std::string error;
        const bool read = ReadObjective(c.function, c.gradient, objective, error);
        SCOPED_TRACE(c.function.value_or("(none)") + " / " + c.gradient.value_or("(none)"));
        EXPECT_EQ(read, std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(objective != nullptr, c.typed);
    }
    // A classic is known by its name, and keeps the name as typed.
    const auto rosenbrock = Read("rosenbrock");
    ASSERT_NE(rosenbrock->classic(), nullptr);
    EXPECT_STREQ(rosenbrock->classic()->name, "rosenbrock");
    EXPECT_EQ(rosenbrock->typed(), "rosenbrock");
    EXPECT_EQ(rosenbrock->function().text, "(1 - x)^2 + 100*(y - x^2)^2");
}

// A value or a gradient whose evaluation faulted is not finite, even where
// the fault left a finite value (exp(-1/x^2) at 0 is 0 after 1/0), and the
// fault's kind is the first the evaluation raises.
TEST(TypedObjective, AFaultComesOutAsAValueThatIsNotFinite)
{
    struct Case {
        const char* function;
        double x, y;
        int value_fault;  // of the value there
        int gradient_fault;
    };
    const Case cases[] = {
        {"x^2 + y^2", 3, 4, 0, 0},
        {"log(x)", -1, 0, kFaultInvalid, 0},
        {"log(x)", 0, 0, kFaultDivide, kFaultDivide},
        {"exp(-1/x^2)", 0, 0, kFaultDivide, kFaultDivide},
        {"exp(x)", 710, 0, kFaultOverflow, kFaultOverflow},
        {"sqrt(x)", 0, 0, 0, kFaultDivide},  // the derivative 1/(2*sqrt(x)) at 0
        {"abs(x) + y", 0, 0, 0, 0},          // sgn(0) is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " at " + std::to_string(c.x));
        const auto f = Read(c.function);
        EXPECT_EQ(std::isfinite(f->Value(c.x, c.y)), c.value_fault == 0);
        EXPECT_EQ(f->ValueFault(c.x, c.y), c.value_fault);
        const double x[2] = {c.x, c.y};
        double g[2];
        EXPECT_EQ(f->Gradient(x, g), c.gradient_fault);
        EXPECT_EQ(std::isfinite(g[0]) && std::isfinite(g[1]), c.gradient_fault == 0);
    }
}

// The runs of the built-in Jn against those of its text typed with Jg's
// text: bit for bit the same steps, brackets, points, ends and counts of the
// method, for both searches and with every width of the walks' vectors;
// along short scans the same evaluations made too, since both walk the same
// blocks.
TEST(TypedObjective, TypedJnGivesTheBuiltInRunsBitForBit)
{
    struct Case {
        const char* name;
        Params p;
        bool same_made;
    };
    const Case cases[] = {
        {"defaults", Params{}, true},
        {"saddle", {1e-6, 0.001, 1000, {0, 0}}, true},
        {"minimum outside the area", {1e-6, 0.001, 1.2, {0.5, 0.5}}, true},
        {"a cycle of two points", {1e-300, 0.01, 1000, {0.5, 0.5}}, true},
        {"tight threshold", {1e-12, 0.0001, 10, {-3, 2}}, false},
        {"far start", {1e-6, 0x1p-259 / 2000, 1000, {1.3, 1.3e154}}, false},
        {"a fine step", {1e-6, 1e-6, 100, {0.5, 0.3}}, false},
        {"falling along the whole scan", {1e-6, 1e-5, 1000, {1e-6, 0}}, false},
    };
    const auto typed = Read(kJnText, kJgText);
    for (int width = 0; width < BlockWidths(); ++width) {
        UseBlockWidth(width);
        for (Search search : {Search::golden, Search::dichotomy}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + SearchName(search) + ", width " + std::to_string(width));
                RunContext built_in, as_typed;
                built_in.p = as_typed.p = c.p;
                built_in.search = as_typed.search = search;
                as_typed.objective = typed.get();
                std::vector<Step> built_in_steps, typed_steps;
                built_in.recorder = DescentRecorder{KeepStep, &built_in_steps};
                as_typed.recorder = DescentRecorder{KeepStep, &typed_steps};
                double built_in_end[2], typed_end[2];
                Descend(built_in, built_in.p.u0, built_in_end);
                Descend(as_typed, as_typed.p.u0, typed_end);
                EXPECT_EQ(typed_steps, built_in_steps);
                EXPECT_EQ(as_typed.N, built_in.N);
                EXPECT_EQ(as_typed.end, built_in.end);
                EXPECT_EQ(as_typed.cycle, built_in.cycle);
                EXPECT_EQ(typed_end[0], built_in_end[0]);
                EXPECT_EQ(typed_end[1], built_in_end[1]);
                EXPECT_EQ(as_typed.work.method, built_in.work.method);
                if (c.same_made) {
                    EXPECT_EQ(as_typed.work.made, built_in.work.made);
                }
                EXPECT_EQ(ObjectiveAt(as_typed, typed_end), JnAt(built_in_end[0], built_in_end[1]));
            }
        }
    }
    UseBlockWidth(-1);
}

// The ray of a typed function against its plain line, the method as written:
// the same runs, bit for bit, for the classics from the dialogue's defaults.
TEST(TypedObjective, TheRayRunsAsThePlainMethodOnTheClassics)
{
    for (const Classic& classic : Classics()) {
        SCOPED_TRACE(classic.name);
        const auto f = Read(classic.name, classic.built_in ? kJgText : nullptr);
        RunContext plain, ray;
        plain.objective = ray.objective = f.get();
        std::vector<Step> plain_steps, ray_steps;
        plain.recorder = DescentRecorder{KeepStep, &plain_steps};
        ray.recorder = DescentRecorder{KeepStep, &ray_steps};
        double plain_end[2], ray_end[2];
        Descend<TypedPlainLine>(plain, plain.p.u0, plain_end);
        Descend<TypedRay>(ray, ray.p.u0, ray_end);
        EXPECT_EQ(ray_steps, plain_steps);
        EXPECT_EQ(ray.end, plain.end);
        EXPECT_EQ(ray_end[0], plain_end[0]);
        EXPECT_EQ(ray_end[1], plain_end[1]);
        EXPECT_EQ(ray.work.method, plain.work.made);
    }
}

// A ray is level, every trial point u itself, only where the gradient is
// zero and no negative zero of u meets a negative zero of g: u - (-0*p) rounds
// -0 to +0, which 1/x tells apart.
TEST(TypedRay, IsLevelOnlyWhereEveryTrialPointIsTheStart)
{
    const auto f = Read("1/x + y");
    struct Case {
        double u0, u1, g0, g1;
        bool level;
    };
    const double z = 0.0, m = -0.0;
    const Case cases[] = {
        {1, 2, z, z, true},  {1, 2, m, m, true},  {m, 2, z, z, true},
        {m, 2, m, z, false}, {1, m, z, m, false}, {1, 2, 1e-300, z, false},
    };
    for (const Case& c : cases) {
        const TypedRay J{f.get(), c.u0, c.u1, c.g0, c.g1};
        EXPECT_EQ(J.Level(), c.level) << c.u0 << " " << c.u1 << " " << c.g0 << " " << c.g1;
        if (J.Level()) {
            for (double p : {0.0, 1.0, 1e300})
                EXPECT_EQ(std::signbit(J(p)), std::signbit(J(0))) << p;
        }
    }
}

// The workspaces a thread keeps for a function are its own: a function made
// where another one was, at the same address, is evaluated with its own
// tape, and gives what a thread that never saw the first one gives.
TEST(TypedObjective, EachFunctionIsEvaluatedWithItsOwnTape)
{
    auto end_of = [](const TypedObjective& f) {
        RunContext r;
        r.objective = &f;
        double end[2];
        Descend(r, r.p.u0, end);
        return std::vector<double>{end[0], end[1], static_cast<double>(r.N)};
    };
    std::vector<double> fresh;
    std::thread([&] {
        const auto himmelblau = Read("himmelblau");
        fresh = end_of(*himmelblau);
    }).join();
    for (int i = 0; i < 4; ++i) {
        auto small = Read("x^2 + y^2");
        end_of(*small);
        small.reset();
        const auto himmelblau = Read("himmelblau");
        EXPECT_EQ(end_of(*himmelblau), fresh) << i;
    }
}

}  // namespace
