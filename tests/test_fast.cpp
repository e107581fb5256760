// The fast searches against the plain method: the same brackets, steps and
// points, bit for bit, on a broad table of rays and runs.
#include <cmath>
#include <vector>

#include "block.h"
#include "min_lib1.h"
#include "ray.h"

namespace {

// Everything one descent iteration decided.
struct Step {
    // Keep fills these fields by position, so their order here must match the order of its
    // initializer.
    int N;
    double u0, u1, g0, g1, alp, a, b, x0, x1;
    std::uint64_t evaluations;
    // Compares the doubles exactly, with no tolerance; a NaN in either step makes them unequal.
    bool operator==(const Step&) const = default;
};

void Keep(void* ctx, const Iteration& it)
{
    // ctx is the vector that Record put into the recorder. The values are copied out, so no Step
    // refers to the Iteration after the call.
    static_cast<std::vector<Step>*>(ctx)->push_back(
        Step{it.N, it.u[0], it.u[1], it.ug[0], it.ug[1], it.alp, it.a, it.b, it.u1[0], it.u1[1], it.evaluations});
}

// One descent to be made with both searches: Record loads e, h and Uoo into the globals of the
// same names and starts from (x, y).
struct Run {
    const char* name;
    double x, y;            // original point
    double e, h, Uoo;
    bool level;             // the fast scan skips evaluations on it
};

// Doubles in [1, 2) are 2^-52 apart, so the 2^-53 part is half a gap. 1 + kTieStep lies midway
// between two doubles and rounds to the even one, 1 + 2^-23, losing the half.
const double kTieStep = 0x1p-23 + 0x1p-53;  // falls on a rounding tie in [1, 2)

const Run kRuns[] = {
    {"defaults", 7, 1, 0.000001, 0.001, 1000, false},
    {"saddle, defaults", 0, 0, 0.000001, 0.001, 1000, true},
    {"minimum", 1, 1, 0.000001, 0.001, 1000, true},
    {"saddle, h = 0.1", 0, 0, 0.000001, 0.1, 1, true},
    {"saddle, many binades", 0, 0, 0.000001, 0.3, 100000, true},
    {"saddle, tie step", 0, 0, 0.000001, kTieStep, 1.5, true},
    {"falling, tie step", 0.000001, 0, 0.000001, kTieStep, 1.5, false},
    {"falling to the limit", 0.000001, 0, 0.000001, 0.0001, 100, false},
    {"falling, odd limit 1", 0.000001, 0, 0.000001, 0.001, 0.0517, false},
    {"falling, odd limit 2", 0.000001, 0, 0.000001, 0.001, 0.1003, false},
    {"falling, odd limit 3", 0.000001, 0, 0.000001, 0.001, 2.0, false},
    {"minimum inside a block", 0, 1, 0.000001, 0.00001, 1000, false},
    {"level at double precision only", 0, 1e-300, 0.000001, 0.001, 1000, false},
    {"tiny h", 7, 1, 0.000001, 1e-9, 0.001, false},
    {"huge h", 0.5, 0.5, 0.000001, 1000, 1e7, false},
    {"negative area", 7, 1, 0.000001, 0.001, -1, false},
    {"coarse", 2, 3, 0.001, 0.01, 50, false},
    {"minimum outside the area", 0.5, 0.5, 0.000001, 0.001, 1.2, false},
    {"tight threshold", -3, 2, 1e-12, 0.0001, 10, false},
    {"small point, long scan", 0.001, 0.002, 0.000001, 0.00003, 500, false},
};

// Runs one descent with the given search, from freshly set globals, so that the two searches
// compared start alike. The results come back as copies, because the next run overwrites N and
// work.
std::vector<Step> Record(const Run& r, double (*alpha)(double*), double end[2], int& iterations,
                         std::uint64_t& evaluations)
{
    ResetBlock();
    e = r.e;
    h = r.h;
    Uoo = r.Uoo;
    std::vector<Step> steps;
    recorder = DescentRecorder{Keep, &steps};
    double start[2] = {r.x, r.y};
    Descend(start, end, alpha);
    // A descent cut short would give a truncated list of steps, and two such lists prove nothing
    // about the searches.
    EXPECT_EQ(work.stop, Stop::none) << r.name;
    iterations = N;
    evaluations = work.made;
    // The recorder points at the local steps, so it must be cleared before this function returns.
    recorder = DescentRecorder{};
    return steps;
}

class FastPath : public BlockTest {};

TEST_F(FastPath, DescentIsBitIdenticalToThePlainMethod)
{
    for (const auto& r : kRuns) {
        double plain_end[2], fast_end[2];
        int plain_n = 0, fast_n = 0;
        std::uint64_t plain_work = 0, fast_work = 0;
        auto plain_steps = Record(r, plain::Alpha, plain_end, plain_n, plain_work);
        auto fast_steps = Record(r, fast::Alpha, fast_end, fast_n, fast_work);
        EXPECT_EQ(fast_n, plain_n) << r.name;
        EXPECT_EQ(fast_end[0], plain_end[0]) << r.name;
        EXPECT_EQ(fast_end[1], plain_end[1]) << r.name;
        // Fatal, because the loop below indexes fast_steps by the length of plain_steps.
        ASSERT_EQ(fast_steps.size(), plain_steps.size()) << r.name;
        for (size_t i = 0; i < plain_steps.size(); ++i) {
            Step expected = plain_steps[i];
            // Taking over the count makes that one field equal, while all the others are still
            // compared exactly.
            if (r.level)  // skipped evaluations are not made
                expected.evaluations = fast_steps[i].evaluations;
            EXPECT_EQ(fast_steps[i], expected) << r.name << ", iteration " << i + 1;
        }
        if (r.level) {
            EXPECT_LT(fast_work, plain_work) << r.name;
        } else {
            EXPECT_EQ(fast_work, plain_work) << r.name;
        }
    }
}

TEST_F(FastPath, ScanMatchesOnRaysOfEveryKind)
{
    // Single scans: starts, steps and limits chosen so that the scan ends
    // at every place inside a block of points known ahead.
    const double points[][2] = {{0, 1}, {0.000001, 0}, {0, 0}, {0.3, 0.05}, {-0.01, 0.02}, {0, 1e-300}};
    const double steps[] = {0.001, 0.0007, 0.1, kTieStep * 4096};
    for (const auto& p : points) {
        for (double step : steps) {
            for (int k = 0; k < 24; ++k) {
                // Each k moves the limit on by one step: for step 0.1 it goes from about 4.033 at
                // k = 0 to 6.333 at k = 23. The extra third of a step keeps it away from whole
                // multiples of the step.
                double area = step * (40 + k) + step / 3;
                double u[2] = {p[0], p[1]};
                ResetBlock();
                h = step;
                Uoo = area;
                plain::FindSegm(u);
                // The bracket is left in the globals a and b, which the second scan overwrites.
                double pa = a, pb = b;
                std::uint64_t made = work.made;
                ResetBlock();
                h = step;
                Uoo = area;
                fast::FindSegm(u);
                EXPECT_EQ(a, pa) << p[0] << "," << p[1] << " h=" << step << " k=" << k;
                EXPECT_EQ(b, pb) << p[0] << "," << p[1] << " h=" << step << " k=" << k;
                // The origin is a level start, where the fast scan may skip evaluations. The point
                // (0, 1e-300) is not exempt and must match the count.
                if (p[0] != 0 || p[1] != 0) {
                    EXPECT_EQ(work.made, made);
                }
            }
        }
    }
}

TEST_F(FastPath, LevelJumpsLandOnTheScanPointsOfRepeatedAddition)
{
    // Steps that fall on a rounding tie in [1, 2) or [0.5, 1): there the
    // first point of the binade may be odd and its increment differs from
    // the rest. The reference scan has a line function that costs nothing.
    const double steps[] = {
        (0x1p29 + 0.5) * 0x1p-52,         (0x1p29 + 1.5) * 0x1p-52,       (0x1p29 + 0x1p28 + 2.5) * 0x1p-52,
        (0x1p29 + 0x1p27 + 3.5) * 0x1p-52, (0x1p29 + 0.5) * 0x1p-53,      (0x1p29 + 7.5) * 0x1p-53,
        0.1,                               0.3,                           0x1p-20,
    };
    // These limits fall inside [0.5, 1), on the boundary at 1, inside [1, 2), just below 2, and
    // beyond it, so jumps must also end correctly at a change of binade.
    const double areas[] = {0.75, 1.0, 1.5, 1.999999, 2.5};
    for (double step : steps) {
        for (double area : areas) {
            // Each scan gets its own Work, so the global one plays no part and needs no reset.
            Work reference{0, 0, kEvaluationLimit, Stop::none, 0};
            line::Bracket expected{0, 0};
            ASSERT_TRUE(line::Scan([](double) { return 1.0; }, step, area, expected, reference));
            Work fast{0, 0, kEvaluationLimit, Stop::none, 0};
            line::Bracket got{0, 0};
            ASSERT_TRUE(ScanRay(Ray{0, 0, 0, 0}, step, area, got, fast));
            EXPECT_EQ(got.a, expected.a) << std::hexfloat << step << " " << area;
            EXPECT_EQ(got.b, expected.b) << std::hexfloat << step << " " << area;
            // Shows that the points were jumped over, not walked: the smallest step is about
            // 2^-24, and reaching 2.5 with it takes some 42 million additions.
            EXPECT_LT(fast.made, 5000u);
        }
    }
}

}  // namespace
