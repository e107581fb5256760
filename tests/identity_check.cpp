// Random scans and random whole descents along the ray, each against the
// plain line, bit for bit: the bracket of every scan and its count of the
// method's evaluations, and every iteration of every descent (its point,
// gradient, step, bracket, new point and the method's evaluations), with the
// number of iterations and the way the descent ended. Every search makes at
// most kMadeFactor times the evaluations of the plain method, and the same
// with every width of vector the processor has, each walking with the width
// chosen and no other. The same for random typed functions (sums of squares
// of random polynomials, and terms with the library's functions) along the
// typed ray against the typed plain line, including the way a scan or a
// descent ends on a fault.
//
// Usage: identity_check [--scans N] [--runs M] [--typed-scans N] [--typed-runs M] [--seed S] [--threads T]
// Prints what it compared and every difference; exits 1 on any difference.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "line_search.h"
#include "min_lib1.h"
#include "min_lib2.h"
#include "objective.h"
#include "random_functions.h"
#include "ray.h"
#include "steps.h"
#include "typed_ray.h"

namespace {

// A generator of the test cases: points near the saddle, near the minima, on
// the axes and far out; steps from subnormal to coarse, some on rounding ties;
// limits on scan points and between them.
class Cases {
public:
    explicit Cases(std::uint64_t seed) : g_(seed) {}

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g_); }
    double LogUniform(double lo, double hi) { return std::exp(Uniform(std::log(lo), std::log(hi))); }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(g_); }
    double Sign() { return Pick(2) ? 1 : -1; }

    void Point(double u[2])
    {
        switch (Pick(7)) {
        case 0:  // near the saddle
            u[0] = Sign() * LogUniform(1e-12, 1e-3);
            u[1] = Sign() * LogUniform(1e-14, 1e-3);
            break;
        case 1:  // near a minimum
            u[0] = Sign() * (1 + Sign() * LogUniform(1e-15, 1e-2));
            u[1] = 1 + Sign() * LogUniform(1e-15, 1e-2);
            break;
        case 2:  // on an axis
            u[0] = Pick(2) ? 0 : Uniform(-3, 3);
            u[1] = u[0] == 0 ? Uniform(-3, 3) : 0;
            break;
        case 3:  // far out
            u[0] = Sign() * LogUniform(1, 1e30);
            u[1] = Sign() * LogUniform(1, 1e60);
            break;
        case 4:  // on round numbers, where ties are common
            u[0] = Pick(13) / 4.0 - 1.5;
            u[1] = Pick(13) / 4.0 - 1.5;
            break;
        default: u[0] = Uniform(-3, 3); u[1] = Uniform(-4, 5);
        }
    }

    double Step()
    {
        switch (Pick(8)) {
        case 0:  // half-way between two multiples of the unit of rounding of some binade
            return std::ldexp(2.0 * (1 + Pick(1 << 30)) + 1, Pick(30) - 20 - 53);
        case 1: return 0x1p-23 + 0x1p-53;
        case 2:  // subnormal
            return std::ldexp(1 + Pick(1000), -1074);
        case 3:  // a power of two
            return std::ldexp(1, -Pick(40));
        default: return LogUniform(1e-9, 1);
        }
    }

private:
    std::mt19937_64 g_;
};

std::mutex report;

// The walks made with each width of vector, over all threads.
std::atomic<std::uint64_t> walks_with[3];

// The evaluations the typed ray made in the typed scans, over all threads.
std::atomic<std::uint64_t> typed_ray_made;

// Runs f, whose walks must all be made with the given width; false when
// one is made with another.
template <class F>
bool WalksOnlyWith(int width, F&& f)
{
    std::uint64_t before[3];
    for (int n = 0; n < 3; ++n)
        before[n] = BlockWalksWith(n);
    f();
    bool only = true;
    for (int n = 0; n < 3; ++n) {
        const std::uint64_t walks = BlockWalksWith(n) - before[n];
        walks_with[n] += walks;
        only = only && (n == width || walks == 0);
    }
    return only;
}

