// The compiled form of typed expressions: a flat list of operations over
// numbered slots, evaluated on one point or on a block of lanes
// (tape_lanes.inc), with the first arithmetic fault of an evaluation.
#pragma once
#include <cstdint>
#include <memory>  // for the slots of tape_lanes.inc
#include <new>
#include <string>
#include <vector>

#include "expression.h"

// The first fault of an evaluation with the traps off, as the trap would
// name it: the first operation, in the order of evaluation, whose result is
// not finite while its operands are.
enum class Fault : std::uint8_t {
    kNone,
    kDomain,        // a NaN: log or sqrt of a negative, 0/0, pow of a negative base to a fraction
    kDivideByZero,  // an infinity of a division by 0, of log(0), of pow(0, negative), of 1/u^k at u^k = 0
    kOverflow,      // any other infinity
};

// "Domain", "Divide by 0", "Overflow" (as the fault report names them), or
// "" for kNone.
const char* FaultName(Fault fault);
// The flag of fault_flags.h that the fault raises (0 for kNone).
int FaultFlag(Fault fault);

// One operation: dst = op(a, b), or dst = a^k for a whole power (k >= 2;
// a negative power is compiled as the positive one and 1 over it).
struct Instruction {
    Op op;
    std::int16_t k;
    std::int32_t dst, a, b;
};

// The tape: slot 0 holds x, slot 1 y, the slots after them the constants
// (initial), and the rest the results, each slot used again once the value
// it held is dead. The operations run in the order in which the expressions,
// written as C, evaluate them: each output in turn, the left operand fully
// before the right one, each shared subexpression where it is first met.
struct Tape {
    static constexpr int kX = 0, kY = 1;
    std::vector<Instruction> code;
    std::vector<double> initial;  // the first slots before a run: x, y (0 here) and the constants
    std::vector<int> outputs;     // the slots of the outputs, in the order of the roots
    int slots = 2;                // slots in all
};

// The tape of the given roots of g, in their order; a root kZero is the
// constant 0.
Tape Compile(const Graph& g, const std::vector<int>& roots);

// The tape as a numbered list of operations, one a line ("3: s4 = x * s2"),
// slots named x, y, their constant or sN, and then a line for each output
// ("f = s7"), with the names given (one for each output, else "out1", ...).
std::string TapeText(const Tape& tape, const std::vector<std::string>& names = {});

// The scalar evaluation: one point at a time, on a workspace of its own.
class TapeEvaluator {
public:
    explicit TapeEvaluator(const Tape& tape);
    // The outputs at (x, y) into out (one double for each), and the first
    // fault on the way; x and y are finite.
    Fault Eval(double x, double y, double* out);

private:
    const Tape* tape_;
    std::vector<double> slots_;
};
