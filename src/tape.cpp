// The compilation of expressions into a tape, its printing and its scalar
// evaluation.
#include "tape.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <unordered_map>

#include "bits.h"
#include "fault_flags.h"

const char* FaultName(Fault fault)
{
    switch (fault) {
    case Fault::kDomain: return "Domain";
    case Fault::kDivideByZero: return "Divide by 0";
    case Fault::kOverflow: return "Overflow";
    case Fault::kNone: break;
    }
    return "";
}

int FaultFlag(Fault fault)
{
    switch (fault) {
    case Fault::kDomain: return kFaultInvalid;
    case Fault::kDivideByZero: return kFaultDivide;
    case Fault::kOverflow: return kFaultOverflow;
    case Fault::kNone: break;
    }
    return 0;
}

namespace {

// A value of the tape before the slots are given: a fixed slot (x, y, a
// constant) or the result of an instruction, numbered from kFirstResult.
constexpr int kFirstResult = 1 << 30;

// An instruction whose result and operands are values; the result of the
// i-th is the value kFirstResult + i.
struct Draft {
    Op op;
    int k;
    int a, b;
};

class Compiler {
public:
    explicit Compiler(const Graph& g) : g_(g), value_(static_cast<std::size_t>(g.Size()), -1) {}

    Tape Run(const std::vector<int>& roots)
    {
        std::vector<int> outputs;
        for (int root : roots)
            outputs.push_back(root == kZero ? Constant(0.0) : Emit(root));
        return Allocate(outputs);
    }

private:
    // The value of a constant: its slot, after x and y.
    int Constant(double c)
    {
        const std::uint64_t bits = BitCast<std::uint64_t>(c);
        auto [it, fresh] = constants_.try_emplace(bits, 2 + static_cast<int>(initial_.size()));
        if (fresh)
            initial_.push_back(c);
        return it->second;
    }

    int Push(Op op, int a, int b = Tape::kX, int k = 0)
    {
        drafts_.push_back({op, k, a, b});
        return kFirstResult + static_cast<int>(drafts_.size()) - 1;
    }

    // The value of node root, its operations emitted in the order of
    // evaluation: a walk with a stack of its own, left operand first, each
    // node emitted after its operands and only where it is first met.
    int Emit(int root)
    {
        std::vector<std::pair<int, bool>> stack{{root, false}};
        while (!stack.empty()) {
            auto [id, operands_done] = stack.back();
            stack.pop_back();
            if (value_[static_cast<std::size_t>(id)] >= 0)
                continue;
            const Node& n = g_[id];
            if (!operands_done && OpArity(n.op) > 0) {
                stack.push_back({id, true});
                if (n.b >= 0)
                    stack.push_back({n.b, false});
                stack.push_back({n.a, false});
                continue;
            }
            value_[static_cast<std::size_t>(id)] = Value(n);
        }
        return value_[static_cast<std::size_t>(root)];
    }

    // The value of a node whose operands have theirs.
    int Value(const Node& n)
    {
        switch (n.op) {
        case Op::kConst: return Constant(n.c);
        case Op::kX: return Tape::kX;
        case Op::kY: return Tape::kY;
        default: break;
        }
        const int a = value_[static_cast<std::size_t>(n.a)];
        const int b = n.b >= 0 ? value_[static_cast<std::size_t>(n.b)] : Tape::kX;
        if (n.op != Op::kPowInt)
            return Push(n.op, a, b);
        // u^k: one product for the square, the chain otherwise; 1/u^|k| for
        // a negative k, so that the chain's own faults are seen.
        const int m = n.k < 0 ? -n.k : n.k;
        const int p = m == 1 ? a : m == 2 ? Push(Op::kMul, a, a) : Push(Op::kPowInt, a, Tape::kX, m);
        return n.k < 0 ? Push(Op::kDiv, Constant(1.0), p) : p;
    }

    // The slots: x, y, the constants, then the results, each slot free again
    // after the last use of its value, except for the outputs.
    Tape Allocate(const std::vector<int>& outputs)
    {
        Tape tape;
        tape.initial.assign(2, 0.0);
        tape.initial.insert(tape.initial.end(), initial_.begin(), initial_.end());
        const int first_work = static_cast<int>(tape.initial.size());
        std::vector<int> last_use(drafts_.size(), -1);
        const auto result = [](int v) { return v >= kFirstResult; };
        const auto index = [](int v) { return static_cast<std::size_t>(v - kFirstResult); };
        for (std::size_t i = 0; i < drafts_.size(); ++i) {
            for (int v : {drafts_[i].a, drafts_[i].b})
                if (result(v))
                    last_use[index(v)] = static_cast<int>(i);
        }
        for (int v : outputs)
            if (result(v))
                last_use[index(v)] = static_cast<int>(drafts_.size());
        std::vector<int> slot(drafts_.size(), -1);
        std::priority_queue<int, std::vector<int>, std::greater<int>> free;
        int next = first_work;
        const auto slot_of = [&](int v) { return result(v) ? slot[index(v)] : v; };
        for (std::size_t i = 0; i < drafts_.size(); ++i) {
            const Draft& d = drafts_[i];
            Instruction in{d.op, static_cast<std::int16_t>(d.k), 0, slot_of(d.a), slot_of(d.b)};
            for (int v : {d.a, d.b}) {
                if (result(v) && last_use[index(v)] == static_cast<int>(i) && slot[index(v)] >= 0) {
                    free.push(slot[index(v)]);
                    slot[index(v)] = -2 - slot[index(v)];  // released once, even when both operands are v
                }
            }
            int s;
            if (!free.empty()) {
                s = free.top();
                free.pop();
            } else {
                s = next++;
            }
            slot[i] = s;
            in.dst = s;
            tape.code.push_back(in);
        }
        for (int v : outputs)
            tape.outputs.push_back(slot_of(v));
        tape.slots = next;
        return tape;
    }

