// The scan evaluates points ahead of itself that it may never reach: none of
// them may fault under the run's traps, leave a flag behind, or change where
// the scan ends. And a value that is not a number ends the scan like a rise.
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "block.h"
#include "fault_report.h"
#include "line_search.h"
#include "objective.h"
#include "steps.h"
#include "typed_ray.h"
#include "unguarded.h"

namespace {

// True when an evaluation of J at alf overflows or becomes invalid, with the
// traps off.
bool Faults(const Ray& J, double alf)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double value = J(alf);
    (void)value;
    return std::fetestexcept(FE_OVERFLOW | FE_INVALID) != 0;
}

// Rays just past each limit of CannotFault, where the first coordinate of the
// trial point reaches 2^256 (so A = (X1 - X0^2)^2 reaches 2^1024) or the second
// reaches 2^512: an evaluation in [0, alf] overflows there, so the scan must
// hold the traps. Inside the limits it need not.
TEST(CannotFault, OnlyWhereNoEvaluationUpToTheStepLengthCanOverflow)
{
    struct Case {
        const char* name;
        Ray J;
        double alf;
    };
    const Case faulting[] = {
        {"first coordinate", Ray{0x1p256, 0, 0x1p-10, 0}, 1},
        {"second coordinate", Ray{0, 0x1p512, 0, 0x1p-10}, 1},
        {"g0*alf", Ray{0, 0, -0x1.8p255, 0}, 1.5},
        {"g1*alf", Ray{0, 0, 0, -0x1.8p511}, 1.5},
        {"g1*alf, tiny step", Ray{0, 0, 0, -0x1.8p1022}, 0x1.8p-511},
    };
    for (const Case& c : faulting) {
        EXPECT_TRUE(Faults(c.J, c.alf)) << c.name;
        EXPECT_FALSE(c.J.CannotFault(c.alf)) << c.name;
    }
    const double start[2] = {7, 1};
    const Case safe[] = {
        {"the default start", LineFrom<Ray>(start), 1000},
        {"coordinates near 2^249", Ray{0x1.fp248, -0x1.fp248, 0x1p200, -0x1p200}, 0x1p47},
    };
    for (const Case& c : safe) {
        EXPECT_FALSE(Faults(c.J, c.alf)) << c.name;
        EXPECT_TRUE(c.J.CannotFault(c.alf)) << c.name;
    }
}

