// The plain method beside the fast one, in one run: the scan along a falling
// line and along a level line, the golden-section search, and whole descents.
#include <benchmark/benchmark.h>

#include "main_module.h"
#include "min_lib1.h"
#include "min_lib2.h"
#include "run_limits.h"

namespace {

void Setup(double step, double area)
{
    e = 0.000001;
    h = step;
    Uoo = area;
    N = 0;
    ResetWork();
}

template <void (*Find)(double*)>
void Scan(benchmark::State& state, double x, double y)
{
    Setup(0.00001, 10);  // a million scan points
    double u[2] = {x, y};
    for (auto _ : state) {
        Find(u);
        benchmark::DoNotOptimize(b);
        ResetWork();
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

template <double (*Narrow)(double*)>
void Golden(benchmark::State& state)
{
    Setup(0.001, 1000);
    double u[2] = {0, 1};
    for (auto _ : state) {
        a = 0;
        b = 1;
        benchmark::DoNotOptimize(Narrow(u));
        ResetWork();
    }
}

template <double (*Step)(double*)>
void DefaultDescent(benchmark::State& state)
{
    for (auto _ : state) {
        Setup(0.001, 1000);
        double start[2] = {7, 1};
        double end[2];
        benchmark::DoNotOptimize(Descend(start, end, Step));
    }
}

void ScanFallingPlain(benchmark::State& s) { Scan<plain::FindSegm>(s, 0.000001, 0); }
void ScanFallingFast(benchmark::State& s) { Scan<fast::FindSegm>(s, 0.000001, 0); }
void ScanLevelPlain(benchmark::State& s) { Scan<plain::FindSegm>(s, 0, 0); }
void ScanLevelFast(benchmark::State& s) { Scan<fast::FindSegm>(s, 0, 0); }

}  // namespace

BENCHMARK(ScanFallingPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanFallingFast)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanLevelPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanLevelFast)->Unit(benchmark::kMicrosecond);
BENCHMARK(Golden<plain::Min2>)->Name("GoldenPlain");
BENCHMARK(Golden<fast::Min2>)->Name("GoldenFast");
BENCHMARK(DefaultDescent<plain::Alpha>)->Name("DefaultDescentPlain")->Unit(benchmark::kMicrosecond);
BENCHMARK(DefaultDescent<fast::Alpha>)->Name("DefaultDescentFast")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
