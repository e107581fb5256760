// Feeds arbitrary bytes to the compiler of tapes to machine code: reads them
// as a function (and, after a newline, as its gradient), compiles the
// function's tape and its gradient's, and evaluates them by the code and by
// the interpreter, at single points, along rays, in blocks along rays, at
// many points ahead and in the walks of a scan. Aborts where the two
// disagree in a bit of a value or in a fault, or a walk in where it ends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tape.h"
#include "tape_code.h"
#include "typed_function.h"

namespace {

const double kPoints[][2] = {{0.5, -1.5}, {3, 2},      {0, 0}, {-0.0, 1e-300},
                             {1e300, -7}, {-2.5, 0.1}, {1, 1}, {-1e-5, 40}};
const double kSteps[TapeCode::kBlock] = {0, 0.5, -1, 2, 1e-9, 1e10, 3.5, -0.25};

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The walk of a scan through three blocks of points along the ray, from 0
// with steps of 1/16, below 1, against the same walk a point at a time on the
// interpreter.
template <class Interpret>
void CompareWalk(const TapeCode& code, const double* ray, bool in_binade, Interpret& interpret,
                 const std::vector<double>& want)
{
    constexpr int kBlocks = 3;
    double points[kBlocks * TapeCode::kBlock];
    for (int i = 0; i < kBlocks * TapeCode::kBlock; ++i)
        points[i] = (i + 1) / 16.0;
    TapeCode::Walk w;
    std::memcpy(w.ray, ray, sizeof w.ray);
    for (int j = 0; j < TapeCode::kBlock; ++j) {
        w.block[0].points[j] = points[j];
        w.block[1].values[j] = INFINITY;
        w.limit[j] = 1;
        w.step[j] = TapeCode::kBlock / 16.0;
    }
    w.points = points;
    w.most = kBlocks;
    code.WalkBlocks(w, in_binade);
    double before = INFINITY;
    for (std::uint64_t n = 1;; ++n) {
        unsigned goes_on = 0, faults = 0;
        const TapeCode::Walk::Block& block = w.block[(n - 1) % 2];
        for (int j = 0; j < TapeCode::kBlock; ++j) {
            const double p = points[(n - 1) * TapeCode::kBlock + static_cast<std::uint64_t>(j)];
            faults |= (interpret(ray[0] - ray[2] * p, ray[1] - ray[3] * p) ? 1u : 0u) << j;
            goes_on |= (before >= want[0] && 1 > p ? 1u : 0u) << j;
            before = want[0];
            if (n + 1 >= w.blocks)
                Check(Same(block.points[j], p) && Same(block.values[j], want[0]));
        }
        if (goes_on != 0xff || faults != 0 || n == kBlocks) {
            Check(w.blocks == n && w.goes_on == goes_on && w.faults == faults);
            return;
        }
    }
}

// The code against the interpreter; a fault of the interpreter's counts
// where its point is not finite, as the code counts it.
void Compare(const Tape& tape, TapeCode::Vectors vectors)
{
    const TapeCode code = TapeCode::Make(tape, vectors);
    TapeEvaluator eval(tape);
    std::vector<double> want(tape.outputs.size()), got(tape.outputs.size());
    const auto interpret = [&](double x, double y) {
        return eval.Eval(x, y, want.data()) != Fault::kNone || !std::isfinite(x) || !std::isfinite(y);
    };
    for (const auto& p : kPoints) {
        const bool faulted = interpret(p[0], p[1]);
        bool f = false;
        Check(Same(code.Value(p[0], p[1], f), want[0]) && f == faulted);
        Check(code.Outputs(p[0], p[1], got.data()) == faulted);
        for (std::size_t i = 0; i < got.size(); ++i)
            Check(Same(got[i], want[i]));
        const double ray[4] = {p[0], p[1], p[1] - 1, 2 * p[0]};
        double J[TapeCode::kBlock];
        const unsigned mask = code.Block(kSteps, ray, J);
        double ahead[19], values[19];
        for (int i = 0; i < 19; ++i)
            ahead[i] = kSteps[i % TapeCode::kBlock] + i;
        const std::size_t at = code.Values(ahead, 19, ray, values);
        for (int i = 0; i < TapeCode::kBlock; ++i) {
            const bool lane = interpret(ray[0] - ray[2] * kSteps[i], ray[1] - ray[3] * kSteps[i]);
            Check(Same(J[i], want[0]) && ((mask >> i) & 1) == (lane ? 1u : 0u));
            const double along = code.ValueAlong(kSteps[i], ray[0], ray[1], ray[2], ray[3]);
            Check(lane ? std::isnan(along) : Same(along, want[0]));
        }
        if (code.Walks())
            for (bool in_binade : {false, true})
                CompareWalk(code, ray, in_binade, interpret, want);
        std::size_t first = 19;
        for (std::size_t i = 0; i < 19 && first == 19; ++i) {
            if (interpret(ray[0] - ray[2] * ahead[i], ray[1] - ray[3] * ahead[i]))
                first = i;
            else
                Check(Same(values[i], want[0]));
        }
        Check(at == first);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = bytes.find('\n');
    std::optional<std::string_view> gradient;
    if (newline != std::string_view::npos)
        gradient = bytes.substr(newline + 1);
    TypedFunction t;
    std::string error;
    if (!MakeTypedFunction(bytes.substr(0, newline), gradient, t, error))
        return 0;
    for (TapeCode::Vectors v : {TapeCode::Vectors::kWidest, TapeCode::Vectors::kAvx2}) {
        Compare(t.value, v);
        Compare(t.gradient, v);
    }
    return 0;
}
