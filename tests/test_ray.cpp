// The ray against the plain line: the same brackets, steps and points, bit
// for bit, on a broad table of rays and runs, with fewer evaluations; and
// the walks of a typed function's ray, in its machine code and in lanes,
// against the scan a point at a time.
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "block.h"
#include "classics.h"
#include "generated_cases.h"
#include "line_search.h"
#include "objective.h"
#include "steps.h"
#include "typed_function.h"
#include "typed_ray.h"

namespace {

struct RunCase {
    const char* name;
    double x, y;  // original point
    double e, h, Uoo;
};

const double kTieStep = 0x1p-23 + 0x1p-53;  // falls on a rounding tie in [1, 2)

const RunCase kRuns[] = {
    {"defaults", 7, 1, 0.000001, 0.001, 1000},
    {"saddle, defaults", 0, 0, 0.000001, 0.001, 1000},
    {"minimum", 1, 1, 0.000001, 0.001, 1000},
    {"saddle, h = 0.1", 0, 0, 0.000001, 0.1, 1},
    {"saddle, many binades", 0, 0, 0.000001, 0.3, 100000},
    {"saddle, tie step", 0, 0, 0.000001, kTieStep, 1.5},
    {"falling, tie step", 0.000001, 0, 0.000001, kTieStep, 1.5},
    {"falling to the limit", 0.000001, 0, 0.000001, 0.0001, 100},
    {"falling, odd limit 1", 0.000001, 0, 0.000001, 0.001, 0.0517},
    {"falling, odd limit 2", 0.000001, 0, 0.000001, 0.001, 0.1003},
    {"falling, odd limit 3", 0.000001, 0, 0.000001, 0.001, 2.0},
    {"minimum inside a block", 0, 1, 0.000001, 0.00001, 1000},
    {"level at double precision only", 0, 1e-300, 0.000001, 0.001, 1000},
    {"tiny h", 7, 1, 0.000001, 1e-9, 0.001},
    {"huge h", 0.5, 0.5, 0.000001, 1000, 1e7},
    {"negative area", 7, 1, 0.000001, 0.001, -1},
    // On the saddle every step length is safe to evaluate, but the square of
    // the search's segment overflows: the fault of the plain method.
    {"saddle, a segment whose square overflows", 0, 0, 0.000001, 1e300, -1.7e308},
    {"coarse", 2, 3, 0.001, 0.01, 50},
    {"minimum outside the area", 0.5, 0.5, 0.000001, 0.001, 1.2},
    {"tight threshold", -3, 2, 1e-12, 0.0001, 10},
    {"small point, long scan", 0.001, 0.002, 0.000001, 0.00003, 500},
    {"a cycle of two points", 0.5, 0.5, 1e-300, 0.01, 1000},
    // Long scans, where the ray passes over most points.
    {"falling along the whole scan", 0.000001, 0, 0.000001, 0.00001, 1000},
    {"near the saddle", 1e-8, 0, 0.000001, 0.00001, 1000},
    {"a fine step", 0.5, 0.3, 0.000001, 0.000001, 100},
};

template <class Line>
std::vector<Step> Record(const RunCase& c, RunContext& r, double end[2], Search search = Search::golden)
{
    r = RunWith(c.e, c.h, c.Uoo, c.x, c.y);
    r.search = search;
    std::vector<Step> steps;
    r.recorder = DescentRecorder{KeepStep, &steps};
    Descend<Line>(r, r.p.u0, end);
    EXPECT_EQ(r.work.stop, Stop::none) << c.name;
    return steps;
}

// Every iteration of both searches' descents, the method's count of its
// evaluations included: the ray counts exactly what the plain line makes,
// however many points it passed over, and makes at most kMadeFactor times as
// many.
TEST(RayAgainstPlainLine, DescentIsBitIdentical)
{
    for (Search search : {Search::golden, Search::dichotomy}) {
        for (const auto& c : kRuns) {
            const std::string name = std::string(c.name) + ", " + SearchName(search);
            double plain_end[2], ray_end[2];
            RunContext plain, ray;
            auto plain_steps = Record<PlainLine>(c, plain, plain_end, search);
            auto ray_steps = Record<Ray>(c, ray, ray_end, search);
            EXPECT_EQ(ray.N, plain.N) << name;
            EXPECT_EQ(ray.end, plain.end) << name;
            EXPECT_EQ(ray.cycle, plain.cycle) << name;
            EXPECT_EQ(ray_end[0], plain_end[0]) << name;
            EXPECT_EQ(ray_end[1], plain_end[1]) << name;
            ASSERT_EQ(ray_steps.size(), plain_steps.size()) << name;
            for (size_t i = 0; i < plain_steps.size(); ++i)
                EXPECT_EQ(ray_steps[i], plain_steps[i]) << name << ", iteration " << i + 1;
            EXPECT_EQ(plain.work.method, plain.work.made) << name;
            EXPECT_EQ(ray.work.method, plain.work.made) << name;
            EXPECT_LE(ray.work.made, line::kMadeFactor * ray.work.method) << name;
            EXPECT_LE(ray.work.charged, std::min(ray.work.made, ray.work.method)) << name;
        }
    }
}

// The walks the calling thread makes with each width while f runs.
template <class F>
std::vector<std::uint64_t> WalksIn(F&& f)
{
    std::vector<std::uint64_t> walks(3);
    for (int width = 0; width < 3; ++width)
        walks[width] = BlockWalksWith(width);
    f();
    for (int width = 0; width < 3; ++width)
        walks[width] = BlockWalksWith(width) - walks[width];
    return walks;
}

// Every width of vector the processor offers walks the same shifts and
// makes the same evaluations, so that counts printed on one machine are the
// counts of every other (and of the browser's build, which walks two lanes);
// and every walk of a run is made with the width chosen for it.
TEST(RayAgainstPlainLine, EveryVectorWidthMakesTheSameEvaluations)
{
    struct Seen {
        long N;
        std::uint64_t made, method;
        double end[2];
        std::vector<Step> steps;
        std::vector<std::uint64_t> walks;  // with each width
    };
    auto run = [](const RunCase& c, Search search) {
        Seen s;
        RunContext r;
        s.walks = WalksIn([&] { s.steps = Record<Ray>(c, r, s.end, search); });
        s.N = r.N;
        s.made = r.work.made;
        s.method = r.work.method;
        return s;
    };
    std::vector<std::uint64_t> walked(BlockWidths());  // the walks made with each width
    for (Search search : {Search::golden, Search::dichotomy}) {
        for (const auto& c : kRuns) {
            UseBlockWidth(0);
            const Seen narrow = run(c, search);
            for (int width = 0; width < BlockWidths(); ++width) {
                UseBlockWidth(width);
                const Seen wide = width == 0 ? narrow : run(c, search);
                const std::string name =
                    std::string(c.name) + ", " + SearchName(search) + ", width " + std::to_string(width);
                EXPECT_EQ(wide.N, narrow.N) << name;
                EXPECT_EQ(wide.made, narrow.made) << name;
                EXPECT_EQ(wide.method, narrow.method) << name;
                EXPECT_EQ(wide.end[0], narrow.end[0]) << name;
                EXPECT_EQ(wide.end[1], narrow.end[1]) << name;
                EXPECT_TRUE(wide.steps == narrow.steps) << name;
                for (int other = 0; other < 3; ++other)
                    if (other != width) {
                        EXPECT_EQ(wide.walks[other], 0u) << name << ": walks with width " << other;
                    }
                walked[width] += wide.walks[width];
            }
        }
    }
    UseBlockWidth(-1);
    for (int width = 0; width < BlockWidths(); ++width)
        EXPECT_GT(walked[width], 1000u) << width;
}

#if defined(__x86_64__) || defined(__i386__)
// The widths of vector the processor has and the system keeps the registers
// of, as the processor reports them: AVX-512F and AVX-512DQ give three,
// AVX2 two, anything else SSE2 alone, one. The system keeps a register
// state where XCR0 has its bits: those of the SSE and AVX registers for
// AVX2, and also those of the AVX-512 mask and upper registers for AVX-512.
int ReportedBlockWidths()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0)
        return 1;
    unsigned xcr0 = 0, high = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0)
        return 1;
    const bool avx_state = (xcr0 & 0x6) == 0x6, avx512_state = (xcr0 & 0xe6) == 0xe6;
    if (avx512_state && (b & bit_AVX512F) != 0 && (b & bit_AVX512DQ) != 0)
        return 3;
    return avx_state && (b & bit_AVX2) != 0 ? 2 : 1;
}
#else
int ReportedBlockWidths() { return 1; }
#endif

