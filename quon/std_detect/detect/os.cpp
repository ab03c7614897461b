/*
 * Works out the usable feature set by asking a Cpu for its identification leaves and copying
 * single register bits into a cache::Initializer. Features that need no gate are read first, those
 * that depend on register state enabled by the operating system come next, and vendor-specific
 * additions and corrections come last. The order matters at the end, because the Intel correction
 * looks at whether AVX was accepted earlier.
 */
#include "quon/std_detect/detect/os.hpp"

#include "quon/std_detect/detect/arch/x86.hpp"

namespace quon::std_detect::detect::os {

namespace {

using arch::x86::Feature;

class Hardware final : public Cpu {
 public:
  CpuidResult cpuid(u32 leaf, u32 subleaf) const override {
    CpuidResult r;
    // ECX is loaded as well because leaves 7 and 13 choose their sub-leaf by it.
    asm volatile("cpuid"
                 : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx)
                 : "a"(leaf), "c"(subleaf));
    return r;
  }
  u64 xgetbv(u32 xcr) const override {
    u32 lo, hi;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(xcr));
    // The register arrives as two halves; the high one is widened before the shift, since shifting
    // a 32-bit value by 32 is undefined.
    return static_cast<u64>(hi) << 32 | lo;
  }
};

// Initialised at compile time, so other static initialisers can already use it.
constinit const Hardware HARDWARE;

struct Features {
  cache::Initializer set;
  // Sets `feature` when bit `bit` of `reg` is set.
  void from(u32 reg, u32 bit, Feature feature) {
    if ((reg >> bit) & 1) set.set(static_cast<u32>(feature));
  }
  bool has(Feature feature) const { return set.test(static_cast<u32>(feature)); }
  void clear(Feature feature) { set.unset(static_cast<u32>(feature)); }
};

// Leaf 0 spells the vendor in EBX, EDX, ECX order: "GenuineIntel" comes as "Genu", "ineI", "ntel".
// Only 12 bytes are compared because the registers hold no terminating zero.
bool vendor_is(const CpuidResult& leaf0, const char (&name)[13]) {
  u32 words[3] = {leaf0.ebx, leaf0.edx, leaf0.ecx};
  return __builtin_memcmp(words, name, 12) == 0;
}

// True only when the whole mask is set: value 0b010 with mask 0b110 fails.
constexpr bool all(u64 value, u64 mask) { return (value & mask) == mask; }

}  // namespace

const Cpu& hardware() { return HARDWARE; }

