// The encoder of x86-64 instructions, executable memory and the AVX2 test.
#include "machine_code.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif
#if defined(__x86_64__) && defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
// Where this is not defined, ExecutableMemory ignores its bytes and stays empty, so Ready() is
// false.
#define DESCENT_EXECUTABLE_MEMORY 1
#endif

namespace x64 {

bool HasAvx2()
{
#if defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0)
        return false;
    // AVX, and XSAVE enabled by the system (OSXSAVE), without which xgetbv
    // does not exist.
    if ((c & bit_AVX) == 0 || (c & bit_OSXSAVE) == 0)
        return false;
    // The system saves the xmm and ymm state (bits 1 and 2 of XCR0).
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6u) != 6u)
        return false;
    // __cpuid_count does not check that a leaf exists, so leaf 7 is asked for only where the
    // processor reports it.
    if (__get_cpuid_max(0, nullptr) < 7)
        return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0;
#else
    return false;
#endif
}

bool HasAvx512()
{
#if defined(__x86_64__)
    // HasAvx2 has already shown that xgetbv may run and that leaf 7 exists, so neither is tested
    // again below.
    if (!HasAvx2())
        return false;
    // The system saves the mask registers and both parts of the zmm
    // registers (bits 5, 6 and 7 of XCR0), besides xmm and ymm.
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    // 0xe6 is bits 5, 6 and 7 (0xe0) with bits 1 and 2 (0x06); each of them must be set.
    if ((lo & 0xe6u) != 0xe6u)
        return false;
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX512F) != 0;
#else
    return false;
#endif
}

// The single way into code_ for new bytes. An instruction that meets the limit may leave its first
// bytes behind, but full_ stays set and Finish then returns nothing, so a cut instruction is never
// handed out.
void Assembler::Byte(std::uint8_t b)
{
    if (code_.size() >= limit_) {
        full_ = true;
        return;
    }
    code_.push_back(b);
}

void Assembler::Bytes(std::initializer_list<std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes)
        Byte(b);
}

// Low byte first, as the processor reads it: 0x12345678 goes out as 78 56 34 12.
void Assembler::Imm32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        Byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The ModRM byte (and SIB and displacement) of a memory operand; a
// constant is relative to the end of the instruction, which immediate_bytes
// more bytes follow.
void Assembler::ModRm(int reg, const Mem& m, int immediate_bytes, bool short_displacement)
{
    const int r = (reg & 7) << 3;
    if (m.constant) {
        // Mode 0 with r/m 5 means an address relative to the next instruction, not [rbp].
        Byte(static_cast<std::uint8_t>(r | 5));
        // Noted before the four placeholder bytes go out, so that at is their own position. With
        // the field at 10 and a predicate byte after it, end is 10 + 4 + 1 = 15.
        references_.push_back({code_.size(), code_.size() + 4 + static_cast<std::size_t>(immediate_bytes), m.disp});
        Imm32(0);
        return;
    }
    // Bases from r8 up need a prefix bit that the memory forms of EmitVex and EmitEvex hold fixed.
    if (static_cast<int>(m.base) > 7) {
        full_ = true;  // no instruction here takes such a base
        return;
    }
    const int base = static_cast<int>(m.base);
    int mod;
    // Base 5 (rbp) cannot use mode 0, which would mean a constant's address, so [rbp] is written
    // with an explicit displacement of 0.
    if (m.disp == 0 && base != 5)
        mod = 0;
    else if (short_displacement && m.disp >= -128 && m.disp <= 127)
        mod = 1;
    else
        mod = 2;
    Byte(static_cast<std::uint8_t>((mod << 6) | r | base));
    if (base == 4)
        Byte(0x24);  // SIB: no index, base rsp
    if (mod == 1)
        Byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(m.disp)));
    else if (mod == 2)
        Imm32(static_cast<std::uint32_t>(m.disp));
}

// The prefix stores the high bits of reg and rm, and all of vvvv, inverted: vvvv = 1 becomes 14,
// or 0x70 in place. An unused vvvv is passed as 0 and so becomes 1111, which the encoding
// requires.
void Assembler::EmitVex(const Vex& v, int rm)
{
    const int r = (v.reg & 8) ? 0 : 0x80;
    const int b = (rm & 8) ? 0 : 0x20;
    const int tail = ((~v.vvvv & 15) << 3) | (v.wide ? 4 : 0) | v.pp;
    // The two-byte prefix implies map 1 and has no place for the high bit of rm, so xmm8 to xmm15
    // as rm take the three-byte form.
    if (v.map == 1 && b != 0) {
        Bytes({0xc5, static_cast<std::uint8_t>(r | tail)});
    } else {
        Bytes({0xc4, static_cast<std::uint8_t>(r | 0x40 | b | v.map), static_cast<std::uint8_t>(tail)});
    }
    Byte(v.opcode);
    Byte(static_cast<std::uint8_t>(0xc0 | ((v.reg & 7) << 3) | (rm & 7)));
}

