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

// The call of a typed function along a ray keeps the caller's registers
// where the code can be made and called so (TapeCode::ValueAlong).
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define DESCENT_TIGHT_CALL 1
#endif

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
    // What is made: machine code where it can be, or the interpreter alone;
    // the vectors of its blocks; and the walks of a scan (Walk), which may
    // be left out so that the loop of the caller's own walk can be compared
    // with them.
    struct Choice {
        bool compiled = true;
        Vectors vectors = Vectors::kWidest;
        bool walks = true;
    };
    // The code of the tape (a copy is kept), where it can be made, and the
    // interpreter otherwise.
    static TapeCode Make(const Tape& tape, Choice choice);
    static TapeCode Make(const Tape& tape, Vectors vectors = Vectors::kWidest)
    {
        return Make(tape, Choice{true, vectors, true});
    }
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
    // The first output at the trial point of step length alf along a ray,
    // u - g*alf (the product first, then the difference), and a NaN where
    // the evaluation faulted.
    double ValueAlong(double alf, double u0, double u1, double g0, double g1) const
    {
#if defined(DESCENT_TIGHT_CALL) && !defined(__AVX__)
        // A call that keeps every register but xmm0..xmm4, xmm13..xmm15,
        // rax and the flags, so that the caller keeps its values in the
        // others, which a call by the ABI would make it store and load again
        // round every evaluation of a search. It passes below the red zone,
        // where the caller may keep values too. Where the caller may hold
        // more than the low double of a vector register (AVX), the call is
        // the ABI's.
        register double a asm("xmm0") = alf;
        register double x0 asm("xmm1") = u0;
        register double x1 asm("xmm2") = u1;
        register double d0 asm("xmm3") = g0;
        register double d1 asm("xmm4") = g1;
        register const TapeCode* self asm("rdi") = this;
        register AlongCall by_abi asm("rsi") = along_;
        if (along_tight_) {
            // The code itself, which reads and writes no memory of the program.
            asm volatile("sub $128, %%rsp\n\tcall *%[code]\n\tadd $128, %%rsp"
                         : "+x"(a), "+x"(x0), "+x"(x1), "+x"(d0), "+x"(d1)
                         : [code] "r"(tight_), "r"(self), "r"(by_abi)
                         : "rax", "cc", "xmm13", "xmm14", "xmm15");
        } else {
            // along_ by the ABI, through a call that keeps the rest.
            asm volatile("sub $128, %%rsp\n\tcall *%[code]\n\tadd $128, %%rsp"
                         : "+x"(a), "+x"(x0), "+x"(x1), "+x"(d0), "+x"(d1)
                         : [code] "r"(tight_), "r"(self), "r"(by_abi)
                         : "rax", "cc", "xmm13", "xmm14", "xmm15", "memory");
        }
        return a;
#else
        return along_(alf, u0, u1, g0, g1, this);
#endif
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
    // The walk of a scan along a ray through blocks of kBlock step lengths,
    // in one call: each block's first output as Block gives it, with its
    // faults, and the lanes after which the scan goes on, lane j where
    // J did not rise into it (before_j >= J_j, false on a NaN; before_0 is J
    // at the last point of the block before, before_j = J_(j-1)) and its step
    // length lies below the limit (limit > p_j). It goes on to the next
    // block while every lane goes on, none faulted and the blocks it may
    // evaluate are not all evaluated; the points of the blocks are in memory
    // one block after the other from points, or in a binade each block's
    // the block before's plus step, lane by lane.
    struct alignas(64) Walk {
        struct Block {
            double points[kBlock], values[kBlock];
        };
        // The blocks evaluated, in turn: the n-th (from 0) in block[n % 2].
        // In, the first block's points in a binade in block[0], and J at the
        // point before the first block in block[1].values[kBlock - 1].
        Block block[2];
        double limit[kBlock];  // in every lane
        double step[kBlock];   // in a binade: the step from block to block, in every lane
        double ray[4];         // u0, u1, g0, g1
        const double* points;  // the points made ahead, from the first block's
        std::uint64_t most;    // the blocks it may evaluate, at least 1
        // Out: the blocks evaluated, and the last one's lanes that go on and
        // that faulted, a bit each.
        std::uint64_t blocks;
        std::uint32_t goes_on, faults;
    };
    // Whether the walks run as machine code; the caller walks otherwise
    // (where the tape calls a library function, or the code was not made).
    bool Walks() const { return walks_[0] != nullptr; }
    // The walk through the points made ahead, or in a binade.
    void WalkBlocks(Walk& w, bool in_binade) const { walks_[in_binade ? 1 : 0](&w); }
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
    using AlongCall = double (*)(double alf, double u0, double u1, double g0, double g1, const TapeCode* self);
    using OutputsCall = double (*)(double x, double y, double* out, const TapeCode* self);
    using BlockCall = unsigned (*)(const double* p, const double* ray, double* J, const TapeCode* self);
    // The number of the first block that faulted, or blocks.
    using BlocksCall = unsigned (*)(const double* p, const double* ray, double* J, std::size_t blocks);
    using WalkCall = void (*)(Walk* w);

    TapeCode() = default;
    static Scalar InterpretValue(double x, double y, const TapeCode* self);
    static double InterpretAlong(double alf, double u0, double u1, double g0, double g1, const TapeCode* self);
    static double InterpretOutputs(double x, double y, double* out, const TapeCode* self);
    static unsigned InterpretBlock(const double* p, const double* ray, double* J, const TapeCode* self);

    std::shared_ptr<const Tape> tape_;  // where the interpreter's evaluators can point
    std::uint64_t id_ = 0;              // of this tape among all made, for the interpreter's workspaces
    x64::ExecutableMemory memory_;
    ValueCall value_ = nullptr;
    AlongCall along_ = nullptr;
    // along_ in the call of ValueAlong: the code itself where it keeps to
    // the registers that the call may clobber (along_tight_: a tape that
    // calls no library function), else a call of along_ by the ABI that
    // keeps the others.
    const void* tight_ = nullptr;
    bool along_tight_ = false;
    OutputsCall outputs_ = nullptr;
    BlockCall block_ = nullptr;
    BlocksCall blocks_ = nullptr;  // none where the tape calls a library function
    WalkCall walks_[2] = {};       // through points made ahead, in a binade; none where blocks_ is none
    bool wide_ = false;
};
