// The tape of typed Jn beside the built-in JnAt: one point at a time, and
// blocks of eight lanes with each instruction set the processor has; the
// gradient tape beside JgAt. Items are points: the rate is points a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "main_module.h"
#include "tape.h"
#include "typed_function.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Times the tape's interpreter against hand-written arithmetic over one fixed set of points. The
// built-in rows call JnAt and JgAt directly, while the tape rows take the value or gradient tape
// of one shared typed function and build their evaluator before the timed loop. A macro writes the
// block rows once in each namespace, one for each register width, and main registers the wider
// ones only after asking the processor. kPoints must stay a multiple of the block of 8, since
// whole blocks are loaded: 1024 gives 128 of them.
constexpr int kPoints = 1024;

// Points round Jn's minima, as a descent meets them.
struct PointSet {
    double x[kPoints], y[kPoints];
    PointSet()
    {
        // The fixed seed gives the same points in each run. The unsigned products below wrap
        // modulo 2^64, which is well defined and part of the generator.
        std::uint64_t s = 1;
        for (int i = 0; i < kPoints; ++i) {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            // The top 53 bits fit a double exactly, and times 2^-51 they span [0, 4), so x lies in
            // [-2, 2). With s >> 11 equal to 2^52 the product is 2 and x is 0.
            x[i] = static_cast<double>(s >> 11) * 0x1p-51 - 2;
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            // The same span moved down by 1 puts y in [-1, 3), centred on the height of the minima
            // (-1, 1) and (1, 1).
            y[i] = static_cast<double>(s >> 11) * 0x1p-51 - 1;
        }
    }
};
const PointSet kSet;

// Built on the first call and kept to the end of the program, so its tapes outlive the evaluators
// made from them. No gradient text is passed, so TapeGradient runs on what MakeTypedFunction
// leaves in t.gradient without one.
const TypedFunction& Jn()
{
    static const TypedFunction jn = [] {
        TypedFunction t;
        std::string error;
        MakeTypedFunction("(y - x^2)^2 + (1 - x^2)^2", std::nullopt, t, error);
        return t;
    }();
    return jn;
}

