// Feeds arbitrary bytes to the typed function's steps: reads them as a
// function and as a gradient, derives, prints, compiles and evaluates, on one
// point and on blocks of lanes. Aborts where the steps disagree: a printed
// text that reads back as another expression, or lanes whose values or
// faults are not the scalar evaluation's.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "expression.h"
#include "tape.h"
#include "typed_function.h"

#pragma GCC diagnostic ignored "-Wpsabi"
namespace lanes8 {
typedef double Lanes __attribute__((vector_size(64)));
constexpr int kLanes = 8;
constexpr int kBlock = 8;
#include "tape_lanes.inc"
}  // namespace lanes8

namespace {

const double kPoints[lanes8::kLanes][2] = {{0.5, -1.5}, {3, 2},      {0, 0}, {-0.0, 1e-300},
                                           {1e300, -7}, {-2.5, 0.1}, {1, 1}, {-1e-5, 40}};

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

// The tape on one point at a time and on a block of eight: the same bits,
// and a lane flagged where the scalar evaluation faults.
void Evaluate(const Tape& tape)
{
    const std::size_t n = tape.outputs.size();
    TapeEvaluator scalar(tape);
    lanes8::LaneTape lanes(tape);
    lanes8::Lanes x[1], y[1];
    for (int i = 0; i < lanes8::kLanes; ++i) {
        x[0][i] = kPoints[i][0];
        y[0][i] = kPoints[i][1];
    }
    lanes8::Lanes out[3];
    const unsigned mask = lanes.Eval(x, y, out);
    for (int i = 0; i < lanes8::kLanes; ++i) {
        double v[3];
        const Fault fault = scalar.Eval(kPoints[i][0], kPoints[i][1], v);
        if ((fault != Fault::kNone) != (((mask >> i) & 1) != 0))
            std::abort();
        for (std::size_t k = 0; k < n; ++k)
            if (!Same(v[k], out[k][i]))
                std::abort();
    }
}

// The text of a node read back is the node itself, where it can be read
// back: within the limits, and for a derivative without sgn or a power past
// u^64, which only derivatives hold.
void ReadBack(Graph& g, int node, bool derived)
{
    if (node == kZero)
        return;
    const std::string text = Text(g, node);
    if (derived && (text.find("sgn") != std::string::npos || text.find("^64*") != std::string::npos))
        return;
    int again = -1;
    std::string error;
    // A refusal is a limit: the printed text may be longer or nest deeper.
    if (Parse(text, g, again, error) && again != node)
        std::abort();
}

// A refusal is one line of printable ASCII.
void CheckMessage(const std::string& error)
{
    if (error.empty())
        std::abort();
    for (char c : error)
        if (c < 0x20 || c > 0x7e)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    TypedFunction f;
    if (MakeTypedFunction(text, std::nullopt, f, error)) {
        Evaluate(f.value);
        Evaluate(f.gradient);
        Evaluate(Compile(f.graph, {f.f, f.gx, f.gy}));
        (void)TapeText(f.gradient, {"gx", "gy"});
        (void)CText(f.graph, f.f);
        ReadBack(f.graph, f.f, false);
        // A derivative's text can be long; a short input's derivative cannot.
        if (size <= 256) {
            ReadBack(f.graph, f.gx, true);
            ReadBack(f.graph, f.gy, true);
            (void)CText(f.graph, f.gx);
        }
    } else {
        CheckMessage(error);
    }
    // The same bytes as a typed gradient.
    Graph g;
    int gx = -1, gy = -1;
    if (ParseGradient(text, g, gx, gy, error))
        Evaluate(Compile(g, {gx, gy}));
    else
        CheckMessage(error);
    return 0;
}
