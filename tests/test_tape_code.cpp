// The tape's machine code against the interpreter, bit for bit and fault for
// fault: on the random expressions, their derived gradients and the
// classics, at one point, along rays, at blocks of points along rays and at
// all the outputs of a gradient; at points where faults happen, hidden or
// not; with more values than registers, across library calls, from many
// threads; and at the limits, where the interpreter takes over. The walks of
// a scan against the same walk written plainly on the interpreter, and the
// call along a ray keeping the caller's registers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "bits.h"
#include "classics.h"
#include "expression.h"
#include "fault_flags.h"
#include "generated_cases.h"
#include "machine_code.h"
#include "problem.h"
#include "tape.h"
#include "tape_code.h"
#include "typed_function.h"

namespace {

bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || BitCast<std::uint64_t>(a) == BitCast<std::uint64_t>(b);
}

// Machine code where this processor runs it, its blocks in the widest
// registers and in AVX2's, and the interpreter behind the same calls: all
// must give the interpreter's answers.
struct Kind {
    const char* name;
    TapeCode (*make)(const Tape&);
    bool compiled;  // where the processor has AVX2
    bool wide;      // where it has AVX-512
};
const Kind kKinds[] = {
    {"code", [](const Tape& t) { return TapeCode::Make(t); }, true, true},
    {"code, AVX2 blocks", [](const Tape& t) { return TapeCode::Make(t, TapeCode::Vectors::kAvx2); }, true, false},
    {"interpreted", TapeCode::Interpreted, false, false},
};

struct Point {
    double x, y;
};

// Points of every kind: small and large, of either sign, zeros, and random
// ones in [-4, 4].
std::vector<Point> Points()
{
    std::vector<Point> p = {{0.5, 0.25},   {-1.5, 2}, {3, -0.75},  {0, 0},          {-0.0, 1}, {1e-3, 7},
                            {-2.25, -3.5}, {10, 0.1}, {1e5, -1e5}, {1e-200, 1e200}, {1, 1},    {-1, 1}};
    std::uint64_t s = 7;
    const auto next = [&] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * 0x1p-50 - 4;
    };
    for (int i = 0; i < 20; ++i) {
        const double x = next();
        p.push_back({x, next()});
    }
    return p;
}

// Rays through the points: gradients of several sizes, one that makes the
// trial point overflow, and step lengths of either sign.
const double kGradients[][2] = {{0.5, -0.25}, {3, 7}, {-1e-3, 2}, {1e300, -1e300}};
const double kSteps[TapeCode::kBlock] = {0, 0.125, -0.25, 1, 2.5, 1e-8, 1e10, -3};

// The interpreter at (x, y): its outputs, and whether it faulted, x or y
// not finite counting as a fault.
struct Answer {
    std::vector<double> out;
    bool faulted;
};
Answer Interpret(TapeEvaluator& eval, const Tape& tape, double x, double y)
{
    Answer a;
    a.out.resize(tape.outputs.size());
    a.faulted = eval.Eval(x, y, a.out.data()) != Fault::kNone || !std::isfinite(x) || !std::isfinite(y);
    return a;
}