TEST(BlockWidth, TheProcessorsWidthsAreOffered) { EXPECT_EQ(BlockWidths(), ReportedBlockWidths()); }

// A short scan walks the points made ahead, a long one also a binade: each
// with the width chosen, and only with it. A width the processor lacks, or
// -1, chooses the widest.
TEST(BlockWidth, TheWidthChosenIsTheWidthThatWalks)
{
    struct Scan {
        const char* name;
        double x, y, h, Uoo;
    };
    const Scan scans[] = {{"short", 7, 1, 0.001, 1000}, {"through a binade", 0.5, 0.3, 0.000001, 100}};
    const int widest = BlockWidths() - 1;
    for (const Scan& c : scans) {
        const double u[2] = {c.x, c.y};
        for (int chosen : {0, 1, 2, -1, 3}) {
            UseBlockWidth(chosen);
            RunContext r = RunWith(0.000001, c.h, c.Uoo);
            const std::vector<std::uint64_t> walks = WalksIn([&] { FindSegm(r, LineFrom<Ray>(u)); });
            const int runs = chosen < 0 || chosen > widest ? widest : chosen;
            for (int width = 0; width < 3; ++width)
                EXPECT_EQ(walks[width] > 0, width == runs) << c.name << ", width " << width << ", chosen " << chosen;
        }
    }
    UseBlockWidth(-1);
}

