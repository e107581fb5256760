// The compilation of a tape into x86-64 machine code, and the interpreter
// behind the same calls where no code is made.
//
// The code of a tape is three functions in one mapping, with one table of
// constants after them:
//   value    (x in xmm0, y in xmm1) -> the first output in xmm0, the fault
//            bits in xmm1;
//   along    (alf in xmm0, the ray u0, u1, g0, g1 in xmm1..xmm4) -> the first
//            output at the trial point u - g*alf in xmm0, a NaN where the
//            evaluation faulted; where the tape calls no library function,
//            in xmm0..xmm4, xmm13..xmm15 and rax alone;
//   outputs  (x, y, out in rdi) -> every output into out, the fault bits in
//            xmm0;
//   block    (p in rdi, ray in rsi, J in rdx) -> J[0..7], the faulted points
//            in eax; the eight points in two ymm registers of four, each
//            operation made on both halves one after the other.
// Where the tape calls no library function, loops of blocks follow: the
// blocks of many points ahead, one after the other, and the walks of a scan
// (TapeCode::Walk in rdi), through points made ahead or in a binade.
// Each slot of the tape lives in a register (two for a block) where the
// registers suffice, the most used first, and in a home in the stack frame
// otherwise; constants are memory operands in the table. A library call
// clobbers every vector register, so the values in registers that are still
// needed after it are stored in their homes before it and loaded again where
// they are next used.
#include "tape_code.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "problem.h"

namespace {

using x64::Arith;
using x64::Assembler;
using x64::Gpr;
using x64::Logic;
using x64::Mem;
using x64::Width;

// The operations that the code calls: each row of the table as its scalar
// function, for one point and for a block of points, one after the other, so
// that every lane has the bits of the interpreter's call.
#define DESCENT_TAPE_CALL(name, text, arity, lanes, faults, value, ...)       \
    double Scalar##name([[maybe_unused]] double a, [[maybe_unused]] double b) \
    {                                                                         \
        [[maybe_unused]] const double c = 0, x = 0, y = 0;                    \
        [[maybe_unused]] const int k = 0;                                     \
        return (value);                                                       \
    }                                                                         \
    void Block##name(const double* a, const double* b, double* r)             \
    {                                                                         \
        for (int i = 0; i < TapeCode::kBlock; ++i)                            \
            r[i] = Scalar##name(a[i], b[i]);                                  \
    }
DESCENT_OPERATIONS(DESCENT_TAPE_CALL)
#undef DESCENT_TAPE_CALL

using ScalarCall = double (*)(double, double);
using BlockCall = void (*)(const double*, const double*, double*);
#define DESCENT_TAPE_SCALAR(name, ...) Scalar##name,
constexpr ScalarCall kScalarCalls[] = {DESCENT_OPERATIONS(DESCENT_TAPE_SCALAR)};
#undef DESCENT_TAPE_SCALAR
#define DESCENT_TAPE_BLOCK(name, ...) Block##name,
constexpr BlockCall kBlockCalls[] = {DESCENT_OPERATIONS(DESCENT_TAPE_BLOCK)};
#undef DESCENT_TAPE_BLOCK

// The table of constants: entries of eight copies of a double, so that one
// serves a scalar, a ymm operand and a block's eight lanes; the fixed ones
// first, then the tape's constants.
enum Entry : int { kSignBit, kMagnitude, kExponent, kOne, kMinusOne, kNought, kNaN, kFirstConstant };
constexpr int kEntryBytes = 64;

// The limits of the code of one tape; past them the interpreter runs.
constexpr std::size_t kCodeLimit = std::size_t{4} << 20;  // bytes of code, the three functions
constexpr int kFrameLimit = 1 << 20;                      // bytes of one function's frame
constexpr int kSlotLimit = 1 << 14;
constexpr std::size_t kInstructionLimit = std::size_t{1} << 16;

// The registers: a block's values take two, its halves, and the rest of
// the scalar ones is unused.
constexpr int kT0 = 14, kT1 = 15;     // temporaries, within one operation
constexpr int kScalarFaults = 13;     // the fault bits of a scalar evaluation
constexpr int kBlockFaults = 12;      // and of a block's halves, 12 and 13
constexpr int kScalarRegisters = 13;  // xmm0 (x), xmm1 (y), then slots of work
constexpr int kBlockPairs = 6;        // ymm0..11, two a value
constexpr int kWideRegisters = 14;    // zmm0..13, one a value
constexpr int kWideFaults = 1;        // in AVX-512 the fault bits are mask k1,
constexpr int kMaskTemp = 2;          // with k2 for a comparison
// A walk in a binade keeps its block's points in registers of their own:
// zmm13, or ymm10 and ymm11, which values then do not take. Its go-on
// rule's comparisons in AVX-512 give masks k3 and k4.
constexpr int kWidePoints = 13;
constexpr int kPairPoints = 10;
constexpr int kGoesOn = 3, kBelowLimit = 4;
// The function along a ray, where the tape calls no library function, keeps
// to xmm0..xmm4, xmm13..xmm15 and rax, so that its caller can keep its own
// values in the other registers across the call (TapeCode::ValueAlong):
// its slots then take xmm0..xmm4 alone.
constexpr int kTightRegisters = 5;

// The functions of a tape's code; a block in ymm registers (AVX2) or in zmm
// registers (AVX-512), blocks one after the other in a loop, and the walks
// of a scan through points made ahead or in a binade.
enum class Mode {
    kValue,
    kAlong,
    kOutputs,
    kBlock,
    kWideBlock,
    kBlocks,
    kWideBlocks,
    kWalk,
    kWideWalk,
    kWalkInBinade,
    kWideWalkInBinade
};

// Whether an operand that is not finite always gives a result that is not
// finite: then the operand needs no test of its own, as the value it gives
// is tested further on or keeps it. Every operation not named here is
// tested, which is safe for any.
bool KeepsNotFinite(const Instruction& in, int operand)
{
    switch (in.op) {
    case Op::kAdd:
    case Op::kSub:
    case Op::kMul:
    case Op::kNeg:
    case Op::kAbs:
    case Op::kSqrt:  // sqrt(inf) = inf, sqrt(-inf) = NaN
    case Op::kLog:   // log(inf) = inf, log(-inf) = NaN
    case Op::kSin:   // NaN at infinities
    case Op::kCos:
    case Op::kTan:
    case Op::kSinh:  // +-inf
    case Op::kCosh: return true;
    case Op::kDiv: return operand == 0;  // a finite number over an infinity is 0
    case Op::kPowInt: return in.k >= 0;  // 1/u^k is 0 where u^k is infinite
    default: return false;               // exp(-inf) = 0, atan, tanh, pow, sgn: finite
    }
}

// Whether the code computes the operation itself rather than calling the
// library's function: exact IEEE operations, and operations on bits.
bool Inline(Op op)
{
    switch (op) {
    case Op::kAdd:
    case Op::kSub:
    case Op::kMul:
    case Op::kDiv:
    case Op::kNeg:
    case Op::kAbs:
    case Op::kSqrt:
    case Op::kPowInt:
    case Op::kSgn: return true;
    default: return false;
    }
}

// Whether the code can be made of the tape at all: every slot in range, no
// leaf on the tape, every slot read after it is written, and within the
// limits.
bool Compilable(const Tape& tape)
{
    const auto fixed = static_cast<int>(tape.initial.size());
    if (fixed < 2 || tape.slots < fixed || tape.slots > kSlotLimit || tape.outputs.empty() ||
        tape.code.size() > kInstructionLimit)
        return false;
    std::vector<bool> written(static_cast<std::size_t>(tape.slots), false);
    for (int s = 0; s < fixed; ++s)
        written[static_cast<std::size_t>(s)] = true;
    const auto readable = [&](int s) { return s >= 0 && s < tape.slots && written[static_cast<std::size_t>(s)]; };
    for (const Instruction& in : tape.code) {
        if (static_cast<int>(in.op) >= kOpCount || in.op == Op::kConst || in.op == Op::kX || in.op == Op::kY)
            return false;
        if (!readable(in.a) || (OpArity(in.op) == 2 && !readable(in.b)))
            return false;
        if (in.dst < fixed || in.dst >= tape.slots)
            return false;
        written[static_cast<std::size_t>(in.dst)] = true;
    }
    for (int s : tape.outputs)
        if (!readable(s))
            return false;
    return true;
}

// One function of the code of a tape, written into the assembler.
class Emitter {
public:
    Emitter(const Tape& tape, Mode mode, Assembler& as)
        : tape_(tape),
          mode_(mode),
          as_(as),
          block_(mode != Mode::kValue && mode != Mode::kAlong && mode != Mode::kOutputs),
          wide_(mode == Mode::kWideBlock || mode == Mode::kWideBlocks || mode == Mode::kWideWalk ||
                mode == Mode::kWideWalkInBinade),
          walk_(mode == Mode::kWalk || mode == Mode::kWideWalk || mode == Mode::kWalkInBinade ||
                mode == Mode::kWideWalkInBinade),
          binade_(mode == Mode::kWalkInBinade || mode == Mode::kWideWalkInBinade),
          loop_(walk_ || mode == Mode::kBlocks || mode == Mode::kWideBlocks),
          w_(wide_    ? Width::kZmm
             : block_ ? Width::kYmm
                      : Width::kScalar),
          halves_(block_ && !wide_ ? 2 : 1),
          home_bytes_(block_ ? 64 : 8),
          fixed_(static_cast<int>(tape.initial.size())),
          faults_(tape.slots),
          homes_(static_cast<std::size_t>(tape.slots) + 1)
    {
    }