    const Graph& g_;
    std::vector<int> value_;  // of each node, -1 before it is emitted
    std::vector<Draft> drafts_;
    std::vector<double> initial_;  // the constants, in the order met
    std::unordered_map<std::uint64_t, int> constants_;
};

}  // namespace

Tape Compile(const Graph& g, const std::vector<int>& roots) { return Compiler(g).Run(roots); }

std::string TapeText(const Tape& tape, const std::vector<std::string>& names)
{
    const int constants = static_cast<int>(tape.initial.size());
    const auto slot = [&](int s) -> std::string {
        if (s == Tape::kX)
            return "x";
        if (s == Tape::kY)
            return "y";
        if (s < constants) {
            char buffer[kShortestTextRoom];
            return std::string(buffer, ShortestText(buffer, tape.initial[static_cast<std::size_t>(s)]));
        }
        return std::string("s").append(std::to_string(s));
    };
    std::string out;
    int line = 0;
    for (const Instruction& in : tape.code) {
        out += std::to_string(++line) + ": s" + std::to_string(in.dst) + " = ";
        const std::string a = slot(in.a), b = slot(in.b);
        switch (in.op) {
        case Op::kAdd:
        case Op::kSub:
        case Op::kMul:
        case Op::kDiv: out += a + " " + OpText(in.op) + " " + b; break;
        case Op::kNeg: out += "-" + a; break;
        case Op::kPowInt: out += a + "^" + std::to_string(in.k); break;
        case Op::kPow: out += "pow(" + a + ", " + b + ")"; break;
        default: out += std::string(OpText(in.op)) + "(" + a + ")"; break;
        }
        out += "\n";
    }
    for (std::size_t i = 0; i < tape.outputs.size(); ++i) {
        const std::string name = i < names.size() ? names[i] : "out" + std::to_string(i + 1);
        out += name + " = " + slot(tape.outputs[i]) + "\n";
    }
    return out;
}

namespace {

// The kind of the fault of an operation whose finite operands a and b gave
// the result r, which is not finite.
[[gnu::cold]] Fault KindOf(Op op, double a, double b, double r)
{
    if (std::isnan(r))
        return Fault::kDomain;
    if ((op == Op::kDiv && b == 0) || (op == Op::kLog && a == 0) || (op == Op::kPow && a == 0))
        return Fault::kDivideByZero;
    return Fault::kOverflow;
}

}  // namespace

TapeEvaluator::TapeEvaluator(const Tape& tape) : tape_(&tape), slots_(static_cast<std::size_t>(tape.slots), 0.0)
{
    std::copy(tape.initial.begin(), tape.initial.end(), slots_.begin());
}

Fault TapeEvaluator::Eval(double x, double y, double* out)
{
    double* s = slots_.data();
    s[Tape::kX] = x;
    s[Tape::kY] = y;
    Fault fault = Fault::kNone;
    // The leaves never stand on the tape; their values stand in for the table.
    constexpr double c = 0;
    for (const Instruction& in : tape_->code) {
        const double a = s[in.a], b = s[in.b];
        const int k = in.k;
        double r = 0;
        switch (in.op) {
#define DESCENT_CHECK_Yes                   \
    if (!std::isfinite(r)) [[unlikely]] {   \
        if (fault == Fault::kNone)          \
            fault = KindOf(in.op, a, b, r); \
    }
#define DESCENT_CHECK_No
#define DESCENT_OP_EVAL(name, text, arity, lanes, faults, value, ...) \
    case Op::k##name: r = (value); DESCENT_CHECK_##faults break;
            DESCENT_OPERATIONS(DESCENT_OP_EVAL)
#undef DESCENT_OP_EVAL
#undef DESCENT_CHECK_Yes
#undef DESCENT_CHECK_No
        }
        (void)k, (void)c;
        s[in.dst] = r;
    }
    for (std::size_t i = 0; i < tape_->outputs.size(); ++i)
        out[i] = s[tape_->outputs[i]];
    return fault;
}