// The evaluations of the workloads that the README cites: those the ray
// makes, and those of the plain method, to the last. The blocks of eight,
// the runs of points, the proofs and what they cost show in the first; a
// change of any of them fails here, and the README's figures with it.
TEST(RayAgainstPlainLine, TheReadmesWorkloadsMakeTheirCountedEvaluations)
{
    struct Case {
        const char* name;
        double e, h, Uoo, x, y;
        int N;
        std::uint64_t made, method;
    };
    const Case cases[] = {
        {"default", 0.000001, 0.001, 1000, 7, 1, 47, 11141, 10931},
        {"falling", 0.000001, 0.00001, 1000, 0.000001, 0, 40, 94063, 105468299},
        {"near the saddle", 0.000001, 0.00001, 1000, 1e-8, 0, 55, 131375, 201223853},
        {"fine step", 0.000001, 0.000001, 100, 0.5, 0.3, 27, 66964, 9319368},
        {"level", 0.000001, 0.00001, 1000, 0, 0, 1, 62, 100000009},
        {"falling, h = 1e-9", 0.000001, 1e-9, 1000, 0.000001, 0, 2, 2668, 21391051188},
    };
    for (const Case& c : cases) {
        RunContext r = RunWith(c.e, c.h, c.Uoo, c.x, c.y);
        double end[2];
        Descend<Ray>(r, r.p.u0, end);
        EXPECT_EQ(r.end, Ending::converged) << c.name;
        EXPECT_EQ(r.N, c.N) << c.name;
        EXPECT_EQ(r.work.made, c.made) << c.name;
        EXPECT_EQ(r.work.method, c.method) << c.name;
    }
    // The plain line's own count of the default run.
    RunContext plain = RunWith(0.000001, 0.001, 1000);
    double end[2];
    Descend<PlainLine>(plain, plain.p.u0, end);
    EXPECT_EQ(plain.work.made, 10931u);
}

TEST(RayAgainstPlainLine, ScanMatchesOnRaysOfEveryKind)
{
    // Single scans: starts, steps and limits chosen so that the scan ends
    // at every place inside the blocks of points known ahead.
    const double points[][2] = {{0, 1}, {0.000001, 0}, {0, 0}, {0.3, 0.05}, {-0.01, 0.02}, {0, 1e-300}};
    const double steps[] = {0.001, 0.0007, 0.1, kTieStep * 4096, 0x1p-10};
    for (const auto& p : points) {
        for (double step : steps) {
            for (int k = 0; k < 90; ++k) {
                // Limits on a scan point and a third of a step past one,
                // for short scans and for scans long enough to walk blocks.
                long points = (k % 45) < 15 ? 20 + k % 45 : 250 + 47 * (k % 45);
                double area = k < 45 ? ScanPoint(points, step) + step : step * points + step / 3;
                RunContext plain = RunWith(0.000001, step, area);
                RunContext ray = plain;
                FindSegm(plain, LineFrom<PlainLine>(p));
                FindSegm(ray, LineFrom<Ray>(p));
                EXPECT_EQ(ray.a, plain.a) << p[0] << "," << p[1] << " h=" << step << " k=" << k;
                EXPECT_EQ(ray.b, plain.b) << p[0] << "," << p[1] << " h=" << step << " k=" << k;
            }
        }
    }
}