    // Whether the function along a ray keeps to xmm0..xmm4, xmm13..xmm15 and
    // rax, once run.
    bool Tight() const { return tight_; }

    // False where the function cannot be made (its frame too large, or an
    // inconsistency of the emitter, which then leaves the interpreter).
    bool Run()
    {
        Plan();
        const int frame = (static_cast<int>(homes_.size()) * home_bytes_ + 31) / 32 * 32;
        // A loop of blocks keeps its pointers in the registers of the
        // arguments, which a library call would clobber: the caller loops
        // over the blocks of such a tape, whose calls outweigh its own.
        if (frame > kFrameLimit || (loop_ && calls_))
            return false;
        framed_ = calls_ || spilled_;
        if (framed_)
            Prologue(frame);
        // The loop: the number of the block in eax, the blocks in ecx; in
        // a walk the blocks evaluated in rax, the block's turn in rsi and
        // the block before's in rcx, swapped as each block begins.
        std::size_t top = 0;
        if (loop_) {
            if (walk_)
                WalkStart();
            LoadHoisted();
            as_.Zero32(Gpr::kRax);
            top = as_.Here();
            if (walk_)
                as_.Exchange(Gpr::kRsi, Gpr::kRcx);
        }
        Inputs();
        for (std::size_t i = 0; i < tape_.code.size() && !as_.Full(); ++i)
            Emit(i);
        if (walk_)
            WalkNext(top);
        else if (loop_)
            NextBlock(top);
        else
            Outcome();
        return !failed_ && !as_.Full();
    }

private:
    // Where an operand is: a register, or memory.
    struct Src {
        int reg = -1;
        Mem mem;
        bool IsReg() const { return reg >= 0; }
    };
    // A value's places: its register (the first of two for a block) or
    // none, whether the register holds it, whether its home holds it, and
    // whether it has been tested since it was made.
    struct Home {
        int reg = -1;
        bool in_reg = false;
        bool saved = false;
        bool tested = false;
    };

    bool IsConst(int v) const { return v >= 2 && v < fixed_; }
    Home& H(int v) { return homes_[static_cast<std::size_t>(v)]; }
    Mem HomeOf(int v, int h) const { return Mem::At(Gpr::kRsp, v * home_bytes_ + 32 * h); }
    static Mem Fixed(Entry e) { return Mem::Constant(e * kEntryBytes); }
    // A field of the walk, at its offset in TapeCode::Walk.
    static Mem WalkAt(std::size_t offset) { return Mem::At(Gpr::kRdi, static_cast<std::int32_t>(offset)); }
    // Element i of the ray: u0, u1, g0, g1.
    static Mem RayAt(bool walk, int i)
    {
        return walk ? WalkAt(offsetof(TapeCode::Walk, ray) + 8 * static_cast<std::size_t>(i))
                    : Mem::At(Gpr::kRsi, 8 * i);
    }
    // Half h of the block's step lengths: in memory at p (rdi) in a block or
    // a loop of blocks, at the walk's points (rdx), in registers in a binade.
    Src PointsOf(int h) const
    {
        Src s;
        if (binade_)
            s.reg = (wide_ ? kWidePoints : kPairPoints) + h;
        else
            s.mem = Mem::At(walk_ ? Gpr::kRdx : Gpr::kRdi, 32 * h);
        return s;
    }
    Mem ConstOf(int v) const { return Mem::Constant((kFirstConstant + v - 2) * kEntryBytes); }

