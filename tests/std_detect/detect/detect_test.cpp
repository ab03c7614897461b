// CPU feature detection: every leaf, state and vendor rule through a scripted
// processor; on this machine, agreement with the compiler's own detection;
// racing first tests.
// test-labels: concurrency
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std_detect/detect.hpp"
#include "quon/std_detect/detect/os.hpp"

using namespace quon::prelude;
namespace detect = quon::std_detect::detect;
using detect::arch::x86::Feature;
using detect::os::CpuidResult;

namespace {

// A processor that answers from a table; unknown leaves read as zero.
class ScriptedCpu final : public detect::os::Cpu {
 public:
  // Keyed by leaf and sub-leaf. A test fills in only the leaves it needs and may change them
  // between detections.
  std::map<std::pair<u32, u32>, CpuidResult> leaves;
  u64 xcr0 = 0;
  // Counts reads of the state register, so a test can prove that none took place. It is mutable
  // because xgetbv() is const.
  mutable int xgetbv_calls = 0;

  CpuidResult cpuid(u32 leaf, u32 subleaf) const override {
    auto it = leaves.find({leaf, subleaf});
    return it == leaves.end() ? CpuidResult{} : it->second;
  }
  u64 xgetbv(u32 xcr) const override {
    ++xgetbv_calls;
    return xcr == 0 ? xcr0 : 0;
  }
  // Leaf 0 with the highest leaf and a 12-byte vendor text.
  void vendor(u32 max_leaf, const char* name) {
    // The vendor text is spread over EBX, EDX and ECX in that order, not in field order:
    // "GenuineIntel" becomes "Genu", "ineI" and "ntel".
    CpuidResult r{max_leaf, 0, 0, 0};
    __builtin_memcpy(&r.ebx, name, 4);
    __builtin_memcpy(&r.edx, name + 4, 4);
    __builtin_memcpy(&r.ecx, name + 8, 4);
    // Replaces leaf 0 as a whole, so calling vendor() again also changes the highest leaf.
    leaves[{0, 0}] = r;
  }
};

constexpr u32 bit(int n) { return u32{1} << n; }
// Bits of ECX in leaf 1. XSAVE says the processor has the instructions, OSXSAVE that the system
// has turned them on and XCR0 may be read.
constexpr u32 XSAVE = bit(26), OSXSAVE = bit(27), AVX = bit(28);
// Bits of XCR0. 0b110 is the SSE and AVX state; 0xE6 adds bits 5, 6 and 7, the opmask registers
// and the two parts of the 512-bit registers.
constexpr u64 AVX_STATE = 0b110, AVX512_STATE = 0xE6;

// Walks the features by index, so the names come out in enum order. The expected lists in these
// tests must follow that order, not the order of the bits.
std::vector<std::string> names(detect::cache::Initializer set) {
  std::vector<std::string> out;
  for (u32 i = 0; i < detect::arch::x86::FEATURE_COUNT; ++i)
    if (set.test(i)) {
      Str name = detect::arch::x86::to_str(static_cast<Feature>(i));
      out.emplace_back(name.as_chars(), name.len());
    }
  return out;
}

std::vector<std::string> detect_on(const ScriptedCpu& cpu) {
  return names(detect::os::detect_features(cpu));
}

using Names = std::vector<std::string>;

TEST(DetectFeatures, HighestLeafZeroHasNoFeatures) {
  ScriptedCpu cpu;
  cpu.vendor(0, "GenuineIntel");
  // Would switch on many features if leaf 1 were read although the highest leaf is 0.
  cpu.leaves[{1, 0}] = {0, 0, ~0u, ~0u};  // never read
  EXPECT_EQ(detect_on(cpu), Names{});
  EXPECT_EQ(detect::os::detect_features(cpu), detect::cache::Initializer());
}

TEST(DetectFeatures, EachUnconditionalBit) {
  struct Case {
    u32 leaf, subleaf;
    int reg;  // 0 eax, 1 ebx, 2 ecx, 3 edx
    int bit;
    const char* feature;
  };
  const Case cases[] = {
      {1, 0, 2, 0, "sse3"},           {1, 0, 2, 1, "pclmulqdq"}, {1, 0, 2, 9, "ssse3"},
      {1, 0, 2, 13, "cmpxchg16b"},    {1, 0, 2, 19, "sse4.1"},   {1, 0, 2, 20, "sse4.2"},
      {1, 0, 2, 23, "popcnt"},        {1, 0, 2, 25, "aes"},      {1, 0, 2, 29, "f16c"},
      {1, 0, 2, 30, "rdrand"},        {1, 0, 3, 4, "tsc"},       {1, 0, 3, 23, "mmx"},
      {1, 0, 3, 24, "fxsr"},          {1, 0, 3, 25, "sse"},      {1, 0, 3, 26, "sse2"},
      {7, 0, 1, 3, "bmi1"},           {7, 0, 1, 8, "bmi2"},      {7, 0, 1, 11, "rtm"},
      {7, 0, 1, 18, "rdseed"},        {7, 0, 1, 19, "adx"},      {7, 0, 1, 29, "sha"},
      {0x80000001, 0, 2, 5, "lzcnt"},
  };
  for (const Case& k : cases) {
    ScriptedCpu cpu;
    // An AMD vendor, because the Intel rule drops the bmi bits when AVX is missing and those rows
    // would come out empty.
    cpu.vendor(7, "AuthenticAMD");
    // Announces leaf 0x80000001, which the lzcnt row needs.
    cpu.leaves[{0x80000000, 0}] = {0x80000001, 0, 0, 0};
    u32 regs[4] = {};
    // One bit in one register. Comparing the complete list then shows both that the bit is read
    // and that it switches on nothing else.
    regs[k.reg] = bit(k.bit);
    cpu.leaves[{k.leaf, k.subleaf}] = {regs[0], regs[1], regs[2], regs[3]};
    EXPECT_EQ(detect_on(cpu), Names{k.feature}) << k.feature;
  }
}

TEST(DetectFeatures, LeavesBeyondTheHighestAreNotRead) {
  ScriptedCpu cpu;
  cpu.vendor(6, "AuthenticAMD");
  // Every bit is set in EBX, ECX and EDX, so a read past the highest leaf, 6, would show up as a
  // long list.
  cpu.leaves[{7, 0}] = {0, ~0u, ~0u, ~0u};
  cpu.leaves[{0x80000001, 0}] = {0, 0, ~0u, 0};  // 0x80000000 reports no extended leaves
  EXPECT_EQ(detect_on(cpu), Names{});
}

TEST(DetectFeatures, ExtendedStateNeedsXsaveOsxsaveAndXcr0) {
  ScriptedCpu cpu;
  cpu.vendor(13, "AuthenticAMD");
  // Bit 12 is fma. It sits in leaf 1 but needs the AVX state as well.
  u32 c1 = XSAVE | OSXSAVE | AVX | bit(12);
  cpu.leaves[{1, 0}] = {0, 0, c1, 0};
  // Bit 5 is avx2 and bit 16 avx512f. The second must stay out of the list, because AVX_STATE
  // lacks the wide registers.
  cpu.leaves[{7, 0}] = {0, bit(5) | bit(16), 0, 0};
  // Bits 0, 1 and 3 of sub-leaf 1 are xsaveopt, xsavec and xsaves.
  cpu.leaves[{13, 1}] = {bit(0) | bit(1) | bit(3), 0, 0, 0};

  cpu.xcr0 = AVX_STATE;
  EXPECT_EQ(detect_on(cpu), (Names{"avx", "avx2", "fma", "xsave", "xsaveopt", "xsaves", "xsavec"}));

  // The OS enabled SSE but not AVX state: nothing of the extended step.
  cpu.xcr0 = 0b010;
  // Even plain xsave is missing, although its processor bit is still set.
  EXPECT_EQ(detect_on(cpu), Names{});

  // Without OSXSAVE the register is not even read.
  cpu.leaves[{1, 0}] = {0, 0, XSAVE | AVX | bit(12), 0};
  cpu.xcr0 = AVX512_STATE;
  // The detections above did read the register, so the count starts again from zero.
  cpu.xgetbv_calls = 0;
  EXPECT_EQ(detect_on(cpu), Names{});
  EXPECT_EQ(cpu.xgetbv_calls, 0);

  // Leaf 13 is beyond the highest leaf: no xsave variants.
  cpu.leaves[{1, 0}] = {0, 0, c1, 0};
  cpu.xcr0 = AVX_STATE;
  // Leaf 13 stays in the table, but 12 is now the highest, so its three variants vanish while
  // xsave itself, from leaf 1, remains.
  cpu.vendor(12, "AuthenticAMD");
  EXPECT_EQ(detect_on(cpu), (Names{"avx", "avx2", "fma", "xsave"}));
}

TEST(DetectFeatures, Avx512NeedsTheWideState) {
  ScriptedCpu cpu;
  cpu.vendor(7, "GenuineIntel");
  cpu.leaves[{1, 0}] = {0, 0, XSAVE | OSXSAVE | AVX, 0};
  // EBX of leaf 7, in bit order: avx512f, avx512dq, avx512ifma, avx512pf, avx512er, avx512cd,
  // avx512bw and avx512vl.
  u32 b7 = bit(16) | bit(17) | bit(21) | bit(26) | bit(27) | bit(28) | bit(30) | bit(31);
  // ECX of leaf 7, in bit order: the vbmi, vbmi2, gfni, vaes, vpclmulqdq, vnni, bitalg and
  // vpopcntdq forms.
  u32 c7 = bit(1) | bit(6) | bit(8) | bit(9) | bit(10) | bit(11) | bit(12) | bit(14);
  // EAX = 1 announces sub-leaf 1, and bit 8 of EDX is avx512vp2intersect.
  cpu.leaves[{7, 0}] = {1, b7, c7, bit(8)};
  cpu.leaves[{7, 1}] = {bit(5), 0, 0, 0};
  const Names all = {"avx",          "avx512f",    "avx512cd",           "avx512er",
                     "avx512pf",     "avx512bw",   "avx512dq",           "avx512vl",
                     "avx512ifma",   "avx512vbmi", "avx512vpopcntdq",    "avx512vbmi2",
                     "avx512gfni",   "avx512vaes", "avx512vpclmulqdq",   "avx512vnni",
                     "avx512bitalg", "avx512bf16", "avx512vp2intersect", "xsave"};
  cpu.xcr0 = AVX512_STATE;
  EXPECT_EQ(detect_on(cpu), all);
  // Each of the opmask and the two upper-state bits is needed.
  for (u64 missing : {0x20, 0x40, 0x80}) {
    // Clears one bit at a time: 0xE6 without 0x20 is 0xC6. The SSE and AVX bits stay set, so avx
    // and xsave survive while each avx512 feature goes.
    cpu.xcr0 = AVX512_STATE & ~missing;
    EXPECT_EQ(detect_on(cpu), (Names{"avx", "xsave"})) << missing;
  }
  // Sub-leaf 1 exists only when leaf 7 says so in EAX.
  cpu.xcr0 = AVX512_STATE;
  // The entry for sub-leaf 1 stays in the table, so its absence from the result shows that it was
  // not consulted.
  cpu.leaves[{7, 0}].eax = 0;
  Names without_bf16 = all;
  std::erase(without_bf16, "avx512bf16");
  EXPECT_EQ(detect_on(cpu), without_bf16);
}

TEST(DetectFeatures, VendorRules) {
  for (const char* vendor : {"AuthenticAMD", "HygonGenuine", "GenuineIntel", "CentaurHauls"}) {
    ScriptedCpu cpu;
    cpu.vendor(7, vendor);
    cpu.leaves[{0x80000000, 0}] = {0x80000001, 0, 0, 0};
    // Bit 21 is tbm and bit 6 is sse4a, both bits that only some vendors' rules accept.
    cpu.leaves[{0x80000001, 0}] = {0, 0, bit(21) | bit(6), 0};
    cpu.leaves[{7, 0}] = {0, bit(3) | bit(8), 0, 0};
    std::string v = vendor;
    // Leaf 1 is empty in this loop, so AVX is off for all four vendors; only Intel loses bmi1 and
    // bmi2 for it.
    Names expected = v == "GenuineIntel"   ? Names{}                // bmi without avx is a lie
                     : v == "CentaurHauls" ? Names{"bmi1", "bmi2"}  // no tbm, sse4a rules
                                           : Names{"sse4a", "bmi1", "bmi2", "tbm"};
    EXPECT_EQ(detect_on(cpu), expected) << vendor;
  }
  // With AVX, Intel keeps its bmi bits.
  ScriptedCpu intel;
  intel.vendor(7, "GenuineIntel");
  intel.leaves[{1, 0}] = {0, 0, XSAVE | OSXSAVE | AVX, 0};
  intel.leaves[{7, 0}] = {0, bit(3) | bit(8), 0, 0};
  intel.xcr0 = AVX_STATE;
  EXPECT_EQ(detect_on(intel), (Names{"avx", "bmi1", "bmi2", "xsave"}));
}

TEST(DetectFeatures, CacheWords) {
  detect::cache::Initializer set;
  // Bit 63 marks a word as filled in. A detected word is therefore never zero, even without
  // features, and zero can mean "not yet detected".
  EXPECT_EQ(set.word(0), u64{1} << 63);
  EXPECT_EQ(set.word(1), u64{1} << 63);
  set.set(0);
  set.set(48);
  set.set(62);
  set.set(63);  // beyond today's features: the first bit of word 1
  set.set(70);
  // Each word carries 63 features, in bits 0 to 62. Index 63 moves to bit 0 of word 1, and index
  // 70 to bit 70 - 63 = 7.
  EXPECT_EQ(set.word(0), (u64{1} << 63) | (u64{1} << 62) | (u64{1} << 48) | 1);
  EXPECT_EQ(set.word(1), (u64{1} << 63) | (u64{1} << 7) | 1);
}

TEST(Features, NamesInOrder) {
  std::vector<std::string> got;
  for (auto [name, detected] : detect::features()) got.emplace_back(name.as_chars(), name.len());
  // Pins the number and a few positions, so inserting or reordering a feature shows up here.
  ASSERT_EQ(got.size(), 49u);
  EXPECT_EQ(got.front(), "aes");
  EXPECT_EQ(got[10], "sse4.1");
  EXPECT_EQ(got[33], "avx512vp2intersect");
  EXPECT_EQ(got.back(), "rtm");
}

// GCC's names where they mean the same as ours.
TEST(Features, AgreeWithTheCompilerOnThisMachine) {
  // Fills the compiler's own processor data, which __builtin_cpu_supports() reads below.
  __builtin_cpu_init();
  struct Case {
    Feature feature;
    int gcc;  // non-zero when GCC finds the feature
  };
  const Case cases[] = {
      {Feature::mmx, __builtin_cpu_supports("mmx")},
      {Feature::sse, __builtin_cpu_supports("sse")},
      {Feature::sse2, __builtin_cpu_supports("sse2")},
      {Feature::sse3, __builtin_cpu_supports("sse3")},
      {Feature::ssse3, __builtin_cpu_supports("ssse3")},
      {Feature::sse4_1, __builtin_cpu_supports("sse4.1")},
      {Feature::sse4_2, __builtin_cpu_supports("sse4.2")},
      {Feature::sse4a, __builtin_cpu_supports("sse4a")},
      {Feature::popcnt, __builtin_cpu_supports("popcnt")},
      {Feature::aes, __builtin_cpu_supports("aes")},
      {Feature::pclmulqdq, __builtin_cpu_supports("pclmul")},
      {Feature::avx, __builtin_cpu_supports("avx")},
      {Feature::avx2, __builtin_cpu_supports("avx2")},
      {Feature::fma, __builtin_cpu_supports("fma")},
      {Feature::bmi1, __builtin_cpu_supports("bmi")},
      {Feature::bmi2, __builtin_cpu_supports("bmi2")},
      {Feature::avx512f, __builtin_cpu_supports("avx512f")},
      {Feature::avx512cd, __builtin_cpu_supports("avx512cd")},
      {Feature::avx512er, __builtin_cpu_supports("avx512er")},
      {Feature::avx512pf, __builtin_cpu_supports("avx512pf")},
      {Feature::avx512bw, __builtin_cpu_supports("avx512bw")},
      {Feature::avx512dq, __builtin_cpu_supports("avx512dq")},
      {Feature::avx512vl, __builtin_cpu_supports("avx512vl")},
      {Feature::avx512ifma, __builtin_cpu_supports("avx512ifma")},
      {Feature::avx512vbmi, __builtin_cpu_supports("avx512vbmi")},
      {Feature::avx512vbmi2, __builtin_cpu_supports("avx512vbmi2")},
      {Feature::avx512vpopcntdq, __builtin_cpu_supports("avx512vpopcntdq")},
      {Feature::avx512vnni, __builtin_cpu_supports("avx512vnni")},
      {Feature::avx512bitalg, __builtin_cpu_supports("avx512bitalg")},
      {Feature::avx512bf16, __builtin_cpu_supports("avx512bf16")},
      {Feature::avx512vp2intersect, __builtin_cpu_supports("avx512vp2intersect")},
  };
  bool avx512 = detect::check_for(Feature::avx512f);
  for (const Case& k : cases) {
    Str name = detect::arch::x86::to_str(k.feature);
    // GCC's result is any non-zero int, so it is turned into a bool before comparing.
    EXPECT_EQ(detect::check_for(k.feature), k.gcc != 0) << std::string(name.as_chars(), name.len());
  }
  // GCC reports these without the 512-bit state; ours are their AVX-512 forms.
  EXPECT_EQ(detect::check_for(Feature::avx512gfni), avx512 && __builtin_cpu_supports("gfni"));
  // Without avx512f the expected value is false, even where the processor has the narrower vaes.
  EXPECT_EQ(detect::check_for(Feature::avx512vaes), avx512 && __builtin_cpu_supports("vaes"));
  EXPECT_EQ(detect::check_for(Feature::avx512vpclmulqdq),
            avx512 && __builtin_cpu_supports("vpclmulqdq"));
  // The cache holds what a fresh detection finds.
  detect::cache::Initializer fresh = detect::os::detect_features(detect::os::hardware());
  // The checks above have already filled the cache, so it can be compared with a detection that
  // bypasses it.
  EXPECT_EQ(detect::cache::CACHE[0].load(), fresh.word(0));
  // All 49 features fit in word 0, so word 1 holds only its filled-in mark.
  EXPECT_EQ(detect::cache::CACHE[1].load(), u64{1} << 63);
}

TEST(Features, ThreadsRacingOnTheFirstTestAgree) {
  // Start from an empty cache, as a new process would.
  detect::cache::CACHE[0].store(0);
  // Both words have to be cleared, since each carries its own mark. This must happen before the
  // threads start.
  detect::cache::CACHE[1].store(0);
  // Runs the detection directly and leaves the cache empty for the threads.
  detect::cache::Initializer expected = detect::os::detect_features(detect::os::hardware());
  constexpr int THREADS = 8;
  std::atomic<int> ready{0};
  // One inner vector per thread. Bits of a single shared vector<bool> could lie in the same byte
  // and would race.
  std::vector<std::vector<bool>> seen(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      // Spins until all eight threads have arrived, so that their first checks come as close
      // together as possible.
      while (ready.load() < THREADS) {}
      // Each thread starts 7 features further on, so thread 3 begins at index 21. The first checks
      // thus ask for different features while the cache is still empty.
      for (u32 i = 0; i < detect::arch::x86::FEATURE_COUNT; ++i)
        seen[t].push_back(detect::check_for(
            static_cast<Feature>((i + t * 7) % detect::arch::x86::FEATURE_COUNT)));
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < THREADS; ++t)
    for (u32 i = 0; i < detect::arch::x86::FEATURE_COUNT; ++i)
      EXPECT_EQ(seen[t][i], expected.test((i + t * 7) % detect::arch::x86::FEATURE_COUNT))
          << t << " " << i;
  EXPECT_EQ(detect::cache::CACHE[0].load(), expected.word(0));
  // Word 1 must be filled in too, although no feature lives there.
  EXPECT_EQ(detect::cache::CACHE[1].load(), expected.word(1));
}

}  // namespace
