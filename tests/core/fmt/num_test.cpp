// Integer and pointer formatting: decimal at every width, the radixes,
// exponent form, Debug and addresses.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include "core/fmt/support.hpp"
#include "quon/core/fmt/atomic.hpp"

using namespace fmt_test;
namespace num = quon::core::fmt::num;

namespace {

template <fmt::compile::Literal L, class... A>
std::string f(fmt::FormatString<L> format, const A&... args) {
  // The parameter hides the function of the same name, so the call has to be qualified.
  return str(quon::format(format, args...));
}

template <class T>
constexpr T MIN = std::numeric_limits<T>::min();
template <class T>
constexpr T MAX = std::numeric_limits<T>::max();
constexpr u128 U128_MAX = ~u128(0);
// Shifting all ones right by one clears the sign bit and leaves 2^127 - 1.
constexpr i128 I128_MAX = static_cast<i128>(U128_MAX >> 1);
// The minimum is reached in two steps because 2^127 itself does not fit in an i128.
constexpr i128 I128_MIN = -I128_MAX - 1;
constexpr u128 TEN_POW_19 = 10'000'000'000'000'000'000u;

TEST(Decimal, ExtremesOfEveryWidth) {
  // The 8-bit types print as numbers, not as characters.
  EXPECT_EQ(f("{} {} {} {}"_f, MIN<i8>, MAX<i8>, MAX<u8>, u8{0}), "-128 127 255 0");
  EXPECT_EQ(f("{} {} {}"_f, MIN<i16>, MAX<i16>, MAX<u16>), "-32768 32767 65535");
  EXPECT_EQ(f("{} {} {}"_f, MIN<i32>, MAX<i32>, MAX<u32>), "-2147483648 2147483647 4294967295");
  EXPECT_EQ(f("{} {} {}"_f, MIN<i64>, MAX<i64>, MAX<u64>),
            "-9223372036854775808 9223372036854775807 18446744073709551615");
  // The expected text holds where isize and usize are 64 bits wide.
  EXPECT_EQ(f("{} {} {} {}"_f, MIN<isize>, MAX<usize>, MIN<long long>, MAX<unsigned long long>),
            "-9223372036854775808 18446744073709551615 -9223372036854775808 18446744073709551615");
  EXPECT_EQ(f("{} {}"_f, I128_MIN, I128_MAX),
            "-170141183460469231731687303715884105728 170141183460469231731687303715884105727");
  EXPECT_EQ(f("{} {} {}"_f, U128_MAX, u128{0}, i128{-1}),
            "340282366920938463463374607431768211455 0 -1");
}

TEST(Decimal, DigitBoundaries) {
  // These pairs sit on both sides of a change in the number of digits, where a digit count or a
  // split into groups would go wrong first.
  EXPECT_EQ(f("{} {} {} {} {} {}"_f, 9, 10, 99, 100, 9999, 10000), "9 10 99 100 9999 10000");
  EXPECT_EQ(f("{} {}"_f, u8{100}, u16{10000}), "100 10000");
  EXPECT_EQ(f("{} {}"_f, u64{100000000}, u64{10000000000000000}), "100000000 10000000000000000");
}

TEST(Decimal, OneHundredTwentyEightBitChunks) {
  // Zeros fill between the 19-digit chunks.
  EXPECT_EQ(f("{}"_f, TEN_POW_19), "10000000000000000000");
  EXPECT_EQ(f("{}"_f, TEN_POW_19 - 1), "9999999999999999999");
  // Ten to the 38 has two chunks of nothing but zeros below a single 1, so both must be written
  // out in full.
  EXPECT_EQ(f("{}"_f, TEN_POW_19 * TEN_POW_19), "100000000000000000000000000000000000000");
  // The lowest chunk is 7 and needs eighteen zeros in front of it.
  EXPECT_EQ(f("{}"_f, TEN_POW_19 * TEN_POW_19 + 7), "100000000000000000000000000000000000007");
  EXPECT_EQ(f("{}"_f, TEN_POW_19 * TEN_POW_19 - 1), "99999999999999999999999999999999999999");
  // Either side of 2^83, where the quotient changes method.
  EXPECT_EQ(f("{} {}"_f, (u128(1) << 83) - 1, u128(1) << 83),
            "9671406556917033397649407 9671406556917033397649408");
  // The maximum has 39 digits, which leaves three spaces. 2^64 has 20 digits and a plus sign,
  // which leaves twenty.
  EXPECT_EQ(f("{:>42}|{:<+41}"_f, U128_MAX, u128{1} << 64),
            "   340282366920938463463374607431768211455|+18446744073709551616                    ");
}

TEST(Decimal, PaddingAndSign) {
  EXPECT_EQ(f("{:04} {:+} {:+} {:+05}"_f, -5, 5, 0, i128{-1}), "-005 +5 +0 -0001");
}

TEST(Radix, ZeroOneMaxMinOfEveryWidth) {
  EXPECT_EQ(f("{:b} {:o} {:x} {:X}"_f, 0, 0, 0, 0), "0 0 0 0");
  EXPECT_EQ(f("{:b} {:o} {:x} {:X}"_f, 1, 1, 1, 1), "1 1 1 1");
  // A negative value prints its two's complement pattern in the width of its own type: i8 -1 is
  // eight ones, and the i8 minimum is 128, or 200 in octal.
  EXPECT_EQ(f("{:b} {:#b} {:o} {:x}"_f, i8{-1}, i8{-1}, MIN<i8>, MAX<u8>),
            "11111111 0b11111111 200 ff");
  EXPECT_EQ(f("{:x} {:X} {:o} {:b}"_f, MIN<i16>, MAX<u16>, MAX<u16>, MIN<i16>),
            "8000 FFFF 177777 1000000000000000");
  EXPECT_EQ(f("{:x} {:x} {:o}"_f, -1, MAX<i32>, MAX<u32>), "ffffffff 7fffffff 37777777777");
  EXPECT_EQ(f("{:x} {:X} {:o}"_f, MIN<i64>, MAX<u64>, MAX<u64>),
            "8000000000000000 FFFFFFFFFFFFFFFF 1777777777777777777777");
  EXPECT_EQ(f("{:x} {:x}"_f, I128_MIN, U128_MAX),
            "80000000000000000000000000000000 ffffffffffffffffffffffffffffffff");
  // Octal takes three bits at a time; 128 bits give 42 full digits, and the leading 3 holds the
  // last two bits.
  EXPECT_EQ(f("{:o}"_f, U128_MAX), "3777777777777777777777777777777777777777777");
  EXPECT_EQ(f("{:b}"_f, U128_MAX), std::string(128, '1'));
  EXPECT_EQ(f("{:#b}"_f, I128_MIN), "0b1" + std::string(127, '0'));
  EXPECT_EQ(f("{:x} {:X}"_f, 0xabcdef, 0xabcdef), "abcdef ABCDEF");
}

TEST(Radix, PrefixAndPadding) {
  // The width includes the prefix: of ten places `0x` takes two, so ff gets six zeros with the
  // prefix and eight without it.
  EXPECT_EQ(f("{:#010x}|{:010x}|{:#08x}|{:08x}"_f, 255, 255, 255, 255),
            "0x000000ff|00000000ff|0x0000ff|000000ff");
  EXPECT_EQ(f("{:#X}|{:#o}|{:#b}"_f, 255, 8, 2), "0xFF|0o10|0b10");
  EXPECT_EQ(f("[{:#6x}|{:<#6x}|{:^#7b}]"_f, 1, 1, 1), "[   0x1|0x1   |  0b1  ]");
  // The sign flag applies to radix output too: it is never negative.
  EXPECT_EQ(f("{:+x} {:+#x}"_f, -1, 1), "+ffffffff +0x1");
}

struct ExpCase {
  std::string text;
  std::string want;
};

// Trailing zeros are removed from the digits and counted in the exponent, and the point is left
// out when one digit remains: 1200 gives 1.2e3, 100 gives 1e2.
TEST(Exponent, Forms) {
  const ExpCase cases[] = {
      {f("{:e}"_f, 0), "0e0"},
      {f("{:e}"_f, 1234), "1.234e3"},
      {f("{:e}"_f, 1200), "1.2e3"},
      {f("{:e}"_f, 100), "1e2"},
      {f("{:e}"_f, 10'000'000'000), "1e10"},
      {f("{:e}"_f, 12'000'000'000), "1.2e10"},
      {f("{:e}"_f, -5), "-5e0"},
      {f("{:+e}"_f, 5), "+5e0"},
      {f("{:E}"_f, 1234), "1.234E3"},
      {f("{:e}"_f, MIN<i8>), "-1.28e2"},
      {f("{:e}"_f, MAX<u64>), "1.8446744073709551615e19"},
      {f("{:e}"_f, MIN<i64>), "-9.223372036854775808e18"},
      {f("{:e}"_f, U128_MAX), "3.40282366920938463463374607431768211455e38"},
      {f("{:E}"_f, I128_MIN), "-1.70141183460469231731687303715884105728E38"},
      {f("{:e}"_f, TEN_POW_19 * TEN_POW_19), "1e38"},
  };
  // The texts were made while the table was filled. EXPECT does not stop the loop, so one run
  // reports all wrong cases.
  for (const ExpCase& c : cases) EXPECT_EQ(c.text, c.want);
}

// A carry can add a digit: 9951 with one decimal keeps 99 and drops 51, rounds to 100 and becomes
// 1.0e4 with the exponent one higher. With 40 decimals the 128-bit maximum supplies 38, and two
// zeros are added.
TEST(Exponent, PrecisionAddsZerosOrRoundsHalfUp) {
  const ExpCase cases[] = {
      {f("{:.3e}"_f, 12), "1.200e1"},
      {f("{:.2e}"_f, 0), "0.00e0"},
      {f("{:.0e}"_f, 7), "7e0"},
      {f("{:.3e}"_f, 1200), "1.200e3"},  // trailing zeros come back as padding
      {f("{:.1e}"_f, 1250), "1.3e3"},    // a tie rounds up
      {f("{:.1e}"_f, 1249), "1.2e3"},
      {f("{:.0e}"_f, 1500), "2e3"},
      {f("{:.0e}"_f, 99), "1e2"},
      {f("{:.1e}"_f, 9951), "1.0e4"},
      {f("{:.2e}"_f, 99999), "1.00e5"},
      {f("{:.1e}"_f, 1234), "1.2e3"},
      {f("{:.2e}"_f, 12351), "1.24e4"},
      {f("{:.0e}"_f, MAX<u64>), "2e19"},
      {f("{:.1e}"_f, U128_MAX), "3.4e38"},
      {f("{:.3E}"_f, I128_MIN), "-1.701E38"},
      {f("{:.40e}"_f, U128_MAX), "3.4028236692093846346337460743176821145500e38"},
  };
  for (const ExpCase& c : cases) EXPECT_EQ(c.text, c.want);
}

TEST(Exponent, PaddingWorksAsForFloats) {
  EXPECT_EQ(f("[{:8e}|{:<8e}|{:^9e}]"_f, 1200, 1200, 1200), "[   1.2e3|1.2e3   |  1.2e3  ]");
  // Zeros go between the sign and the first digit: -5e0 has four characters, so width 8 adds four.
  // Without the zero flag 1.20e1 gets two stars outside.
  EXPECT_EQ(f("[{:08e}|{:+08e}|{:*>8.2e}]"_f, -5, 5, 12), "[-00005e0|+00005e0|**1.20e1]");
}

TEST(Debug, HonoursTheHexFlags) {
  // Debug in hexadecimal also shows the bit pattern at the type's own width, so i8 -1 is ff.
  EXPECT_EQ(f("{:?} {:x?} {:X?} {:#x?} {:x?}"_f, 255, 255, 255, 255, i8{-1}), "255 ff FF 0xff ff");
  EXPECT_EQ(f("{:5?}|{:<#6X?}"_f, -3, 10), "   -3|0xA   ");
}

TEST(Debug, AtomicsPrintTheirValue) {
  // A std::atomic cannot be copied, so these reach the formatter through the reference parameters
  // of f.
  std::atomic<int> i{-7};
  std::atomic<u8> b{255};
  std::atomic<bool> flag{true};
  std::atomic<const int*> p{reinterpret_cast<const int*>(0x10)};
  EXPECT_EQ(f("{:?} {:x?} {:?} {:?}"_f, i, b, flag, p), "-7 ff true 0x10");
}

const void* const ADDRESS = reinterpret_cast<const void*>(0x1000);

TEST(Pointer, Forms) {
  EXPECT_EQ(f("{:p}"_f, ADDRESS), "0x1000");
  // `#` without a width pads with zeros to the full pointer size: the prefix and sixteen digits.
  EXPECT_EQ(f("{:#p}"_f, ADDRESS), "0x0000000000001000");
  // A given width replaces that full size but the zero padding stays: ten places minus the prefix
  // leave eight digits.
  EXPECT_EQ(f("{:#10p}"_f, ADDRESS), "0x00001000");
  EXPECT_EQ(f("{:#20p}"_f, ADDRESS), "0x000000000000001000");
  EXPECT_EQ(f("[{:10p}|{:<10p}]"_f, ADDRESS, ADDRESS), "[    0x1000|0x1000    ]");
  // Null prints as the number zero, and under `p` a char pointer prints its address, not the text
  // it points to.
  EXPECT_EQ(f("{:?} {:p}"_f, static_cast<int*>(nullptr), static_cast<const char*>(nullptr)),
            "0x0 0x0");
  EXPECT_EQ(f("{:p}"_f, reinterpret_cast<const void*>(~usize{0})), "0xffffffffffffffff");
  void (*function)() = [] {};
  // The address is not known beforehand, so the expected text is built from the same address as an
  // integer.
  EXPECT_EQ(f("{:p}"_f, function), "0x" + f("{:x}"_f, reinterpret_cast<usize>(function)));
}

TEST(Pointer, WidthAndFlagsAreRestoredOnEveryPath) {
  // The largest usize is a call number that is not reached, so that round succeeds; 0 fails the
  // first call and 3 fails once output has begun.
  for (usize fail_at : {usize(-1), usize{0}, usize{3}}) {
    Recorder r;
    r.fail_at = fail_at;
    fmt::Formatter fm(r);
    fm.set_flags(fmt::flag::ALTERNATE | fmt::flag::SIGN_PLUS);
    EXPECT_EQ(fmt::pointer_fmt_inner(0x1000, fm).is_ok(), fail_at == usize(-1));
    // The alternate form sets a width for its own use, which must be gone again after a failed
    // write too.
    EXPECT_TRUE(fm.width().is_none());
    EXPECT_EQ(fm.flags(), fmt::flag::ALTERNATE | fmt::flag::SIGN_PLUS);
  }
  Recorder r;
  fmt::Formatter fm(r);
  // A width below the six characters written cuts nothing, and the caller's value must still be
  // there afterwards.
  fm.set_width(Some(usize{3}));
  ASSERT_TRUE(fmt::pointer_fmt_inner(0x1000, fm).is_ok());
  EXPECT_EQ(r.out, "0x1000");
  EXPECT_EQ(fm.width().unwrap(), 3u);
  EXPECT_EQ(fm.flags(), 0u);
}

TEST(Radix, DigitPanicsOutOfRange) {
  EXPECT_EQ(num::LowerHex::digit(15), 'f');
  EXPECT_EQ(num::UpperHex::digit(10), 'A');
  // The statement runs in a child process, so the panic does not end the test. The message is a
  // regular expression, hence the escaped dots, and any line and column match.
  EXPECT_DEATH((void)num::LowerHex::digit(16),
               "panicked at 'number not in the range 0\\.\\.=15: 16', "
               "quon/core/fmt/num\\.hpp:[0-9]+:[0-9]+");
  // The upper bound is the base minus one, so 2 is already too large for binary.
  EXPECT_DEATH((void)num::Binary::digit(2), "'number not in the range 0\\.\\.=1: 2'");
  EXPECT_DEATH((void)num::Octal::digit(255), "'number not in the range 0\\.\\.=7: 255'");
  EXPECT_DEATH((void)num::UpperHex::digit(16), "'number not in the range 0\\.\\.=15: 16'");
}

TEST(ParseU64Into, WritesBackwardsFromThePosition) {
  struct Case {
    u64 n;
    // Position just past the last digit; writing moves down from here.
    usize start;
    const char* digits;
  };
  // Start 20 with the largest u64 is the tightest case: its twenty digits fill the buffer down to
  // index 0. The other values have different digit counts.
  const Case cases[] = {
      {0, 39, "0"},
      {12345678, 39, "12345678"},
      {10'000'000'000'000'000u, 39, "10000000000000000"},
      {MAX<u64>, 39, "18446744073709551615"},
      {MAX<u64>, 20, "18446744073709551615"},
      {9'999'999'999'999'999u, 25, "9999999999999999"},
  };
  for (const Case& c : cases) {
    u8 buf[39];
    usize curr = c.start;
    num::parse_u64_into(c.n, buf, curr);
    // curr now stands on the first digit, so start - curr is the length; it is passed along
    // because no terminator is written.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf) + curr, c.start - curr), c.digits);
  }
}

TEST(ParseU64Into, PanicsWithoutRoomForTwentyDigits) {
  u8 buf[39];
  // One below the smallest allowed position. The check does not look at the number, so even 1 with
  // its single digit panics.
  usize curr = 19;
  EXPECT_DEATH(
      num::parse_u64_into(1, buf, curr),
      "panicked at 'assertion failed: \\*curr > 19', quon/core/fmt/num\\.cpp:[0-9]+:[0-9]+");
}

}  // namespace