void BuiltInScalar(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            double v = JnAt(kSet.x[i], kSet.y[i]);
            // Without this use the compiler could drop the value and the evaluation with it.
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void TapeScalar(benchmark::State& state)
{
    // Built outside the loop, so that only evaluations are timed.
    TapeEvaluator eval(Jn().value);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            double v;
            benchmark::DoNotOptimize(eval.Eval(kSet.x[i], kSet.y[i], &v));
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// One evaluation after the other, each point waiting for the value before
// it, as in the golden section: the latency, not the throughput.
void BuiltInChained(benchmark::State& state)
{
    for (auto _ : state) {
        double v = 0;
        // Jn is at most 34 on these points, so v * 2^-1000 is below 2^-994. It rounds away against
        // any x but 0, and there its square underflows to 0: the points stay the same in effect,
        // yet each evaluation must wait for v.
        for (int i = 0; i < kPoints; ++i)
            v = JnAt(kSet.x[i] + v * 0x1p-1000, kSet.y[i]);
        // One use after the loop is enough, since each value feeds the next.
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void TapeChained(benchmark::State& state)
{
    TapeEvaluator eval(Jn().value);
    for (auto _ : state) {
        double v = 0;
        // Here v is input and output: the argument is worked out from the old v before Eval writes
        // the new one.
        for (int i = 0; i < kPoints; ++i)
            benchmark::DoNotOptimize(eval.Eval(kSet.x[i] + v * 0x1p-1000, kSet.y[i], &v));
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BuiltInGradient(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            const double u[2] = {kSet.x[i], kSet.y[i]};
            double g[2];
            JgAt(u, g);
            benchmark::DoNotOptimize(g);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void TapeGradient(benchmark::State& state)
{
    TapeEvaluator eval(Jn().gradient);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            // The gradient tape has two outputs, so Eval gets room for two doubles.
            double g[2];
            benchmark::DoNotOptimize(eval.Eval(kSet.x[i], kSet.y[i], g));
            benchmark::DoNotOptimize(g);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

// A block of eight points, the built-in's arithmetic and the tape's, with
// the registers of each instruction set.
#define DESCENT_BENCH_BLOCKS                                       \
    constexpr int kParts = kBlock / kLanes;                        \
    Lanes Load(const double* p)                                    \
    {                                                              \
        Lanes v;                                                   \
        __builtin_memcpy(&v, p, sizeof v);                         \
        return v;                                                  \
    }                                                              \
    void BuiltIn(benchmark::State& state)                          \
    {                                                              \
        for (auto _ : state) {                                     \
            for (int i = 0; i < kPoints; i += kBlock) {            \
                Lanes v[kParts];                                   \
                for (int q = 0; q < kParts; ++q) {                 \
                    const Lanes x = Load(kSet.x + i + q * kLanes); \
                    const Lanes y = Load(kSet.y + i + q * kLanes); \
                    const Lanes first = y - x * x;                 \
                    const Lanes second = 1.0 - x * x;              \
                    v[q] = first * first + second * second;        \
                }                                                  \
                benchmark::DoNotOptimize(v);                       \
            }                                                      \
        }                                                          \
        state.SetItemsProcessed(state.iterations() * kPoints);     \
    }                                                              \
    void Tape(benchmark::State& state)                             \
    {                                                              \
        LaneTape eval(Jn().value);                                 \
        for (auto _ : state) {                                     \
            for (int i = 0; i < kPoints; i += kBlock) {            \
                Lanes x[kParts], y[kParts], v[kParts];             \
                for (int q = 0; q < kParts; ++q) {                 \
                    x[q] = Load(kSet.x + i + q * kLanes);          \
                    y[q] = Load(kSet.y + i + q * kLanes);          \
                }                                                  \
                benchmark::DoNotOptimize(eval.Eval(x, y, v));      \
                benchmark::DoNotOptimize(v);                       \
            }                                                      \
        }                                                          \
        state.SetItemsProcessed(state.iterations() * kPoints);     \
    }

namespace sse2 {
typedef double Lanes __attribute__((vector_size(16)));
constexpr int kLanes = 2;
constexpr int kBlock = 8;
#include "tape_lanes.inc"
// The macro takes Lanes, kLanes and kBlock from the namespace round it, so they must come first.
// Its Load copies with memcpy because PointSet promises no vector alignment.
DESCENT_BENCH_BLOCKS
}  // namespace sse2

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
typedef double Lanes __attribute__((vector_size(32)));
constexpr int kLanes = 4;
constexpr int kBlock = 8;
#include "tape_lanes.inc"
DESCENT_BENCH_BLOCKS
}  // namespace avx2
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
namespace avx512 {
// Eight doubles a register: the block is a single part and the loops over q run once.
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
    benchmark::RegisterBenchmark("Jn/scalar/built-in", BuiltInScalar);
    benchmark::RegisterBenchmark("Jn/scalar/tape", TapeScalar);
    benchmark::RegisterBenchmark("Jn/scalar, chained/built-in", BuiltInChained);
    benchmark::RegisterBenchmark("Jn/scalar, chained/tape", TapeChained);
    benchmark::RegisterBenchmark("Jg/scalar/built-in", BuiltInGradient);
    benchmark::RegisterBenchmark("Jg/scalar/tape", TapeGradient);
    benchmark::RegisterBenchmark("Jn/8 lanes/sse2/built-in", sse2::BuiltIn);
    benchmark::RegisterBenchmark("Jn/8 lanes/sse2/tape", sse2::Tape);
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        benchmark::RegisterBenchmark("Jn/8 lanes/avx2/built-in", avx2::BuiltIn);
        benchmark::RegisterBenchmark("Jn/8 lanes/avx2/tape", avx2::Tape);
    }
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) {
        benchmark::RegisterBenchmark("Jn/8 lanes/avx512/built-in", avx512::BuiltIn);
        benchmark::RegisterBenchmark("Jn/8 lanes/avx512/tape", avx512::Tape);
    }
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
