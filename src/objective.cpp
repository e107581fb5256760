// A typed function's evaluations for the method, on the tapes' interpreter.
#include "objective.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "tape.h"

namespace {

// The interpreter of one tape on a workspace of the calling thread's own, so
// that threads evaluate the same function side by side. A thread keeps the
// workspace of the tape it last used.
class Workspace {
public:
    TapeEvaluator& For(const Tape& tape, std::uint64_t serial)
    {
        if (serial_ != serial) {
            evaluator_.emplace(tape);
            serial_ = serial;
        }
        return *evaluator_;
    }

private:
    std::uint64_t serial_ = 0;  // of the objective whose tape it holds; 0 is none
    std::optional<TapeEvaluator> evaluator_;
};

std::atomic<std::uint64_t> objectives_made{0};

thread_local Workspace value_space, gradient_space;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TypedObjective::TypedObjective(TypedFunction function, const Classic* classic, std::string typed)
    : function_(std::move(function)), classic_(classic), typed_(std::move(typed)), serial_(++objectives_made)
{
}

TypedObjective::~TypedObjective() = default;

double TypedObjective::Value(double x0, double x1) const
{
    double out;
    const Fault fault = value_space.For(function_.value, serial_).Eval(x0, x1, &out);
    return fault == Fault::kNone ? out : kNaN;
}

int TypedObjective::ValueFault(double x0, double x1) const
{
    double out;
    return FaultFlag(value_space.For(function_.value, serial_).Eval(x0, x1, &out));
}

int TypedObjective::Gradient(const double* x, double* g) const
{
    const Fault fault = gradient_space.For(function_.gradient, serial_).Eval(x[0], x[1], g);
    if (fault != Fault::kNone)
        g[0] = g[1] = kNaN;
    return FaultFlag(fault);
}

void TypedObjective::Values(const double* x0, const double* x1, double* value, int n) const
{
    TapeEvaluator& tape = value_space.For(function_.value, serial_);
    for (int i = 0; i < n; ++i) {
        double out;
        value[i] = tape.Eval(x0[i], x1[i], &out) == Fault::kNone ? out : kNaN;
    }
}

bool ReadObjective(const std::optional<std::string>& function, const std::optional<std::string>& gradient,
                   std::unique_ptr<TypedObjective>& objective, std::string& error)
{
    objective.reset();
    if (!function) {
        if (gradient) {
            error = "--gradient: Jn's gradient is built in; give it with the function it belongs to (--function)";
            return false;
        }
        return true;
    }
    const Classic* classic = FindClassic(*function);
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
