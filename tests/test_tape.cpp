// The tape: random expressions against the same expressions compiled as C,
// on one point and on blocks of lanes of every width, the first fault of an
// evaluation against the trap's, and the tape's own form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bits.h"
#include "expression.h"
#include "fault_flags.h"
#include "generated_cases.h"
#include "tape.h"
#include "typed_function.h"

// The outputs of a tape at n points, a block of lanes at a time (the last
// block filled up with the first point), and the lanes that saw a result that
// was not finite, one flag a point.
struct LaneRun {
    std::vector<double> out;  // point by point, the outputs of each
    std::vector<bool> bad;
};

// The runner of the blocks, compiled with the lanes of each width, for the
// instruction set of its namespace.
#define DESCENT_LANE_RUN                                                                        \
    LaneRun Run(const Tape& tape, const std::vector<double>& xs, const std::vector<double>& ys) \
    {                                                                                           \
        const std::size_t outputs = tape.outputs.size();                                        \
        LaneTape eval(tape);                                                                    \
        LaneRun run;                                                                            \
        Lanes out[4 * kTapeParts];                                                              \
        for (std::size_t first = 0; first < xs.size(); first += kBlock) {                       \
            double bx[kBlock], by[kBlock];                                                      \
            for (int i = 0; i < kBlock; ++i) {                                                  \
                const std::size_t j = first + i < xs.size() ? first + i : 0;                    \
                bx[i] = xs[j];                                                                  \
                by[i] = ys[j];                                                                  \
            }                                                                                   \
            Lanes x[kTapeParts], y[kTapeParts];                                                 \
            std::memcpy(x, bx, sizeof x);                                                       \
            std::memcpy(y, by, sizeof y);                                                       \
            const unsigned mask = eval.Eval(x, y, out);                                         \
            for (int i = 0; i < kBlock && first + i < xs.size(); ++i) {                         \
                for (std::size_t k = 0; k < outputs; ++k)                                       \
                    run.out.push_back(out[k * kTapeParts + i / kLanes][i % kLanes]);            \
                run.bad.push_back(((mask >> i) & 1) != 0);                                      \
            }                                                                                   \
        }                                                                                       \
        return run;                                                                             \
    }

// The lane evaluator for each width and block, compiled for the baseline
// instruction set (which lowers the wider vectors to its own), and for AVX2
// and AVX-512 where the processor has them.
#pragma GCC diagnostic ignored "-Wpsabi"
#define DESCENT_LANES(name, lanes, block)                         \
    namespace name {                                              \
    typedef double Lanes __attribute__((vector_size(8 * lanes))); \
    constexpr int kLanes = lanes;                                 \
    constexpr int kBlock = block;                                 \
    }