    // The uses of each slot, the registers given to the most used, and for
    // each call the values in registers still needed after it.
    void Plan()
    {
        const int slots = tape_.slots;
        std::vector<int> uses(static_cast<std::size_t>(slots), 0);
        read_.assign(static_cast<std::size_t>(slots), false);
        for (const Instruction& in : tape_.code) {
            ++uses[static_cast<std::size_t>(in.a)];
            read_[static_cast<std::size_t>(in.a)] = true;
            if (OpArity(in.op) == 2) {
                ++uses[static_cast<std::size_t>(in.b)];
                read_[static_cast<std::size_t>(in.b)] = true;
            }
            ++uses[static_cast<std::size_t>(in.dst)];
            calls_ = calls_ || !Inline(in.op);
        }
        for (int s : tape_.outputs)
            ++uses[static_cast<std::size_t>(s)];
        tight_ = mode_ == Mode::kAlong && !calls_;
        // The candidates for registers: the slots of work, and in a block
        // the trial point's coordinates, which it computes.
        std::vector<int> order;
        for (int s = block_ ? 0 : fixed_; s < slots; ++s)
            if (s >= fixed_ || s < 2)
                order.push_back(s);
        std::stable_sort(order.begin(), order.end(), [&](int p, int q) {
            return uses[static_cast<std::size_t>(p)] > uses[static_cast<std::size_t>(q)];
        });
        int next = 0;
        if (!block_) {
            H(Tape::kX).reg = 0;
            H(Tape::kY).reg = 1;
            next = 2;
        }
        // The registers of the points of a walk in a binade are not the values'.
        const int points = binade_ ? 1 : 0;
        const int room = wide_    ? kWideRegisters - points
                         : block_ ? kBlockPairs - points
                         : tight_ ? kTightRegisters
                                  : kScalarRegisters;
        for (int s : order) {
            if (next < room && (uses[static_cast<std::size_t>(s)] > 0 || s < 2))
                H(s).reg = halves_ * next++;
            else if (uses[static_cast<std::size_t>(s)] > 0 || s < 2)
                spilled_ = true;
        }
        H(faults_).reg = wide_ ? kWideFaults : block_ ? kBlockFaults : kScalarFaults;
        if (loop_)
            Hoist(halves_ * next, halves_ * room, uses);
        // Liveness, backward: the registers to keep across each call, and
        // the results that nothing reads.
        std::vector<bool> live(static_cast<std::size_t>(slots), false);
        for (int s : tape_.outputs)
            live[static_cast<std::size_t>(s)] = true;
        const std::size_t n = tape_.code.size();
        keep_.assign(n, {});
        unread_.assign(n, false);
        for (std::size_t i = n; i-- > 0;) {
            const Instruction& in = tape_.code[i];
            if (!Inline(in.op)) {
                for (int s = 0; s < slots; ++s)
                    if (live[static_cast<std::size_t>(s)] && H(s).reg >= 0 && s != in.dst)
                        keep_[i].push_back(s);
            }
            unread_[i] = !live[static_cast<std::size_t>(in.dst)];
            live[static_cast<std::size_t>(in.dst)] = false;
            live[static_cast<std::size_t>(in.a)] = true;
            if (OpArity(in.op) == 2)
                live[static_cast<std::size_t>(in.b)] = true;
        }
    }

    // In a loop over blocks, the registers that no value takes hold what
    // every block reads, loaded once before the loop: the ray's u and g,
    // the mask of the exponent's bits, and the most used constants.
    void Hoist(int first_free, int end, const std::vector<int>& uses)
    {
        int next = first_free;
        for (int i : {2, 0, 3, 1})  // g0, u0, g1, u1
            if (next < end)
                ray_reg_[i] = next++;
        if (next < end)
            exponent_reg_ = next++;
        std::vector<int> constants;
        for (int v = 2; v < fixed_; ++v)
            if (uses[static_cast<std::size_t>(v)] > 0)
                constants.push_back(v);
        std::stable_sort(constants.begin(), constants.end(), [&](int p, int q) {
            return uses[static_cast<std::size_t>(p)] > uses[static_cast<std::size_t>(q)];
        });
        const_reg_.assign(static_cast<std::size_t>(fixed_), -1);
        for (int v : constants)
            if (next < end)
                const_reg_[static_cast<std::size_t>(v)] = next++;
    }
    void LoadHoisted()
    {
        for (int i = 0; i < 4; ++i)
            if (ray_reg_[i] >= 0)
                as_.Broadcast(w_, ray_reg_[i], RayAt(walk_, i));
        if (exponent_reg_ >= 0)
            as_.Load(w_, exponent_reg_, Fixed(kExponent));
        for (int v = 2; v < fixed_; ++v)
            if (ConstReg(v) >= 0)
                as_.Load(w_, ConstReg(v), ConstOf(v));
    }
    int ConstReg(int v) const { return const_reg_.empty() ? -1 : const_reg_[static_cast<std::size_t>(v)]; }

    // The frame: rbp and rbx kept, the stack aligned to 32 bytes, and
    // the homes below, each page touched in turn so that the stack's guard
    // page is met.
    void Prologue(int frame)
    {
        as_.Push(Gpr::kRbp);
        as_.Mov(Gpr::kRbp, Gpr::kRsp);
        as_.Push(Gpr::kRbx);
        as_.AndImm(Gpr::kRsp, -32);
        for (; frame > 4096; frame -= 4096) {
            as_.SubImm(Gpr::kRsp, 4096);
            as_.Touch(Gpr::kRsp);
        }
        if (frame > 0)
            as_.SubImm(Gpr::kRsp, frame);
        // The pointer to the results, which a call would clobber.
        if (calls_ && mode_ == Mode::kOutputs)
            as_.Mov(Gpr::kRbx, Gpr::kRdi);
        if (calls_ && block_)
            as_.Mov(Gpr::kRbx, Gpr::kRdx);
    }

    // x and y: given in xmm0 and xmm1, or in a block the trial point's
    // coordinates u - g*p, the product first; then tested where nothing
    // reads them.
    void Inputs()
    {
        if (block_) {
            for (int v : {Tape::kX, Tape::kY}) {
                const int g = ray_reg_[2 + v] >= 0 ? ray_reg_[2 + v] : kT0;
                const int u = ray_reg_[v] >= 0 ? ray_reg_[v] : kT1;
                if (g == kT0)
                    as_.Broadcast(w_, kT0, RayAt(walk_, 2 + v));
                if (u == kT1)
                    as_.Broadcast(w_, kT1, RayAt(walk_, v));
                for (int h = 0; h < halves_; ++h) {
                    // Without a register of its own: in the fault bits'
                    // registers, unused yet, or in g's, used up.
                    const int r = H(v).reg >= 0 ? H(v).reg + h : wide_ ? kT0 : kBlockFaults + h;
                    Op(Arith::kMul, r, g, PointsOf(h));
                    as_.Op(Arith::kSub, w_, r, u, r);
                    if (H(v).reg < 0)
                        as_.Store(w_, HomeOf(v, h), r);
                }
                Defined(v);
            }
        } else {
            if (mode_ == Mode::kAlong) {
                // The trial point u - g*alf, the product first.
                as_.Op(Arith::kMul, w_, kT0, 3, 0);
                as_.Op(Arith::kMul, w_, kT1, 4, 0);
                as_.Op(Arith::kSub, w_, 0, 1, kT0);
                as_.Op(Arith::kSub, w_, 1, 2, kT1);
            }
            Defined(Tape::kX);
            Defined(Tape::kY);
        }
        for (int v : {Tape::kX, Tape::kY})
            if (!read_[static_cast<std::size_t>(v)] &&
                std::find(tape_.outputs.begin(), tape_.outputs.end(), v) == tape_.outputs.end())
                Test(v);
    }