// Scans along random rays: the ray's bracket must be the plain scan's.
std::uint64_t CheckScans(std::uint64_t seed, std::uint64_t count, std::uint64_t& points)
{
    Cases c(seed);
    std::uint64_t differences = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        double u[2];
        c.Point(u);
        double h = c.Step();
        // Up to about 2*10^5 scan points, the limit on a point or between.
        double steps = c.LogUniform(1, 2e5);
        double area = c.Pick(2) ? h * std::floor(steps) + h : h * steps;
        if (c.Pick(50) == 0)
            area = -area;
        RunContext plain;
        plain.p = Params{0.000001, h, area, {u[0], u[1]}};
        plain.work.limit = 4000000;
        const RunContext start = plain;
        RunContext ray = plain;
        FindSegm(plain, LineFrom<PlainLine>(u));
        bool widths = WalksOnlyWith(BlockWidths() - 1, [&] { FindSegm(ray, LineFrom<Ray>(u)); });
        // Every narrower width of vector walks the same scan.
        for (int width = 0; width + 1 < BlockWidths(); ++width) {
            RunContext narrow = start;
            UseBlockWidth(width);
            widths = WalksOnlyWith(width, [&] { FindSegm(narrow, LineFrom<Ray>(u)); }) && widths;
            UseBlockWidth(-1);
            if (narrow.a != ray.a || narrow.b != ray.b || narrow.work.made != ray.work.made ||
                narrow.work.method != ray.work.method || narrow.work.stop != ray.work.stop) {
                ++differences;
                std::lock_guard<std::mutex> lock(report);
                std::printf("width %d scan difference: u=(%a, %a) h=%a Uoo=%a: %llu made against %llu\n", width, u[0],
                            u[1], h, area, static_cast<unsigned long long>(narrow.work.made),
                            static_cast<unsigned long long>(ray.work.made));
            }
        }
        if (!widths) {
            ++differences;
            std::lock_guard<std::mutex> lock(report);
            std::printf("a scan walked with a width it did not choose: u=(%a, %a) h=%a Uoo=%a\n", u[0], u[1], h, area);
        }
        points += plain.work.made;
        if (plain.work.stop != Stop::none)
            continue;  // the plain scan ran out of its budget: nothing to compare
        if (ray.a != plain.a || ray.b != plain.b || ray.work.stop != Stop::none || ray.work.method != plain.work.made ||
            ray.work.made > line::kMadeFactor * ray.work.method) {
            ++differences;
            std::lock_guard<std::mutex> lock(report);
            std::printf(
                "scan difference: u=(%a, %a) h=%a Uoo=%a: plain [%a, %a] in %llu, ray [%a, %a] in %llu of the "
                "method's, %llu made, stop %d\n",
                u[0], u[1], h, area, plain.a, plain.b, static_cast<unsigned long long>(plain.work.made), ray.a, ray.b,
                static_cast<unsigned long long>(ray.work.method), static_cast<unsigned long long>(ray.work.made),
                static_cast<int>(ray.work.stop));
        }
    }
    return differences;
}

