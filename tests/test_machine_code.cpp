// The x86-64 encoder against the GNU assembler's encodings of the same
// instructions, references to the table of constants run, the limit of the
// buffer, executable memory and the AVX2 test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bits.h"
#include "machine_code.h"

namespace {

using namespace x64;

// Returns the first n bytes as lower-case hex, two digits a byte. Finish can return more than the
// instructions, since the table and the gap before it follow them, so callers pass Size() as n to
// leave that tail out. The second bound matters when Finish returned nothing: the result is then
// an empty string and the comparison fails, instead of a read past the end.
std::string Hex(const std::vector<std::uint8_t>& bytes, std::size_t n)
{
    std::string s;
    // Two digits and the terminating null, which snprintf writes too.
    char b[3];
    for (std::size_t i = 0; i < n && i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        s += b;
    }
    return s;
}

// One instruction in three forms, checked by assembling emit and comparing with bytes; text only
// labels a failure. AT&T text puts the destination last while the Assembler's methods take it
// first, so "vaddsd %xmm2, %xmm1, %xmm0" is Op(kAdd, s, 0, 1, 2).
struct Encoding {
    const char* text;  // as the GNU assembler reads it
    std::function<void(Assembler&)> emit;
    const char* bytes;  // what it assembles to (the register move: another valid form of it)
};

// Every form the compiler emits, with registers past 7 (the VEX's R and B
// bits), memory operands of each base and size of displacement (rsp needs a
// SIB byte, rbp a displacement), and the general instructions of a frame.
TEST(Encoder, InstructionsHaveTheAssemblersBytes)
{
    // Each operand forces a different addressing form. An offset of 0 needs no displacement, 0x40
    // and -8 fit a signed byte, and 0x1000 takes four bytes. Base rbp at offset 0 still needs a
    // zero byte (the 00 ending c5dd586d00), because its short form means an address relative to
    // the instruction pointer.
    const Mem rsp0 = Mem::At(Gpr::kRsp, 0), rsp64 = Mem::At(Gpr::kRsp, 0x40), rsp4k = Mem::At(Gpr::kRsp, 0x1000);
    const Mem rdi = Mem::At(Gpr::kRdi, 0), rsi24 = Mem::At(Gpr::kRsi, 24), rbp_8 = Mem::At(Gpr::kRbp, -8),
              rbx8 = Mem::At(Gpr::kRbx, 8), rbp0 = Mem::At(Gpr::kRbp, 0);
    // Under kScalar the arithmetic works on one double, but the logic, EqualBits and Move rows
    // still use the packed xmm instructions.
    const Width s = Width::kScalar, y = Width::kYmm, z = Width::kZmm;
    // Reading a row: c4410b58ef is vaddsd with 13, 14, 15. The VEX stores its register bits
    // inverted, so 41 has R and B clear and adds 8 to both ModRM registers, and 0b holds 14 as
    // 0001. ModRM ef then gives 5+8=13 and 7+8=15. With a last operand below 8 the two-byte c5
    // form is enough. Packed Sqrt ignores its second register, so the 7 passed there leaves no
    // trace in the bytes. At zmm width, Compare and EqualBits take a mask register as destination,
    // and the logic uses the integer forms, which need only AVX-512F.
    const Encoding cases[] = {
        {"vaddsd %xmm2, %xmm1, %xmm0", [=](Assembler& a) { a.Op(Arith::kAdd, s, 0, 1, 2); }, "c5f358c2"},
        {"vaddsd %xmm15, %xmm14, %xmm13", [=](Assembler& a) { a.Op(Arith::kAdd, s, 13, 14, 15); }, "c4410b58ef"},
        {"vsubpd %ymm9, %ymm3, %ymm12", [=](Assembler& a) { a.Op(Arith::kSub, y, 12, 3, 9); }, "c441655ce1"},
        {"vmulpd %ymm1, %ymm10, %ymm2", [=](Assembler& a) { a.Op(Arith::kMul, y, 2, 10, 1); }, "c5ad59d1"},
        {"vdivsd 0x40(%rsp), %xmm9, %xmm8", [=](Assembler& a) { a.Op(Arith::kDiv, s, 8, 9, rsp64); }, "c5335e442440"},
        {"vdivpd 0x1000(%rsp), %ymm1, %ymm15", [=](Assembler& a) { a.Op(Arith::kDiv, y, 15, 1, rsp4k); },
         "c5755ebc2400100000"},
        {"vmulpd (%rdi), %ymm14, %ymm0", [=](Assembler& a) { a.Op(Arith::kMul, y, 0, 14, rdi); }, "c58d5907"},
        {"vsubpd -8(%rbp), %ymm4, %ymm5", [=](Assembler& a) { a.Op(Arith::kSub, y, 5, 4, rbp_8); }, "c5dd5c6df8"},
        {"vaddpd 0(%rbp), %ymm4, %ymm5", [=](Assembler& a) { a.Op(Arith::kAdd, y, 5, 4, rbp0); }, "c5dd586d00"},
        {"vandpd %xmm3, %xmm11, %xmm6", [=](Assembler& a) { a.Op(Logic::kAnd, s, 6, 11, 3); }, "c5a154f3"},
        {"vorpd %ymm13, %ymm12, %ymm12", [=](Assembler& a) { a.Op(Logic::kOr, y, 12, 12, 13); }, "c4411d56e5"},
        {"vxorpd 8(%rbx), %ymm7, %ymm9", [=](Assembler& a) { a.Op(Logic::kXor, y, 9, 7, rbx8); }, "c545574b08"},
        {"vpcmpeqq %xmm2, %xmm1, %xmm0", [=](Assembler& a) { a.EqualBits(s, 0, 1, 2); }, "c4e27129c2"},
        {"vpcmpeqq %ymm12, %ymm8, %ymm10", [=](Assembler& a) { a.EqualBits(y, 10, 8, 12); }, "c4423d29d4"},
        {"vpcmpeqq 24(%rsi), %ymm14, %ymm15", [=](Assembler& a) { a.EqualBits(y, 15, 14, rsi24); }, "c4620d297e18"},
        {"vcmpsd $0x1e, %xmm2, %xmm9, %xmm3", [=](Assembler& a) { a.Compare(s, 3, 9, 2, kGreater); }, "c5b3c2da1e"},
        {"vcmppd $0x11, (%rsp), %ymm1, %ymm14", [=](Assembler& a) { a.Compare(y, 14, 1, rsp0, kLess); },
         "c575c2342411"},
        {"vcmppd $3, %ymm15, %ymm15, %ymm8", [=](Assembler& a) { a.Compare(y, 8, 15, 15, kUnordered); },
         "c44105c2c703"},
        {"vsqrtsd %xmm10, %xmm4, %xmm1", [=](Assembler& a) { a.Sqrt(s, 1, 4, 10); }, "c4c15b51ca"},
        {"vsqrtsd 0x40(%rsp), %xmm12, %xmm12", [=](Assembler& a) { a.Sqrt(s, 12, 12, rsp64); }, "c51b51642440"},
        {"vsqrtpd %ymm11, %ymm2", [=](Assembler& a) { a.Sqrt(y, 2, 7, 11); }, "c4c17d51d3"},
        {"vsqrtpd (%rdi), %ymm9", [=](Assembler& a) { a.Sqrt(y, 9, 0, rdi); }, "c57d510f"},
        {"vmovapd %xmm13, %xmm1", [=](Assembler& a) { a.Move(s, 1, 13); }, "c4c17928cd"},
        {"vmovapd %ymm0, %ymm11", [=](Assembler& a) { a.Move(y, 11, 0); }, "c57d28d8"},
        {"vmovsd 0x40(%rsp), %xmm10", [=](Assembler& a) { a.Load(s, 10, rsp64); }, "c57b10542440"},
        {"vmovupd 0x1000(%rsp), %ymm3", [=](Assembler& a) { a.Load(y, 3, rsp4k); }, "c5fd109c2400100000"},
        {"vmovsd %xmm14, 8(%rbx)", [=](Assembler& a) { a.Store(s, rbx8, 14); }, "c57b117308"},
        {"vmovupd %ymm9, (%rsp)", [=](Assembler& a) { a.Store(y, rsp0, 9); }, "c57d110c24"},
        {"vbroadcastsd 24(%rsi), %ymm13", [=](Assembler& a) { a.Broadcast(y, 13, rsi24); }, "c4627d196e18"},
        {"vbroadcastsd (%rdi), %ymm2", [=](Assembler& a) { a.Broadcast(y, 2, rdi); }, "c4e27d1917"},
        {"vmovmskpd %ymm12, %ecx", [=](Assembler& a) { a.SignBits(y, Gpr::kRcx, 12); }, "c4c17d50cc"},
        {"vmovmskpd %xmm1, %eax", [=](Assembler& a) { a.SignBits(s, Gpr::kRax, 1); }, "c5f950c1"},
        {"vzeroupper", [=](Assembler& a) { a.ZeroUpper(); }, "c5f877"},
        {"push %rbp", [=](Assembler& a) { a.Push(Gpr::kRbp); }, "55"},
        {"push %rbx", [=](Assembler& a) { a.Push(Gpr::kRbx); }, "53"},
        {"pop %rbx", [=](Assembler& a) { a.Pop(Gpr::kRbx); }, "5b"},
        {"mov %rsp, %rbp", [=](Assembler& a) { a.Mov(Gpr::kRbp, Gpr::kRsp); }, "4889e5"},
        {"mov %rdx, %rbx", [=](Assembler& a) { a.Mov(Gpr::kRbx, Gpr::kRdx); }, "4889d3"},
        {"movabs $0x123456789abcdef0, %rax", [=](Assembler& a) { a.MovImm(Gpr::kRax, 0x123456789abcdef0ull); },
         "48b8f0debc9a78563412"},
        {"lea 0x40(%rsp), %rdi", [=](Assembler& a) { a.Lea(Gpr::kRdi, rsp64); }, "488d7c2440"},
        {"lea -8(%rbp), %rsp", [=](Assembler& a) { a.Lea(Gpr::kRsp, rbp_8); }, "488d65f8"},
        {"lea 0x1000(%rsp), %rdx", [=](Assembler& a) { a.Lea(Gpr::kRdx, rsp4k); }, "488d942400100000"},
        {"sub $0x1000, %rsp", [=](Assembler& a) { a.SubImm(Gpr::kRsp, 0x1000); }, "4881ec00100000"},
        {"and $-32, %rsp", [=](Assembler& a) { a.AndImm(Gpr::kRsp, -32); }, "4883e4e0"},
        {"orq $0, (%rsp)", [=](Assembler& a) { a.Touch(Gpr::kRsp); }, "48830c2400"},
        {"shl $4, %ecx", [=](Assembler& a) { a.ShiftLeft32(Gpr::kRcx, 4); }, "c1e104"},
        {"or %ecx, %eax", [=](Assembler& a) { a.Or32(Gpr::kRax, Gpr::kRcx); }, "09c8"},
        {"call *%rax", [=](Assembler& a) { a.Call(Gpr::kRax); }, "ffd0"},
        {"ret", [=](Assembler& a) { a.Ret(); }, "c3"},
        // AVX-512: EVEX with a 32-bit displacement where the assembler
        // would scale an 8-bit one; masks; the flags of a loop.
        {"vaddpd %zmm2, %zmm1, %zmm0", [=](Assembler& a) { a.Op(Arith::kAdd, z, 0, 1, 2); }, "62f1f54858c2"},
        {"vsubpd %zmm15, %zmm14, %zmm13", [=](Assembler& a) { a.Op(Arith::kSub, z, 13, 14, 15); }, "62518d485cef"},
        {"vdivpd 0x40(%rsp), %zmm9, %zmm8", [=](Assembler& a) { a.Op(Arith::kDiv, z, 8, 9, rsp64); },
         "6271b5485e842440000000"},
        {"vmulpd (%rdi), %zmm14, %zmm0", [=](Assembler& a) { a.Op(Arith::kMul, z, 0, 14, rdi); }, "62f18d485907"},
        {"vaddpd 0(%rbp), %zmm4, %zmm5", [=](Assembler& a) { a.Op(Arith::kAdd, z, 5, 4, rbp0); },
         "62f1dd4858ad00000000"},
        {"vpandq %zmm3, %zmm11, %zmm6", [=](Assembler& a) { a.Op(Logic::kAnd, z, 6, 11, 3); }, "62f1a548dbf3"},
        {"vporq 0x1000(%rsp), %zmm12, %zmm12", [=](Assembler& a) { a.Op(Logic::kOr, z, 12, 12, rsp4k); },
         "62719d48eba42400100000"},
        {"vpxorq %zmm15, %zmm15, %zmm15", [=](Assembler& a) { a.Op(Logic::kXor, z, 15, 15, 15); }, "62518548efff"},
        {"vpcmpeqq 0x40(%rsp), %zmm14, %k1", [=](Assembler& a) { a.EqualBits(z, 1, 14, rsp64); },
         "62f28d48298c2440000000"},
        {"vcmppd $0x1e, %zmm2, %zmm9, %k3", [=](Assembler& a) { a.Compare(z, 3, 9, 2, kGreater); }, "62f1b548c2da1e"},
        {"vcmppd $0x11, (%rsp), %zmm12, %k2", [=](Assembler& a) { a.Compare(z, 2, 12, rsp0, kLess); },
         "62f19d48c2142411"},
        {"vsqrtpd %zmm11, %zmm2", [=](Assembler& a) { a.Sqrt(z, 2, 7, 11); }, "62d1fd4851d3"},
        {"vmovapd %zmm13, %zmm1", [=](Assembler& a) { a.Move(z, 1, 13); }, "62d1fd4828cd"},
        {"vmovupd 0x20(%rdi), %zmm10", [=](Assembler& a) { a.Load(z, 10, Mem::At(Gpr::kRdi, 0x20)); },
         "6271fd48109720000000"},
        {"vmovupd %zmm9, (%rdx)", [=](Assembler& a) { a.Store(z, Mem::At(Gpr::kRdx, 0), 9); }, "6271fd48110a"},
        {"vbroadcastsd 16(%rsi), %zmm13", [=](Assembler& a) { a.Broadcast(z, 13, Mem::At(Gpr::kRsi, 16)); },
         "6272fd4819ae10000000"},
        {"vmovupd 0x40(%rsp), %zmm14{%k2}", [=](Assembler& a) { a.LoadWhere(14, 2, rsp64); }, "6271fd4a10b42440000000"},
        {"vmovapd %zmm10, %zmm9{%k2}", [=](Assembler& a) { a.MoveWhere(9, 2, 10); }, "6251fd4a28ca"},
        {"korw %k2, %k1, %k1", [=](Assembler& a) { a.MaskOr(1, 1, 2); }, "c5f445ca"},
        {"kxorw %k1, %k1, %k1", [=](Assembler& a) { a.MaskXor(1, 1, 1); }, "c5f447c9"},
        {"kmovw %k1, %eax", [=](Assembler& a) { a.MaskToGpr(Gpr::kRax, 1); }, "c5f893c1"},
        {"kmovw 0x40(%rsp), %k1", [=](Assembler& a) { a.MaskLoad(1, rsp64); }, "c5f8904c2440"},
        {"kmovw %k1, 0x1000(%rsp)", [=](Assembler& a) { a.MaskStore(rsp4k, 1); }, "c5f8918c2400100000"},
        {"kortestw %k1, %k1", [=](Assembler& a) { a.MaskTestAny(1); }, "c5f898c9"},
        {"vptest %ymm14, %ymm14", [=](Assembler& a) { a.TestAny(y, 14); }, "c4427d17f6"},
        {"add $64, %rdi", [=](Assembler& a) { a.AddImm(Gpr::kRdi, 64); }, "4883c740"},
        {"add $1, %eax", [=](Assembler& a) { a.AddImm32(Gpr::kRax, 1); }, "83c001"},
        {"cmp %ecx, %eax", [=](Assembler& a) { a.Cmp32(Gpr::kRax, Gpr::kRcx); }, "39c8"},
        {"xor %eax, %eax", [=](Assembler& a) { a.Zero32(Gpr::kRax); }, "31c0"},
        // A walk's loop: lanes across registers, the go-on rule's
        // comparisons, r8 to r10 (the REX prefix), the general moves and
        // tests, and a walk's jumps (below).
        {"vperm2f128 $3, 0x60(%rcx), %ymm14, %ymm15",
         [=](Assembler& a) { a.Permute128(15, 14, Mem::At(Gpr::kRcx, 0x60), 3); }, "c4630d06796003"},
        {"vperm2f128 $3, %ymm9, %ymm14, %ymm15", [=](Assembler& a) { a.Permute128(15, 14, 9, 3); }, "c4430d06f903"},
        {"vshufpd $5, %ymm14, %ymm15, %ymm15", [=](Assembler& a) { a.ShufflePairs(15, 15, 14, 5); }, "c44105c6fe05"},
        {"vshufpd $5, %ymm1, %ymm10, %ymm2", [=](Assembler& a) { a.ShufflePairs(2, 10, 1, 5); }, "c5adc6d105"},
        {"valignq $7, 0x40(%rcx), %zmm3, %zmm15",
         [=](Assembler& a) { a.AlignLanes(15, 3, Mem::At(Gpr::kRcx, 0x40), 7); }, "6273e54803b94000000007"},
        {"vcmppd $0x1d, %ymm14, %ymm15, %ymm15", [=](Assembler& a) { a.Compare(y, 15, 15, 14, kNotLess); },
         "c44105c2fe1d"},
        {"vcmppd $0x1d, %zmm14, %zmm15, %k3", [=](Assembler& a) { a.Compare(z, 3, 15, 14, kNotLess); },
         "62d18548c2de1d"},
        {"kandw %k4, %k3, %k3", [=](Assembler& a) { a.MaskAnd(3, 3, 4); }, "c5e441dc"},
        {"kmovw %k3, %r8d", [=](Assembler& a) { a.MaskToGpr(Gpr::kR8, 3); }, "c57893c3"},
        {"vmovmskpd %ymm14, %r10d", [=](Assembler& a) { a.SignBits(y, Gpr::kR10, 14); }, "c4417d50d6"},
        {"shl $4, %r10d", [=](Assembler& a) { a.ShiftLeft32(Gpr::kR10, 4); }, "41c1e204"},
        {"or %r10d, %r8d", [=](Assembler& a) { a.Or32(Gpr::kR8, Gpr::kR10); }, "4509d0"},
        {"xor %r9d, %r9d", [=](Assembler& a) { a.Zero32(Gpr::kR9); }, "4531c9"},
        {"add $1, %r8d", [=](Assembler& a) { a.AddImm32(Gpr::kR8, 1); }, "4183c001"},
        {"mov %rax, %r8", [=](Assembler& a) { a.Mov(Gpr::kR8, Gpr::kRax); }, "4989c0"},
        {"cmp $0xff, %r8d", [=](Assembler& a) { a.Cmp32(Gpr::kR8, 0xff); }, "4181f8ff000000"},
        {"cmp %r9d, %r8d", [=](Assembler& a) { a.Cmp32(Gpr::kR8, Gpr::kR9); }, "4539c8"},
        {"test %r9d, %r9d", [=](Assembler& a) { a.Test32(Gpr::kR9, Gpr::kR9); }, "4585c9"},
        {"cmp 0x150(%rdi), %rax", [=](Assembler& a) { a.Cmp64(Gpr::kRax, Mem::At(Gpr::kRdi, 0x150)); },
         "483b8750010000"},
        {"mov 0x148(%rdi), %rdx", [=](Assembler& a) { a.Load64(Gpr::kRdx, Mem::At(Gpr::kRdi, 0x148)); },
         "488b9748010000"},
        {"mov %rax, 0x158(%rdi)", [=](Assembler& a) { a.Store64(Mem::At(Gpr::kRdi, 0x158), Gpr::kRax); },
         "48898758010000"},
        {"mov %r9d, 0x164(%rdi)", [=](Assembler& a) { a.Store32(Mem::At(Gpr::kRdi, 0x164), Gpr::kR9); },
         "44898f64010000"},
        {"xchg %rcx, %rsi", [=](Assembler& a) { a.Exchange(Gpr::kRsi, Gpr::kRcx); }, "4887ce"},
        {"and $1, %rax", [=](Assembler& a) { a.AndImm(Gpr::kRax, 1); }, "4883e001"},
    };
    for (const Encoding& c : cases) {
        // A new assembler for each row, so that one refused instruction cannot spoil the next. 64
        // bytes is ample, as no x86 instruction is longer than 15.
        Assembler as(64);
        c.emit(as);
        // The order in which the two arguments are evaluated is unspecified, so this relies on
        // Size() counting only the instructions, both before and after Finish.
        EXPECT_EQ(Hex(as.Finish({}), as.Size()), c.bytes) << c.text;
    }
}

// A reference to the table counts from the end of its instruction, past an
// immediate byte where one follows; the table starts 64-aligned.
TEST(Encoder, ReferencesToTheTableAreResolved)
{
    Assembler as(64);
    // The operand names a byte offset in the table, not an index: 8 is the second double. The
    // displacement cannot be known yet, because the table's place depends on how much code comes
    // before it; Finish fills it in.
    as.Load(Width::kScalar, 0, Mem::Constant(8));                // c5 fb 10 05 disp32
    as.Compare(Width::kScalar, 1, 0, Mem::Constant(16), kLess);  // c5 fb c2 0d disp32 11
    // 24 bytes is the least that covers the double at offset 16. The fill value differs from the
    // gap's, so the checks below can tell the two apart.
    const std::vector<std::uint8_t> table(24, 0xab);
    const std::vector<std::uint8_t> out = as.Finish(table);
    // 17 bytes of code are rounded up to 64 and the 24 of the table follow. This is an ASSERT
    // because the checks after it index into out.
    ASSERT_EQ(out.size(), 64u + 24u);
    const auto disp = [&](std::size_t at) {
        std::int32_t d;
        // Copied out rather than read through a cast pointer, which the aliasing rules forbid; on
        // x86-64 the host's byte order is also the instruction's.
        std::memcpy(&d, out.data() + at, 4);
        return d;
    };
    // The processor adds the displacement to the address after the instruction: 8 + 64 = 72, which
    // is offset 8 of a table at 64.
    EXPECT_EQ(disp(4), 64 + 8 - 8);     // the first instruction ends at 8
    // Here 17 + 63 = 80, offset 16 of the table. Counted from the end of the displacement, at 16,
    // it would be 64 and the load would land one byte too far.
    EXPECT_EQ(disp(12), 64 + 16 - 17);  // the second at 17, after its predicate
    EXPECT_EQ(out[16], 0x11);
    // 0xcc is the breakpoint instruction, so control that ran off the end of the code would trap
    // instead of executing table data.
    EXPECT_EQ(out[17], 0xcc);  // the gap before the table
    EXPECT_EQ(out[64], 0xab);
}

// Jumps back to a place written before, and forward to one bound later, on
// each condition.
TEST(Encoder, JumpsReachTheirPlaces)
{
    // The code is only compared as bytes, never run. Each jump takes the six-byte form with a
    // 32-bit displacement, even where one byte would do, so an instruction's length does not
    // depend on its target and a forward jump can be completed later without moving anything.
    Assembler as(64);
    as.Zero32(Gpr::kRax);
    const std::size_t top = as.Here();
    as.AddImm32(Gpr::kRax, 1);
    // The displacement counts from the end of the jump: 2 - 11 = -9, stored as f7ffffff.
    as.JumpIfNotZero(top);  // at 5, to 2
    // Without a target, the jump returns a handle that must be given to Bind once the place it
    // should reach is the next to be written.
    const std::size_t jump = as.JumpIfNotZero();
    as.Ret();
    // The jump ends at 17 and the one-byte ret lies between, so Bind writes a displacement of 1.
    as.Bind(jump);                      // at 11, to 18
    as.JumpIf(Condition::kBelow, top);  // at 18, to 2
    const std::size_t above = as.JumpIf(Condition::kAboveOrEqual);
    as.Ret();
    as.Bind(above);  // at 24, to 31
    as.Ret();
    EXPECT_EQ(Hex(as.Finish({}), as.Size()), "31c083c0010f85f7ffffff0f8501000000c30f82eaffffff0f8301000000c3c3");
}

// A memory operand based on r8 to r10, which no instruction here encodes,
// makes nothing rather than the wrong instruction.
TEST(Encoder, RefusesAMemoryOperandBasedOnAnUpperRegister)
{
    // The limit leaves ample room for one load, so Full() can only come from the operand here: it
    // reports a refused instruction as well as a lack of space. Encoded without its upper bit, r8
    // would be read as rax.
    Assembler as(64);
    as.Load(Width::kYmm, 0, Mem::At(Gpr::kR8, 0));
    EXPECT_TRUE(as.Full());
    EXPECT_TRUE(as.Finish({}).empty());
}

// No instruction is written past the limit; the assembler then says it is
// full and makes nothing.
TEST(Encoder, StopsAtItsLimit)
{
    Assembler as(10);
    // Each of these instructions takes 9 bytes, so the first fits in 10 and the second does not.
    // The remaining calls check that emitting into a full assembler stays harmless.
    for (int i = 0; i < 5; ++i)
        as.Op(Arith::kAdd, Width::kYmm, 1, 2, Mem::At(Gpr::kRsp, 0x1000));
    EXPECT_TRUE(as.Full());
    EXPECT_LE(as.Size(), 10u);
    // A table is passed to show that it does not come back alone, without the code that refers to
    // it.
    EXPECT_TRUE(as.Finish({1, 2, 3}).empty());
}

// The permissions of the mapping that holds address p, as /proc shows them.
std::string PermissionsAt(const void* p)
{
    // Each line begins with "lo-hi perms" in hexadecimal, hi being the first address past the
    // mapping, hence at < hi. perms holds the four letters and a null, as %4s requires. An empty
    // result means that no mapping holds p, which is how the caller recognises unmapped memory.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    while (std::getline(maps, line)) {
        unsigned long lo = 0, hi = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &lo, &hi, perms) == 3 && at >= lo && at < hi)
            return perms;
    }
    return "";
}

