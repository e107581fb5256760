// The ray beside the plain line, in one run: single scans along a falling
// line and a level line, the golden-section search, whole descents of the
// workloads the benchmark script times as whole runs, on the built-in Jn
// and on Jn typed, the short scans of a map's descents, and the default
// descent with each width of vector the processor offers; then the typed
// workloads of bench/typed_workloads.txt along the typed ray.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "min_lib1.h"
#ifdef DESCENT_BENCH_MAP
#include "map.h"
#endif
#include "min_lib2.h"
#include "objective.h"
#include "ray.h"
#include "run.h"
#include "typed_ray.h"

namespace {

// Jn typed, with Jg's text as its gradient: the built-in's runs, bit for bit,
// on the typed function's evaluations.
const TypedObjective* TypedJn()
{
    static const std::unique_ptr<TypedObjective> typed = [] {
        std::unique_ptr<TypedObjective> f;
        std::string error;
        ReadObjective(std::string("(y - x^2)^2 + (1 - x^2)^2"),
                      std::string("-4*x*(y - x^2) - 4*x*(1 - x^2); (y - x^2)*2"), f, error);
        return f;
    }();
    return typed.get();
}

// The objective a line of type Line evaluates: typed Jn for the typed
// lines, none (the built-in) for the others.
template <class Line>
const TypedObjective* ObjectiveFor()
{
    if constexpr (std::is_same_v<Line, TypedRay> || std::is_same_v<Line, TypedPlainLine>)
        return TypedJn();
    return nullptr;
}

template <class Line>
void Scan(benchmark::State& state, double x, double y)
{
    const double u[2] = {x, y};
    for (auto _ : state) {
        RunContext r;
        r.p = Params{0.000001, 0.00001, 10, {x, y}};  // a million scan points
        FindSegm(r, LineFrom<Line>(u));
        benchmark::DoNotOptimize(r.b);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

// The golden-section search of the default descent's first step, on the
// bracket its scan found.
template <class Line>
void Golden(benchmark::State& state)
{
    const double u[2] = {7, 1};
    RunContext scanned;
    const Line J = LineFrom<Line>(u);
    FindSegm(scanned, J);
    for (auto _ : state) {
        RunContext r = scanned;
        benchmark::DoNotOptimize(Min2(r, J));
    }
}

// A whole descent with the parameters e, h, Uoo and the start (x, y).
template <class Line>
void Descent(benchmark::State& state, double e, double h, double Uoo, double x, double y)
{
    std::uint64_t made = 0;
    for (auto _ : state) {
        RunContext r;
        r.p = Params{e, h, Uoo, {x, y}};
        r.objective = ObjectiveFor<Line>();
        double end[2];
        Descend<Line>(r, r.p.u0, end);
        benchmark::DoNotOptimize(end);
        made = r.work.made;
    }
    state.counters["evaluations"] = static_cast<double>(made);
}

// The typed function of the text, for the whole run of the benchmark.
const TypedObjective* Typed(const char* text)
{
    static std::vector<std::unique_ptr<TypedObjective>> all;
    std::unique_ptr<TypedObjective> f;
    std::string error;
    if (!ReadObjective(text, std::nullopt, f, error) || !f) {
        std::fprintf(stderr, "%s: %s\n", text, error.c_str());
        std::exit(1);
    }
    all.push_back(std::move(f));
    return all.back().get();
}

// A whole descent of a typed function along the typed ray.
void TypedDescent(benchmark::State& state, const TypedObjective* f, double e, double h, double Uoo, double x, double y)
{
    std::uint64_t made = 0, method = 0;
    for (auto _ : state) {
        RunContext r;
        r.objective = f;
        r.p = Params{e, h, Uoo, {x, y}};
        double end[2];
        Descend<TypedRay>(r, r.p.u0, end);
        benchmark::DoNotOptimize(end);
        made = r.work.made;
        method = r.work.method;
    }
    state.counters["evaluations"] = static_cast<double>(made);
    state.counters["plain"] = static_cast<double>(method);
}

// The default descent with the walk's vectors of one width.
void DescentOfWidth(benchmark::State& state, int width)
{
    UseBlockWidth(width);
    Descent<Ray>(state, 1e-6, 1e-3, 1000, 7, 1);
    UseBlockWidth(-1);
}

#ifdef DESCENT_BENCH_MAP
// The descents of the default map from the centres of a 64 by 64 grid over
// its window, one after another: most of their scans are a few points to a
// few hundred long.
template <class Line>
void MapStarts(benchmark::State& state)
{
    MapGrid grid;
    grid.width = grid.height = 64;
    std::uint64_t made = 0;
    for (auto _ : state) {
        made = 0;
        for (int row = 0; row < grid.height; ++row)
            for (int col = 0; col < grid.width; ++col) {
                RunContext r;
                r.p = grid.params;
                r.objective = ObjectiveFor<Line>();
                CellStart(grid, row, col, r.p.u0);
                double end[2];
                Descend<Line>(r, r.p.u0, end);
                benchmark::DoNotOptimize(end);
                made += r.work.made;
            }
    }
    state.SetItemsProcessed(state.iterations() * grid.width * grid.height);
    state.counters["evaluations"] = static_cast<double>(made);
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("Scan/falling/plain", Scan<PlainLine>, 0.000001, 0)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("Scan/falling/ray", Scan<Ray>, 0.000001, 0)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("Scan/level/plain", Scan<PlainLine>, 0, 0)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("Scan/level/ray", Scan<Ray>, 0, 0)->Unit(benchmark::kMicrosecond);
    RegisterBenchmark("Golden/plain", Golden<PlainLine>);
    RegisterBenchmark("Golden/ray", Golden<Ray>);
    struct Workload {
        const char* name;
        double e, h, Uoo, x, y;
    };
    const Workload workloads[] = {
        {"falling", 1e-6, 1e-5, 1000, 1e-6, 0}, {"saddle", 1e-6, 1e-5, 1000, 1e-8, 0},
        {"fine", 1e-6, 1e-6, 100, 0.5, 0.3},    {"level", 1e-6, 1e-5, 1000, 0, 0},
        {"default", 1e-6, 1e-3, 1000, 7, 1},
    };
    for (const Workload& w : workloads) {
        std::string name = std::string("Descent/") + w.name;
        // The plain line evaluates up to 2*10^8 points a descent: a few
        // repetitions are enough.
        RegisterBenchmark((name + "/plain").c_str(), Descent<PlainLine>, w.e, w.h, w.Uoo, w.x, w.y)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        RegisterBenchmark((name + "/ray").c_str(), Descent<Ray>, w.e, w.h, w.Uoo, w.x, w.y)
            ->Unit(benchmark::kMicrosecond);
        RegisterBenchmark((name + "/typed").c_str(), Descent<TypedRay>, w.e, w.h, w.Uoo, w.x, w.y)
            ->Unit(benchmark::kMicrosecond);
    }
#ifdef DESCENT_BENCH_MAP
    RegisterBenchmark("MapStarts/plain", MapStarts<PlainLine>)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("MapStarts/ray", MapStarts<Ray>)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("MapStarts/typed", MapStarts<TypedRay>)->Unit(benchmark::kMillisecond);
#endif
    // The typed workloads, as bench/typed_workloads.txt has them.
    struct TypedWorkload {
        const char* name;
        const char* f;
        double e, h, Uoo, x, y;
    };
    const TypedWorkload typed[] = {
        {"falling125", "(y - x^2)^2 + (1.25 - x^2)^2", 1e-6, 1e-5, 1000, 1e-6, 0},
        {"rosenbrock", "(1 - x)^2 + 100*(y - x^2)^2", 1e-6, 1e-7, 100, -1.2, 1},
        {"himmelblau", "(x^2 + y - 11)^2 + (x + y^2 - 7)^2", 1e-6, 1e-8, 1000, 0.01, -0.2},
        {"bowl", "x^2 + 10*y^2", 1e-6, 1e-7, 1000, 5, 1},
        {"falling125-far", "(y - x^2)^2 + (1.25 - x^2)^2", 1e-6, 1e-10, 1000, 1e-6, 0},
    };
    for (const TypedWorkload& w : typed)
        RegisterBenchmark((std::string("TypedDescent/") + w.name).c_str(), TypedDescent, Typed(w.f), w.e, w.h, w.Uoo,
                          w.x, w.y)
            ->Unit(benchmark::kMicrosecond);
    const char* const widths[] = {"sse2", "avx2", "avx512"};
    for (int width = 0; width < BlockWidths() && BlockWidths() > 1; ++width)
        RegisterBenchmark((std::string("Descent/default/ray/") + widths[width]).c_str(), DescentOfWidth, width)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