// The guards of the scan's walks. A walk in vectors evaluates blocks of
// eight points from the scan's third point, s(2) to s(9), s(10) to s(17)
// and so on, also past the scan's end, so it is made only where no
// evaluation up to its farthest point can overflow (CannotFault: the trial
// point within 2^248). Elsewhere the scan evaluates its points one by one up
// to its 2048th, and then in blocks with the traps held, where a value that
// is not finite is evaluated again with the run's traps. Along each ray the
// scan ends where the scan as the method writes it ends, raises the faults
// that one raises (with the traps off), and makes exactly the evaluations
// given.
TEST(ScanGuards, EndsFaultsAndEvaluationsOfTheWalks)
{
    const double big = 0x1.6a09e667f3bcdp+255;  // 2^255.5
    const double moderate = 0x1p200;
    const double far[2] = {1.3, 1.3e154};
    const double infinite[2] = {0, 1e200};
    struct Case {
        const char* name;
        Ray J;
        double h, Uoo;
        double overflows;  // a point past the scan's end in its block of eight where J overflows, if any
        std::uint64_t made;
        int faults;  // raised by the scan as the method writes it
    };
    // With h = 1, J falls along (big - big/(k - 1)*alf, 0) from 2^1023 to 1
    // at alf = k - 1, and rises at k; for the k below it overflows from
    // 2k - 1 on, inside the block. Along (2^200 - 2^200/(k - 1)*alf, 0) it
    // falls and rises alike, and no evaluation up to the last point made
    // ahead, 4096, can overflow: the scan walks in vectors.
    const auto falling_to = [big](double k) { return Ray{big, 0, big / (k - 1), 0}; };
    const auto falling_moderately_to = [moderate](double k) { return Ray{moderate, 0, moderate / (k - 1), 0}; };
    const Case cases[] = {
        {"can overflow, ends at the block's first point", falling_to(2), 1, 1e9, 3, 3, 0},
        {"can overflow, ends at its second point", falling_to(3), 1, 1e9, 5, 4, 0},
        {"can overflow, ends at its fifth point", falling_to(5), 1, 1e9, 9, 6, 0},
        // Safe near the start, but not as far as the points made ahead reach.
        {"can overflow by the end of the points made ahead", Ray{0x1p245, 0, 0x1p245, 0}, 1, 1e9, 0, 3, 0},
        // J(0) = 2^1023, J(1) small, and J(2) overflows: the scan ends there with the fault.
        {"can overflow, the block starts with an overflow", Ray{big, 0, 1.1 * big, 0}, 1, 1e9, 0, 3, kFaultOverflow},
        {"cannot overflow, ends at the block's first point", falling_moderately_to(2), 1, 1e9, 0, 10, 0},
        {"cannot overflow, ends at its second point", falling_moderately_to(3), 1, 1e9, 0, 10, 0},
        {"cannot overflow, ends at its fifth point", falling_moderately_to(5), 1, 1e9, 0, 10, 0},
        {"cannot overflow, ends at its last point", falling_moderately_to(9), 1, 1e9, 0, 10, 0},
        {"cannot overflow, ends at the second block's first point", falling_moderately_to(10), 1, 1e9, 0, 18, 0},
        {"cannot overflow, ends at the limit inside a block", falling_moderately_to(100), 1, 14.5, 0, 18, 0},
        // From (1.3, 1.3e154) the scan rises at its 2211th point, in the
        // blocks held; J overflows from its 3173rd on, in the binade it
        // offers the certificates.
        {"far start, ends in the blocks held", LineFrom<Ray>(far), 0x1p-259 / 2000, 1000, 0, 2275, 0},
        // Jn is infinite along the whole ray: the first value is a fault,
        // and the scan ends there, however long it would be.
        {"infinite from the start, short", LineFrom<Ray>(infinite), 1, 100.5, 0, 1, kFaultOverflow},
        {"infinite from the start, long", LineFrom<Ray>(infinite), 1, 5000.5, 0, 1, kFaultOverflow},
    };
    for (const Case& c : cases) {
        if (c.overflows > 0) {
            EXPECT_TRUE(Faults(c.J, c.overflows)) << c.name;
        }
        std::feclearexcept(FE_ALL_EXCEPT);
        const unguarded::Scanned plain = unguarded::Scan(c.J, c.h, c.Uoo);
        EXPECT_EQ(RaisedFaults(), c.faults) << c.name << " (plain)";
        std::feclearexcept(FE_ALL_EXCEPT);
        Work w;
        line::Bracket s{0, 0};
        {
            line::Counted<Ray> counted(c.J, w);
            EXPECT_EQ(line::Scan(counted, c.h, c.Uoo, s), !plain.faulted) << c.name;
        }
        EXPECT_EQ(RaisedFaults(), c.faults) << c.name;
        EXPECT_EQ(plain.faulted, c.faults != 0) << c.name;
        if (plain.faulted) {
            // With the traps off, the fault stops the scan where the trap would.
            EXPECT_EQ(w.stop, Stop::fault) << c.name;
            EXPECT_EQ(w.fault, kFaultOverflow) << c.name;
        } else {
            EXPECT_EQ(s.a, plain.a) << c.name;
            EXPECT_EQ(s.b, plain.b) << c.name;
        }
        EXPECT_EQ(w.method, plain.evaluations) << c.name;
        EXPECT_EQ(w.made, c.made) << c.name;
    }
}

// A typed function may fault anywhere, so its walk in blocks holds the
// traps and makes no shift into a point whose evaluation faulted; the scan
// evaluates that point itself, and the fault ends it where the traps would.
// Along (k - 0.5 - p, 0) with h = 1, log(x) falls at the scan points
// 0, 1, ..., k - 1 and is not a number at k: for every k from the first
// point of a block to the second block's first point, with every width of
// vector, the scan ends at k with the fault, after k + 1 evaluations of the
// method and the same evaluations made.
TEST(ScanGuards, ATypedBlockStopsBeforeThePointThatFaults)
{
    std::unique_ptr<TypedObjective> log_x;
    std::string error;
    ASSERT_TRUE(ReadObjective(std::string("log(x)"), std::nullopt, log_x, error)) << error;
    for (int k = 2; k <= 20; ++k) {
        SCOPED_TRACE(k);
        const TypedRay J{log_x.get(), k - 0.5, 0, 1, 0};
        const unguarded::Scanned plain = unguarded::Scan(J, 1, 1e9);
        ASSERT_TRUE(plain.faulted);
        ASSERT_EQ(plain.evaluations, static_cast<std::uint64_t>(k) + 1);
        std::vector<std::uint64_t> made;
        for (int width = 0; width < BlockWidths(); ++width) {
            UseBlockWidth(width);
            Work w;
            line::Bracket s{0, 0};
            {
                line::Counted<TypedRay> counted(J, w);
                EXPECT_FALSE(line::Scan(counted, 1, 1e9, s));
            }
            EXPECT_EQ(w.stop, Stop::fault);
            EXPECT_EQ(w.fault, kFaultInvalid);
            EXPECT_EQ(w.method, plain.evaluations);
            made.push_back(w.made);
        }
        UseBlockWidth(-1);
        for (std::uint64_t m : made)
            EXPECT_EQ(m, made.front());
    }
}