#if defined(__x86_64__) && defined(__linux__)
// (x + y) * c, with c from the table: runs, from memory that is readable
// and executable and not writable, and is unmapped when it goes.
TEST(ExecutableMemory, RunsCodeThatIsNotWritable)
{
    // The code under test uses VEX instructions, which raise an illegal-instruction fault on a
    // processor without AVX.
    if (!HasAvx2())
        GTEST_SKIP() << "no AVX2";
    Assembler as(256);
    // The System V calling convention passes the two doubles in xmm0 and xmm1 and returns the
    // result in xmm0, so the code needs no moves and no frame.
    as.Op(Arith::kAdd, Width::kScalar, 0, 0, 1);
    as.Op(Arith::kMul, Width::kScalar, 0, 0, Mem::Constant(8));
    as.Ret();
    // The first double stays zero: a reference that wrongly reached offset 0 would make the
    // product 0, not 2.
    std::vector<std::uint8_t> table(16);
    const double c = 0.25;
    std::memcpy(table.data() + 8, &c, 8);
    ExecutableMemory code(as.Finish(table));
    // Must end the test on failure, since the next lines call into the mapping.
    ASSERT_TRUE(code.Ready());
    const auto f = code.Function<double (*)(double, double)>(0);
    // (3 + 5) * 0.25 is exact in binary, so plain equality is right.
    EXPECT_EQ(f(3, 5), 2.0);
    EXPECT_EQ(PermissionsAt(code.At(0)), "r-xp");
    ExecutableMemory moved = std::move(code);
    // Ownership has passed to moved; were both still ready, the same pages would be unmapped
    // twice.
    EXPECT_FALSE(code.Ready());
    ASSERT_TRUE(moved.Ready());
    // Kept as a bare address for the lookup after the release, and not to be called or read by
    // then.
    const void* at = moved.At(0);
    EXPECT_EQ(moved.Function<double (*)(double, double)>(0)(1, 1), 0.5);
    // Assigning an empty object must release the mapping held until now. The empty string expected
    // next is meaningful because the same lookup found "r-xp" above.
    moved = ExecutableMemory();
    EXPECT_EQ(PermissionsAt(at), "");
}
#endif

// An empty vector is what Finish returns from a full assembler, so a failed assembly can go
// straight to ExecutableMemory and is caught by Ready().
TEST(ExecutableMemory, NothingToMapIsNotReady) { EXPECT_FALSE(ExecutableMemory(std::vector<std::uint8_t>{}).Ready()); }

#if defined(__x86_64__)
// The tests agree with the compiler's, which also ask the system.
TEST(Avx2, AgreesWithTheCompilersTest)
{
    // The builtin returns an int that is non-zero, not necessarily 1, when the feature is there,
    // hence the comparison with 0.
    EXPECT_EQ(HasAvx2(), __builtin_cpu_supports("avx2") != 0);
    // Only the foundation subset is compared: if HasAvx512 also asked for another subset, the two
    // would differ on processors that have AVX-512F alone.
    EXPECT_EQ(HasAvx512(), __builtin_cpu_supports("avx512f") != 0);
}
#endif

}  // namespace