void Assembler::EmitVex(const Vex& v, const Mem& rm, int immediate_bytes)
{
    const int r = (v.reg & 8) ? 0 : 0x80;
    const int tail = ((~v.vvvv & 15) << 3) | (v.wide ? 4 : 0) | v.pp;
    // The base of a memory operand is at most 7 and there is no index, so both their inverted bits
    // stay set (0x60) and the map alone picks the prefix's length.
    if (v.map == 1) {
        Bytes({0xc5, static_cast<std::uint8_t>(r | tail)});
    } else {
        Bytes({0xc4, static_cast<std::uint8_t>(r | 0x60 | v.map), static_cast<std::uint8_t>(tail)});
    }
    Byte(v.opcode);
    ModRm(v.reg, rm, immediate_bytes);
}

void Assembler::EmitEvex(const Evex& e, int rm)
{
    // The constants 0x40 and 0x10 here, and 0x08 in p2, are inverted fifth bits of register
    // numbers, held at 1 because registers stop at 15.
    const int p0 = ((e.reg & 8) ? 0 : 0x80) | 0x40 | ((rm & 8) ? 0 : 0x20) | 0x10 | e.map;
    const int p1 = (e.w ? 0x80 : 0) | ((~e.vvvv & 15) << 3) | 4 | e.pp;
    // 0x40 selects the 512-bit length. The zeroing bit stays clear, so lanes outside the mask keep
    // their old value.
    const int p2 = 0x40 | 0x08 | (e.mask & 7);  // 512 bits, no broadcast
    Bytes(
        {0x62, static_cast<std::uint8_t>(p0), static_cast<std::uint8_t>(p1), static_cast<std::uint8_t>(p2), e.opcode});
    Byte(static_cast<std::uint8_t>(0xc0 | ((e.reg & 7) << 3) | (rm & 7)));
}

void Assembler::EmitEvex(const Evex& e, const Mem& rm, int immediate_bytes)
{
    const int p0 = ((e.reg & 8) ? 0 : 0x80) | 0x40 | 0x20 | 0x10 | e.map;
    const int p1 = (e.w ? 0x80 : 0) | ((~e.vvvv & 15) << 3) | 4 | e.pp;
    const int p2 = 0x40 | 0x08 | (e.mask & 7);
    Bytes(
        {0x62, static_cast<std::uint8_t>(p0), static_cast<std::uint8_t>(p1), static_cast<std::uint8_t>(p2), e.opcode});
    ModRm(e.reg, rm, immediate_bytes, false);
}

namespace {

// Values of the pp field, which stands in for the legacy prefixes 66 and F2.
constexpr int kP66 = 1, kPF2 = 3;
// The EVEX forms of the operations on bits: those of 64-bit integers
// (vpandq, vporq, vpxorq), which need no more than AVX-512F.
std::uint8_t IntegerLogic(Logic op)
{
    switch (op) {
    case Logic::kAnd: return 0xdb;
    case Logic::kOr: return 0xeb;
    case Logic::kXor: return 0xef;
    }
    return 0;
}

bool Wide(Width w) { return w == Width::kYmm; }
// The arithmetic's prefix: ...sd for the scalar form, ...pd for the vector.
int ArithPrefix(Width w) { return w == Width::kYmm ? kP66 : kPF2; }

}  // namespace

// The enum's value is the opcode byte itself, so a new Arith member needs only its opcode,
// provided it shares map 1 and these prefixes.
void Assembler::Op(Arith op, Width w, int dst, int a, int b)
{
    if (w == Width::kZmm)
        return EmitEvex({1, kP66, true, static_cast<std::uint8_t>(op), dst, a}, b);
    EmitVex({1, ArithPrefix(w), Wide(w), static_cast<std::uint8_t>(op), dst, a}, b);
}

