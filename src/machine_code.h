// x86-64 machine code made at run time: an encoder of the few instructions
// that the compiled tapes use (AVX and AVX2 in their VEX encoding, and the
// plain instructions of a call frame), memory that holds code to run, and the
// test of whether the processor and the system run AVX2 code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace x64 {

// True where the processor has AVX2 and the system saves the ymm registers
// across a switch of threads; the compiled code runs only there.
bool HasAvx2();
// True where it also has AVX-512F and the system saves the zmm and mask
// registers: the blocks of points then take one zmm register a value.
bool HasAvx512();

// The general registers the code uses, by their numbers in the encoding;
// r8 to r10 only as operands of the general instructions, never as the base
// of a memory operand.
enum class Gpr : std::uint8_t {
    kRax = 0,
    kRcx = 1,
    kRdx = 2,
    kRbx = 3,
    kRsp = 4,
    kRbp = 5,
    kRsi = 6,
    kRdi = 7,
    kR8 = 8,
    kR9 = 9,
    kR10 = 10,
};

// The conditions of the jumps used, by their codes in the encoding: of an
// unsigned comparison, and of a test.
enum class Condition : std::uint8_t { kBelow = 0x2, kAboveOrEqual = 0x3, kNotZero = 0x5 };

// A memory operand: [base + disp], or an entry of the table of constants
// that follows the code, reached relative to the instruction.
struct Mem {
    Gpr base = Gpr::kRsp;
    std::int32_t disp = 0;
    bool constant = false;  // disp is then the entry's offset in the table

    static Mem At(Gpr base, std::int32_t disp) { return Mem{base, disp, false}; }
    static Mem Constant(std::int32_t offset) { return Mem{Gpr::kRsp, offset, true}; }
};

// The width of a vector operation: the low double of an xmm register (the
// scalar forms, ...sd), the four doubles of a ymm register (...pd, VEX), or
// the eight of a zmm register (...pd, EVEX; the operations on bits are
// those of 64-bit integers, and comparisons write mask registers).
enum class Width : std::uint8_t { kScalar, kYmm, kZmm };

// The arithmetic of the code, each an exact IEEE operation of its own.
enum class Arith : std::uint8_t { kAdd = 0x58, kMul = 0x59, kSub = 0x5c, kDiv = 0x5e };
// The operations on bits, of doubles as of integers: they raise no flag.
enum class Logic : std::uint8_t { kAnd = 0x54, kOr = 0x56, kXor = 0x57 };

// The predicates of comparisons used: all quiet, so that a comparison with a
// NaN raises no flag.
inline constexpr std::uint8_t kUnordered = 0x03;  // either is NaN
inline constexpr std::uint8_t kLess = 0x11;       // <, false on NaN
inline constexpr std::uint8_t kNotLess = 0x1d;    // >=, false on NaN
inline constexpr std::uint8_t kGreater = 0x1e;    // >, false on NaN

// Machine code written into a buffer that never grows past its limit: an
// instruction that would is not written, and the assembler says it ran out
// (Full), so that no input can make it write past its room. Vector
// registers are numbered 0 to 15; an operand "src" may be a register or a
// memory operand.
class Assembler {
public:
    explicit Assembler(std::size_t limit) : limit_(limit) {}

    bool Full() const { return full_; }
    std::size_t Size() const { return code_.size(); }