// Long scans along rays of the kinds where skipping is hardest, each with
// limits on a scan point and between two, against the plain scan.
TEST(RayAgainstPlainLine, LongScansGiveTheBracketsOfThePlainScan)
{
    const double tie = 0x1p-23 + 0x1p-53;
    struct Case {
        const char* name;
        double x, y;  // where the ray starts
        double h;
        long points;  // scan points up to the farthest limit
    };
    const Case cases[] = {
        // J about 1, moving by an ulp per step or less, and rising by one
        // ulp where one square grows past half an ulp of the other.
        {"saddle plateau", 1e-8, 0, 0.00001, 400000},
        {"saddle plateau, second axis", 0, 1e-12, 0.00001, 400000},
        {"saddle plateau, both axes", 3e-9, 2e-9, 0.0001, 300000},
        // |g|*h far below an ulp of the point: the trial points stand still
        // for many steps before they move.
        {"next to the minimum (1, 1)", 1 + 0x1p-40, 1, 0.00001, 300000},
        {"next to the minimum (-1, 1)", -1, 1 - 0x1p-38, 0.00001, 300000},
        {"falling, tie step", 0.000001, 0, tie, 2000000},
        {"saddle, tie step", 1e-7, 0, tie, 2000000},
        {"subnormal gradient", 1e-310, 0, 0.001, 100000},
        {"subnormal step", 0.000001, 0, 0x1p-1060, 100000},
        {"zero first gradient component", 0, 0.5, 0.0001, 300000},
        {"negative components", -0.2, 0.9, 0.0001, 300000},
        {"falling to a minimum far along", 0.01, -0.5, 0.0001, 300000},
        {"infinite values from the start", 0, 1e200, 1, 2000},
        // Coordinates far beyond what the certificates take on: the points
        // are evaluated in blocks, with the traps held.
        {"far out", 1e60, 1e120, 1e-130, 20000},
    };
    for (const auto& c : cases) {
        const double u[2] = {c.x, c.y};
        for (long k : {c.points / 7, c.points / 3, c.points}) {
            // A limit on the scan point s(k), and one between two points.
            for (double area : {ScanPoint(k, c.h) + c.h, c.h * (static_cast<double>(k) + 0.5)}) {
                RunContext plain = RunWith(0.000001, c.h, area);
                RunContext ray = plain;
                FindSegm(plain, LineFrom<PlainLine>(u));
                FindSegm(ray, LineFrom<Ray>(u));
                EXPECT_EQ(ray.a, plain.a) << c.name << " k=" << k << std::hexfloat << " Uoo=" << area;
                EXPECT_EQ(ray.b, plain.b) << c.name << " k=" << k << std::hexfloat << " Uoo=" << area;
                EXPECT_LE(ray.work.made, plain.work.made + 256) << c.name;
            }
        }
    }
}

TEST(RayAgainstPlainLine, AnotherRoundingModeLeavesThePointsToEvaluation)
{
    // The proofs assume rounding to nearest. Under any other mode the scan
    // evaluates what they would have passed over, and still ends where the
    // plain scan ends under that mode.
    const double u[2] = {0.000001, 0};
    for (int mode : {FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD}) {
        RunContext plain = RunWith(0.000001, 0.00001, 1);
        RunContext ray = plain;
        std::fesetround(mode);
        FindSegm(plain, LineFrom<PlainLine>(u));
        FindSegm(ray, LineFrom<Ray>(u));
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(ray.a, plain.a) << mode;
        EXPECT_EQ(ray.b, plain.b) << mode;
        EXPECT_GT(ray.work.made, plain.work.made / 2) << mode;
    }
    RunContext nearest = RunWith(0.000001, 0.00001, 1);
    FindSegm(nearest, LineFrom<Ray>(u));
    EXPECT_LT(nearest.work.made, 10000u);
}