void Assembler::Op(Arith op, Width w, int dst, int a, const Mem& b)
{
    if (w == Width::kZmm)
        return EmitEvex({1, kP66, true, static_cast<std::uint8_t>(op), dst, a}, b);
    EmitVex({1, ArithPrefix(w), Wide(w), static_cast<std::uint8_t>(op), dst, a}, b);
}

// The prefix is 66 at each width, since bitwise operations have no scalar form; kScalar therefore
// works on the whole xmm register.
void Assembler::Op(Logic op, Width w, int dst, int a, int b)
{
    if (w == Width::kZmm)
        return EmitEvex({1, kP66, true, IntegerLogic(op), dst, a}, b);
    EmitVex({1, kP66, Wide(w), static_cast<std::uint8_t>(op), dst, a}, b);
}

void Assembler::Op(Logic op, Width w, int dst, int a, const Mem& b)
{
    if (w == Width::kZmm)
        return EmitEvex({1, kP66, true, IntegerLogic(op), dst, a}, b);
    EmitVex({1, kP66, Wide(w), static_cast<std::uint8_t>(op), dst, a}, b);
}

// Compares bit patterns, not numbers: +0 and -0 differ, and a NaN equals itself when the bits
// match. With kZmm, dst names a mask register.
void Assembler::EqualBits(Width w, int dst, int a, int b)
{
    if (w == Width::kZmm)
        return EmitEvex({2, kP66, true, 0x29, dst, a}, b);
    EmitVex({2, kP66, Wide(w), 0x29, dst, a}, b);
}

void Assembler::EqualBits(Width w, int dst, int a, const Mem& b)
{
    if (w == Width::kZmm)
        return EmitEvex({2, kP66, true, 0x29, dst, a}, b);
    EmitVex({2, kP66, Wide(w), 0x29, dst, a}, b);
}

void Assembler::Compare(Width w, int dst, int a, int b, std::uint8_t predicate)
{
    if (w == Width::kZmm)
        EmitEvex({1, kP66, true, 0xc2, dst, a}, b);
    else
        EmitVex({1, ArithPrefix(w), Wide(w), 0xc2, dst, a}, b);
    Byte(predicate);
}

void Assembler::Compare(Width w, int dst, int a, const Mem& b, std::uint8_t predicate)
{
    // The 1 counts the predicate byte written after the operand; without it a constant's
    // displacement would be measured from one byte too early.
    if (w == Width::kZmm)
        EmitEvex({1, kP66, true, 0xc2, dst, a}, b, 1);
    else
        EmitVex({1, ArithPrefix(w), Wide(w), 0xc2, dst, a}, b, 1);
    Byte(predicate);
}

void Assembler::Sqrt(Width w, int dst, int keep, int a)
{
    if (w == Width::kZmm)
        return EmitEvex({1, kP66, true, 0x51, dst, 0}, a);
    // Only the scalar form has a second source; the ymm form must leave vvvv unused, hence 0.
    EmitVex({1, ArithPrefix(w), Wide(w), 0x51, dst, w == Width::kYmm ? 0 : keep}, a);
}

void Assembler::Sqrt(Width w, int dst, int keep, const Mem& a)
{
    if (w == Width::kZmm)
        return EmitEvex({1, kP66, true, 0x51, dst, 0}, a);
    EmitVex({1, ArithPrefix(w), Wide(w), 0x51, dst, w == Width::kYmm ? 0 : keep}, a);
}

// Uses the packed move even for kScalar, so both doubles of the xmm register are copied rather
// than the low one merged into dst.
void Assembler::Move(Width w, int dst, int src)
{
    if (w == Width::kZmm)
        return EmitEvex({1, kP66, true, 0x28, dst, 0}, src);
    EmitVex({1, kP66, Wide(w), 0x28, dst, 0}, src);
}

// The unaligned form of the move, so src needs no alignment.
void Assembler::Load(Width w, int dst, const Mem& src)
{
    if (w == Width::kZmm)
        return EmitEvex({1, kP66, true, 0x10, dst, 0}, src);
    EmitVex({1, ArithPrefix(w), Wide(w), 0x10, dst, 0}, src);
}

// A store keeps the register in the reg field and memory in r/m, so src takes the place that dst
// has in Load.
void Assembler::Store(Width w, const Mem& dst, int src)
{
    if (w == Width::kZmm)
        return EmitEvex({1, kP66, true, 0x11, src, 0}, dst);
    EmitVex({1, ArithPrefix(w), Wide(w), 0x11, src, 0}, dst);
}