    // A value made: in its register, or in its home, untested.
    void Defined(int v)
    {
        H(v).in_reg = H(v).reg >= 0;
        H(v).saved = H(v).reg < 0;
        H(v).tested = false;
    }

    // Half h of value v where it is now, without moving it.
    Src Where(int v, int h)
    {
        Src s;
        if (IsConst(v)) {
            if (ConstReg(v) >= 0)
                s.reg = ConstReg(v);
            else
                s.mem = ConstOf(v);
        } else if (H(v).reg >= 0 && H(v).in_reg) {
            s.reg = H(v).reg + h;
        } else {
            if (!H(v).saved)
                failed_ = true;  // a value lost: never with a consistent plan
            s.mem = HomeOf(v, h);
        }
        return s;
    }
    // A value with a register back in it.
    void Ensure(int v)
    {
        Home& home = H(v);
        if (IsConst(v) || home.reg < 0 || home.in_reg)
            return;
        if (!home.saved)
            failed_ = true;
        if (wide_ && v == faults_)
            as_.MaskLoad(home.reg, HomeOf(v, 0));
        else
            for (int h = 0; h < halves_; ++h)
                as_.Load(w_, home.reg + h, HomeOf(v, h));
        home.in_reg = true;
    }
    Src SourceOf(int v, int h)
    {
        Ensure(v);
        return Where(v, h);
    }
    // Half h of v in a register: its own, or temp.
    int RegOf(int v, int h, int temp)
    {
        const Src s = SourceOf(v, h);
        if (s.IsReg())
            return s.reg;
        as_.Load(w_, temp, s.mem);
        return temp;
    }
    // The register to write half h of v into, and its writing home.
    int Target(int v, int h) const
    {
        return homes_[static_cast<std::size_t>(v)].reg >= 0 ? homes_[static_cast<std::size_t>(v)].reg + h : kT0;
    }
    void Commit(int v, int h, int r)
    {
        if (H(v).reg >= 0) {
            if (r != H(v).reg + h)
                as_.Move(w_, H(v).reg + h, r);
        } else {
            as_.Store(w_, HomeOf(v, h), r);
        }
    }

    void Op(Arith op, int d, int a, const Src& b)
    {
        if (b.IsReg())
            as_.Op(op, w_, d, a, b.reg);
        else
            as_.Op(op, w_, d, a, b.mem);
    }
    void Put(int reg, const Src& s)
    {
        if (!s.IsReg())
            as_.Load(w_, reg, s.mem);
        else if (s.reg != reg)
            as_.Move(w_, reg, s.reg);
    }

    // The fault bits |= whether v is not finite: its exponent's bits all
    // ones, found by a comparison of integers, which raises no flag.
    void Test(int v)
    {
        if (IsConst(v) || H(v).tested)
            return;
        const bool first = !started_;
        if (!first)
            Ensure(faults_);
        for (int h = 0; h < halves_; ++h) {
            const int r = RegOf(v, h, kT0);
            const int f = H(faults_).reg + h;
            const Src e = exponent_reg_ >= 0 ? Src{exponent_reg_, {}} : Src{-1, Fixed(kExponent)};
            if (e.IsReg())
                as_.Op(Logic::kAnd, w_, kT1, r, e.reg);
            else
                as_.Op(Logic::kAnd, w_, kT1, r, e.mem);
            const int d = wide_ ? (first ? f : kMaskTemp) : first ? f : kT1;
            if (e.IsReg())
                as_.EqualBits(w_, d, kT1, e.reg);
            else
                as_.EqualBits(w_, d, kT1, e.mem);
            if (!first && wide_)
                as_.MaskOr(f, f, kMaskTemp);
            else if (!first)
                as_.Op(Logic::kOr, w_, f, f, kT1);
        }
        started_ = true;
        H(faults_).in_reg = true;
        H(faults_).saved = false;
        H(v).tested = true;
    }

    void Emit(std::size_t i)
    {
        const Instruction& in = tape_.code[i];
        const bool binary = OpArity(in.op) == 2;
        if (!KeepsNotFinite(in, 0))
            Test(in.a);
        if (binary && !KeepsNotFinite(in, 1))
            Test(in.b);
        switch (in.op) {
        case Op::kAdd: Binary(Arith::kAdd, in, true); break;
        case Op::kSub: Binary(Arith::kSub, in, false); break;
        case Op::kMul: Binary(Arith::kMul, in, true); break;
        case Op::kDiv: Binary(Arith::kDiv, in, false); break;
        case Op::kNeg: Masked(Logic::kXor, kSignBit, in); break;
        case Op::kAbs: Masked(Logic::kAnd, kMagnitude, in); break;
        case Op::kSqrt: SquareRoot(in); break;
        case Op::kPowInt: WholePower(in); break;
        case Op::kSgn: Sign(in); break;
        default: Call(i); break;
        }
        if (unread_[i])
            Test(in.dst);
    }

    // dst = a op b. With a constant first and a commutative op, the
    // operands swap, so that the constant is the memory operand: the same
    // bits, a NaN's too, since a constant is never one.
    void Binary(Arith op, const Instruction& in, bool commutes)
    {
        int a = in.a, b = in.b;
        if (commutes && IsConst(a) && !IsConst(b))
            std::swap(a, b);
        // A constant first operand, the same in both halves, is loaded
        // once, into the temporary that no result goes through.
        const bool once = IsConst(a) && ConstReg(a) < 0;
        if (once)
            as_.Load(w_, kT1, ConstOf(a));
        for (int h = 0; h < halves_; ++h) {
            const int ra = once ? kT1 : RegOf(a, h, kT0);
            const Src sb = SourceOf(b, h);
            const int d = Target(in.dst, h);
            Op(op, d, ra, sb);
            Commit(in.dst, h, d);
        }
        Defined(in.dst);
    }

    // -a and |a|: the sign bit flipped or cleared.
    void Masked(Logic op, Entry mask, const Instruction& in)
    {
        for (int h = 0; h < halves_; ++h) {
            const int ra = RegOf(in.a, h, kT0);
            const int d = Target(in.dst, h);
            as_.Op(op, w_, d, ra, Fixed(mask));
            Commit(in.dst, h, d);
        }
        Defined(in.dst);
    }

    void SquareRoot(const Instruction& in)
    {
        for (int h = 0; h < halves_; ++h) {
            const Src s = SourceOf(in.a, h);
            const int d = Target(in.dst, h);
            if (s.IsReg())
                as_.Sqrt(w_, d, s.reg, s.reg);
            else
                as_.Sqrt(w_, d, d, s.mem);
            Commit(in.dst, h, d);
        }
        Defined(in.dst);
    }

