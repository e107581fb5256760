// The arithmetic-fault report: its text, its exit status, and what stays silent.
#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>

#include "fault_report.h"

namespace {

volatile double zero = 0;
volatile double big = DBL_MAX;
volatile double tiny = DBL_MIN;

TEST(FaultReportDeathTest, EachFaultIsReportedWithItsKind)
{
    EXPECT_EXIT(
        {
            EnableFaultReport();
            volatile double r = zero / zero;
            (void)r;
        },
        testing::ExitedWithCode(3), "^Floating point error: Domain\\.\nAbnormal program termination\n$");
    EXPECT_EXIT(
        {
            EnableFaultReport();
            volatile double r = 1 / zero;
            (void)r;
        },
        testing::ExitedWithCode(3), "^Floating point error: Divide by 0\\.\nAbnormal program termination\n$");
    EXPECT_EXIT(
        {
            EnableFaultReport();
            volatile double r = big * 2;
            (void)r;
        },
        testing::ExitedWithCode(3), "^Floating point error: Overflow\\.\nAbnormal program termination\n$");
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

TEST(FaultReport, KindsOfTheRemainingCodes)
{
    EXPECT_STREQ(FaultKind(FPE_FLTUND), "Underflow");
    EXPECT_STREQ(FaultKind(FPE_FLTRES), "Partial loss of precision");
    EXPECT_STREQ(FaultKind(FPE_FLTINV), "Domain");
}

}  // namespace