// Every call of code against the interpreter at the points, and at blocks
// along the rays through them; counts the evaluations that faulted.
::testing::AssertionResult Agrees(const TapeCode& code, const std::vector<Point>& points, int* faulted = nullptr)
{
    const Tape& tape = code.tape();
    TapeEvaluator eval(tape);
    for (const Point& p : points) {
        const Answer want = Interpret(eval, tape, p.x, p.y);
        if (faulted != nullptr)
            *faulted += want.faulted;
        bool f = false;
        const double v = code.Value(p.x, p.y, f);
        if (!Same(v, want.out[0]) || f != want.faulted)
            return ::testing::AssertionFailure() << "value at " << p.x << ", " << p.y << ": " << v << " faulted " << f
                                                 << ", interpreter " << want.out[0] << " faulted " << want.faulted;
        if (!Same(code.Value(p.x, p.y), v))
            return ::testing::AssertionFailure() << "value without its fault at " << p.x << ", " << p.y;
        std::vector<double> out(tape.outputs.size());
        f = code.Outputs(p.x, p.y, out.data());
        for (std::size_t i = 0; i < out.size(); ++i)
            if (!Same(out[i], want.out[i]) || f != want.faulted)
                return ::testing::AssertionFailure()
                       << "output " << i << " at " << p.x << ", " << p.y << ": " << out[i] << " faulted " << f
                       << ", interpreter " << want.out[i] << " faulted " << want.faulted;
        for (const auto& g : kGradients) {
            const double ray[4] = {p.x, p.y, g[0], g[1]};
            double J[TapeCode::kBlock];
            const unsigned mask = code.Block(kSteps, ray, J);
            for (int i = 0; i < TapeCode::kBlock; ++i) {
                const double x = TrialCoordinate(ray[0], ray[2], kSteps[i]);
                const double y = TrialCoordinate(ray[1], ray[3], kSteps[i]);
                const Answer lane = Interpret(eval, tape, x, y);
                const bool bit = (mask >> i) & 1;
                if (!Same(J[i], lane.out[0]) || bit != lane.faulted)
                    return ::testing::AssertionFailure()
                           << "block lane " << i << " at " << x << ", " << y << ": " << J[i] << " faulted " << bit
                           << ", interpreter " << lane.out[0] << " faulted " << lane.faulted;
                // The same point along the ray, a NaN where it faulted.
                const double along = code.ValueAlong(kSteps[i], ray[0], ray[1], ray[2], ray[3]);
                if (lane.faulted ? !std::isnan(along) : !Same(along, lane.out[0]))
                    return ::testing::AssertionFailure()
                           << "along the ray at " << kSteps[i] << ": " << along << ", interpreter " << lane.out[0]
                           << " faulted " << lane.faulted;
            }
            if (mask >> TapeCode::kBlock)
                return ::testing::AssertionFailure() << "block mask past its points: " << mask;
            // Many step lengths, whole blocks and a rest: the values up to
            // the first point that faulted, and its index.
            for (std::size_t n : {std::size_t{43}, std::size_t{8}, std::size_t{3}}) {
                std::vector<double> steps(n), values(n);
                for (std::size_t i = 0; i < n; ++i)
                    steps[i] = kSteps[i % TapeCode::kBlock] * static_cast<double>(1 + i / TapeCode::kBlock);
                const std::size_t at = code.Values(steps.data(), n, ray, values.data());
                std::size_t want_at = n;
                for (std::size_t i = 0; i < n; ++i) {
                    const double x = TrialCoordinate(ray[0], ray[2], steps[i]);
                    const double y = TrialCoordinate(ray[1], ray[3], steps[i]);
                    const Answer point = Interpret(eval, tape, x, y);
                    if (point.faulted) {
                        want_at = i;
                        break;
                    }
                    if (!Same(values[i], point.out[0]))
                        return ::testing::AssertionFailure()
                               << "values, point " << i << " of " << n << " at " << x << ", " << y << ": " << values[i]
                               << ", interpreter " << point.out[0];
                }
                if (at != want_at)
                    return ::testing::AssertionFailure()
                           << "values of " << n << " faulted first at " << at << ", the interpreter at " << want_at;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

Tape ValueTape(const char* text, Graph& g, int& f)
{
    std::string error;
    EXPECT_TRUE(Parse(text, g, f, error)) << text << ": " << error;
    return Compile(g, {f});
}

// Each random expression and its derived gradient, compiled, gives the
// interpreter's bits and faults everywhere, with and without machine code.
TEST(TapeCode, RandomExpressionsAndTheirGradientsGiveTheInterpretersBits)
{
    const std::vector<Point> points = Points();
    int faulted = 0, compared = 0;
    for (const Kind& kind : kKinds) {
        for (int i = 0; i < kGeneratedCount; ++i) {
            const GeneratedCase& c = kGeneratedCases[i];
            Graph g;
            int f = -1;
            const Tape value = ValueTape(c.text, g, f);
            const int gx = Derive(g, f, Op::kX), gy = Derive(g, f, Op::kY);
            const Tape gradient = Compile(g, {gx, gy});
            const TapeCode code = kind.make(value), derived = kind.make(gradient);
            EXPECT_EQ(code.Ready(), kind.compiled && x64::HasAvx2()) << c.text;
            EXPECT_EQ(derived.Ready(), kind.compiled && x64::HasAvx2()) << c.text;
            EXPECT_EQ(code.Wide(), kind.wide && x64::HasAvx512()) << c.text;
            EXPECT_TRUE(Agrees(code, points, &faulted)) << kind.name << ": " << c.text << "\n" << TapeText(value);
            EXPECT_TRUE(Agrees(derived, points)) << kind.name << ": gradient of " << c.text << "\n"
                                                 << TapeText(gradient);
            compared += static_cast<int>(points.size());
        }
    }
    // Faults happen often enough, and not always, for their comparison to
    // mean something.
    EXPECT_GT(faulted, compared / 20);
    EXPECT_LT(faulted, compared / 2);
}

// Faults, and above all those that a later operation hides: the value comes
// out finite, and the evaluation still faulted.
struct FaultCase {
    const char* text;
    double x, y;
    bool faulted;
};
const FaultCase kFaults[] = {
    {"log(x)", -1, 0, true},
    {"log(x)", 0, 0, true},
    {"sqrt(x) + 1", -1, 0, true},
    {"x/y", 0, 0, true},
    {"1/x", -0.0, 0, true},
    {"atan(exp(x))", 1000, 0, true},  // atan(inf) = pi/2
    {"atan(exp(x))", 700, 0, false},
    {"1/exp(x)", 1000, 0, true},         // 1/inf = 0
    {"exp(-exp(x))", 1000, 0, true},     // exp(-inf) = 0
    {"tanh(1/x) + y", 0, 2, true},       // tanh(inf) = 1
    {"(1/x)^y", 0, 0, true},             // pow(inf, 0) = 1
    {"1^log(x)", -1, 0, true},           // pow(1, NaN) = 1
    {"y^(x*1e308*10)", 0.5, 0.5, true},  // pow(0.5, inf) = 0
    {"x^-2", 1e200, 0, true},            // 1/(x*x) with x*x = inf
    {"x^-2", 1e-200, 0, true},           // x*x = 0
    {"x^-3 + y", 1e-100, 0, false},
    {"x^5", 1e100, 0, true},
    {"sin(x) + cos(y) + tan(x)", 1e300, -1e300, false},
    {"sinh(x) - cosh(y)", -800, 0, true},
    {"x*0 + y", 1e308, 1, false},
    {"(x*1e300)*0 + y", 1e10, 1, true},  // inf*0
    {"log(x - 2) + x*1e308*10", 1, 0, true},
};

TEST(TapeCode, FaultsAreFoundWhereTheyHideAndTheFlagsAreTheInterpreters)
{
    for (const Kind& kind : kKinds) {
        for (const FaultCase& f : kFaults) {
            Graph g;
            int root = -1;
            const Tape tape = ValueTape(f.text, g, root);
            const TapeCode code = kind.make(tape);
            TapeEvaluator eval(tape);
            double want;
            EXPECT_EQ(eval.Eval(f.x, f.y, &want) != Fault::kNone, f.faulted) << f.text;
            bool faulted = false;
#ifdef DESCENT_FAULT_FLAGS
            ClearFaults();
            eval.Eval(f.x, f.y, &want);
            const int flags = RaisedFaults();
            ClearFaults();
#endif
            const double v = code.Value(f.x, f.y, faulted);
#ifdef DESCENT_FAULT_FLAGS
            EXPECT_EQ(RaisedFaults(), flags) << kind.name << ": " << f.text;
            ClearFaults();
#endif
            EXPECT_TRUE(Same(v, want)) << kind.name << ": " << f.text;
            EXPECT_EQ(faulted, f.faulted) << kind.name << ": " << f.text;
            EXPECT_EQ(code.FaultAt(f.x, f.y), eval.Eval(f.x, f.y, &want)) << f.text;
            // In a block, at the point's lane (the step 0), with the
            // interpreter's flags.
            const double ray[4] = {f.x, f.y, 0.25, -0.5};
            const double steps[TapeCode::kBlock] = {1, 2, 0.5, 0, -1, 3, 0.75, 1e-3};
            double J[TapeCode::kBlock];
            unsigned mask = 0;
#ifdef DESCENT_FAULT_FLAGS
            ClearFaults();
#endif
            for (int i = 0; i < TapeCode::kBlock; ++i) {
                const double x = TrialCoordinate(ray[0], ray[2], steps[i]);
                const double y = TrialCoordinate(ray[1], ray[3], steps[i]);
                mask |= (eval.Eval(x, y, &want) != Fault::kNone ? 1u : 0u) << i;
            }
#ifdef DESCENT_FAULT_FLAGS
            const int block_flags = RaisedFaults();
            ClearFaults();
#endif
            EXPECT_EQ(code.Block(steps, ray, J), mask) << kind.name << ": " << f.text;
#ifdef DESCENT_FAULT_FLAGS
            EXPECT_EQ(RaisedFaults(), block_flags) << kind.name << ": " << f.text;
            ClearFaults();
#endif
            EXPECT_EQ((mask >> 3) & 1, f.faulted ? 1u : 0u) << f.text;
            eval.Eval(f.x, f.y, &want);
            EXPECT_TRUE(Same(J[3], want)) << kind.name << ": " << f.text;
        }
    }
}

// The trial point's own overflow is a fault of the evaluation even where
// the expression hides it or does not read the coordinate, and x and y that
// are not finite are faults at one point too.
TEST(TapeCode, TrialPointsThatOverflowAreFaults)
{
    for (const Kind& kind : kKinds) {
        for (const char* text : {"atan(x)", "y", "x + y", "2", "tanh(y)*x^-1"}) {
            Graph g;
            int f = -1;
            const TapeCode code = kind.make(ValueTape(text, g, f));
            const double ray[4] = {1, 1, 1e300, -1e300};
            const double steps[TapeCode::kBlock] = {0, 1, 1e10, -1e10, 0.5, 1e9, 2, 1e300};
            double J[TapeCode::kBlock];
            const unsigned mask = code.Block(steps, ray, J);
            EXPECT_EQ(mask, (1u << 2) | (1u << 3) | (1u << 5) | (1u << 7)) << kind.name << ": " << text;
            bool faulted = false;
            code.Value(INFINITY, 0, faulted);
            EXPECT_TRUE(faulted) << kind.name << ": " << text;
            code.Value(0, NAN, faulted);
            EXPECT_TRUE(faulted) << kind.name << ": " << text;
            code.Value(0, 1, faulted);
            EXPECT_EQ(faulted, std::string(text) == "tanh(y)*x^-1") << kind.name << ": " << text;
        }
    }
}

// A result that nothing reads is tested too: a tape that the compiler of
// expressions would not make, with a dead product.
TEST(TapeCode, AResultNothingReadsStillFaults)
{
    Tape tape;
    tape.initial = {0, 0};
    tape.slots = 3;
    tape.code = {{Op::kMul, 0, 2, Tape::kX, Tape::kX}, {Op::kAdd, 0, 2, Tape::kY, Tape::kY}};
    tape.outputs = {2};
    for (const Kind& kind : kKinds) {
        const TapeCode code = kind.make(tape);
        bool faulted = false;
        EXPECT_EQ(code.Value(1e200, 1, faulted), 2.0) << kind.name;
        EXPECT_TRUE(faulted) << kind.name;
        EXPECT_EQ(code.Value(1e100, 1, faulted), 2.0) << kind.name;
        EXPECT_FALSE(faulted) << kind.name;
    }
}

// Right-nested products keep every left factor alive while the right one is
// computed: more values than registers, held across library calls, in
// registers and in the frame; and the gradients of the same.
TEST(TapeCode, MoreValuesThanRegistersAcrossLibraryCalls)
{
    std::vector<std::string> texts;
    for (const char* inner : {"sin(x + y)", "y^x", "x", "atan(y)*exp(x/8)"}) {
        std::string t = inner;
        for (int i = 24; i >= 1; --i)
            t = "(x*" + std::to_string(i) + " + y^" + std::to_string(i % 5) + (i % 3 ? " + cos(x*y)" : "") + ")*(" + t +
                ")";
        texts.push_back(t);
    }
    // x and y read once each, where many values are live: the trial
    // point's coordinates get no register.
    std::string t = "cos(y)";
    for (int i = 20; i >= 1; --i)
        t = "(sin(x) + " + std::to_string(i) + ")*(" + t + ")";
    texts.push_back(t);
    const std::vector<Point> points = Points();
    for (const std::string& text : texts) {
        Graph g;
        int f = -1;
        const Tape value = ValueTape(text.c_str(), g, f);
        const Tape gradient = Compile(g, {Derive(g, f, Op::kX), Derive(g, f, Op::kY)});
        EXPECT_GT(value.slots - static_cast<int>(value.initial.size()), 16) << text;
        for (const Kind& kind : kKinds) {
            const TapeCode code = kind.make(value), derived = kind.make(gradient);
            EXPECT_EQ(code.Ready(), kind.compiled && x64::HasAvx2()) << text;
            EXPECT_TRUE(Agrees(code, points)) << kind.name << ": " << text;
            EXPECT_TRUE(Agrees(derived, points)) << kind.name << ": gradient of " << text;
        }
    }
}

// The classics and their derived gradients, over their windows.
TEST(TapeCode, ClassicsGiveTheInterpretersBits)
{
    for (const Classic& c : Classics()) {
        TypedFunction t;
        std::string error;
        ASSERT_TRUE(MakeTypedFunction(c.formula, std::nullopt, t, error)) << c.name << ": " << error;
        std::vector<Point> points;
        for (int i = 0; i <= 12; ++i)
            for (int j = 0; j <= 12; ++j)
                points.push_back({c.x_min + (c.x_max - c.x_min) * i / 12, c.y_min + (c.y_max - c.y_min) * j / 12});
        for (const Kind& kind : kKinds) {
            EXPECT_TRUE(Agrees(kind.make(t.value), points)) << kind.name << ": " << c.name;
            EXPECT_TRUE(Agrees(kind.make(t.gradient), points)) << kind.name << ": gradient of " << c.name;
        }
    }
}

// Jn typed with its gradient typed gives the built-in's bits: its value, on
// the ray's blocks, and its gradient.
TEST(TapeCode, TypedJnIsTheBuiltIn)
{
    TypedFunction jn;
    std::string error;
    ASSERT_TRUE(
        MakeTypedFunction("(y - x^2)^2 + (1 - x^2)^2", "-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2", jn, error))
        << error;
    for (const Kind& kind : kKinds) {
        const TapeCode value = kind.make(jn.value), gradient = kind.make(jn.gradient);
        for (const Point& p : Points()) {
            EXPECT_EQ(BitCast<std::uint64_t>(value.Value(p.x, p.y)), BitCast<std::uint64_t>(JnAt(p.x, p.y)))
                << kind.name << " at " << p.x << ", " << p.y;
            const double u[2] = {p.x, p.y};
            double want[2], got[2];
            JgAt(u, want);
            gradient.Outputs(p.x, p.y, got);
            EXPECT_EQ(BitCast<std::uint64_t>(got[0]), BitCast<std::uint64_t>(want[0])) << kind.name;
            EXPECT_EQ(BitCast<std::uint64_t>(got[1]), BitCast<std::uint64_t>(want[1])) << kind.name;
            const double ray[4] = {p.x, p.y, want[0], want[1]};
            double J[TapeCode::kBlock];
            value.Block(kSteps, ray, J);
            for (int i = 0; i < TapeCode::kBlock; ++i) {
                const double x = TrialCoordinate(p.x, want[0], kSteps[i]), y = TrialCoordinate(p.y, want[1], kSteps[i]);
                EXPECT_EQ(BitCast<std::uint64_t>(J[i]), BitCast<std::uint64_t>(JnAt(x, y))) << kind.name;
            }
        }
    }
}

// Many threads evaluate one compiled function at once: the code keeps no
// state, and every thread gets the answers of one.
TEST(TapeCode, ManyThreadsAtOnceGetTheSameAnswers)
{
    Graph g;
    int f = -1;
    const Tape tape = ValueTape("atan(x*y)*(y + 1)*((x - 2)*(sin(y) + x^3)) + log(abs(x) + 1)^y", g, f);
    const TapeCode code = TapeCode::Make(tape);
    const std::vector<Point> points = Points();
    std::vector<double> want;
    for (const Point& p : points)
        want.push_back(code.Value(p.x, p.y));
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                for (std::size_t i = 0; i < points.size(); ++i) {
                    wrong[static_cast<std::size_t>(t)] += !Same(code.Value(points[i].x, points[i].y), want[i]);
                    const double ray[4] = {points[i].x, points[i].y, 0, 0};
                    double J[TapeCode::kBlock];
                    code.Block(kSteps, ray, J);
                    wrong[static_cast<std::size_t>(t)] += !Same(J[round % TapeCode::kBlock], want[i]);
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

// At the parser's limits the code is made; past the code's own limit, or
// for a tape that is not well formed, the interpreter runs.
TEST(TapeCode, LimitsCompileOrFallBack)
{
    // As many nodes as a text can have: a long chain of products with
    // library calls among them.
    std::string sum = "sin(x)";
    for (int i = 2;; ++i) {
        std::string more = sum + (i % 8 ? "*x" : "+sin(y*" + std::to_string(i) + ")");
        Graph probe;
        int f = -1;
        std::string error;
        if (more.size() > static_cast<std::size_t>(kMaxTextLength) || !Parse(more, probe, f, error))
            break;
        sum = std::move(more);
    }
    Graph g;
    int f = -1;
    const Tape big = ValueTape(sum.c_str(), g, f);
    const Tape big_gradient = Compile(g, {Derive(g, f, Op::kX), Derive(g, f, Op::kY)});
    EXPECT_GT(big.code.size(), 1500u);
    const std::vector<Point> points = {{0.5, -1}, {3, 2}};
    for (const Tape* t : {&big, &big_gradient}) {
        const TapeCode code = TapeCode::Make(*t);
        EXPECT_EQ(code.Ready(), x64::HasAvx2());
        EXPECT_TRUE(Agrees(code, points));
    }
    // Whole powers so long that their code would pass the limit.
    Tape powers;
    powers.initial = {0, 0};
    powers.slots = 3;
    powers.code.push_back({Op::kAdd, 0, 2, Tape::kX, Tape::kY});
    for (int i = 0; i < 40; ++i)
        powers.code.push_back({Op::kPowInt, 32000, 2, 2, 0});
    powers.outputs = {2};
    const TapeCode long_code = TapeCode::Make(powers);
    EXPECT_FALSE(long_code.Ready());
    EXPECT_TRUE(Agrees(long_code, {{1, 0}, {0.5, 0.5}}));
    // Slots out of range, a slot read before it is written, a leaf on the
    // tape, no output: never compiled (nor evaluated here).
    Tape bad = powers;
    bad.code = {{Op::kAdd, 0, 2, Tape::kX, 7}};
    EXPECT_FALSE(TapeCode::Make(bad).Ready());
    bad.code = {{Op::kAdd, 0, 2, Tape::kX, 2}};
    EXPECT_FALSE(TapeCode::Make(bad).Ready());
    bad.code = {{Op::kX, 0, 2, Tape::kX, Tape::kX}};
    EXPECT_FALSE(TapeCode::Make(bad).Ready());
    bad.code = {{Op::kAdd, 0, 1, Tape::kX, Tape::kX}};
    EXPECT_FALSE(TapeCode::Make(bad).Ready());
    bad.code = {{Op::kAdd, 0, 2, Tape::kX, Tape::kY}};
    bad.outputs = {};
    EXPECT_FALSE(TapeCode::Make(bad).Ready());
}

// A walk of a scan: its ray, limit and J before its first block, the
// blocks it may evaluate, and its points, made ahead in memory or in a
// binade, the first block's and the step from block to block.
struct WalkCase {
    const char* text;
    double ray[4];
    double limit, before;
    std::uint64_t most;
    double first, spacing;  // the points first + k*spacing, k = 0, 1, ...
};

// The walk written plainly, a point at a time on the interpreter, as a scan
// walks: it goes on after a block where every lane goes on (J not above J
// before it, a NaN not; the point below the limit), none faulted and more
// blocks are allowed. Returns what the code must leave in w: the blocks,
// the last block's lanes that go on and that faulted, and the last two
// blocks' points and values in their turns.
TapeCode::Walk WalkOnTheInterpreter(const Tape& tape, const TapeCode::Walk& in, bool in_binade)
{
    TapeEvaluator eval(tape);
    TapeCode::Walk w = in;
    double p[TapeCode::kBlock];
    for (int j = 0; j < TapeCode::kBlock; ++j)
        p[j] = in_binade ? in.block[0].points[j] : in.points[j];
    double before = in.block[1].values[TapeCode::kBlock - 1];
    for (w.blocks = 1;; ++w.blocks) {
        TapeCode::Walk::Block& now = w.block[(w.blocks - 1) % 2];
        w.goes_on = w.faults = 0;
        for (int j = 0; j < TapeCode::kBlock; ++j) {
            const double x = TrialCoordinate(in.ray[0], in.ray[2], p[j]);
            const double y = TrialCoordinate(in.ray[1], in.ray[3], p[j]);
            const Answer a = Interpret(eval, tape, x, y);
            now.points[j] = p[j];
            now.values[j] = a.out[0];
            if (a.faulted)
                w.faults |= 1u << j;
            if ((j == 0 ? before : now.values[j - 1]) >= now.values[j] && in.limit[j] > p[j])
                w.goes_on |= 1u << j;
        }
        if (w.goes_on != (1u << TapeCode::kBlock) - 1 || w.faults != 0 || w.blocks >= in.most)
            return w;
        before = now.values[TapeCode::kBlock - 1];
        for (int j = 0; j < TapeCode::kBlock; ++j)
            p[j] = in_binade ? p[j] + in.step[j] : in.points[w.blocks * TapeCode::kBlock + j];
    }
}

bool SameBlock(const TapeCode::Walk::Block& a, const TapeCode::Walk::Block& b)
{
    for (int j = 0; j < TapeCode::kBlock; ++j)
        if (!Same(a.points[j], b.points[j]) || !Same(a.values[j], b.values[j]))
            return false;
    return true;
}

// The code's walk of the case, through points made ahead and in a binade,
// against the walk on the interpreter; the blocks it evaluated, or 0 where
// they differ.
std::uint64_t WalkAgrees(const TapeCode& code, const WalkCase& c, const std::vector<double>& points, bool in_binade)
{
    TapeCode::Walk in;
    std::memcpy(in.ray, c.ray, sizeof in.ray);
    for (int j = 0; j < TapeCode::kBlock; ++j) {
        in.block[0].points[j] = points[static_cast<std::size_t>(j)];
        in.block[1].values[j] = c.before;
        in.limit[j] = c.limit;
        in.step[j] = TapeCode::kBlock * c.spacing;
    }
    in.points = points.data();
    in.most = c.most;
    TapeCode::Walk got = in;
    code.WalkBlocks(got, in_binade);
    const TapeCode::Walk want = WalkOnTheInterpreter(code.tape(), in, in_binade);
    const std::string how = std::string(c.text) + (in_binade ? ", in a binade" : ", points made ahead");
    EXPECT_EQ(got.blocks, want.blocks) << how;
    EXPECT_EQ(got.goes_on, want.goes_on) << how;
    EXPECT_EQ(got.faults, want.faults) << how;
    if (got.blocks != want.blocks || got.goes_on != want.goes_on || got.faults != want.faults)
        return 0;
    const std::uint64_t n = want.blocks;
    EXPECT_TRUE(SameBlock(got.block[(n - 1) % 2], want.block[(n - 1) % 2])) << how << ": the last block";
    if (n > 1) {
        EXPECT_TRUE(SameBlock(got.block[n % 2], want.block[n % 2])) << how << ": the block before";
    }
    return n;
}

std::vector<double> PointsOf(const WalkCase& c)
{
    std::vector<double> points(c.most * TapeCode::kBlock);
    for (std::size_t k = 0; k < points.size(); ++k)
        points[k] = c.first + static_cast<double>(k) * c.spacing;
    return points;
}

// The walks of a scan in code: along x = p (the ray from 0 against the
// gradient (-1, 0)) through p = 1, 2, ..., each ends where the plain walk
// ends: at a rise in the first, a middle or a later block, at the limit
// inside a block, after the blocks allowed, at a fault at the first point of
// a later block or inside one, at a NaN before the first block, at a trial
// point that overflows; in a binade of small steps too; with each width of
// its blocks. A tape that calls the library, or code made without walks,
// leaves the walk to the caller.
TEST(TapeCode, WalksEndWhereThePlainWalkEnds)
{
    if (!x64::HasAvx2())
        GTEST_SKIP() << "no AVX2";
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        WalkCase walk;
        std::uint64_t blocks;  // the blocks it evaluates
    };
    const Case cases[] = {
        {{"(x - 3.25)^2", {0, 0, -1, 0}, 1e9, inf, 100, 1, 1}, 1},
        {{"(x - 29.75)^2", {0, 0, -1, 0}, 1e9, inf, 100, 1, 1}, 4},
        {{"(x - 300.25)^2 + y", {0, 0, -1, 0}, 1e9, inf, 100, 1, 1}, 38},
        {{"(x - 1000)^2", {0, 0, -1, 0}, 44.5, inf, 100, 1, 1}, 6},  // p = 45 lies at the limit
        {{"(x - 1000)^2", {0, 0, -1, 0}, 1e9, inf, 1, 1, 1}, 1},     // blocks allowed
        {{"(x - 1000)^2", {0, 0, -1, 0}, 1e9, inf, 5, 1, 1}, 5},
        {{"-1/(17 - x)", {0, 0, -1, 0}, 1e9, inf, 100, 1, 1}, 3},         // -1/0 at p = 17
        {{"sqrt(12.5 - x) * 3", {0, 0, -1, 0}, 1e9, inf, 100, 1, 1}, 2},  // a NaN at p = 13
        {{"(x - 1000)^2", {0, 0, -1, 0}, 1e9, nan, 100, 1, 1}, 1},        // no lane 0 after a NaN
        {{"y + 1", {0, 0, -1e307, 0}, 1e9, inf, 100, 1, 1}, 3},           // x overflows at p = 18
        {{"2", {0, 0, -1, 0}, 1e9, 2, 7, 1, 1}, 7},                       // equal values go on
        {{"(x - 1.0000001)^2", {0, 0, -1, 0}, 1e9, inf, 100, 1, 0x1p-30}, 14},
        // Many values on the way, more than the registers: the frame.
        {{"((x*1 + y^1)*(x*2 + y^2)*(x*3 + y^3)*(x*4 + y^4)*(x*5 + y^5)*(x*6 + y^6)*(x*7 + y^7)*(x*8 + y^8)"
          "*(x*9 + y^9)*(x*10 + y^10)*(x*11 + y^11)*(x*12 + y^12)*(x*13 + y^13)*(x*14 + y^14) - 1e30)^2",
          {0, 0.5, -1, 0},
          1e9,
          inf,
          100,
          0x1p-4,
          0x1p-4},
         46},
    };
    for (const Kind& kind : kKinds) {
        if (!kind.compiled)
            continue;
        for (const Case& c : cases) {
            Graph g;
            int f = -1;
            const TapeCode code = kind.make(ValueTape(c.walk.text, g, f));
            ASSERT_TRUE(code.Walks()) << c.walk.text;
            const std::vector<double> points = PointsOf(c.walk);
            for (bool in_binade : {false, true})
                EXPECT_EQ(WalkAgrees(code, c.walk, points, in_binade), c.blocks) << kind.name << ": " << c.walk.text;
        }
    }
    Graph g;
    int f = -1;
    const Tape plain = ValueTape("x*y", g, f), calls = ValueTape("sin(x)*y", g, f);
    EXPECT_TRUE(TapeCode::Make(plain).Walks());
    EXPECT_FALSE(TapeCode::Make(calls).Walks());
    EXPECT_FALSE(TapeCode::Make(plain, TapeCode::Choice{true, TapeCode::Vectors::kWidest, false}).Walks());
    EXPECT_FALSE(TapeCode::Make(plain, TapeCode::Choice{false, TapeCode::Vectors::kWidest, true}).Walks());
    EXPECT_FALSE(TapeCode::Interpreted(plain).Walks());
}

// The random expressions that call no library function walk as the plain
// walk does along rays of every kind, through points on both sides of 0.
TEST(TapeCode, RandomExpressionsWalkAsThePlainWalk)
{
    if (!x64::HasAvx2())
        GTEST_SKIP() << "no AVX2";
    int walked = 0, long_walks = 0;
    for (const Kind& kind : kKinds) {
        if (!kind.compiled)
            continue;
        for (int i = 0; i < kGeneratedCount; ++i) {
            Graph g;
            int f = -1;
            const GeneratedCase& gc = kGeneratedCases[i];
            const TapeCode code = kind.make(ValueTape(gc.text, g, f));
            if (!code.Walks())
                continue;
            for (const auto& d : kGradients) {
                const WalkCase c{
                    gc.text, {0.75, -0.5, d[0], d[1]}, 3.5, std::numeric_limits<double>::infinity(), 12, -0.25,
                    1.0 / 64};
                const std::uint64_t n = WalkAgrees(code, c, PointsOf(c), i % 2 == 0);
                walked += n > 0;
                long_walks += n > 1;
            }
        }
    }
    EXPECT_GT(walked, 500);
    EXPECT_GT(long_walks, 20);
}

// The call along a ray keeps the registers it does not clobber (all but
// xmm0..xmm4, xmm13..xmm15 and rax): a caller that holds many values across
// it, more than the registers it may clobber, gets them back unchanged,
// where the code is called itself, where it calls the library and where the
// interpreter runs.
[[gnu::noinline]] std::uint64_t HoldingMany(const TapeCode& code, const double* steps, int n, double* sums)
{
    double s[12] = {};
    std::uint64_t k[12] = {};
    for (int i = 0; i < n; ++i) {
        const double v = code.ValueAlong(steps[i], 1.5, -0.5, 2, 3);
        for (int j = 0; j < 12; ++j) {
            s[j] = s[j] * 0.5 + (v + j);
            k[j] = k[j] * 3 + static_cast<std::uint64_t>(j + i);
        }
    }
    std::uint64_t hash = 0;
    for (int j = 0; j < 12; ++j) {
        sums[j] = s[j];
        hash = hash * 31 + k[j];
    }
    return hash;
}

TEST(TapeCode, TheCallAlongARayKeepsTheCallersRegisters)
{
    double steps[64];
    for (int i = 0; i < 64; ++i)
        steps[i] = 0.015625 * i - 0.5;
    // More values than the call's registers, held in the frame.
    std::string nested = "x*y";
    for (int i = 1; i <= 8; ++i)
        nested = "(x*" + std::to_string(i) + " + y^" + std::to_string(i) + ")*(" + nested + ")";
    for (const std::string& text :
         {std::string("(y - x^2)^2 + (1 - x^2)^2"), nested, std::string("sin(x)*exp(y) + atan(x*y)")}) {
        for (const Kind& kind : kKinds) {
            Graph g;
            int f = -1;
            const TapeCode code = kind.make(ValueTape(text.c_str(), g, f));
            TapeEvaluator eval(code.tape());
            double want[12] = {};
            std::uint64_t counts[12] = {};
            for (int i = 0; i < 64; ++i) {
                double v;
                eval.Eval(TrialCoordinate(1.5, 2, steps[i]), TrialCoordinate(-0.5, 3, steps[i]), &v);
                for (int j = 0; j < 12; ++j) {
                    want[j] = want[j] * 0.5 + (v + j);
                    counts[j] = counts[j] * 3 + static_cast<std::uint64_t>(j + i);
                }
            }
            std::uint64_t hash = 0;
            for (int j = 0; j < 12; ++j)
                hash = hash * 31 + counts[j];
            double got[12];
            EXPECT_EQ(HoldingMany(code, steps, 64, got), hash) << kind.name << ": " << text;
            for (int j = 0; j < 12; ++j)
                EXPECT_EQ(got[j], want[j]) << kind.name << ": " << text << ", sum " << j;
        }
    }
}

}  // namespace