    // a^k as the interpreter makes it: p = a, then p = p*a, |k| - 1 times,
    // left to right, and 1/p for k < 0.
    void WholePower(const Instruction& in)
    {
        const int m = in.k < 0 ? -in.k : in.k;
        for (int h = 0; h < halves_; ++h) {
            const Src s = SourceOf(in.a, h);
            const bool own = H(in.dst).reg >= 0 && in.dst != in.a;
            const int p = own ? H(in.dst).reg + h : kT0;
            Put(p, s);
            for (int j = 1; j < m; ++j)
                Op(Arith::kMul, p, p, s);
            if (in.k < 0) {
                as_.Load(w_, kT1, Fixed(kOne));
                as_.Op(Arith::kDiv, w_, p, kT1, p);
            }
            Commit(in.dst, h, p);
        }
        Defined(in.dst);
    }

    // sgn(a): 1 where a > 0, -1 where a < 0, +0 at either zero, a itself
    // where it is NaN; by masks of quiet comparisons.
    void Sign(const Instruction& in)
    {
        if (wide_) {
            // In AVX-512 the comparisons give masks, and the lanes take 1,
            // -1 or a from them.
            const Src s = SourceOf(in.a, 0);
            const int u = s.IsReg() ? s.reg : kT1;
            if (!s.IsReg())
                as_.Load(w_, kT1, s.mem);
            as_.Op(Logic::kXor, w_, kT0, kT0, kT0);
            as_.Compare(w_, kMaskTemp, u, Fixed(kNought), x64::kGreater);
            as_.LoadWhere(kT0, kMaskTemp, Fixed(kOne));
            as_.Compare(w_, kMaskTemp, u, Fixed(kNought), x64::kLess);
            as_.LoadWhere(kT0, kMaskTemp, Fixed(kMinusOne));
            as_.Compare(w_, kMaskTemp, u, u, x64::kUnordered);
            as_.MoveWhere(kT0, kMaskTemp, u);
            Commit(in.dst, 0, kT0);
            Defined(in.dst);
            return;
        }
        for (int h = 0; h < halves_; ++h) {
            const Src s = SourceOf(in.a, h);
            if (s.IsReg()) {
                const int u = s.reg;
                as_.Compare(w_, kT0, u, Fixed(kNought), x64::kGreater);
                as_.Op(Logic::kAnd, w_, kT0, kT0, Fixed(kOne));
                as_.Compare(w_, kT1, u, Fixed(kNought), x64::kLess);
                as_.Op(Logic::kAnd, w_, kT1, kT1, Fixed(kMinusOne));
                as_.Op(Logic::kOr, w_, kT0, kT0, kT1);
                as_.Compare(w_, kT1, u, u, x64::kUnordered);
                as_.Op(Logic::kAnd, w_, kT1, kT1, u);
            } else {
                // The same, with a as the second operand: 0 < a, 0 > a.
                as_.Op(Logic::kXor, w_, kT0, kT0, kT0);
                as_.Compare(w_, kT0, kT0, s.mem, x64::kLess);
                as_.Op(Logic::kAnd, w_, kT0, kT0, Fixed(kOne));
                as_.Op(Logic::kXor, w_, kT1, kT1, kT1);
                as_.Compare(w_, kT1, kT1, s.mem, x64::kGreater);
                as_.Op(Logic::kAnd, w_, kT1, kT1, Fixed(kMinusOne));
                as_.Op(Logic::kOr, w_, kT0, kT0, kT1);
                as_.Load(w_, kT1, s.mem);
                as_.Compare(w_, kT1, kT1, s.mem, x64::kUnordered);
                as_.Op(Logic::kAnd, w_, kT1, kT1, s.mem);
            }
            const int d = Target(in.dst, h);
            as_.Op(Logic::kOr, w_, d, kT0, kT1);
            Commit(in.dst, h, d);
        }
        Defined(in.dst);
    }

    // A value in registers stored in its home, where it is not yet.
    void Save(int v)
    {
        Home& home = H(v);
        if (home.reg < 0 || !home.in_reg || home.saved)
            return;
        if (wide_ && v == faults_)
            as_.MaskStore(HomeOf(v, 0), home.reg);
        else
            for (int h = 0; h < halves_; ++h)
                as_.Store(w_, HomeOf(v, h), home.reg + h);
        home.saved = true;
    }

    // A library function, called as the interpreter calls it: on one point
    // with its operands in xmm0 and xmm1, or on a block through pointers to
    // the operands' eight lanes and to the result's home.
    void Call(std::size_t i)
    {
        const Instruction& in = tape_.code[i];
        const bool binary = OpArity(in.op) == 2;
        const auto index = static_cast<std::size_t>(in.op);
        if (block_) {
            Save(in.a);
            if (binary)
                Save(in.b);
        }
        for (int v : keep_[i])
            Save(v);
        if (started_)
            Save(faults_);
        if (block_) {
            const auto pointer = [&](int v) {
                if (IsConst(v))
                    return ConstOf(v);
                if (!H(v).saved)
                    failed_ = true;
                return HomeOf(v, 0);
            };
            const Mem a = pointer(in.a);
            as_.Lea(Gpr::kRdi, a);
            as_.Lea(Gpr::kRsi, binary ? pointer(in.b) : a);
            as_.Lea(Gpr::kRdx, HomeOf(in.dst, 0));
            as_.MovImm(Gpr::kRax, reinterpret_cast<std::uintptr_t>(kBlockCalls[index]));
            as_.ZeroUpper();
            as_.Call(Gpr::kRax);
        } else {
            const Src a = Where(in.a, 0);
            if (binary) {
                const Src b = Where(in.b, 0);
                if (a.IsReg() && a.reg == 1 && b.IsReg() && b.reg == 0) {
                    as_.Move(w_, kT0, 0);
                    as_.Move(w_, 0, 1);
                    as_.Move(w_, 1, kT0);
                } else if (a.IsReg() && a.reg == 1) {
                    Put(0, a);
                    Put(1, b);
                } else {
                    Put(1, b);
                    Put(0, a);
                }
            } else {
                Put(0, a);
            }
            as_.MovImm(Gpr::kRax, reinterpret_cast<std::uintptr_t>(kScalarCalls[index]));
            as_.Call(Gpr::kRax);
        }
        for (Home& home : homes_)
            home.in_reg = false;
        Home& d = H(in.dst);
        d.tested = false;
        if (block_) {
            d.saved = true;
        } else if (d.reg >= 0) {
            as_.Move(w_, d.reg, 0);
            d.in_reg = true;
            d.saved = false;
        } else {
            as_.Store(w_, HomeOf(in.dst, 0), 0);
            d.saved = true;
        }
    }