// From (1.3, 1.3e154) with a step near 2^-259/2000 the first scan ends after
// about 2,200 points, at 1.07*2^-259, long enough to be offered a certificate,
// but J overflows from 1.59*2^-259 on, before the end of the binade that the
// scan offers it: the evaluation there must happen with the traps held, and
// leave neither the traps nor the flags changed.
const Params kFarStart{0.000001, 0x1p-259 / 2000, 1000, {1.3, 1.3e154}};

TEST(ScanAhead, PointsPastTheScanThatOverflowChangeNothing)
{
    // The plain line never evaluates past the end of the scan: its run is the
    // one the ray must give.
    RunContext plain, ray;
    plain.p = ray.p = kFarStart;
    std::vector<Step> plain_steps, ray_steps;
    plain.recorder = DescentRecorder{KeepStep, &plain_steps};
    ray.recorder = DescentRecorder{KeepStep, &ray_steps};
    double plain_end[2], ray_end[2];
    Descend<PlainLine>(plain, plain.p.u0, plain_end);
    ASSERT_EQ(plain.end, Ending::left_area);
    // With the traps off, a flag left raised would end the descent as a fault.
    Descend<Ray>(ray, ray.p.u0, ray_end);
    EXPECT_EQ(ray.end, plain.end);
    EXPECT_EQ(ray.faults, 0);
    EXPECT_EQ(ray_steps, plain_steps);
    EXPECT_EQ(ray_end[0], plain_end[0]);
    EXPECT_EQ(ray_end[1], plain_end[1]);
    EXPECT_TRUE(Faults(LineFrom<Ray>(kFarStart.u0), 0x1.cp-259));
    // With the traps on, as the program runs it: no trap, and the same run.
    auto same_run_with_traps = [&] {
        EnableFaultReport();
        RunContext r;
        r.p = kFarStart;
        std::vector<Step> steps;
        r.recorder = DescentRecorder{KeepStep, &steps};
        double end[2];
        Descend<Ray>(r, r.p.u0, end);
        return r.end == plain.end && r.faults == 0 && steps == plain_steps && end[0] == plain_end[0] &&
               end[1] == plain_end[1];
    };
    EXPECT_EXIT(std::exit(same_run_with_traps() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// With the traps off a fault does not end the process, so the scan ends it
// where the trap would have: at the first value of the method that is not
// finite, which is counted as made. Jn is infinite at the start of this ray
// (1e200 squared overflows), so the scan ends at J(0) and does not evaluate
// J(h). A line that falls up to a value that is not a number ends at that
// value, after every evaluation before it.
TEST(ScanEnds, AtTheFirstValueThatIsNotFinite)
{
    struct Outcome {
        bool scanned;
        Work w;
    };
    auto scan = [](const auto& J, double h, double Uoo) {
        Outcome o{false, Work{}};
        {
            line::Counted<std::decay_t<decltype(J)>> counted(J, o.w);
            line::Bracket s{0, 0};
            o.scanned = line::Scan(counted, h, Uoo, s);
        }
        return o;
    };
    const Ray infinite{1e200, 0, 0, -1e300};
    ASSERT_TRUE(std::isinf(infinite(0)));
    for (double h : {1e7, 1e5}) {
        const Outcome o = scan(infinite, h, 1e9);
        EXPECT_FALSE(o.scanned) << h;
        EXPECT_EQ(o.w.stop, Stop::fault) << h;
        EXPECT_EQ(o.w.fault, kFaultOverflow) << h;
        EXPECT_EQ(o.w.made, 1u) << h;
        EXPECT_EQ(o.w.method, 1u) << h;
    }
    auto falling = [](double alf) { return alf < 5.5 ? 10 - alf : std::numeric_limits<double>::quiet_NaN(); };
    const Outcome o = scan(falling, 1, 100);
    EXPECT_FALSE(o.scanned);
    EXPECT_EQ(o.w.stop, Stop::fault);
    EXPECT_EQ(o.w.made, 7u);  // J(0) to J(6)
    EXPECT_EQ(o.w.method, 7u);
}

}  // namespace