    // dst = a op b.
    void Op(Arith op, Width w, int dst, int a, int b);
    void Op(Arith op, Width w, int dst, int a, const Mem& b);
    // dst = a op b, bit by bit, on the whole xmm (Width::kScalar) or ymm register.
    void Op(Logic op, Width w, int dst, int a, int b);
    void Op(Logic op, Width w, int dst, int a, const Mem& b);
    // dst = all ones where the 64-bit integers a and b are equal, else 0.
    void EqualBits(Width w, int dst, int a, const Mem& b);
    void EqualBits(Width w, int dst, int a, int b);
    // dst = all ones where a predicate b, else 0.
    void Compare(Width w, int dst, int a, int b, std::uint8_t predicate);
    void Compare(Width w, int dst, int a, const Mem& b, std::uint8_t predicate);
    // dst = sqrt(a), rounded once. In the scalar form the upper double of
    // dst comes from keep.
    void Sqrt(Width w, int dst, int keep, int a);
    void Sqrt(Width w, int dst, int keep, const Mem& a);
    // Moves: register to register, memory to register (the scalar form
    // clears the rest of the register), register to memory.
    void Move(Width w, int dst, int src);
    void Load(Width w, int dst, const Mem& src);
    void Store(Width w, const Mem& dst, int src);
    // dst = the double at src in every lane of a ymm or zmm register.
    void Broadcast(Width w, int dst, const Mem& src);
    // dst = the sign bits of the lanes of src (bit i for lane i).
    void SignBits(Width w, Gpr dst, int src);
    // The lanes moved across registers. Of ymm registers: dst's halves of
    // 128 bits chosen from a's and b's by select (vperm2f128), and dst's
    // doubles from a's and b's pairs by select (vshufpd). Of zmm registers:
    // the eight doubles of a after the eight of b, moved down by count lanes
    // (valignq), which gives dst[0..7] = {b[count..7], a[0..count-1]}.
    void Permute128(int dst, int a, int b, std::uint8_t select);
    void Permute128(int dst, int a, const Mem& b, std::uint8_t select);
    void ShufflePairs(int dst, int a, int b, std::uint8_t select);
    void AlignLanes(int dst, int a, const Mem& b, std::uint8_t count);
    // Clears the upper halves of all ymm registers, before a call into code
    // that may use the older encoding, and before returning.
    void ZeroUpper();

    // The mask registers k0..k7 of AVX-512, with zmm registers: a
    // comparison into a mask (Compare and EqualBits with Width::kZmm write
    // mask register dst), and the lanes of dst set where mask k holds, from
    // memory or a register, the others kept.
    void LoadWhere(int dst, int k, const Mem& src);
    void MoveWhere(int dst, int k, int src);
    void MaskOr(int dst, int a, int b);     // korw
    void MaskAnd(int dst, int a, int b);    // kandw
    void MaskXor(int dst, int a, int b);    // kxorw
    void MaskToGpr(Gpr dst, int k);         // kmovw r32, k
    void MaskLoad(int k, const Mem& src);   // kmovw k, m16
    void MaskStore(const Mem& dst, int k);  // kmovw m16, k

    // The call frame.
    void Push(Gpr r);
    void Pop(Gpr r);
    void Mov(Gpr dst, Gpr src);                     // 64 bits
    void MovImm(Gpr dst, std::uint64_t value);      // 64 bits
    void Lea(Gpr dst, const Mem& src);              // 64 bits
    void SubImm(Gpr dst, std::int32_t value);       // 64 bits
    void AndImm(Gpr dst, std::int8_t value);        // 64 bits, the value sign-extended
    void Touch(Gpr base);                           // or qword [base], 0: a probe of the stack
    void ShiftLeft32(Gpr dst, std::uint8_t count);  // 32 bits
    void Or32(Gpr dst, Gpr src);                    // 32 bits
    void Call(Gpr target);
    void Ret();
    // The general moves and tests of a walk's loop.
    void Load64(Gpr dst, const Mem& src);   // mov r64, m64
    void Store64(const Mem& dst, Gpr src);  // mov m64, r64
    void Store32(const Mem& dst, Gpr src);  // mov m32, r32
    void Exchange(Gpr a, Gpr b);            // xchg r64, r64
    void Cmp32(Gpr a, std::int32_t value);  // 32 bits, the flags of a - value
    void Cmp64(Gpr a, const Mem& b);        // 64 bits, the flags of a - b
    void Test32(Gpr a, Gpr b);              // 32 bits, ZF = (a & b == 0)