    // The outputs tested and returned, the fault bits with them, and the
    // frame left.
    void Outcome()
    {
        for (int s : tape_.outputs)
            Test(s);
        const int f = H(faults_).reg;
        if (started_) {
            Ensure(faults_);
        } else if (wide_) {
            as_.MaskXor(f, f, f);  // only constants: nothing can fault
        } else {
            for (int h = 0; h < halves_; ++h)
                as_.Op(Logic::kXor, w_, f + h, f + h, f + h);
        }
        switch (mode_) {
        case Mode::kValue:
            Put(0, SourceOf(tape_.outputs[0], 0));
            as_.Move(w_, 1, f);
            break;
        case Mode::kAlong:
            Put(0, SourceOf(tape_.outputs[0], 0));
            if (started_) {
                // A NaN where the evaluation faulted, on a branch of its own.
                as_.SignBits(w_, Gpr::kRax, f);
                as_.AndImm(Gpr::kRax, 1);
                const std::size_t faulted = as_.JumpIfNotZero();
                Leave();
                as_.Bind(faulted);
                as_.Load(w_, 0, Fixed(kNaN));
            }
            break;
        case Mode::kOutputs: {
            const Gpr out = calls_ ? Gpr::kRbx : Gpr::kRdi;
            for (std::size_t i = 0; i < tape_.outputs.size(); ++i) {
                const int r = RegOf(tape_.outputs[i], 0, kT0);
                as_.Store(w_, Mem::At(out, static_cast<std::int32_t>(8 * i)), r);
            }
            as_.Move(w_, 0, f);
            break;
        }
        case Mode::kBlocks:
        case Mode::kWideBlocks:
        case Mode::kWalk:
        case Mode::kWideWalk:
        case Mode::kWalkInBinade:
        case Mode::kWideWalkInBinade: break;  // NextBlock, WalkNext
        case Mode::kWideBlock: {
            const Gpr out = calls_ ? Gpr::kRbx : Gpr::kRdx;
            as_.Store(w_, Mem::At(out, 0), RegOf(tape_.outputs[0], 0, kT0));
            as_.MaskToGpr(Gpr::kRax, f);
            break;
        }
        case Mode::kBlock: {
            const Gpr out = calls_ ? Gpr::kRbx : Gpr::kRdx;
            for (int h = 0; h < 2; ++h)
                as_.Store(w_, Mem::At(out, 32 * h), RegOf(tape_.outputs[0], h, kT0));
            as_.SignBits(w_, Gpr::kRax, f);
            as_.SignBits(w_, Gpr::kRcx, f + 1);
            as_.ShiftLeft32(Gpr::kRcx, 4);
            as_.Or32(Gpr::kRax, Gpr::kRcx);
            break;
        }
        }
        Leave();
    }

    // The end of a block in the loop: its values stored, and the loop left
    // at the first block whose evaluation faulted, with its number in eax;
    // else on to the next block, while there is one.
    void NextBlock(std::size_t top)
    {
        for (int s : tape_.outputs)
            Test(s);
        for (int h = 0; h < halves_; ++h)
            as_.Store(w_, Mem::At(Gpr::kRdx, 32 * h), RegOf(tape_.outputs[0], h, kT0));
        std::size_t out = 0;
        if (started_) {
            const int f = H(faults_).reg;
            if (wide_) {
                as_.MaskTestAny(f);
            } else {
                as_.Op(Logic::kOr, w_, kT0, f, f + 1);
                as_.TestAny(w_, kT0);
            }
            out = as_.JumpIfNotZero();
        }
        as_.AddImm(Gpr::kRdi, 8 * TapeCode::kBlock);
        as_.AddImm(Gpr::kRdx, 8 * TapeCode::kBlock);
        as_.AddImm32(Gpr::kRax, 1);
        as_.Cmp32(Gpr::kRax, Gpr::kRcx);
        as_.JumpIfNotZero(top);
        if (started_)
            as_.Bind(out);
        Leave();
    }

    // The walk's pointers: the points made ahead in rdx, or the first
    // block's points in their registers; the turns of its blocks.
    void WalkStart()
    {
        const std::size_t block = offsetof(TapeCode::Walk, block);
        as_.Lea(Gpr::kRsi, WalkAt(block + sizeof(TapeCode::Walk::Block)));
        as_.Lea(Gpr::kRcx, WalkAt(block));
        if (binade_) {
            for (int h = 0; h < halves_; ++h)
                as_.Load(w_, PointsOf(h).reg, Mem::At(Gpr::kRcx, 32 * h));
        } else {
            as_.Load64(Gpr::kRdx, WalkAt(offsetof(TapeCode::Walk, points)));
        }
    }

    // The end of a block of a walk: its points and values stored in its
    // turn (rsi), its go-on mask in r8d and its faults in r9d; then on to
    // the next block where every lane goes on, none faulted and the walk
    // may evaluate more blocks; else the outcome stored in the walk.
    void WalkNext(std::size_t top)
    {
        for (int s : tape_.outputs)
            Test(s);
        const int out = tape_.outputs[0];
        constexpr int kValues = offsetof(TapeCode::Walk::Block, values);
        for (int h = 0; h < halves_; ++h)
            as_.Store(w_, Mem::At(Gpr::kRsi, kValues + 32 * h), RegOf(out, h, kT0));
        for (int h = 0; h < halves_; ++h) {
            if (binade_) {
                as_.Store(w_, Mem::At(Gpr::kRsi, 32 * h), PointsOf(h).reg);
            } else {
                as_.Load(w_, kT0, PointsOf(h).mem);
                as_.Store(w_, Mem::At(Gpr::kRsi, 32 * h), kT0);
            }
        }
        const Mem limit = WalkAt(offsetof(TapeCode::Walk, limit));
        // The lanes that go on: J not above J before them, their points
        // below the limit.
        if (wide_) {
            const int v = RegOf(out, 0, kT0);
            // J before each lane: the last of the block before, then this
            // block's first seven.
            as_.AlignLanes(kT1, v, Mem::At(Gpr::kRcx, kValues), TapeCode::kBlock - 1);
            as_.Compare(w_, kGoesOn, kT1, v, x64::kNotLess);
            int p = kWidePoints;
            if (!binade_) {
                as_.Load(w_, kT1, PointsOf(0).mem);
                p = kT1;
            }
            as_.Compare(w_, kBelowLimit, p, limit, x64::kLess);
            as_.MaskAnd(kGoesOn, kGoesOn, kBelowLimit);
            as_.MaskToGpr(Gpr::kR8, kGoesOn);
        } else {
            for (int h = 0; h < 2; ++h) {
                const int v = RegOf(out, h, kT0);
                // J before each lane: the last of the half before (of the
                // block before for the first), then this half's first
                // three.
                const Mem half_before = h == 0 ? Mem::At(Gpr::kRcx, kValues + 32) : Mem::At(Gpr::kRsi, kValues);
                as_.Permute128(kT1, v, half_before, 0x03);
                as_.ShufflePairs(kT1, kT1, v, 0x05);
                as_.Compare(w_, kT1, kT1, v, x64::kNotLess);
                int p = PointsOf(h).reg;
                if (!binade_) {
                    as_.Load(w_, kT0, PointsOf(h).mem);
                    p = kT0;
                }
                as_.Compare(w_, kT0, p, limit, x64::kLess);
                as_.Op(Logic::kAnd, w_, kT0, kT0, kT1);
                as_.SignBits(w_, h == 0 ? Gpr::kR8 : Gpr::kR10, kT0);
            }
            as_.ShiftLeft32(Gpr::kR10, 4);
            as_.Or32(Gpr::kR8, Gpr::kR10);
        }
        if (started_) {
            Ensure(faults_);
            const int f = H(faults_).reg;
            if (wide_) {
                as_.MaskToGpr(Gpr::kR9, f);
            } else {
                as_.SignBits(w_, Gpr::kR9, f);
                as_.SignBits(w_, Gpr::kR10, f + 1);
                as_.ShiftLeft32(Gpr::kR10, 4);
                as_.Or32(Gpr::kR9, Gpr::kR10);
            }
        } else {
            as_.Zero32(Gpr::kR9);  // only constants: nothing can fault
        }
        as_.AddImm(Gpr::kRax, 1);
        as_.Cmp32(Gpr::kR8, (1 << TapeCode::kBlock) - 1);
        const std::size_t stops = as_.JumpIf(x64::Condition::kNotZero);
        as_.Test32(Gpr::kR9, Gpr::kR9);
        const std::size_t faults = as_.JumpIf(x64::Condition::kNotZero);
        // The next block's points.
        if (binade_) {
            for (int h = 0; h < halves_; ++h)
                as_.Op(Arith::kAdd, w_, PointsOf(h).reg, PointsOf(h).reg, WalkAt(offsetof(TapeCode::Walk, step)));
        } else {
            as_.AddImm(Gpr::kRdx, 8 * TapeCode::kBlock);
        }
        as_.Cmp64(Gpr::kRax, WalkAt(offsetof(TapeCode::Walk, most)));
        as_.JumpIf(x64::Condition::kBelow, top);
        as_.Bind(stops);
        as_.Bind(faults);
        as_.Store64(WalkAt(offsetof(TapeCode::Walk, blocks)), Gpr::kRax);
        as_.Store32(WalkAt(offsetof(TapeCode::Walk, goes_on)), Gpr::kR8);
        as_.Store32(WalkAt(offsetof(TapeCode::Walk, faults)), Gpr::kR9);
        Leave();
    }