// The instruction has no xmm form, so kScalar fills a ymm register as well.
void Assembler::Broadcast(Width w, int dst, const Mem& src)
{
    if (w == Width::kZmm)
        return EmitEvex({2, kP66, true, 0x19, dst, 0}, src);
    EmitVex({2, kP66, true, 0x19, dst, 0}, src);
}

// Mask 0 encodes "no mask", so with k = 0 every lane is loaded.
void Assembler::LoadWhere(int dst, int k, const Mem& src) { EmitEvex({1, kP66, true, 0x10, dst, 0, k}, src); }

void Assembler::MoveWhere(int dst, int k, int src) { EmitEvex({1, kP66, true, 0x28, dst, 0, k}, src); }

// Here wide sets the length bit that the three-operand mask instructions require; it says nothing
// about the size of the data.
void Assembler::MaskOr(int dst, int a, int b) { EmitVex({1, 0, true, 0x45, dst, a}, b); }

void Assembler::MaskAnd(int dst, int a, int b) { EmitVex({1, 0, true, 0x41, dst, a}, b); }

void Assembler::MaskXor(int dst, int a, int b) { EmitVex({1, 0, true, 0x47, dst, a}, b); }

void Assembler::MaskToGpr(Gpr dst, int k) { EmitVex({1, 0, false, 0x93, static_cast<int>(dst), 0}, k); }

void Assembler::MaskLoad(int k, const Mem& src) { EmitVex({1, 0, false, 0x90, k, 0}, src); }

void Assembler::MaskStore(const Mem& dst, int k) { EmitVex({1, 0, false, 0x91, k, 0}, dst); }

// There is no zmm form: zmm comparisons write masks, which MaskToGpr reads. With kScalar, bit 1
// comes from the upper double of the xmm register.
void Assembler::SignBits(Width w, Gpr dst, int src)
{
    EmitVex({1, kP66, Wide(w), 0x50, static_cast<int>(dst), 0}, src);
}

// Bits 0 and 1 of select choose the low half of dst and bits 4 and 5 the high half, from a low, a
// high, b low, b high. So 0x21 gives a's high half, then b's low half.
void Assembler::Permute128(int dst, int a, int b, std::uint8_t select)
{
    EmitVex({3, kP66, true, 0x06, dst, a}, b);
    Byte(select);
}

void Assembler::Permute128(int dst, int a, const Mem& b, std::uint8_t select)
{
    EmitVex({3, kP66, true, 0x06, dst, a}, b, 1);
    Byte(select);
}

// Even lanes come from a and odd lanes from b, each bit of select choosing within a pair: 5 gives
// {a[1], b[0], a[3], b[2]}.
void Assembler::ShufflePairs(int dst, int a, int b, std::uint8_t select)
{
    EmitVex({1, kP66, true, 0xc6, dst, a}, b);
    Byte(select);
}

void Assembler::AlignLanes(int dst, int a, const Mem& b, std::uint8_t count)
{
    EmitEvex({3, kP66, true, 0x03, dst, a}, b, 1);
    Byte(count);
}

void Assembler::ZeroUpper() { Bytes({0xc5, 0xf8, 0x77}); }

// Written without a REX prefix, so r must be below 8: r8 would give 0x58, which is pop rax.
void Assembler::Push(Gpr r) { Byte(static_cast<std::uint8_t>(0x50 + static_cast<int>(r))); }

void Assembler::Pop(Gpr r) { Byte(static_cast<std::uint8_t>(0x58 + static_cast<int>(r))); }

void Assembler::Rex(bool w, int reg, int rm)
{
    const int rex = 0x40 | (w ? 8 : 0) | ((reg & 8) ? 4 : 0) | ((rm & 8) ? 1 : 0);
    // A bare 0x40 changes only the meaning of byte registers, which no instruction here uses.
    if (rex != 0x40)
        Byte(static_cast<std::uint8_t>(rex));
}

namespace {

// The ModRM byte of two registers.
std::uint8_t Registers(int reg, int rm) { return static_cast<std::uint8_t>(0xc0 | ((reg & 7) << 3) | (rm & 7)); }
int Number(Gpr r) { return static_cast<int>(r); }

}  // namespace

void Assembler::Mov(Gpr dst, Gpr src)
{
    // Opcode 0x89 writes its reg field into r/m, so the source goes first.
    Rex(true, Number(src), Number(dst));
    Bytes({0x89, Registers(Number(src), Number(dst))});
}

