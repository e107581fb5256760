// Typed Jn compiled to machine code, beside the interpreter of its tape and
// the built-in JnAt: a chain of evaluations, each waiting for the value
// before it (the golden section), independent evaluations, blocks of eight
// points along a ray (the scan's walk), and the gradient. Items are points:
// the rate is points a second. The vectors of the blocks never cross a
// call, so the warning that their passing differs between instruction sets
// does not apply, here or in the templates of the objective.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "problem.h"
#include "tape.h"
#include "tape_code.h"
#include "typed_function.h"

namespace {

// Compares three ways to get the same function's values: the built-in arithmetic, the tape's
// interpreter and machine code made from the tape. Chained and Independent hold the timing loops
// for single points and take the evaluator as a callable; the block rows walk step lengths p along
// one fixed ray instead of using x and y. The typed function and its compiled forms are function
// statics, built on first use and then shared, so their making stays out of the timed loops.
// kPoints must be a multiple of both 8 and 256, the strides of those loops: 1024 gives 128 blocks
// or 4 runs of 256.
constexpr int kPoints = 1024;

// Points round Jn's minima, as a descent meets them, and step lengths along
// a ray from one of them.
struct alignas(64) PointSet {
    // Each array takes 8192 bytes, a multiple of 64, so with the struct's alignment all three
    // start on a 64-byte boundary. Hence kSet.p + i is aligned to 64 bytes whenever i is a
    // multiple of 8; a change of kPoints or of the order here must keep that.
    double x[kPoints], y[kPoints], p[kPoints];
    PointSet()
    {
        std::uint64_t s = 1;
        for (int i = 0; i < kPoints; ++i) {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            // The 53 top bits times 2^-51 lie in [0, 4), so x is in [-2, 2) and, with 1 taken off
            // below, y in [-1, 3). For s >> 11 equal to 2^51 they would be -1 and 0.
            x[i] = static_cast<double>(s >> 11) * 0x1p-51 - 2;
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            y[i] = static_cast<double>(s >> 11) * 0x1p-51 - 1;
            // Step lengths rise evenly from 0 to 1.023; the second block of eight holds 0.008 to
            // 0.015.
            p[i] = 1e-3 * i;
        }
    }
};
const PointSet kSet;

// The ray of the default descent's first step: from (7, 1) against Jn's
// gradient there.
struct RayOf {
    // The start point comes first, then the gradient: r[0] and r[1] are the coordinates, r[2] and
    // r[3] the slopes. The block functions get this array whole, so the order matters.
    double r[4];
    RayOf()
    {
        const double u[2] = {7, 1};
        double g[2];
        // By the gradient text in Jn below, y - x^2 and 1 - x^2 are both -48 at (7, 1), which
        // makes the gradient (2688, -96).
        JgAt(u, g);
        r[0] = u[0], r[1] = u[1], r[2] = g[0], r[3] = g[1];
    }
};
const RayOf kRay;

// The gradient is given as text here, so the gradient rows run the tape of this formula. The
// static keeps the function alive for the evaluators and compiled code made from it.
const TypedFunction& Jn()
{
    static const TypedFunction jn = [] {
        TypedFunction t;
        std::string error;
        MakeTypedFunction("(y - x^2)^2 + (1 - x^2)^2", "-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2", t, error);
        return t;
    }();
    return jn;
}

// Compiled once, on the first call, which is the Ready test in main; the rows that share it find
// it made.
const TapeCode& Code()
{
    static const TapeCode code = TapeCode::Make(Jn().value);
    return code;
}

// First called from GradientCodeOf ahead of its timed loop, so the compilation is not counted
// there. The library may call a row's function several times to settle its iteration count, and
// the static spares the later calls a new compilation.
const TapeCode& GradientCode()
{
    static const TapeCode code = TapeCode::Make(Jn().gradient);
    return code;
}

// One evaluation after the other, each point waiting for the value before.
template <class F>
void Chained(benchmark::State& state, F f)
{
    for (auto _ : state) {
        double v = 0;
        // The last value enters the next x scaled by 2^-1000, too small to move a nonzero x of
        // this set, but enough to make each call wait for the one before. The first point starts
        // from v = 0.
        for (int i = 0; i < kPoints; ++i)
            v = f(kSet.x[i] + v * 0x1p-1000, kSet.y[i]);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// No value feeds another point, so the processor may overlap evaluations where the calls allow it:
// this gives throughput, where Chained gives latency. Each v needs its own DoNotOptimize, since no
// later point uses it.
template <class F>
void Independent(benchmark::State& state, F f)
{
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            double v = f(kSet.x[i], kSet.y[i]);
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Gives JnAt the plain signature of two doubles that the templates call, so the built-in goes
// through the same loops as the tape and the code.
double BuiltIn(double x, double y) { return JnAt(x, y); }

void ChainedBuiltIn(benchmark::State& state) { Chained(state, BuiltIn); }
void ChainedTape(benchmark::State& state)
{
    TapeEvaluator eval(Jn().value);
    // Eval writes its result through a pointer, so the lambda turns it into a return value. What
    // Eval itself returns is ignored here, unlike in GradientTape, which keeps it alive.
    Chained(state, [&](double x, double y) {
        double v;
        eval.Eval(x, y, &v);
        return v;
    });
}
void ChainedCode(benchmark::State& state)
{
    const TapeCode& code = Code();
    Chained(state, [&](double x, double y) { return code.Value(x, y); });
}
void ChainedCodeFaults(benchmark::State& state)
{
    const TapeCode& code = Code();
    // The overload with a flag is timed together with a test of that flag: a faulted point passes
    // 0 down the chain in place of its value. Set beside ChainedCode, the row shows what asking
    // for faults costs.
    Chained(state, [&](double x, double y) {
        bool faulted;
        const double v = code.Value(x, y, faulted);
        return faulted ? 0 : v;
    });
}

void IndependentBuiltIn(benchmark::State& state) { Independent(state, BuiltIn); }
void IndependentTape(benchmark::State& state)
{
    // The evaluator is captured by reference and reused for all points, so its construction stays
    // outside the timing.
    TapeEvaluator eval(Jn().value);
    Independent(state, [&](double x, double y) {
        double v;
        eval.Eval(x, y, &v);
        return v;
    });
}
void IndependentCode(benchmark::State& state)
{
    const TapeCode& code = Code();
    Independent(state, [&](double x, double y) { return code.Value(x, y); });
}

void GradientBuiltIn(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            // JgAt takes the point as an array, so packing the two coordinates is part of what is
            // timed; the tape and the code take them as separate numbers.
            const double u[2] = {kSet.x[i], kSet.y[i]};
            double g[2];
            JgAt(u, g);
            benchmark::DoNotOptimize(g);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
void GradientTape(benchmark::State& state)
{
    TapeEvaluator eval(Jn().gradient);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            double g[2];
            benchmark::DoNotOptimize(eval.Eval(kSet.x[i], kSet.y[i], g));
            benchmark::DoNotOptimize(g);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
void GradientCodeOf(benchmark::State& state)
{
    const TapeCode& code = GradientCode();
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            double g[2];
            // Both the returned result and the two components in g are kept alive, as in
            // GradientTape, so the two rows differ in the evaluator alone.
            benchmark::DoNotOptimize(code.Outputs(kSet.x[i], kSet.y[i], g));
            benchmark::DoNotOptimize(g);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Blocks of eight step lengths along the ray by the compiled code, and in
// memory as the scan's walk holds them.
void BlockCode(benchmark::State& state)
{
    const TapeCode& code = Code();
    for (auto _ : state) {
        // The stride is the code's own block size, and each call reads that many step lengths from
        // kSet.p, so kPoints must be a multiple of it or the last call would read past the array.
        for (int i = 0; i < kPoints; i += TapeCode::kBlock) {
            // The output is aligned to 64 bytes like the input, so a full 64-byte vector can be
            // stored without crossing a cache line.
            alignas(64) double J[TapeCode::kBlock];
            benchmark::DoNotOptimize(code.Block(kSet.p + i, kRay.r, J));
            benchmark::DoNotOptimize(J);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
// The scan's points ahead, 256 at a time, as its walk ahead evaluates them:
// in one call of the code, and a call a block.
void ValuesCode(benchmark::State& state)
{
    const TapeCode& code = Code();
    for (auto _ : state) {
        // Four calls cover the set. The count 256 is passed to Values and is also the size of J,
        // so the stride, the argument and the array must change together.
        for (int i = 0; i < kPoints; i += 256) {
            alignas(64) double J[256];
            benchmark::DoNotOptimize(code.Values(kSet.p + i, 256, kRay.r, J));
            benchmark::DoNotOptimize(J);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
void ValuesCodeByBlocks(benchmark::State& state)
{
    const TapeCode& code = Code();
    for (auto _ : state) {
        for (int i = 0; i < kPoints; i += 256) {
            alignas(64) double J[256];
            // The same 256 points as in ValuesCode, with the output moved along by j in step with
            // the input. At eight points a block that is 32 calls in place of one, so the gap
            // between the two rows is the cost of the calls.
            for (int j = 0; j < 256; j += TapeCode::kBlock)
                benchmark::DoNotOptimize(code.Block(kSet.p + i + j, kRay.r, J + j));
            benchmark::DoNotOptimize(J);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
void ValuesCodeAvx2(benchmark::State& state)
{
    // Asks Make for AVX2 vectors by name instead of leaving the choice to it. This is a separate
    // compilation from Code(), kept in its own static, so the shared code is untouched.
    static const TapeCode code = TapeCode::Make(Jn().value, TapeCode::Vectors::kAvx2);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; i += 256) {
            alignas(64) double J[256];
            benchmark::DoNotOptimize(code.Values(kSet.p + i, 256, kRay.r, J));
            benchmark::DoNotOptimize(J);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
void BlockCodeAvx2(benchmark::State& state)
{
    static const TapeCode code = TapeCode::Make(Jn().value, TapeCode::Vectors::kAvx2);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; i += TapeCode::kBlock) {
            alignas(64) double J[TapeCode::kBlock];
            benchmark::DoNotOptimize(code.Block(kSet.p + i, kRay.r, J));
            benchmark::DoNotOptimize(J);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BlockCodeInterpreted(benchmark::State& state)
{
    // Has the same Block call as the compiled code but is made by Interpreted, so this row and
    // BlockCode run the same loop on the same points.
    static const TapeCode code = TapeCode::Interpreted(Jn().value);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; i += TapeCode::kBlock) {
            alignas(64) double J[TapeCode::kBlock];
            benchmark::DoNotOptimize(code.Block(kSet.p + i, kRay.r, J));
            benchmark::DoNotOptimize(J);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

// Blocks of eight step lengths along the ray: the built-in's arithmetic as
// the walk inlines it, and the interpreter's lanes, with the registers of
// each instruction set.
#define DESCENT_BENCH_BLOCKS                                            \
    constexpr int kParts = kBlock / kLanes;                             \
    Lanes Load(const double* p)                                         \
    {                                                                   \
        Lanes v;                                                        \
        __builtin_memcpy(&v, p, sizeof v);                              \
        return v;                                                       \
    }                                                                   \
    void BuiltIn(benchmark::State& state)                               \
    {                                                                   \
        const Lanes u0 = kRay.r[0] - Lanes{}, u1 = kRay.r[1] - Lanes{}; \
        const Lanes g0 = kRay.r[2] - Lanes{}, g1 = kRay.r[3] - Lanes{}; \
        for (auto _ : state) {                                          \
            for (int i = 0; i < kPoints; i += kBlock) {                 \
                Lanes v[kParts];                                        \
                for (int q = 0; q < kParts; ++q) {                      \
                    const Lanes p = Load(kSet.p + i + q * kLanes);      \
                    Lanes x0, x1;                                       \
                    TrialCoordinateOf(u0, g0, p, x0);                   \
                    TrialCoordinateOf(u1, g1, p, x1);                   \
                    JnOf(x0, x1, v[q]);                                 \
                }                                                       \
                benchmark::DoNotOptimize(v);                            \
            }                                                           \
        }                                                               \
        state.SetItemsProcessed(state.iterations() * kPoints);          \
    }                                                                   \
    void Tape(benchmark::State& state)                                  \
    {                                                                   \
        const Lanes u0 = kRay.r[0] - Lanes{}, u1 = kRay.r[1] - Lanes{}; \
        const Lanes g0 = kRay.r[2] - Lanes{}, g1 = kRay.r[3] - Lanes{}; \
        LaneTape eval(Jn().value);                                      \
        for (auto _ : state) {                                          \
            for (int i = 0; i < kPoints; i += kBlock) {                 \
                Lanes x[kParts], y[kParts], v[kParts];                  \
                for (int q = 0; q < kParts; ++q) {                      \
                    const Lanes p = Load(kSet.p + i + q * kLanes);      \
                    TrialCoordinateOf(u0, g0, p, x[q]);                 \
                    TrialCoordinateOf(u1, g1, p, y[q]);                 \
                }                                                       \
                benchmark::DoNotOptimize(eval.Eval(x, y, v));           \
                benchmark::DoNotOptimize(v);                            \
            }                                                           \
        }                                                               \
        state.SetItemsProcessed(state.iterations() * kPoints);          \
    }

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
typedef double Lanes __attribute__((vector_size(32)));
constexpr int kLanes = 4;
constexpr int kBlock = 8;
#include "tape_lanes.inc"
// In the macro, kRay.r[0] - Lanes{} spreads one number over all lanes; subtracting zero leaves it
// unchanged. Both functions turn p into coordinates with TrialCoordinateOf inside the loop, so the
// interpreter's row pays for that step too.
DESCENT_BENCH_BLOCKS
}  // namespace avx2
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
namespace avx512 {
// Eight doubles a register, so a block is one part and the loops over q run once.
typedef double Lanes __attribute__((vector_size(64)));
constexpr int kLanes = 8;
constexpr int kBlock = 8;
#include "tape_lanes.inc"
DESCENT_BENCH_BLOCKS
}  // namespace avx512
#pragma GCC pop_options
#endif

int main(int argc, char** argv)
{
    // Only warns: the rows are registered all the same, so without machine code their names say
    // "code" while, as the message tells, the interpreter is timed.
    if (!Code().Ready())
        std::fprintf(stderr, "tape_code_bench: no machine code here; the \"code\" rows run the interpreter\n");
    benchmark::RegisterBenchmark("Jn/chained/built-in", ChainedBuiltIn);
    benchmark::RegisterBenchmark("Jn/chained/interpreter", ChainedTape);
    benchmark::RegisterBenchmark("Jn/chained/code", ChainedCode);
    benchmark::RegisterBenchmark("Jn/chained/code, with faults", ChainedCodeFaults);
    benchmark::RegisterBenchmark("Jn/independent/built-in", IndependentBuiltIn);
    benchmark::RegisterBenchmark("Jn/independent/interpreter", IndependentTape);
    benchmark::RegisterBenchmark("Jn/independent/code", IndependentCode);
#if defined(__x86_64__)
    // Asked at run time, because the program holds these functions whatever processor it starts
    // on. The namespaces exist only on x86-64, hence the surrounding #if.
    if (__builtin_cpu_supports("avx2")) {
        benchmark::RegisterBenchmark("Jn/block of 8/built-in, avx2", avx2::BuiltIn);
        benchmark::RegisterBenchmark("Jn/block of 8/interpreter, avx2", avx2::Tape);
    }
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) {
        benchmark::RegisterBenchmark("Jn/block of 8/built-in, avx512", avx512::BuiltIn);
        benchmark::RegisterBenchmark("Jn/block of 8/interpreter, avx512", avx512::Tape);
    }
#endif
    benchmark::RegisterBenchmark("Jn/block of 8/interpreter, one point at a time", BlockCodeInterpreted);
    benchmark::RegisterBenchmark("Jn/block of 8/code", BlockCode);
    benchmark::RegisterBenchmark("Jn/block of 8/code, avx2", BlockCodeAvx2);
    benchmark::RegisterBenchmark("Jn/256 points/code, one call", ValuesCode);
    benchmark::RegisterBenchmark("Jn/256 points/code, one call, avx2", ValuesCodeAvx2);
    benchmark::RegisterBenchmark("Jn/256 points/code, a call a block", ValuesCodeByBlocks);
    benchmark::RegisterBenchmark("Jg/independent/built-in", GradientBuiltIn);
    benchmark::RegisterBenchmark("Jg/independent/interpreter", GradientTape);
    benchmark::RegisterBenchmark("Jg/independent/code", GradientCodeOf);
    // Takes the library's own flags, such as the filter, from argv. The rows are all registered by
    // now, as the run below needs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
