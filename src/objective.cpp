// A typed function's evaluations for the method, on its tapes' machine code
// or interpreter, and the reading of --function and --gradient.
#include "objective.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "tape.h"

namespace {

// Turns a function's text into value and gradient code and evaluates it, with faults showing up as
// NaN. ReadObjective builds the object from the option texts; evaluations then report that a point
// faulted, and the kind of fault is asked for separately. The atomic counter gives objectives
// distinct serials, from 1, even when threads construct them at once.
std::atomic<std::uint64_t> objectives_made{0};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Members initialise in the header's order, so function_ must stay declared before the two codes:
// they are made from its tapes, the parameter having been moved from.
TypedObjective::TypedObjective(TypedFunction function, const Classic* classic, std::string typed, TapeCode::Choice code)
    : function_(std::move(function)),
      value_code_(TapeCode::Make(function_.value, code)),
      gradient_code_(TapeCode::Make(function_.gradient, code)),
      classic_(classic),
      typed_(std::move(typed)),
      serial_(++objectives_made)
{
}

TypedObjective::~TypedObjective() = default;

double TypedObjective::Value(double x0, double x1) const
{
    bool faulted;
    const double value = value_code_.Value(x0, x1, faulted);
    return faulted ? kNaN : value;
}

int TypedObjective::ValueFault(double x0, double x1) const { return FaultFlag(value_code_.FaultAt(x0, x1)); }

int TypedObjective::Gradient(const double* x, double* g) const
{
    // A true result means a fault. x is read again after g is overwritten, so the two arrays must
    // not overlap.
    if (!gradient_code_.Outputs(x[0], x[1], g))
        return 0;
    g[0] = g[1] = kNaN;
    return FaultFlag(gradient_code_.FaultAt(x[0], x[1]));
}

void TypedObjective::Values(const double* p, int n, const double* ray, double* value) const
{
    auto left = static_cast<std::size_t>(n);
    // A call stops at the first faulting point and returns its index k. With n = 5 and a fault at
    // index 2, value[2] becomes NaN and the next call takes the last 2 points.
    while (left > 0) {
        const std::size_t k = value_code_.Values(p, left, ray, value);
        if (k == left)
            break;
        value[k] = kNaN;  // a point whose evaluation faulted
        p += k + 1;
        value += k + 1;
        left -= k + 1;
    }
}

bool ReadObjective(const std::optional<std::string>& function, const std::optional<std::string>& gradient,
                   std::unique_ptr<TypedObjective>& objective, std::string& error)
{
    // Null with a true return means the built-in Jn; after a failure it is null too.
    objective.reset();
    if (!function) {
        if (gradient) {
            error = "--gradient: Jn's gradient is built in; give it with the function it belongs to (--function)";
            return false;
        }
        return true;
    }
    const Classic* classic = FindClassic(*function);
    // With a gradient given, even the built-in classic goes on to be compiled from its formula.
    if (classic != nullptr && classic->built_in && !gradient)
        return true;
    const std::string text = classic != nullptr ? classic->formula : *function;
    TypedFunction typed;
    bool gradient_wrong = false;
    if (!MakeTypedFunction(text, gradient, typed, error, &gradient_wrong)) {
        error = (gradient_wrong ? "--gradient: " : "--function: ") + error;
        return false;
    }
    objective = std::make_unique<TypedObjective>(std::move(typed), classic, *function);
    return true;
}

std::string ClassicsList()
{
    std::size_t width = 0;
    for (const Classic& c : Classics())
        width = std::max(width, std::string_view(c.name).size());
    std::string out;
    for (const Classic& c : Classics()) {
        out += c.name;
        out.append(width + 2 - std::string_view(c.name).size(), ' ');
        out += c.formula;
        out += "\n";
        out.append(width + 2, ' ');
        out += c.description;
        out += "\n";
    }
    return out;
}