// The fixed 0x48 prefix has no high bit for the register, so dst must be below 8. The low half of
// the value goes out first.
void Assembler::MovImm(Gpr dst, std::uint64_t value)
{
    Bytes({0x48, static_cast<std::uint8_t>(0xb8 + static_cast<int>(dst))});
    Imm32(static_cast<std::uint32_t>(value));
    Imm32(static_cast<std::uint32_t>(value >> 32));
}

void Assembler::Lea(Gpr dst, const Mem& src)
{
    Rex(true, Number(dst), 0);
    Byte(0x8d);
    ModRm(Number(dst), src, 0);
}

void Assembler::SubImm(Gpr dst, std::int32_t value)
{
    // 0xe8 is the register form 0xc0 with operation 5 (subtract) in the reg field; dst must be
    // below 8.
    Bytes({0x48, 0x81, static_cast<std::uint8_t>(0xe8 | static_cast<int>(dst))});
    Imm32(static_cast<std::uint32_t>(value));
}

// Sign extension makes a small negative value an alignment mask: -64 rounds dst down to a multiple
// of 64.
void Assembler::AndImm(Gpr dst, std::int8_t value)
{
    Bytes({0x48, 0x83, static_cast<std::uint8_t>(0xe0 | static_cast<int>(dst)), static_cast<std::uint8_t>(value)});
}

void Assembler::Touch(Gpr base)
{
    Bytes({0x48, 0x83});
    // The 1 in the reg field selects "or". With 0 it writes the same value back, so the page is
    // touched by a write and its contents stay; the flags change.
    ModRm(1, Mem::At(base, 0), 1);
    Byte(0);
}

void Assembler::ShiftLeft32(Gpr dst, std::uint8_t count)
{
    Rex(false, 0, Number(dst));
    Bytes({0xc1, Registers(4, Number(dst)), count});
}

void Assembler::Or32(Gpr dst, Gpr src)
{
    Rex(false, Number(src), Number(dst));
    Bytes({0x09, Registers(Number(src), Number(dst))});
}

void Assembler::Call(Gpr target) { Bytes({0xff, static_cast<std::uint8_t>(0xd0 | static_cast<int>(target))}); }

void Assembler::Ret() { Byte(0xc3); }

// A test of bits, so a lane holding -0.0 counts as not zero.
void Assembler::TestAny(Width w, int v) { EmitVex({2, kP66, Wide(w), 0x17, v, 0}, v); }

void Assembler::MaskTestAny(int k) { EmitVex({1, 0, false, 0x98, k, 0}, k); }

void Assembler::AddImm(Gpr dst, std::int8_t value)
{
    Rex(true, 0, Number(dst));
    Bytes({0x83, Registers(0, Number(dst)), static_cast<std::uint8_t>(value)});
}

void Assembler::AddImm32(Gpr dst, std::int8_t value)
{
    Rex(false, 0, Number(dst));
    Bytes({0x83, Registers(0, Number(dst)), static_cast<std::uint8_t>(value)});
}

// The instruction subtracts reg from r/m, so b is the reg field; swapping them would reverse
// kBelow and kAboveOrEqual.
void Assembler::Cmp32(Gpr a, Gpr b)
{
    Rex(false, Number(b), Number(a));
    Bytes({0x39, Registers(Number(b), Number(a))});
}

// Clears all 64 bits, as 32-bit writes do, but also changes the flags, so it must not stand
// between a test and its jump.
void Assembler::Zero32(Gpr dst)
{
    Rex(false, Number(dst), Number(dst));
    Bytes({0x31, Registers(Number(dst), Number(dst))});
}

void Assembler::Load64(Gpr dst, const Mem& src)
{
    Rex(true, Number(dst), 0);
    Byte(0x8b);
    ModRm(Number(dst), src, 0);
}

void Assembler::Store64(const Mem& dst, Gpr src)
{
    Rex(true, Number(src), 0);
    Byte(0x89);
    ModRm(Number(src), dst, 0);
}

void Assembler::Store32(const Mem& dst, Gpr src)
{
    Rex(false, Number(src), 0);
    Byte(0x89);
    ModRm(Number(src), dst, 0);
}

void Assembler::Exchange(Gpr a, Gpr b)
{
    Rex(true, Number(b), Number(a));
    Bytes({0x87, Registers(Number(b), Number(a))});
}

void Assembler::Cmp32(Gpr a, std::int32_t value)
{
    Rex(false, 0, Number(a));
    Bytes({0x81, Registers(7, Number(a))});
    Imm32(static_cast<std::uint32_t>(value));
}