TEST(RayAgainstPlainLine, ValuesAtOnceAreTheValuesOneByOne)
{
    // Whichever instruction set the processor gives the block evaluation,
    // its values are the line function's to the bit.
    const double points[][2] = {{7, 1}, {0.000001, 0}, {-0.3, 2.5}, {1e-8, 3e-9}, {1e30, -1e50}, {0, 0}};
    for (const auto& u : points) {
        const Ray ray = LineFrom<Ray>(u);
        double alf[257], value[257];
        for (int j = 0; j < 257; ++j)
            alf[j] = 0.37 * j * j - 11.5 * j + 0x1p-30 * j;
        ray.Values(alf, value, 257);
        for (int j = 0; j < 257; ++j)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value[j]), std::bit_cast<std::uint64_t>(ray(alf[j])))
                << u[0] << "," << u[1] << " at " << alf[j];
    }
}

TEST(RayAgainstPlainLine, LimitExactlyOnAScanPointInsideABlock)
{
    // Along (0, 1e-300) J is 1 at every step length at double precision, but
    // the gradient is not zero: the scan walks its points in blocks, and the
    // limit 600/1024 falls on the scan point s(600) inside one.
    const double point[2] = {0, 1e-300};
    const double step = 0x1p-10;
    RunContext plain = RunWith(0.000001, step, 601 * step);
    RunContext ray = plain;
    FindSegm(plain, LineFrom<PlainLine>(point));
    FindSegm(ray, LineFrom<Ray>(point));
    EXPECT_EQ(plain.a, 598 * step);
    EXPECT_EQ(plain.b, 600 * step);
    EXPECT_EQ(ray.a, plain.a);
    EXPECT_EQ(ray.b, plain.b);
}

TEST(RayAgainstPlainLine, LevelJumpsLandOnTheScanPointsOfRepeatedAddition)
{
    // Steps that fall on a rounding tie in [1, 2) or [0.5, 1): there the
    // first point of the binade may be odd and its increment differs from
    // the rest. The reference scan has a line function that costs nothing.
    const double steps[] = {
        (0x1p29 + 0.5) * 0x1p-52,
        (0x1p29 + 1.5) * 0x1p-52,
        (0x1p29 + 0x1p28 + 2.5) * 0x1p-52,
        (0x1p29 + 0x1p27 + 3.5) * 0x1p-52,
        (0x1p29 + 0.5) * 0x1p-53,
        (0x1p29 + 7.5) * 0x1p-53,
        0.1,
        0.3,
        0x1p-20,
    };
    const double areas[] = {0.75, 1.0, 1.5, 1.999999, 2.5};
    auto constant = [](double) { return 1.0; };
    for (double step : steps) {
        for (double area : areas) {
            Work reference;
            line::Counted<decltype(constant)> walked(constant, reference);
            line::Bracket expected{0, 0};
            ASSERT_TRUE(line::Scan(walked, step, area, expected));
            Work skipped;
            Ray level{0, 0, 0, 0};
            line::Counted<Ray> jumped(level, skipped);
            line::Bracket got{0, 0};
            ASSERT_TRUE(line::Scan(jumped, step, area, got));
            EXPECT_EQ(got.a, expected.a) << std::hexfloat << step << " " << area;
            EXPECT_EQ(got.b, expected.b) << std::hexfloat << step << " " << area;
            EXPECT_LT(skipped.made, 5000u);
        }
    }
}

// A typed function made in each way its walks can run: in its machine code
// (with the widest vectors and with AVX2's), in lanes round the code's
// blocks, and in lanes on the interpreter.
struct TypedKind {
    const char* name;
    TapeCode::Choice code;
};
const TypedKind kTypedKinds[] = {
    {"walks in code", {true, TapeCode::Vectors::kWidest, true}},
    {"walks in code, AVX2", {true, TapeCode::Vectors::kAvx2, true}},
    {"code's blocks", {true, TapeCode::Vectors::kWidest, false}},
    {"interpreted", {false, TapeCode::Vectors::kWidest, true}},
};

std::unique_ptr<TypedObjective> Typed(const char* text, const TypedKind& kind)
{
    TypedFunction t;
    std::string error;
    EXPECT_TRUE(MakeTypedFunction(text, std::nullopt, t, error)) << text << ": " << error;
    return std::make_unique<TypedObjective>(std::move(t), nullptr, text, kind.code);
}

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

::testing::AssertionResult SameState(const line::ScanState& got, const line::ScanState& want)
{
    if (SameBits(got.a, want.a) && SameBits(got.mid, want.mid) && SameBits(got.b, want.b) &&
        SameBits(got.Jmid, want.Jmid) && SameBits(got.Jb, want.Jb))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "state " << got.a << " " << got.mid << " " << got.b << " "
                                         << got.Jmid << " " << got.Jb << ", the scan's " << want.a << " " << want.mid
                                         << " " << want.b << " " << want.Jmid << " " << want.Jb;
}