    void Leave()
    {
        if (framed_) {
            as_.Lea(Gpr::kRsp, Mem::At(Gpr::kRbp, -8));
            as_.Pop(Gpr::kRbx);
            as_.Pop(Gpr::kRbp);
        }
        if (block_)
            as_.ZeroUpper();
        as_.Ret();
    }

    const Tape& tape_;
    const Mode mode_;
    Assembler& as_;
    const bool block_;   // the block of points along a ray
    const bool wide_;    // in zmm registers
    const bool walk_;    // the walk of a scan
    const bool binade_;  // in a binade
    const bool loop_;    // blocks one after the other
    const Width w_;
    const int halves_;
    const int home_bytes_;
    const int fixed_;   // x, y and the constants
    const int faults_;  // the index of the fault bits among the homes, after the slots
    std::vector<Home> homes_;
    std::vector<bool> read_;              // slots read by an operation
    std::vector<std::vector<int>> keep_;  // at each call, the values in registers needed after it
    std::vector<bool> unread_;            // operations whose result nothing reads
    int ray_reg_[4] = {-1, -1, -1, -1};   // in a loop: u0, u1, g0, g1 held in registers
    int exponent_reg_ = -1;               // and the mask of the exponent's bits
    std::vector<int> const_reg_;          // and constants, by slot
    bool calls_ = false;                  // any call of the library
    bool tight_ = false;                  // the function along a ray in xmm0..xmm4 and xmm13..xmm15
    bool spilled_ = false;                // any value without a register
    bool framed_ = false;
    bool started_ = false;  // the fault bits hold a test
    bool failed_ = false;
};

std::vector<std::uint8_t> Table(const Tape& tape)
{
    std::vector<double> entries = {-0.0, 0, 0, 1.0, -1.0, 0.0, std::numeric_limits<double>::quiet_NaN()};
    entries[kMagnitude] = BitCast<double>(~(std::uint64_t{1} << 63));
    entries[kExponent] = BitCast<double>(std::uint64_t{0x7ff} << 52);
    entries.insert(entries.end(), tape.initial.begin() + 2, tape.initial.end());
    std::vector<std::uint8_t> table(entries.size() * kEntryBytes);
    for (std::size_t e = 0; e < entries.size(); ++e)
        for (int j = 0; j < kEntryBytes / 8; ++j)
            std::memcpy(table.data() + e * kEntryBytes + static_cast<std::size_t>(j) * 8, &entries[e], 8);
    return table;
}

std::atomic<std::uint64_t> made_tapes{0};

}  // namespace

#ifdef DESCENT_TIGHT_CALL
// The call of an evaluation along a ray in the convention of
// TapeCode::ValueAlong, which keeps every register but xmm0..xmm4,
// xmm13..xmm15, rax and the flags, for a function by the ABI (rsi; the
// interpreter's, or code that calls the library): its arguments as they
// come, the registers that the ABI lets it clobber kept round it, the stack
// aligned for it.
extern "C" void descent_along_by_abi();
asm(R"(
    .text
    .p2align 4
    .globl descent_along_by_abi
    .hidden descent_along_by_abi
    .type descent_along_by_abi, @function
descent_along_by_abi:
    push %rbp
    mov %rsp, %rbp
    push %rcx
    push %rdx
    push %rsi
    push %rdi
    push %r8
    push %r9
    push %r10
    push %r11
    sub $128, %rsp
    and $-16, %rsp
    movups %xmm5, 0(%rsp)
    movups %xmm6, 16(%rsp)
    movups %xmm7, 32(%rsp)
    movups %xmm8, 48(%rsp)
    movups %xmm9, 64(%rsp)
    movups %xmm10, 80(%rsp)
    movups %xmm11, 96(%rsp)
    movups %xmm12, 112(%rsp)
    call *%rsi
    movups 0(%rsp), %xmm5
    movups 16(%rsp), %xmm6
    movups 32(%rsp), %xmm7
    movups 48(%rsp), %xmm8
    movups 64(%rsp), %xmm9
    movups 80(%rsp), %xmm10
    movups 96(%rsp), %xmm11
    movups 112(%rsp), %xmm12
    lea -64(%rbp), %rsp
    pop %r11
    pop %r10
    pop %r9
    pop %r8
    pop %rdi
    pop %rsi
    pop %rdx
    pop %rcx
    pop %rbp
    ret
    .size descent_along_by_abi, .-descent_along_by_abi
)");
#endif