DESCENT_LANES(lanes2, 2, 2)
namespace lanes2 {
#include "tape_lanes.inc"
DESCENT_LANE_RUN
}  // namespace lanes2
DESCENT_LANES(sse2, 2, 8)
namespace sse2 {
#include "tape_lanes.inc"
DESCENT_LANE_RUN
}  // namespace sse2
DESCENT_LANES(lanes4, 4, 8)
namespace lanes4 {
#include "tape_lanes.inc"
DESCENT_LANE_RUN
}  // namespace lanes4
DESCENT_LANES(lanes8, 8, 8)
namespace lanes8 {
#include "tape_lanes.inc"
DESCENT_LANE_RUN
}  // namespace lanes8
#if defined(__x86_64__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
DESCENT_LANES(avx2, 4, 8)
namespace avx2 {
#include "tape_lanes.inc"
DESCENT_LANE_RUN
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq"))), apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
#endif
DESCENT_LANES(avx512, 8, 8)
namespace avx512 {
#include "tape_lanes.inc"
DESCENT_LANE_RUN
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

namespace {

bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || BitCast<std::uint64_t>(a) == BitCast<std::uint64_t>(b);
}

struct Width {
    const char* name;
    LaneRun (*run)(const Tape&, const std::vector<double>&, const std::vector<double>&);
    bool available;
};

std::vector<Width> Widths()
{
    std::vector<Width> widths = {
        {"blocks of 2 in 2 lanes", lanes2::Run, true},
        {"blocks of 8 in 2 lanes", sse2::Run, true},
        {"blocks of 8 in 4 lanes", lanes4::Run, true},
        {"blocks of 8 in 8 lanes", lanes8::Run, true},
    };
#if defined(__x86_64__)
    widths.push_back({"blocks of 8 in 4 lanes, AVX2", avx2::Run, __builtin_cpu_supports("avx2") != 0});
    widths.push_back({"blocks of 8 in 8 lanes, AVX-512", avx512::Run,
                      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")});
#endif
    return widths;
}

// Points of every kind: small and large, of either sign, zeros, and random
// ones in [-4, 4].
void Points(std::vector<double>& xs, std::vector<double>& ys)
{
    const double fixed[][2] = {{0.5, 0.25},   {-1.5, 2}, {3, -0.75},  {0, 0},          {-0.0, 1}, {1e-3, 7},
                               {-2.25, -3.5}, {10, 0.1}, {1e5, -1e5}, {1e-200, 1e200}, {1, 1},    {-1, 1}};
    for (const auto& p : fixed) {
        xs.push_back(p[0]);
        ys.push_back(p[1]);
    }
    std::uint64_t s = 99;
    for (int i = 0; i < 21; ++i) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        xs.push_back(static_cast<double>(s >> 11) * 0x1p-50 - 4);
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        ys.push_back(static_cast<double>(s >> 11) * 0x1p-50 - 4);
    }
}

// Each random expression, read and compiled, gives at every point the bits
// of the same expression written as C by the generator and of the C the
// library prints; every width of lanes gives the scalar bits, and its lanes
// that saw a value that is not finite are those whose scalar evaluation
// faulted.
TEST(TapeAgainstC, RandomExpressionsGiveTheBitsOfTheirC)
{
    std::vector<double> xs, ys;
    Points(xs, ys);
    const std::vector<Width> widths = Widths();
    int faulted = 0, compared = 0;
    for (int i = 0; i < kGeneratedCount; ++i) {
        const GeneratedCase& c = kGeneratedCases[i];
        ASSERT_STREQ(c.error, "") << c.text;
        Graph g;
        int root = -1;
        std::string error;
        ASSERT_TRUE(Parse(c.text, g, root, error)) << c.text << ": " << error;
        const Tape tape = Compile(g, {root});
        TapeEvaluator eval(tape);
        std::vector<double> scalar;
        std::vector<bool> faults;
        for (std::size_t p = 0; p < xs.size(); ++p) {
            double v;
            const Fault fault = eval.Eval(xs[p], ys[p], &v);
            scalar.push_back(v);
            faults.push_back(fault != Fault::kNone);
            faulted += fault != Fault::kNone;
            ++compared;
            const double cv = c.c(xs[p], ys[p]), pv = c.printed(xs[p], ys[p]);
            ASSERT_TRUE(Same(v, cv)) << c.text << " at " << xs[p] << ", " << ys[p] << ": " << v << ", C " << cv;
            ASSERT_TRUE(Same(v, pv)) << c.text << " at " << xs[p] << ", " << ys[p] << ": " << v << ", printed C " << pv
                                     << "\n"
                                     << CText(g, root);
            // Without a fault the value is finite.
            ASSERT_TRUE(fault != Fault::kNone || std::isfinite(v)) << c.text;
        }
        for (const Width& w : widths) {
            if (!w.available)
                continue;
            const LaneRun run = w.run(tape, xs, ys);
            for (std::size_t p = 0; p < xs.size(); ++p) {
                ASSERT_TRUE(Same(run.out[p], scalar[p]))
                    << w.name << ": " << c.text << " at " << xs[p] << ", " << ys[p];
                ASSERT_EQ(run.bad[p], faults[p]) << w.name << ": " << c.text << " at " << xs[p] << ", " << ys[p];
            }
        }
        // The text printed reads back as the same node.
        int again = -1;
        ASSERT_TRUE(Parse(Text(g, root), g, again, error)) << c.text << ": " << Text(g, root) << ": " << error;
        ASSERT_EQ(again, root) << c.text << ": " << Text(g, root);
    }
    // The random expressions fault often enough, and not always, for the
    // comparison of the faults to mean something.
    EXPECT_GT(faulted, compared / 20);
    EXPECT_LT(faulted, compared / 2);
}

// The first fault, in the order the C of the expression computes it, and its
// kind, as the trap names it.
struct FaultCase {
    const char* text;
    double x, y;
    Fault fault;
};

const FaultCase kFaults[] = {
    {"log(x)", -1, 0, Fault::kDomain},
    {"log(x)", 0, 0, Fault::kDivideByZero},
    {"log(x)", 1, 0, Fault::kNone},
    {"1/x", 0, 0, Fault::kDivideByZero},
    {"1/x", -0.0, 0, Fault::kDivideByZero},
    {"x/y", 0, 0, Fault::kDomain},
    {"0/0", 1, 1, Fault::kDomain},
    {"1/0", 1, 1, Fault::kDivideByZero},
    {"x/y", 1e300, 1e-300, Fault::kOverflow},
    {"exp(x)", 1000, 0, Fault::kOverflow},
    {"exp(x)", -1000, 0, Fault::kNone},
    {"sinh(x)", -1000, 0, Fault::kOverflow},
    {"cosh(x)", 1000, 0, Fault::kOverflow},
    {"sqrt(x)", -1, 0, Fault::kDomain},
    {"sqrt(x)", -0.0, 0, Fault::kNone},
    {"x^-2", 0, 0, Fault::kDivideByZero},
    {"x^-2", 1e-200, 0, Fault::kDivideByZero},  // the square underflows to 0
    {"x^-2", 1e-160, 0, Fault::kOverflow},      // a subnormal square: 1 over it overflows
    {"x^-2", 1e200, 0, Fault::kOverflow},       // the square overflows though 1 over it is 0
    {"x^3", 1e150, 0, Fault::kOverflow},
    {"x^64", 2, 0, Fault::kNone},
    {"x^64", 1e5, 0, Fault::kOverflow},
    {"(x*1e300)*1e300", 1, 0, Fault::kOverflow},
    {"x - 1e308 - 1e308", -1e308, 0, Fault::kOverflow},
    {"x^y", 0, -1, Fault::kDivideByZero},
    {"x^y", -0.0, -3, Fault::kDivideByZero},
    {"x^y", -8, 0.5, Fault::kDomain},
    {"x^y", 10, 400, Fault::kOverflow},
    {"x^0.5", -1, 0, Fault::kDomain},
    {"log(x)^0", -1, 0, Fault::kNone},  // 1, whatever the base
    {"tan(x) + atan(x) + tanh(x) + sin(x) + cos(x)", 1e300, 0, Fault::kNone},
    // The first fault in the order of evaluation: the left operand fully
    // before the right one.
    {"log(x - 2) + x*1e308*10", 1, 0, Fault::kDomain},
    {"x*1e308*10 + log(x - 2)", 1, 0, Fault::kOverflow},
    {"sqrt(-x) + 1/(x - 1)", 1, 0, Fault::kDomain},
    {"1/(x - 1) + sqrt(-x)", 1, 0, Fault::kDivideByZero},
    {"exp(y)*log(x)", 0, 1000, Fault::kOverflow},
    {"log(x)*exp(y)", 0, 1000, Fault::kDivideByZero},
    // A fault that a later operation hides still counts.
    {"atan(exp(x))", 1000, 0, Fault::kOverflow},
    {"1/exp(x)", 1000, 0, Fault::kOverflow},
};

TEST(TapeFaults, FirstFaultAndItsKindAsTheTrapNamesIt)
{
    const std::vector<Width> widths = Widths();
    for (const FaultCase& f : kFaults) {
        Graph g;
        int root = -1;
        std::string error;
        ASSERT_TRUE(Parse(f.text, g, root, error)) << f.text << ": " << error;
        const Tape tape = Compile(g, {root});
        TapeEvaluator eval(tape);
        double v;
#ifdef DESCENT_FAULT_FLAGS
        // The hardware's flags of the same operations hold the kind named.
        ClearFaults();
#endif
        const Fault fault = eval.Eval(f.x, f.y, &v);
#ifdef DESCENT_FAULT_FLAGS
        const int raised = RaisedFaults();
        if (f.fault == Fault::kNone) {
            EXPECT_EQ(raised, 0) << f.text;
        } else {
            EXPECT_NE(raised & FaultFlag(f.fault), 0) << f.text;
        }
        ClearFaults();
#endif
        EXPECT_EQ(FaultName(fault), std::string(FaultName(f.fault))) << f.text << " at " << f.x << ", " << f.y;
        // In a block of lanes, the lane of the point, and the others as at
        // (0.5, 0.5): no fault but of constants.
        double benign;
        const bool others = eval.Eval(0.5, 0.5, &benign) != Fault::kNone;
        std::vector<double> xs(11, 0.5), ys(11, 0.5);
        xs[5] = f.x;
        ys[5] = f.y;
        for (const Width& w : widths) {
            if (!w.available)
                continue;
            const LaneRun run = w.run(tape, xs, ys);
            for (std::size_t p = 0; p < xs.size(); ++p)
                EXPECT_EQ(run.bad[p], p == 5 ? f.fault != Fault::kNone : others)
                    << w.name << ": " << f.text << ", lane " << p;
            EXPECT_TRUE(Same(run.out[5], v)) << w.name << ": " << f.text;
        }
    }
}

TEST(TapeFaults, NamesAreTheReportsKinds)
{
    EXPECT_STREQ(FaultName(Fault::kDomain), "Domain");
    EXPECT_STREQ(FaultName(Fault::kDivideByZero), "Divide by 0");
    EXPECT_STREQ(FaultName(Fault::kOverflow), "Overflow");
    EXPECT_STREQ(FaultName(Fault::kNone), "");
    for (Fault f : {Fault::kDomain, Fault::kDivideByZero, Fault::kOverflow})
        EXPECT_STREQ(FaultKindOfFlags(FaultFlag(f)), FaultName(f));
}

// How a user reads the computation: Jn's tape, line by line, with its slots
// used again where a value is dead.
TEST(TapeForm, JnIsSixOperationsOverFiveSlots)
{
    TypedFunction jn;
    std::string error;
    ASSERT_TRUE(MakeTypedFunction("(y - x^2)^2 + (1 - x^2)^2", std::nullopt, jn, error)) << error;
    EXPECT_EQ(TapeText(jn.value, {"f"}),
              "1: s3 = x * x\n"
              "2: s4 = y - s3\n"
              "3: s4 = s4 * s4\n"
              "4: s3 = 1 - s3\n"
              "5: s3 = s3 * s3\n"
              "6: s3 = s4 + s3\n"
              "f = s3\n");
    EXPECT_EQ(jn.value.slots, 5);
    EXPECT_EQ(TapeText(jn.gradient, {"gx", "gy"}),
              "1: s4 = x * x\n"
              "2: s5 = y - s4\n"
              "3: s5 = 2 * s5\n"
              "4: s6 = 2 * x\n"
              "5: s6 = -s6\n"
              "6: s7 = s5 * s6\n"
              "7: s4 = 1 - s4\n"
              "8: s4 = 2 * s4\n"
              "9: s4 = s4 * s6\n"
              "10: s4 = s7 + s4\n"
              "gx = s4\n"
              "gy = s5\n");
    Graph g;
    int root = -1;
    ASSERT_TRUE(Parse("sin(x)^5*x^-3 + y^y + abs(-y)", g, root, error));
    EXPECT_EQ(TapeText(Compile(g, {root, kZero})),
              "1: s4 = sin(x)\n"
              "2: s4 = s4^5\n"
              "3: s5 = x^3\n"
              "4: s5 = 1 / s5\n"
              "5: s4 = s4 * s5\n"
              "6: s5 = pow(y, y)\n"
              "7: s4 = s4 + s5\n"
              "8: s5 = -y\n"
              "9: s5 = abs(s5)\n"
              "10: s4 = s4 + s5\n"
              "out1 = s4\n"
              "out2 = 0\n");
}

TEST(TapeForm, SlotsAreUsedAgainAndOutputsShareOneTape)
{
    // A long sum needs two slots of work, whatever its length.
    std::string sum = "x";
    for (int i = 2; i < 300; ++i)
        sum += " + " + std::to_string(i) + "*x*y";
    Graph g;
    int f = -1;
    std::string error;
    ASSERT_TRUE(Parse(sum, g, f, error)) << error;
    const Tape tape = Compile(g, {f});
    EXPECT_EQ(tape.slots - static_cast<int>(tape.initial.size()), 2);
    // The function and its gradient in one tape give what each gives alone,
    // the Zero component +0.
    ASSERT_TRUE(Parse("sin(x)*exp(x) + x^3", g, f, error)) << error;
    const int gx = Derive(g, f, Op::kX), gy = Derive(g, f, Op::kY);
    ASSERT_EQ(gy, kZero);
    const Tape both = Compile(g, {f, gx, gy}), value = Compile(g, {f}), gradient = Compile(g, {gx, gy});
    TapeEvaluator eb(both), ev(value), eg(gradient);
    for (double x : {-2.0, 0.0, 0.3, 7.5}) {
        double b[3], v, d[2];
        eb.Eval(x, 1, b);
        ev.Eval(x, 1, &v);
        eg.Eval(x, 1, d);
        EXPECT_TRUE(Same(b[0], v) && Same(b[1], d[0]) && Same(b[2], d[1])) << x;
        EXPECT_TRUE(Same(b[2], 0.0)) << x;
    }
    EXPECT_LT(both.code.size(), value.code.size() + gradient.code.size());
}

}  // namespace
