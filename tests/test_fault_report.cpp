// The arithmetic-fault report: its text, its exit status, what stays silent,
// and that it arms the traps of the thread that enables it.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "fault_report.h"
#include "main_module.h"
#include "min_lib2.h"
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

TEST(FaultsWithTheTrapsOff, TheDescentEndsOnTheIterationThatRaisedOne)
{
    // Far out the first gradient overflows; later operations on the infinite
    // values raise an invalid operation too, but the first fault, the one
    // the report would name, is the overflow.
    struct Case {
        double x, y;
        Ending end;
        const char* kind;
    };
    const Case cases[] = {
        {1e200, 1, Ending::fault, "Overflow"},
        {7, 1e300, Ending::fault, "Overflow"},
        {7, 1, Ending::converged, ""},
    };
    for (const auto& c : cases) {
        RunContext r;
        r.p.u0[0] = c.x;
        r.p.u0[1] = c.y;
        double end[2];
        Descend<MethodLine>(r, r.p.u0, end);
        EXPECT_EQ(r.end, c.end) << c.x << "," << c.y;
        if (c.end == Ending::fault) {
            EXPECT_EQ(r.N, 1);
            EXPECT_STREQ(FaultKindOfFlags(r.faults), c.kind);
        }
    }
    EXPECT_STREQ(FaultKindOfFlags(FE_INVALID), "Domain");
    EXPECT_STREQ(FaultKindOfFlags(FE_DIVBYZERO | FE_INVALID), "Divide by 0");
    EXPECT_STREQ(FaultKindOfFlags(FE_OVERFLOW | FE_INVALID), "Overflow");
}

// A step that stays finite but lands where the distance from the origin
// overflows: x*x + y*y passes the largest double at y = 2^512, while Jn there
// is still 2^1023. The traps end the program in the area test; with the
// traps off the descent ends on that fault in the same iteration, not as a
// point that left the area.
TEST(FaultsWithTheTrapsOff, AFaultInTheAreaTestEndsTheIterationAsTheTrapsWould)
{
    RunContext r;
    r.p = Params{1e-6, 1e-153, 2e-153, {8.187737150746413e+76, 0x1p512}};
    double end[2];
    Descend<MethodLine>(r, r.p.u0, end);
    EXPECT_EQ(r.end, Ending::fault);
    EXPECT_EQ(r.N, 1);
    EXPECT_STREQ(FaultKindOfFlags(r.faults), "Overflow");
    EXPECT_TRUE(std::isfinite(end[0]) && std::isfinite(end[1]));
    EXPECT_TRUE(std::isfinite(Jn(end)));

    EXPECT_EXIT(
        {
            RunContext traps;
            traps.p = r.p;
            EnableFaultReport();
            Descend<MethodLine>(traps, traps.p.u0, end);
            std::exit(0);
        },
        testing::ExitedWithCode(3), "^Floating point error: Overflow\\.\nAbnormal program termination\n$");
}

}  // namespace