// One whole descent from p along the line of type Fast, with every width of
// vector, against the plain line of type Plain: every iteration must be
// the plain line's. objective is the typed function, null for Jn; text
// names it in the reports. A run that the plain line ends by a limit is
// not compared to it; the others are counted in compared. Returns the
// differences.
template <class Plain, class Fast>
std::uint64_t CompareRun(const Params& p, const TypedObjective* objective, const std::string& text, std::uint64_t limit,
                         std::uint64_t& compared)
{
    const bool typed = objective != nullptr;
    const std::string f = typed ? "f=" + text + " " : "";
    const char* kind = typed ? "typed " : "";
    std::uint64_t differences = 0;
    RunContext plain, ray;
    plain.objective = ray.objective = objective;
    plain.p = ray.p = p;
    plain.work.limit = ray.work.limit = limit;
    std::vector<Step> plain_steps, ray_steps;
    plain.recorder = DescentRecorder{KeepStep, &plain_steps};
    ray.recorder = DescentRecorder{KeepStep, &ray_steps};
    double plain_end[2], ray_end[2];
    const RunContext start = ray;
    Descend<Plain>(plain, p.u0, plain_end);
    bool widths = WalksOnlyWith(BlockWidths() - 1, [&] { Descend<Fast>(ray, p.u0, ray_end); });
    for (int width = 0; width + 1 < BlockWidths(); ++width) {
        RunContext narrow = start;
        std::vector<Step> narrow_steps;
        narrow.recorder = DescentRecorder{KeepStep, &narrow_steps};
        double narrow_end[2];
        UseBlockWidth(width);
        widths = WalksOnlyWith(width, [&] { Descend<Fast>(narrow, p.u0, narrow_end); }) && widths;
        UseBlockWidth(-1);
        if (narrow.end != ray.end || narrow.N != ray.N || narrow_steps != ray_steps ||
            std::memcmp(narrow_end, ray_end, sizeof ray_end) != 0 || narrow.work.made != ray.work.made ||
            narrow.work.method != ray.work.method) {
            ++differences;
            std::lock_guard<std::mutex> lock(report);
            std::printf("width %d %srun difference: %se=%a h=%a Uoo=%a u0=(%a, %a): %llu made against %llu\n", width,
                        kind, f.c_str(), p.e, p.h, p.Uoo, p.u0[0], p.u0[1],
                        static_cast<unsigned long long>(narrow.work.made),
                        static_cast<unsigned long long>(ray.work.made));
        }
    }
    if (!widths) {
        ++differences;
        std::lock_guard<std::mutex> lock(report);
        std::printf("a %srun walked with a width it did not choose: %se=%a h=%a Uoo=%a u0=(%a, %a)\n", kind, f.c_str(),
                    p.e, p.h, p.Uoo, p.u0[0], p.u0[1]);
    }
    if (plain.end == Ending::stopped)
        return differences;  // stopped by a limit the ray does not share: nothing to compare
    ++compared;
    // As in the scans, a typed descent that ends on a fault may have made
    // more than four times the plain count in the scan where it faulted;
    // the faults of Jn's runs are the arithmetic's own, which the typed
    // runs compare.
    const bool within = (typed && plain.end == Ending::fault) || ray.work.made <= line::kMadeFactor * ray.work.method;
    const bool same = ray.end == plain.end && ray.N == plain.N && ray.cycle == plain.cycle &&
                      (!typed || ray.faults == plain.faults) && std::memcmp(ray_end, plain_end, sizeof ray_end) == 0 &&
                      ray_steps == plain_steps && ray.work.method == plain.work.made && within;
    if (!same) {
        ++differences;
        std::lock_guard<std::mutex> lock(report);
        std::printf("%srun difference: %se=%a h=%a Uoo=%a u0=(%a, %a): plain N=%d end %d, ray N=%d end %d\n", kind,
                    f.c_str(), p.e, p.h, p.Uoo, p.u0[0], p.u0[1], plain.N, static_cast<int>(plain.end), ray.N,
                    static_cast<int>(ray.end));
    }
    return differences;
}

// Whole descents from random starts with random parameters: every iteration
// along the ray must be the plain line's.
std::uint64_t CheckRuns(std::uint64_t seed, std::uint64_t count, std::uint64_t& compared)
{
    Cases c(seed);
    std::uint64_t differences = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        Params p;
        c.Point(p.u0);
        p.e = c.Pick(10) == 0 ? c.LogUniform(1e-300, 1e-15) : c.LogUniform(1e-12, 1e-2);
        p.h = c.Step();
        p.Uoo = c.Pick(5) == 0 ? c.LogUniform(0.1, 10) : c.LogUniform(1, 1e4);
        if (p.Uoo / p.h > 1e7)
            p.h = p.Uoo / 1e7;  // keeps the plain line's work bounded
        differences += CompareRun<PlainLine, Ray>(p, nullptr, "", 200000000, compared);
    }
    return differences;
}

// A random typed function, read and compiled; its text in text. Every one
// stays alive until the check ends: the evaluators' workspaces are kept for
// the address of the tape a thread used last, which a later function must
// not take over.
const TypedObjective* RandomObjective(RandomFunctions& f, std::string& text)
{
    static std::mutex made;
    static std::vector<std::unique_ptr<TypedObjective>> all;
    for (;;) {
        text = f.Any();
        std::unique_ptr<TypedObjective> objective;
        std::string error;
        if (ReadObjective(text, std::nullopt, objective, error) && objective) {
            std::lock_guard<std::mutex> lock(made);
            all.push_back(std::move(objective));
            return all.back().get();
        }
        std::lock_guard<std::mutex> lock(report);
        std::printf("a random function does not read: %s: %s\n", text.c_str(), error.c_str());
    }
}

// A start for a typed function: mostly where polynomials of small
// coefficients have their features, now and then far out or at 0.
void TypedPoint(Cases& c, double u[2])
{
    switch (c.Pick(6)) {
    case 0:  // far out, where the function may overflow
        u[0] = c.Sign() * c.LogUniform(10, 1e80);
        u[1] = c.Sign() * c.LogUniform(10, 1e80);
        break;
    case 1:  // near 0
        u[0] = c.Sign() * c.LogUniform(1e-12, 1e-2);
        u[1] = c.Pick(3) == 0 ? 0 : c.Sign() * c.LogUniform(1e-12, 1e-2);
        break;
    case 2: c.Point(u); break;
    default: u[0] = c.Uniform(-3, 3); u[1] = c.Uniform(-3, 3);
    }
}

