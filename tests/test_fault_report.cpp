// The arithmetic-fault report: its text, its exit status, what stays silent,
// and that it arms the traps of the thread that enables it.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "fault_report.h"
#include "main_module.h"
#include "min_lib2.h"
#include "objective.h"
#include "ray.h"

namespace {

volatile double zero = 0;
volatile double big = DBL_MAX;
volatile double tiny = DBL_MIN;

TEST(FaultReportDeathTest, EachFaultIsReportedWithItsKind)
{
    struct Case {
        double (*fault)();
        const char* report;
    };
    const Case cases[] = {
        {[] { return zero / zero; }, "^Floating point error: Domain\\.\nAbnormal program termination\n$"},
        {[] { return 1 / zero; }, "^Floating point error: Divide by 0\\.\nAbnormal program termination\n$"},
        {[] { return big * 2; }, "^Floating point error: Overflow\\.\nAbnormal program termination\n$"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                EnableFaultReport();
                volatile double r = c.fault();
                (void)r;
            },
            testing::ExitedWithCode(3), c.report);
    }
}

TEST(FaultReportDeathTest, UnderflowAndInexactPassSilently)
{
    EXPECT_EXIT(
        {
            EnableFaultReport();
            volatile double r = tiny * tiny;  // underflows, and is inexact
            volatile double s = 1.0 / 3.0 + r;
            DisableFaultTraps();
            std::exit(s > 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FaultReportDeathTest, TrapsBelongToTheThreadThatEnablesThem)
{
    // A descent on a thread of its own must enable the report there: traps
    // armed by another thread after it started do not reach it.
    EXPECT_EXIT(
        {
            std::thread worker([] {
                EnableFaultReport();
                volatile double r = big * 2;
                (void)r;
            });
            worker.join();
            std::exit(0);
        },
        testing::ExitedWithCode(3), "^Floating point error: Overflow\\.\nAbnormal program termination\n$");
    EXPECT_EXIT(
        {
            std::atomic<bool> armed{false};
            std::thread worker([&armed] {
                while (!armed)
                    std::this_thread::yield();
                volatile double r = big * 2;
                (void)r;
            });
            EnableFaultReport();
            armed = true;
            worker.join();
            DisableFaultTraps();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Runs that fault, and where: with the traps on (as descent runs) the
// process ends in the trap; with them off (as descent-map and the explorer
// run) the descent ends on the fault in the same iteration, with the kind the
// trap names, after the evaluations that iteration made up to the fault.
// None of them waits for the budget: before, the first case made 2^32
// evaluations of an infinite J before its scan stopped. Later operations on
// the infinite values raise an invalid operation too, but the first fault,
// the one the report names, is the overflow.
struct FaultCase {
    const char* name;
    Params p;
    int iteration;     // the iteration in which the fault happens
    const char* kind;  // as the report names it
    std::uint64_t made;
    bool moved;                      // the fault came after the move: the descent ends at the point moved to
    const char* function = nullptr;  // a typed function, or Jn
};
const FaultCase kFaultCases[] = {
    {"J overflows at the start, with a finite gradient", {1e-6, 1, 1e10, {1e100, 1}}, 1, "Overflow", 1, false},
    {"the same far out on the diagonal", {1e-6, 0.001, 1e308, {1e100, -1e100}}, 1, "Overflow", 1, false},
    {"J overflows at the start, far up", {1e-6, 0.001, 1000, {7, 1e300}}, 1, "Overflow", 1, false},
    {"the gradient overflows", {1e-6, 0.001, 1000, {1e200, 1}}, 1, "Overflow", 0, false},
    {"Uoo - h overflows, on the saddle", {1e-6, 1e308, -1.7e308, {0, 0}}, 1, "Overflow", 2, false},
    {"the square of the search's segment overflows", {1e-6, 1e300, -1.7e308, {0, 0}}, 1, "Overflow", 4, false},
    // A step that stays finite but lands where the distance from the origin
    // overflows: x*x + y*y passes the largest double at y = 2^512, while Jn
    // there is still 2^1023.
    {"the area test overflows", {1e-6, 1e-153, 2e-153, {8.187737150746413e+76, 0x1p512}}, 1, "Overflow", 4, true},
    // Typed functions fault in every way. The scan of log(x) from (7, 1)
    // goes towards x = 0 and past it, where log gives a NaN: proofs pass
    // over the stretches where x stays above 0, the points next to 0 are
    // walked in blocks, the block that holds the fault stops before it, and
    // its single evaluation is the fault.
    {"log of a negative, in the scan", {1e-6, 0.001, 1000, {7, 1}}, 1, "Domain", 2104, false, "log(x)"},
    {"log of 0, in the gradient", {1e-6, 0.001, 1000, {0, 1}}, 1, "Divide by 0", 0, false, "log(x)"},
    {"sqrt of a negative, in the gradient", {1e-6, 0.001, 1000, {-1, 0}}, 1, "Domain", 0, false, "sqrt(x) + y^2"},
    {"exp overflows, in the gradient", {1e-6, 0.001, 1000, {1000, 0}}, 1, "Overflow", 0, false, "exp(x)"},
    {"exp overflows, at the first step", {1e-6, 0.1, 1000, {5, 1}}, 1, "Overflow", 2, false, "exp(x*x) + y^2"},
    // The first fault is 1/0; exp(-inf) is 0 and leaves the gradient finite.
    {"a fault that leaves a finite value",
     {1e-6, 0.001, 1000, {0, 1}},
     1,
     "Divide by 0",
     0,
     false,
     "exp(-1/x^2) + y^2"},
    {"division by zero", {1e-6, 0.001, 1000, {0, 0}}, 1, "Divide by 0", 0, false, "x/y + y^2"},
};

// The objective of a fault case: its typed function, or none for Jn.
std::unique_ptr<TypedObjective> ObjectiveOf(const FaultCase& c)
{
    std::unique_ptr<TypedObjective> objective;
    std::string error;
    if (c.function != nullptr) {
        EXPECT_TRUE(ReadObjective(std::string(c.function), std::nullopt, objective, error)) << error;
    }
    return objective;
}

// Writes each iteration's count to standard error as it is made.
void SayIteration(void*, const Iteration& it) { std::fprintf(stderr, "iteration %d\n", it.N); }

TEST(FaultsWithTheTrapsOff, EndTheDescentWhereTheTrapsEndIt)
{
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TypedObjective> objective = ObjectiveOf(c);
        RunContext r;
        r.p = c.p;
        r.objective = objective.get();
        double end[2];
        Descend(r, r.p.u0, end);
        EXPECT_EQ(r.end, Ending::fault);
        EXPECT_EQ(r.N, c.iteration);
        EXPECT_STREQ(FaultKindOfFlags(r.faults), c.kind);
        EXPECT_EQ(r.work.made, c.made);
        EXPECT_EQ(r.work.stop, Stop::none);
        if (c.moved) {
            EXPECT_TRUE(std::isfinite(end[0]) && std::isfinite(end[1]));
            EXPECT_TRUE(std::isfinite(ObjectiveAt(r, end)));
        } else {
            // The point reached: the start of the iteration that faulted.
            EXPECT_EQ(end[0], c.p.u0[0]);
            EXPECT_EQ(end[1], c.p.u0[1]);
        }
        // With the traps on, every iteration before it is made (and the one
        // that faults after its move), and the report names the same kind.
        std::string said = "^";
        for (int n = 1; n < c.iteration + (c.moved ? 1 : 0); ++n)
            said += "iteration " + std::to_string(n) + "\n";
        said += std::string(kFaultReportBefore) + c.kind + "\\.\nAbnormal program termination\n$";
        const auto trapped = [&c, &objective] {
            EnableFaultReport();
            RunContext run;
            run.p = c.p;
            run.objective = objective.get();
            run.recorder = DescentRecorder{SayIteration, nullptr};
            double at[2];
            Descend(run, run.p.u0, at);
            std::exit(0);
        };
        EXPECT_EXIT(trapped(), testing::ExitedWithCode(3), said);
    }
}

TEST(FaultsWithTheTrapsOff, TheReportNamesTheFirstOfTheFlagsRaised)
{
    EXPECT_STREQ(FaultKindOfFlags(FE_INVALID), "Domain");
    EXPECT_STREQ(FaultKindOfFlags(FE_DIVBYZERO | FE_INVALID), "Divide by 0");
    EXPECT_STREQ(FaultKindOfFlags(FE_OVERFLOW | FE_INVALID), "Overflow");
}

}  // namespace
