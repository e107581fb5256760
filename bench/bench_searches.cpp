// The ray beside the plain line, in one run: the scan along a falling line
// and along a level line, the golden-section search, and whole descents.
#include <benchmark/benchmark.h>

#include "min_lib1.h"
#include "min_lib2.h"
#include "ray.h"
#include "run.h"

namespace {

RunContext Setup(double step, double area)
{
    RunContext r;
    r.p = Params{0.000001, step, area, {7, 1}};
    return r;
}

template <class Line>
void Scan(benchmark::State& state, double x, double y)
{
    const double u[2] = {x, y};
    for (auto _ : state) {
        RunContext r = Setup(0.00001, 10);  // a million scan points
        FindSegm(r, LineFrom<Line>(u));
        benchmark::DoNotOptimize(r.b);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

template <class Line>
void Golden(benchmark::State& state)
{
    const double u[2] = {0, 1};
    for (auto _ : state) {
        RunContext r = Setup(0.001, 1000);
        r.a = 0;
        r.b = 1;
        benchmark::DoNotOptimize(Min2(r, LineFrom<Line>(u)));
    }
}

template <class Line>
void DefaultDescent(benchmark::State& state)
{
    for (auto _ : state) {
        RunContext r = Setup(0.001, 1000);
        double end[2];
        benchmark::DoNotOptimize(Descend<Line>(r, r.p.u0, end));
    }
}

void ScanFallingPlain(benchmark::State& s) { Scan<PlainLine>(s, 0.000001, 0); }
void ScanFallingRay(benchmark::State& s) { Scan<Ray>(s, 0.000001, 0); }
void ScanLevelPlain(benchmark::State& s) { Scan<PlainLine>(s, 0, 0); }
void ScanLevelRay(benchmark::State& s) { Scan<Ray>(s, 0, 0); }

}  // namespace

BENCHMARK(ScanFallingPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanFallingRay)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanLevelPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanLevelRay)->Unit(benchmark::kMicrosecond);
BENCHMARK(Golden<PlainLine>)->Name("GoldenPlain");
BENCHMARK(Golden<Ray>)->Name("GoldenRay");
BENCHMARK(DefaultDescent<PlainLine>)->Name("DefaultDescentPlain")->Unit(benchmark::kMicrosecond);
BENCHMARK(DefaultDescent<Ray>)->Name("DefaultDescentRay")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