// Scans along random rays of random typed functions: the typed ray's
// bracket, the way it ended and its method's count must be the plain
// line's, with every width of vector.
std::uint64_t CheckTypedScans(std::uint64_t seed, std::uint64_t count, std::uint64_t& points)
{
    Cases c(seed);
    RandomFunctions functions(seed ^ 0x5eed);
    std::uint64_t differences = 0;
    std::string text;
    const TypedObjective* objective = nullptr;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i % 8 == 0)
            objective = RandomObjective(functions, text);
        double u[2];
        TypedPoint(c, u);
        const double h = c.Step();
        const double steps = c.LogUniform(1, 2e5);
        double area = c.Pick(2) ? h * std::floor(steps) + h : h * steps;
        if (c.Pick(50) == 0)
            area = -area;
        RunContext plain;
        plain.objective = objective;
        plain.p = Params{0.000001, h, area, {u[0], u[1]}};
        plain.work.limit = 2000000;
        const RunContext start = plain;
        RunContext ray = plain;
        FindSegm(plain, LineAt<TypedPlainLine>(plain, u));
        bool widths = WalksOnlyWith(BlockWidths() - 1, [&] { FindSegm(ray, LineAt<TypedRay>(ray, u)); });
        for (int width = 0; width + 1 < BlockWidths(); ++width) {
            RunContext narrow = start;
            UseBlockWidth(width);
            widths = WalksOnlyWith(width, [&] { FindSegm(narrow, LineAt<TypedRay>(narrow, u)); }) && widths;
            UseBlockWidth(-1);
            if (narrow.a != ray.a || narrow.b != ray.b || narrow.work.made != ray.work.made ||
                narrow.work.method != ray.work.method || narrow.work.stop != ray.work.stop) {
                ++differences;
                std::lock_guard<std::mutex> lock(report);
                std::printf("width %d typed scan difference: f=%s u=(%a, %a) h=%a Uoo=%a\n", width, text.c_str(), u[0],
                            u[1], h, area);
            }
        }
        if (!widths) {
            ++differences;
            std::lock_guard<std::mutex> lock(report);
            std::printf("a typed scan walked with a width it did not choose: f=%s u=(%a, %a) h=%a Uoo=%a\n",
                        text.c_str(), u[0], u[1], h, area);
        }
        points += plain.work.made;
        typed_ray_made += ray.work.made;
        if (plain.work.stop == Stop::budget)
            continue;  // the plain scan ran out of its budget: nothing to compare
        // A scan that ends on a fault may have walked a block again from the
        // point whose evaluation faulted, past four times the plain count:
        // the bound of the evaluations made is the run's, not the scan's.
        const bool within = plain.work.stop == Stop::fault || ray.work.made <= line::kMadeFactor * ray.work.method;
        if (ray.a != plain.a || ray.b != plain.b || ray.work.stop != plain.work.stop ||
            ray.work.fault != plain.work.fault || ray.work.method != plain.work.made || !within) {
            ++differences;
            std::lock_guard<std::mutex> lock(report);
            std::printf(
                "typed scan difference: f=%s u=(%a, %a) h=%a Uoo=%a: plain [%a, %a] in %llu stop %d, ray [%a, %a] in "
                "%llu of the method's, %llu made, stop %d\n",
                text.c_str(), u[0], u[1], h, area, plain.a, plain.b, static_cast<unsigned long long>(plain.work.made),
                static_cast<int>(plain.work.stop), ray.a, ray.b, static_cast<unsigned long long>(ray.work.method),
                static_cast<unsigned long long>(ray.work.made), static_cast<int>(ray.work.stop));
        }
    }
    return differences;
}

