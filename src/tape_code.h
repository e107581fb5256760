// A tape compiled to x86-64 machine code when the function is read: its
// value at one point, at a block of points along a ray, and all its outputs
// at one point, with the interpreter (tape.h) behind the same calls wherever
// no code can be made (another processor, no AVX2, a system that refuses
// executable memory, a tape too large). Every result has the interpreter's
// bits: the same IEEE operations in the same order, the library's functions
// called as the same scalar functions.
#pragma once
#include <cstdint>
#include <memory>

#include "bits.h"
#include "machine_code.h"
#include "tape.h"

// A fault of an evaluation here is any value on the way that is not finite:
// x and y, the trial point's coordinates, or the result of any operation.
// For finite x and y these are the evaluations in which the interpreter
// finds a fault (an operation whose finite operands gave a value that is not
// finite), since a value that is not finite stems from such an operation.
// The compiled code finds them without testing every result: it tests the
// outputs, the results that nothing reads, x and y where nothing reads them,
// and the operands of the operations that can turn a value that is not
// finite into a finite one (a divisor, exp, atan, tanh, pow, sgn, 1/u^k);
// every other operation keeps such a value not finite on its way to one of
// them. The tests look at the bits (no arithmetic), so that they raise no
// flag of their own.
class TapeCode {
public:
    // The vector registers of a block: the widest the processor has (zmm
    // where it has AVX-512, else ymm), or ymm.
    enum class Vectors { kWidest, kAvx2 };
    // The code of the tape (a copy is kept), where it can be made, and the
    // interpreter otherwise.
    static TapeCode Make(const Tape& tape, Vectors vectors = Vectors::kWidest);
    // The interpreter alone, behind the same calls.
    static TapeCode Interpreted(const Tape& tape);

    TapeCode(TapeCode&&) noexcept = default;
    TapeCode& operator=(TapeCode&&) noexcept = default;

    // Whether machine code runs the calls, and whether its blocks are in
    // zmm registers.
    bool Ready() const { return memory_.Ready(); }
    bool Wide() const { return wide_; }

    // The first output at (x, y).
    double Value(double x, double y) const { return value_(x, y, this).value; }
    // The same, and whether the evaluation faulted.
    double Value(double x, double y, bool& faulted) const
    {
        const Scalar r = value_(x, y, this);
        faulted = BitCast<std::uint64_t>(r.faulted) != 0;
        return r.value;
    }
    // The first output at the trial points of eight step lengths p[i] along
    // a ray = {u0, u1, g0, g1}: X0 = u0 - g0*p[i], X1 = u1 - g1*p[i] (the
    // product first, then the difference) into J[i]. Returns the points
    // whose evaluation faulted, bit i for p[i].
    unsigned Block(const double* p, const double* ray, double* J) const { return block_(p, ray, J, this); }
    static constexpr int kBlock = 8;
    // The same at n step lengths p[0..n-1], a block of eight after the
    // other (in one call of the code where the tape calls no library
    // function), up to the first point whose evaluation faulted: returns
    // its index, or n where none did. J holds the values of the points
    // before it, and of the others of its block.
    std::size_t Values(const double* p, std::size_t n, const double* ray, double* J) const;
    // Every output at (x, y) into out (the two of a gradient's tape, in
    // their order); true where the evaluation faulted.
    bool Outputs(double x, double y, double* out) const
    {
        return BitCast<std::uint64_t>(outputs_(x, y, out, this)) != 0;
    }

    // The first fault of the evaluation of every output at (x, y), by the
    // interpreter, for a point whose evaluation faulted (kOverflow where x
    // or y is not finite).
    Fault FaultAt(double x, double y) const;

    const Tape& tape() const { return *tape_; }

private:
    // The value, and bits that are not all 0 where the evaluation faulted:
    // returned in two registers by the code.
    struct Scalar {
        double value;
        double faulted;
    };
    using ValueCall = Scalar (*)(double x, double y, const TapeCode* self);
    using OutputsCall = double (*)(double x, double y, double* out, const TapeCode* self);
    using BlockCall = unsigned (*)(const double* p, const double* ray, double* J, const TapeCode* self);
    // The number of the first block that faulted, or blocks.
    using BlocksCall = unsigned (*)(const double* p, const double* ray, double* J, std::size_t blocks);

    TapeCode() = default;
    static Scalar InterpretValue(double x, double y, const TapeCode* self);
    static double InterpretOutputs(double x, double y, double* out, const TapeCode* self);
    static unsigned InterpretBlock(const double* p, const double* ray, double* J, const TapeCode* self);

    std::shared_ptr<const Tape> tape_;  // where the interpreter's evaluators can point
    std::uint64_t id_ = 0;              // of this tape among all made, for the interpreter's workspaces
    x64::ExecutableMemory memory_;
    ValueCall value_ = nullptr;
    OutputsCall outputs_ = nullptr;
    BlockCall block_ = nullptr;
    BlocksCall blocks_ = nullptr;  // none where the tape calls a library function
    bool wide_ = false;
};