    // A loop: the flags of a test, and jumps while they say "not zero" to
    // a place written before (Here) or to one written later (a jump whose
    // target is bound there).
    void TestAny(Width w, int v);               // ZF = (v == 0), vptest v, v (ymm)
    void MaskTestAny(int k);                    // ZF = (k == 0), kortestw k, k
    void AddImm(Gpr dst, std::int8_t value);    // 64 bits
    void AddImm32(Gpr dst, std::int8_t value);  // 32 bits
    void Cmp32(Gpr a, Gpr b);                   // 32 bits, the flags of a - b
    void Zero32(Gpr dst);                       // xor dst, dst
    std::size_t Here() const { return code_.size(); }
    void JumpIfNotZero(std::size_t target) { JumpIf(Condition::kNotZero, target); }  // backward
    std::size_t JumpIfNotZero() { return JumpIf(Condition::kNotZero); }  // forward: returns the jump, for Bind
    void JumpIf(Condition c, std::size_t target);
    std::size_t JumpIf(Condition c);
    void Bind(std::size_t jump);  // the forward jump goes here

    // The table of constants, placed after the code at an offset aligned to
    // 64 bytes: the code with every reference to the table resolved, and
    // the table after it. Empty where the assembler ran out.
    std::vector<std::uint8_t> Finish(const std::vector<std::uint8_t>& table);

private:
    // One instruction in the VEX encoding: map 1 (0F), 2 (0F38); pp 0 (none),
    // 1 (66), 2 (F3), 3 (F2); reg, vvvv and the r/m operand, a register or
    // memory.
    struct Vex {
        int map, pp;
        bool wide;  // L: 256 bits
        std::uint8_t opcode;
        int reg, vvvv;
    };
    void EmitVex(const Vex& v, int rm);
    void EmitVex(const Vex& v, const Mem& rm, int immediate_bytes = 0);
    // One instruction in the EVEX encoding, 512 bits wide, with mask k
    // (0: none) merging into dst.
    struct Evex {
        int map, pp;
        bool w;
        std::uint8_t opcode;
        int reg, vvvv;
        int mask = 0;
    };
    void EmitEvex(const Evex& e, int rm);
    void EmitEvex(const Evex& e, const Mem& rm, int immediate_bytes = 0);
    // Memory operands of EVEX take no 8-bit displacement, which it would
    // scale by the operand's size.
    void ModRm(int reg, const Mem& m, int immediate_bytes, bool short_displacement);
    // The REX prefix of a general instruction whose reg and r/m fields
    // name reg and rm (a register, or the base of memory): W for 64 bits,
    // and the high bit of each number; none where nothing needs it.
    void Rex(bool w, int reg, int rm);
    void ModRm(int reg, const Mem& m, int immediate_bytes) { ModRm(reg, m, immediate_bytes, true); }
    void Byte(std::uint8_t b);
    void Bytes(std::initializer_list<std::uint8_t> bytes);
    void Imm32(std::uint32_t v);
    bool Room(std::size_t n);

    struct Reference {
        std::size_t at;      // where the 32-bit displacement is
        std::size_t end;     // the end of its instruction, which it counts from
        std::int32_t entry;  // the offset in the table
    };
    std::vector<std::uint8_t> code_;
    std::vector<Reference> references_;
    std::size_t limit_;
    bool full_ = false;
};

// Code that can run: a private mapping, written while it is writable and
// then made readable and executable, never both writable and executable.
// Empty where the system refuses such memory; it is unmapped when it goes.
class ExecutableMemory {
public:
    ExecutableMemory() = default;
    explicit ExecutableMemory(const std::vector<std::uint8_t>& bytes);
    ExecutableMemory(ExecutableMemory&& other) noexcept;
    ExecutableMemory& operator=(ExecutableMemory&& other) noexcept;
    ExecutableMemory(const ExecutableMemory&) = delete;
    ExecutableMemory& operator=(const ExecutableMemory&) = delete;
    ~ExecutableMemory();

    bool Ready() const { return base_ != nullptr; }
    const void* At(std::size_t offset) const { return static_cast<const std::uint8_t*>(base_) + offset; }
    // The code at offset as a function of type F.
    template <class F>
    F Function(std::size_t offset) const
    {
        return reinterpret_cast<F>(reinterpret_cast<std::uintptr_t>(base_) + offset);
    }

private:
    void* base_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace x64