// Whole descents of random typed functions from random starts: every
// iteration along the typed ray must be the plain line's.
std::uint64_t CheckTypedRuns(std::uint64_t seed, std::uint64_t count, std::uint64_t& compared)
{
    Cases c(seed);
    RandomFunctions functions(seed ^ 0x5eed);
    std::uint64_t differences = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string text;
        const TypedObjective* objective = RandomObjective(functions, text);
        Params p;
        TypedPoint(c, p.u0);
        p.e = c.Pick(10) == 0 ? c.LogUniform(1e-300, 1e-15) : c.LogUniform(1e-12, 1e-2);
        p.h = c.Step();
        p.Uoo = c.Pick(5) == 0 ? c.LogUniform(0.1, 10) : c.LogUniform(1, 1e4);
        if (p.Uoo / p.h > 1e6)
            p.h = p.Uoo / 1e6;  // keeps the typed plain line's work bounded
        differences += CompareRun<TypedPlainLine, TypedRay>(p, objective, text, 20000000, compared);
    }
    return differences;
}

std::uint64_t Number(const char* text)
{
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') {
        std::fprintf(stderr, "identity_check: '%s' is not a whole number\n", text);
        std::exit(2);
    }
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t scans = 1000000, runs = 4000, typed_scans = 100000, typed_runs = 2000, seed = 1;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        std::uint64_t value = Number(argv[i + 1]);
        if (option == "--scans")
            scans = value;
        else if (option == "--runs")
            runs = value;
        else if (option == "--typed-scans")
            typed_scans = value;
        else if (option == "--typed-runs")
            typed_runs = value;
        else if (option == "--seed")
            seed = value;
        else if (option == "--threads")
            threads = static_cast<unsigned>(std::max<std::uint64_t>(1, value));
        else {
            std::fprintf(stderr,
                         "usage: identity_check [--scans N] [--runs M] [--typed-scans N] [--typed-runs M] [--seed S] "
                         "[--threads T]\n");
            return 2;
        }
    }
    // Work in chunks of its own seed, so that the cases do not depend on the
    // number of threads: scans, runs, typed scans and typed runs, each kind
    // in chunks of its own size.
    struct Kind {
        std::uint64_t count, size, seed;
        std::uint64_t (*check)(std::uint64_t, std::uint64_t, std::uint64_t&);
        bool scans;  // counts points, else compared runs
    };
    const Kind kinds[] = {
        {scans, 1000, 0, CheckScans, true},
        {runs, 20, 500000, CheckRuns, false},
        {typed_scans, 250, 700000, CheckTypedScans, true},
        {typed_runs, 10, 900000, CheckTypedRuns, false},
    };
    std::uint64_t chunks = 0;
    for (const Kind& kind : kinds)
        chunks += (kind.count + kind.size - 1) / kind.size;
    std::atomic<std::uint64_t> next{0}, differences{0}, points{0}, compared{0}, typed_points{0}, typed_compared{0};
    auto work = [&] {
        for (std::uint64_t k; (k = next++) < chunks;) {
            std::uint64_t first = 0;
            for (std::size_t i = 0; i < std::size(kinds); ++i) {
                const Kind& kind = kinds[i];
                const std::uint64_t kind_chunks = (kind.count + kind.size - 1) / kind.size;
                if (k >= first + kind_chunks) {
                    first += kind_chunks;
                    continue;
                }
                const std::uint64_t r = k - first;
                const std::uint64_t n = std::min(kind.size, kind.count - r * kind.size);
                std::uint64_t counted = 0;
                differences += kind.check(seed * 1000003 + kind.seed + r, n, counted);
                const bool typed = i >= 2;
                (kind.scans ? (typed ? typed_points : points) : (typed ? typed_compared : compared)) += counted;
                break;
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (auto& t : pool)
        t.join();
    // Every width the processor has walked, where there was anything to walk.
    std::string walks;
    for (int width = 0; width < BlockWidths(); ++width) {
        walks += (width == 0 ? "" : ", ") + std::to_string(walks_with[width].load());
        if (walks_with[width] == 0 && scans + runs + typed_scans + typed_runs >= 100) {
            ++differences;
            std::printf("no walk was made with width %d\n", width);
        }
    }
    std::printf("walks with each width of vector, from the narrowest: %s\n", walks.c_str());
    const auto n = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
    std::printf(
        "%llu random scans (%llu points of the plain scans) and %llu random whole runs (%llu compared to "
        "their end) of Jn, %llu random scans (%llu points of the plain scans, %llu made along the ray) and %llu "
        "random whole runs (%llu compared) of random typed functions, seed %llu: %llu differences\n",
        n(scans), n(points.load()), n(runs), n(compared.load()), n(typed_scans), n(typed_points.load()),
        n(typed_ray_made.load()), n(typed_runs), n(typed_compared.load()), n(seed), n(differences.load()));
    return differences == 0 ? 0 : 1;
}