// Opcode 0x3b subtracts r/m from reg, the reverse of 0x39, which keeps the flags those of a - b
// with b in memory.
void Assembler::Cmp64(Gpr a, const Mem& b)
{
    Rex(true, Number(a), 0);
    Byte(0x3b);
    ModRm(Number(a), b, 0);
}

void Assembler::Test32(Gpr a, Gpr b)
{
    Rex(false, Number(b), Number(a));
    Bytes({0x85, Registers(Number(b), Number(a))});
}

void Assembler::JumpIf(Condition c, std::size_t target)
{
    // Counted from the end of the six-byte jump: one at 194 back to 100 stores 100 - 200 = -100.
    const auto rel = static_cast<std::int64_t>(target) - static_cast<std::int64_t>(code_.size() + 6);
    Bytes({0x0f, static_cast<std::uint8_t>(0x80 | static_cast<int>(c))});
    Imm32(static_cast<std::uint32_t>(static_cast<std::int32_t>(rel)));
}

std::size_t Assembler::JumpIf(Condition c)
{
    const std::size_t at = code_.size();
    Bytes({0x0f, static_cast<std::uint8_t>(0x80 | static_cast<int>(c))});
    // Placeholder until Bind; an unbound jump would simply fall through to the next instruction.
    Imm32(0);
    return at;
}

void Assembler::Bind(std::size_t jump)
{
    if (full_ || jump + 6 > code_.size())
        return;
    // The displacement follows the two opcode bytes. A jump at 100 bound when the code is 150
    // bytes long gets 150 - 106 = 44.
    const auto rel = static_cast<std::uint32_t>(static_cast<std::int32_t>(code_.size() - (jump + 6)));
    for (int i = 0; i < 4; ++i)
        code_[jump + 2 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rel >> (8 * i));
}

std::vector<std::uint8_t> Assembler::Finish(const std::vector<std::uint8_t>& table)
{
    if (full_)
        return {};
    std::vector<std::uint8_t> out = code_;
    // Rounded up to a multiple of 64: 130 bytes of code put the table at 192.
    const std::size_t at = (out.size() + 63) / 64 * 64;
    out.resize(at, 0xcc);  // int3 between the code and the table
    out.insert(out.end(), table.begin(), table.end());
    for (const Reference& r : references_) {
        // With the table at 192, entry 16 and an instruction ending at 50, the displacement is 192
        // + 16 - 50 = 158. It depends only on distances within the buffer, so the result may be
        // loaded at any address that keeps the table's alignment.
        const auto disp =
            static_cast<std::uint32_t>(static_cast<std::int64_t>(at) + r.entry - static_cast<std::int64_t>(r.end));
        for (int i = 0; i < 4; ++i)
            out[r.at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(disp >> (8 * i));
    }
    return out;
}

// Each failure returns with base_ still null, so callers must ask Ready() before using Function or
// At.
ExecutableMemory::ExecutableMemory(const std::vector<std::uint8_t>& bytes)
{
#ifdef DESCENT_EXECUTABLE_MEMORY
    if (bytes.empty())
        return;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return;
    // Whole pages: with pages of 4096 bytes, 5000 bytes take 8192.
    const std::size_t size = (bytes.size() + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page) *
                             static_cast<std::size_t>(page);
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    std::memcpy(p, bytes.data(), bytes.size());
    if (mprotect(p, size, PROT_READ | PROT_EXEC) != 0) {
        munmap(p, size);
        return;
    }
    base_ = p;
    size_ = size;
#else
    (void)bytes;
#endif
}

ExecutableMemory::ExecutableMemory(ExecutableMemory&& other) noexcept : base_(other.base_), size_(other.size_)
{
    // Emptied so that only the new owner unmaps the code.
    other.base_ = nullptr;
    other.size_ = 0;
}

ExecutableMemory& ExecutableMemory::operator=(ExecutableMemory&& other) noexcept
{
    // Without this test, a move onto itself would unmap the code it is meant to keep.
    if (this != &other) {
        this->~ExecutableMemory();
        base_ = other.base_;
        size_ = other.size_;
        other.base_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

// Function pointers obtained from Function dangle after this, so the object must outlive every
// call through them.
ExecutableMemory::~ExecutableMemory()
{
#ifdef DESCENT_EXECUTABLE_MEMORY
    if (base_ != nullptr)
        munmap(base_, size_);
#endif
    base_ = nullptr;
    size_ = 0;
}

}  // namespace x64