namespace {

// The interpreter's evaluator of a tape for the calling thread: the last
// two tapes it evaluated keep theirs, so that the calls allocate nothing
// while a thread goes on with the same function and its gradient.
struct Workspace {
    std::uint64_t id = 0;
    std::unique_ptr<TapeEvaluator> eval;
    std::vector<double> out;
};

Workspace& WorkspaceFor(const Tape& tape, std::uint64_t id)
{
    thread_local Workspace spaces[2];
    thread_local int next = 0;
    for (Workspace& w : spaces)
        if (w.id == id)
            return w;
    Workspace& w = spaces[next];
    next ^= 1;
    w.id = id;
    w.eval = std::make_unique<TapeEvaluator>(tape);
    w.out.assign(std::max<std::size_t>(tape.outputs.size(), 1), 0.0);
    return w;
}

// All ones where faulted, as the code gives it.
double FaultBits(bool faulted) { return BitCast<double>(faulted ? ~std::uint64_t{0} : std::uint64_t{0}); }

}  // namespace

TapeCode TapeCode::Interpreted(const Tape& tape)
{
    TapeCode code;
    code.tape_ = std::make_shared<const Tape>(tape);
    code.id_ = ++made_tapes;
    code.value_ = InterpretValue;
    code.along_ = InterpretAlong;
#ifdef DESCENT_TIGHT_CALL
    code.tight_ = reinterpret_cast<const void*>(descent_along_by_abi);
#endif
    code.outputs_ = InterpretOutputs;
    code.block_ = InterpretBlock;
    return code;
}

TapeCode TapeCode::Make(const Tape& tape, Choice choice)
{
    TapeCode code = Interpreted(tape);
    static const bool avx2 = x64::HasAvx2(), avx512 = x64::HasAvx512();
    if (!choice.compiled || !avx2 || !Compilable(tape))
        return code;
    Assembler as(kCodeLimit);
    std::size_t at[7];
    const bool wide = avx512 && choice.vectors == Vectors::kWidest;
    const Mode modes[4] = {Mode::kValue, Mode::kAlong, Mode::kOutputs, wide ? Mode::kWideBlock : Mode::kBlock};
    bool tight = false;
    for (int m = 0; m < 4; ++m) {
        at[m] = as.Size();
        Emitter emitter(*code.tape_, modes[m], as);
        if (!emitter.Run())
            return code;
        tight = tight || emitter.Tight();
    }
    // The loop over blocks, where the tape calls no library function (it
    // emits nothing otherwise), and the walks, likewise.
    at[4] = as.Size();
    const bool blocks = Emitter(*code.tape_, wide ? Mode::kWideBlocks : Mode::kBlocks, as).Run();
    bool walks = blocks && choice.walks;
    at[5] = as.Size();
    walks = walks && Emitter(*code.tape_, wide ? Mode::kWideWalk : Mode::kWalk, as).Run();
    at[6] = as.Size();
    walks = walks && Emitter(*code.tape_, wide ? Mode::kWideWalkInBinade : Mode::kWalkInBinade, as).Run();
    x64::ExecutableMemory memory(as.Finish(Table(tape)));
    if (!memory.Ready())
        return code;
    code.memory_ = std::move(memory);
    code.value_ = code.memory_.Function<ValueCall>(at[0]);
    code.along_ = code.memory_.Function<AlongCall>(at[1]);
    if (tight) {
        code.tight_ = code.memory_.At(at[1]);
        code.along_tight_ = true;
    }
    code.outputs_ = code.memory_.Function<OutputsCall>(at[2]);
    code.block_ = code.memory_.Function<BlockCall>(at[3]);
    if (blocks)
        code.blocks_ = code.memory_.Function<BlocksCall>(at[4]);
    if (walks) {
        code.walks_[0] = code.memory_.Function<WalkCall>(at[5]);
        code.walks_[1] = code.memory_.Function<WalkCall>(at[6]);
    }
    code.wide_ = wide;
    return code;
}

TapeCode::Scalar TapeCode::InterpretValue(double x, double y, const TapeCode* self)
{
    Workspace& w = WorkspaceFor(*self->tape_, self->id_);
    const Fault fault = w.eval->Eval(x, y, w.out.data());
    return {w.out[0], FaultBits(fault != Fault::kNone || !std::isfinite(x) || !std::isfinite(y))};
}

double TapeCode::InterpretAlong(double alf, double u0, double u1, double g0, double g1, const TapeCode* self)
{
    const Scalar r = InterpretValue(TrialCoordinate(u0, g0, alf), TrialCoordinate(u1, g1, alf), self);
    return BitCast<std::uint64_t>(r.faulted) != 0 ? std::numeric_limits<double>::quiet_NaN() : r.value;
}

double TapeCode::InterpretOutputs(double x, double y, double* out, const TapeCode* self)
{
    Workspace& w = WorkspaceFor(*self->tape_, self->id_);
    const Fault fault = w.eval->Eval(x, y, out);
    return FaultBits(fault != Fault::kNone || !std::isfinite(x) || !std::isfinite(y));
}

unsigned TapeCode::InterpretBlock(const double* p, const double* ray, double* J, const TapeCode* self)
{
    Workspace& w = WorkspaceFor(*self->tape_, self->id_);
    unsigned faulted = 0;
    for (int i = 0; i < kBlock; ++i) {
        const double x = ray[0] - ray[2] * p[i], y = ray[1] - ray[3] * p[i];
        const Fault fault = w.eval->Eval(x, y, w.out.data());
        J[i] = w.out[0];
        if (fault != Fault::kNone || !std::isfinite(x) || !std::isfinite(y))
            faulted |= 1u << i;
    }
    return faulted;
}

std::size_t TapeCode::Values(const double* p, std::size_t n, const double* ray, double* J) const
{
    const auto first = [](unsigned mask) { return static_cast<std::size_t>(__builtin_ctz(mask)); };
    std::size_t done = 0;
    if (blocks_ != nullptr) {
        while (n - done >= kBlock) {
            const std::size_t blocks = std::min<std::size_t>((n - done) / kBlock, std::size_t{1} << 30);
            const std::size_t k = blocks_(p + done, ray, J + done, blocks);
            if (k < blocks) {
                // The block that faulted, again, for its points.
                done += k * kBlock;
                return done + first(Block(p + done, ray, J + done));
            }
            done += blocks * kBlock;
        }
    }
    for (; n - done >= kBlock; done += kBlock)
        if (const unsigned mask = Block(p + done, ray, J + done))
            return done + first(mask);
    if (done < n) {
        // The rest, in a block filled up with its last point.
        double q[kBlock], v[kBlock];
        for (std::size_t i = 0; i < kBlock; ++i)
            q[i] = p[std::min(done + i, n - 1)];
        const unsigned mask = Block(q, ray, v) & ((1u << (n - done)) - 1);
        std::copy(v, v + (n - done), J + done);
        if (mask != 0)
            return done + first(mask);
    }
    return n;
}

Fault TapeCode::FaultAt(double x, double y) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return Fault::kOverflow;
    Workspace& w = WorkspaceFor(*tape_, id_);
    return w.eval->Eval(x, y, w.out.data());
}