// A walk of the scan along a typed function's ray from the state whose
// right end is the point s[start], through s[start + 1], ..., s[k] = first +
// k*spacing, at most most shifts, below lim.
struct TypedWalk {
    const char* text;
    double ray[4];
    double first, spacing;
    std::size_t start;
    std::uint64_t most;
    double lim;
};

// The walk as the scan makes it a point at a time: a shift into each point
// while the scan goes on, none into a point whose evaluation faults; and
// the evaluations the walk in blocks makes, eight a block, up to the block
// of the point where it ends or of its last point.
struct PlainWalk {
    line::ScanState w;
    std::uint64_t shifts, made;
};
PlainWalk WalkAPointAtATime(const TypedRay& J, const line::ScanState& from, const double* s, std::uint64_t most,
                            double lim)
{
    const line::GoOn goes{lim};
    PlainWalk plain{from, 0, 0};
    std::uint64_t end = most == 0 ? 0 : most - 1;  // the index of the point where the walk ends
    for (std::uint64_t i = 0; i < most; ++i) {
        const double v = J(s[1 + i]);
        if (!std::isfinite(v)) {
            end = i;
            break;
        }
        plain.w.Shift(s[1 + i], v);
        ++plain.shifts;
        if (!goes(plain.w)) {
            end = i;
            break;
        }
    }
    plain.made = (end / 8 + 1) * 8;
    return plain;
}

// Along x = p through p = 1, 2, ... (and smaller steps), the walks end where
// the scan a point at a time ends: at a rise in the first, a middle or a
// later block, at the limit inside a block, after the shifts allowed, at a
// point whose evaluation faults at the first point of the first block or
// of a later block or inside one, at a NaN, at a trial point that
// overflows; through the points made ahead and in a binade, in machine code
// and in lanes of every width, with the same state, shifts and evaluations
// made.
TEST(TypedWalk, EndsWhereTheScanAPointAtATimeEnds)
{
    const TypedWalk walks[] = {
        {"(x - 5.25)^2", {0, 0, -1, 0}, 0, 1, 2, 1000, 1e9},
        {"(x - 29.75)^2", {0, 0, -1, 0}, 0, 1, 2, 1000, 1e9},
        {"(x - 300.25)^2 + y", {0, 0, -1, 0}, 0, 1, 2, 1000, 1e9},
        {"(x - 1000)^2", {0, 0, -1, 0}, 0, 1, 2, 1000, 44.5},
        {"(x - 1000)^2", {0, 0, -1, 0}, 0, 1, 2, 3, 1e9},
        {"(x - 1000)^2", {0, 0, -1, 0}, 0, 1, 2, 8, 1e9},
        {"(x - 1000)^2", {0, 0, -1, 0}, 0, 1, 2, 9, 1e9},
        {"(x - 1000)^2", {0, 0, -1, 0}, 0, 1, 2, 50, 1e9},
        {"-1/(3 - x)", {0, 0, -1, 0}, 0, 1, 2, 1000, 1e9},      // -1/0 at the first point
        {"-1/(11 - x)", {0, 0, -1, 0}, 0, 1, 2, 1000, 1e9},     // at the first point of the second block
        {"-1/(19 - x)", {0, 0, -1, 0}, 0, 1, 2, 1000, 1e9},     // of the third
        {"-1/(18 - x)", {0, 0, -1, 0}, 0, 1, 2, 1000, 1e9},     // at the last of the second
        {"sqrt(12.5 - x)", {0, 0, -1, 0}, 0, 1, 2, 1000, 1e9},  // a NaN inside the second
        {"y + 1", {0, 0, -1e307, 0}, 0, 1, 2, 1000, 1e9},       // the trial point overflows at p = 18, the last
        {"(x - 1.0000001)^2", {0, 0, -1, 0}, 1, 0x1p-30, 2, 1000, 1e9},
        {"(x - 5)^2*(x + 1)", {0, 0, -1, 0}, 0, 0.125, 9, 1000, 1e9},
    };
    for (const TypedWalk& c : walks) {
        std::vector<double> s(c.start + 2000);
        for (std::size_t k = 0; k < s.size(); ++k)
            s[k] = c.first + static_cast<double>(k) * c.spacing;
        const auto reference = Typed(c.text, kTypedKinds[3]);
        const TypedRay plain_ray{reference.get(), c.ray[0], c.ray[1], c.ray[2], c.ray[3]};
        const line::ScanState from{s[c.start - 2], s[c.start - 1], s[c.start], plain_ray(s[c.start - 1]),
                                   plain_ray(s[c.start])};
        const PlainWalk plain = WalkAPointAtATime(plain_ray, from, s.data() + c.start, c.most, c.lim);
        for (const TypedKind& kind : kTypedKinds) {
            const auto f = Typed(c.text, kind);
            const TypedRay J{f.get(), c.ray[0], c.ray[1], c.ray[2], c.ray[3]};
            for (int width = 0; width < BlockWidths(); ++width) {
                UseBlockWidth(width);
                for (bool in_binade : {false, true}) {
                    SCOPED_TRACE(std::string(c.text) + ", " + kind.name + ", width " + std::to_string(width) +
                                 (in_binade ? ", in a binade" : ", points made ahead"));
                    line::ScanState w = from;
                    std::uint64_t made = 0;
                    const std::uint64_t k = in_binade
                                                ? J.BlocksInBinade(w, c.spacing, c.most, c.lim, made)
                                                : J.BlocksOfMadePoints(w, s.data() + c.start, c.most, c.lim, made);
                    EXPECT_EQ(k, plain.shifts);
                    EXPECT_TRUE(SameState(w, plain.w));
                    EXPECT_EQ(made, plain.made);
                }
            }
            UseBlockWidth(-1);
        }
    }
}