cache::Initializer detect_features(const Cpu& cpu) {
  Features f;
  CpuidResult leaf0 = cpu.cpuid(0, 0);
  u32 max_leaf = leaf0.eax;
  // Without leaf 1 there is nothing to read, so the set stays empty.
  if (max_leaf == 0) return f.set;

  CpuidResult leaf1 = cpu.cpuid(1, 0);
  u32 c1 = leaf1.ecx, d1 = leaf1.edx;
  // A leaf above the reported maximum can return unrelated data, so zeros stand in for it and its
  // features read as absent.
  CpuidResult leaf7 = max_leaf >= 7 ? cpu.cpuid(7, 0) : CpuidResult{};
  u32 b7 = leaf7.ebx, c7 = leaf7.ecx, d7 = leaf7.edx;
  // EAX of 0x80000000 gives the highest extended leaf; zero leaves lzcnt, tbm and sse4a absent.
  u32 cx1 = cpu.cpuid(0x80000000, 0).eax != 0 ? cpu.cpuid(0x80000001, 0).ecx : 0;

  f.from(c1, 0, Feature::sse3);
  f.from(c1, 1, Feature::pclmulqdq);
  f.from(c1, 9, Feature::ssse3);
  f.from(c1, 13, Feature::cmpxchg16b);
  f.from(c1, 19, Feature::sse4_1);
  f.from(c1, 20, Feature::sse4_2);
  f.from(c1, 23, Feature::popcnt);
  f.from(c1, 25, Feature::aes);
  f.from(c1, 29, Feature::f16c);
  f.from(c1, 30, Feature::rdrand);
  f.from(d1, 4, Feature::tsc);
  f.from(d1, 23, Feature::mmx);
  f.from(d1, 24, Feature::fxsr);
  f.from(d1, 25, Feature::sse);
  f.from(d1, 26, Feature::sse2);
  f.from(b7, 3, Feature::bmi1);
  f.from(b7, 8, Feature::bmi2);
  f.from(b7, 11, Feature::rtm);
  f.from(b7, 18, Feature::rdseed);
  f.from(b7, 19, Feature::adx);
  f.from(b7, 29, Feature::sha);
  f.from(cx1, 5, Feature::lzcnt);

  // The OS must have enabled the register state before the instructions
  // that use it may run: XSAVE support, and XCR0 readable (OSXSAVE).
  constexpr u32 XSAVE = 1u << 26, OSXSAVE = 1u << 27;
  if (all(c1, XSAVE | OSXSAVE)) {
    // With OSXSAVE clear this instruction faults, so the leaf 1 test has to come first.
    u64 xcr0 = cpu.xgetbv(0);
    // Bits 1 and 2 are the XMM state and the upper YMM halves; an XCR0 of 0b111 passes, 0b011 does
    // not.
    constexpr u64 SSE_AVX_STATE = 0b110;
    // Opmask registers and both halves of the 512-bit state.
    constexpr u64 AVX512_STATE = 0xE0;
    if (all(xcr0, SSE_AVX_STATE)) {
      f.from(c1, 26, Feature::xsave);
      if (max_leaf >= 13) {
        u32 a13 = cpu.cpuid(13, 1).eax;
        f.from(a13, 0, Feature::xsaveopt);
        f.from(a13, 1, Feature::xsavec);
        f.from(a13, 3, Feature::xsaves);
      }
      f.from(c1, 28, Feature::avx);
      f.from(c1, 12, Feature::fma);
      f.from(b7, 5, Feature::avx2);
      // Nested in the AVX test, so AVX-512 needs all the bits of 0xE6 in XCR0.
      if (all(xcr0, AVX512_STATE)) {
        f.from(b7, 16, Feature::avx512f);
        f.from(b7, 17, Feature::avx512dq);
        f.from(b7, 21, Feature::avx512ifma);
        f.from(b7, 26, Feature::avx512pf);
        f.from(b7, 27, Feature::avx512er);
        f.from(b7, 28, Feature::avx512cd);
        f.from(b7, 30, Feature::avx512bw);
        f.from(b7, 31, Feature::avx512vl);
        f.from(c7, 1, Feature::avx512vbmi);
        f.from(c7, 6, Feature::avx512vbmi2);
        f.from(c7, 8, Feature::avx512gfni);
        f.from(c7, 9, Feature::avx512vaes);
        f.from(c7, 10, Feature::avx512vpclmulqdq);
        f.from(c7, 11, Feature::avx512vnni);
        f.from(c7, 12, Feature::avx512bitalg);
        f.from(c7, 14, Feature::avx512vpopcntdq);
        f.from(d7, 8, Feature::avx512vp2intersect);
        // Leaf 7 reports its highest sub-leaf in EAX.
        if (leaf7.eax >= 1) f.from(cpu.cpuid(7, 1).eax, 5, Feature::avx512bf16);
      }
    }
  }

  // These two bits are read only for the vendors named here; on other processors both features
  // stay absent.
  if (vendor_is(leaf0, "AuthenticAMD") || vendor_is(leaf0, "HygonGenuine")) {
    f.from(cx1, 21, Feature::tbm);
    f.from(cx1, 6, Feature::sse4a);
  }
  // Some Intel processors without AVX report BMI1 and BMI2 they do not have.
  if (vendor_is(leaf0, "GenuineIntel") && !f.has(Feature::avx)) {
    // The test sees the final AVX answer, so both are also cleared when the operating system has
    // not enabled the AVX state.
    f.clear(Feature::bmi1);
    f.clear(Feature::bmi2);
  }
  return f.set;
}

}  // namespace quon::std_detect::detect::os
