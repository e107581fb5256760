// Random scans and random whole descents along the ray, each against the
// plain line, bit for bit: the bracket of every scan and its count of the
// method's evaluations, and every iteration of every descent (its point,
// gradient, step, bracket, new point and the method's evaluations), with the
// number of iterations and the way the descent ended. Every search makes at
// most kMadeFactor times the evaluations of the plain method, and the same
// with every width of vector the processor has, each walking with the width
// chosen and no other.
//
// Usage: identity_check [--scans N] [--runs M] [--seed S] [--threads T]
// Prints what it compared and every difference; exits 1 on any difference.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "line_search.h"
#include "min_lib1.h"
#include "min_lib2.h"
#include "ray.h"
#include "steps.h"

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
        RunContext plain, ray;
        plain.p = ray.p = p;
        plain.work.limit = ray.work.limit = 200000000;
        std::vector<Step> plain_steps, ray_steps;
        plain.recorder = DescentRecorder{KeepStep, &plain_steps};
        ray.recorder = DescentRecorder{KeepStep, &ray_steps};
        double plain_end[2], ray_end[2];
        const RunContext start = ray;
        Descend<PlainLine>(plain, p.u0, plain_end);
        bool widths = WalksOnlyWith(BlockWidths() - 1, [&] { Descend<Ray>(ray, p.u0, ray_end); });
        for (int width = 0; width + 1 < BlockWidths(); ++width) {
            RunContext narrow = start;
            std::vector<Step> narrow_steps;
            narrow.recorder = DescentRecorder{KeepStep, &narrow_steps};
            double narrow_end[2];
            UseBlockWidth(width);
            widths = WalksOnlyWith(width, [&] { Descend<Ray>(narrow, p.u0, narrow_end); }) && widths;
            UseBlockWidth(-1);
            if (narrow.end != ray.end || narrow.N != ray.N || narrow_steps != ray_steps ||
                std::memcmp(narrow_end, ray_end, sizeof ray_end) != 0 || narrow.work.made != ray.work.made ||
                narrow.work.method != ray.work.method) {
                ++differences;
                std::lock_guard<std::mutex> lock(report);
                std::printf("width %d run difference: e=%a h=%a Uoo=%a u0=(%a, %a): %llu made against %llu\n", width,
                            p.e, p.h, p.Uoo, p.u0[0], p.u0[1], static_cast<unsigned long long>(narrow.work.made),
                            static_cast<unsigned long long>(ray.work.made));
            }
        }
        if (!widths) {
            ++differences;
            std::lock_guard<std::mutex> lock(report);
            std::printf("a run walked with a width it did not choose: e=%a h=%a Uoo=%a u0=(%a, %a)\n", p.e, p.h, p.Uoo,
                        p.u0[0], p.u0[1]);
        }
        if (plain.end == Ending::stopped)
            continue;  // stopped by a limit the ray does not share: nothing to compare
        ++compared;
        bool same = ray.end == plain.end && ray.N == plain.N && ray.cycle == plain.cycle &&
                    std::memcmp(ray_end, plain_end, sizeof ray_end) == 0 && ray_steps == plain_steps &&
                    ray.work.method == plain.work.made && ray.work.made <= line::kMadeFactor * ray.work.method;
        if (!same) {
            ++differences;
            std::lock_guard<std::mutex> lock(report);
            std::printf("run difference: e=%a h=%a Uoo=%a u0=(%a, %a): plain N=%d end %d, ray N=%d end %d\n", p.e, p.h,
                        p.Uoo, p.u0[0], p.u0[1], plain.N, static_cast<int>(plain.end), ray.N,
                        static_cast<int>(ray.end));
        }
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
    std::uint64_t scans = 1000000, runs = 4000, seed = 1;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        std::uint64_t value = Number(argv[i + 1]);
        if (option == "--scans")
            scans = value;
        else if (option == "--runs")
            runs = value;
        else if (option == "--seed")
            seed = value;
        else if (option == "--threads")
            threads = static_cast<unsigned>(std::max<std::uint64_t>(1, value));
        else {
            std::fprintf(stderr, "usage: identity_check [--scans N] [--runs M] [--seed S] [--threads T]\n");
            return 2;
        }
    }
    // Work in chunks of its own seed, so that the cases do not depend on the
    // number of threads.
    constexpr std::uint64_t kChunk = 1000;
    const std::uint64_t chunks = (scans + kChunk - 1) / kChunk + (runs + kChunk / 50 - 1) / (kChunk / 50);
    std::atomic<std::uint64_t> next{0}, differences{0}, points{0}, compared{0};
    auto work = [&] {
        for (std::uint64_t k; (k = next++) < chunks;) {
            std::uint64_t local_points = 0, local_compared = 0;
            const std::uint64_t scan_chunks = (scans + kChunk - 1) / kChunk;
            if (k < scan_chunks) {
                std::uint64_t n = std::min(kChunk, scans - k * kChunk);
                differences += CheckScans(seed * 1000003 + k, n, local_points);
            } else {
                std::uint64_t r = k - scan_chunks, size = kChunk / 50;
                std::uint64_t n = std::min(size, runs - r * size);
                differences += CheckRuns(seed * 1000003 + 500000 + r, n, local_compared);
            }
            points += local_points;
            compared += local_compared;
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
        if (walks_with[width] == 0 && scans + runs >= 100) {
            ++differences;
            std::printf("no walk was made with width %d\n", width);
        }
    }
    std::printf("walks with each width of vector, from the narrowest: %s\n", walks.c_str());
    std::printf(
        "%llu random scans (%llu points of the plain scans) and %llu random whole runs (%llu compared to "
        "their end), seed %llu: %llu differences\n",
        static_cast<unsigned long long>(scans), static_cast<unsigned long long>(points.load()),
        static_cast<unsigned long long>(runs), static_cast<unsigned long long>(compared.load()),
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(differences.load()));
    return differences == 0 ? 0 : 1;
}