// Whole scans of the classics and of the random expressions, from points
// across the classics' windows and along rays of every kind: the same
// brackets, evaluations of the method and evaluations made, and the same
// faults, in machine code and in lanes of every width.
TEST(TypedWalk, ScansOfTheClassicsAndOfRandomFunctionsAreTheSameInCodeAndInLanes)
{
    struct Scanned {
        line::Bracket s;
        bool ok;
        Work w;
    };
    const auto scan = [](const TypedRay& J, double h, double Uoo) {
        Scanned r{{0, 0}, false, {}};
        line::Counted<TypedRay> counted(J, r.w);
        r.ok = line::Scan(counted, h, Uoo, r.s);
        return r;
    };
    const auto agree = [](const Scanned& got, const Scanned& want) {
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_TRUE(SameBits(got.s.a, want.s.a) && SameBits(got.s.b, want.s.b));
        EXPECT_EQ(got.w.made, want.w.made);
        EXPECT_EQ(got.w.method, want.w.method);
        EXPECT_EQ(got.w.stop, want.w.stop);
        EXPECT_EQ(got.w.fault, want.w.fault);
    };
    std::vector<const char*> texts;
    for (const Classic& c : Classics())
        texts.push_back(c.formula);
    for (int i = 0; i < kGeneratedCount; i += 9)
        texts.push_back(kGeneratedCases[i].text);
    std::uint64_t made = 0;
    for (const char* text : texts) {
        std::vector<std::unique_ptr<TypedObjective>> kinds;
        for (const TypedKind& kind : kTypedKinds)
            kinds.push_back(Typed(text, kind));
        const double starts[][2] = {{0.5, -1.5}, {2.75, 1.25}, {-3, 2}, {1e-3, 0.25}};
        for (const auto& u : starts) {
            double g[2];
            kinds[3]->Gradient(u, g);
            // Short scans, and long ones that walk binades.
            const double steps[][2] = {{0.01, 50}, {1e-5, 0.5}};
            for (const auto& [h, Uoo] : steps) {
                const Scanned want = scan(TypedRay{kinds[3].get(), u[0], u[1], g[0], g[1]}, h, Uoo);
                made += want.w.made;
                for (std::size_t k = 0; k < kinds.size(); ++k) {
                    const TypedRay J{kinds[k].get(), u[0], u[1], g[0], g[1]};
                    for (int width = 0; width < BlockWidths(); ++width) {
                        SCOPED_TRACE(std::string(text) + ", " + kTypedKinds[k].name + ", width " +
                                     std::to_string(width) + ", h " + std::to_string(h));
                        UseBlockWidth(width);
                        agree(scan(J, h, Uoo), want);
                    }
                    UseBlockWidth(-1);
                }
            }
        }
    }
    EXPECT_GT(made, 100000u);
}

}  // namespace
