// Integer formatting against the C++ and C libraries on many random values
// of every width: decimal and the radixes against std::to_chars, exponent
// form with a precision against snprintf's "%.*e". The shortcuts for default
// options against the general padding path, call by call.
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <random>
#include <vector>

#include "core/fmt/support.hpp"

using namespace fmt_test;

namespace {

constexpr int ROUNDS = 20000;

// Random bits with a random length, so that every magnitude is well covered.
template <class U>
U random_bits(std::mt19937_64& rng) {
  constexpr unsigned BITS = sizeof(U) * 8;
  u128 wide = (u128(rng()) << 64) | rng();
  // The length runs from 0 to BITS inclusive, so zero and values with the top bit set both turn
  // up.
  unsigned keep = static_cast<unsigned>(rng() % (BITS + 1));
  // A length of 3 gives the mask 7. A full 128 bits skips the mask, because shifting by the whole
  // width is undefined.
  if (keep < 128) wide &= (u128(1) << keep) - 1;
  return static_cast<U>(wide);
}

template <class U>
std::string to_chars(U v, int base) {
  char buf[130];
  auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  // std::to_chars writes no terminator, so the end of the text is taken from the pointer it
  // returns.
  return std::string(buf, r.ptr);
}

// 128-bit values, through general 128-bit division into 64-bit chunks.
std::string decimal128(u128 v) {
  // This is ten to the 19, the largest power of ten below 2^64, so a remainder fits in a u64.
  constexpr u64 CHUNK = 10'000'000'000'000'000'000u;
  std::string out;
  // The test comes after the body so that zero still gives one digit.
  do {
    std::string digits = to_chars(static_cast<u64>(v % CHUNK), 10);
    v /= CHUNK;
    // Inner chunks must keep their leading zeros. For ten to the 19 plus 7 the first remainder is
    // 7, which gets eighteen zeros before the 1 goes in front. The top chunk is left as it is,
    // since v has been divided down to zero by then.
    if (v != 0) digits.insert(0, 19 - digits.size(), '0');
    out.insert(0, digits);
  } while (v != 0);
  return out;
}
std::string radix128(u128 v, int base) {
  std::string out;
  do {
    // Remainders come out lowest digit first, so each new one is put in front.
    out.insert(out.begin(), "0123456789abcdef"[static_cast<unsigned>(v % base)]);
    v /= base;
  } while (v != 0);
  return out;
}

template <class T>
void check_width() {
  using U = quon::core::fmt::num::Unsigned<T>;
  // The seed depends on the size and on whether T is signed, so the types draw different values
  // and a failure can be repeated.
  std::mt19937_64 rng(sizeof(T) * 977 + (T(-1) < T(0)));
  for (int i = 0; i < ROUNDS; ++i) {
    // The unsigned bits are kept beside the typed value: decimal output depends on the sign, radix
    // output on the bit pattern.
    U bits = random_bits<U>(rng);
    T v = static_cast<T>(bits);
    std::string want;
    if constexpr (sizeof(T) == 16) {
      bool negative = T(-1) < T(0) && (bits >> 127) != 0;
      // Subtracting in the unsigned type gives the magnitude of the minimum as well, where
      // negating the signed value would overflow.
      want = negative ? "-" + decimal128(U(0) - bits) : decimal128(bits);
    } else {
      want = to_chars(v, 10);
    }
    ASSERT_EQ(str(format("{}"_f, v)), want);
    for (int base : {2, 8, 16}) {
      // Converting from the unsigned bits avoids sign extension: i8 -1 is compared as 255, not as
      // 64 one bits.
      std::string digits =
          sizeof(T) == 16 ? radix128(bits, base) : to_chars(static_cast<u64>(bits), base);
      // A format string is fixed at compile time, so the base picks one of three literals.
      std::string got = base == 2   ? str(format("{:b}"_f, v))
                        : base == 8 ? str(format("{:o}"_f, v))
                                    : str(format("{:x}"_f, v));
      ASSERT_EQ(got, digits) << "base " << base;
    }
  }
}

TEST(NumDifferential, DecimalAndRadixesOfEveryWidth) {
  check_width<i8>();
  check_width<u8>();
  check_width<i16>();
  check_width<u16>();
  check_width<i32>();
  check_width<u32>();
  check_width<i64>();
  check_width<u64>();
  check_width<i128>();
  check_width<u128>();
}

// An integer whose digits come from the reference renderers above and go
// through the general `pad_integral`, with no shortcut.
template <class T>
struct General {
  T v;
};

template <class T>
std::string magnitude_digits(T v, int base) {
  using U = quon::core::fmt::num::Unsigned<T>;
  U bits = static_cast<U>(v);
  // Decimal alone drops the sign here; the other bases print the two's complement pattern. For i8
  // -128 bits is 128, and 0 - 128 stored back into the unsigned byte is 128 again.
  if (base == 10 && T(-1) < T(0) && v < 0) bits = U(0) - bits;
  if constexpr (sizeof(T) == 16)
    return base == 10 ? decimal128(bits) : radix128(bits, base);
  else
    return to_chars(static_cast<u64>(bits), base);
}

template <class T>
fmt::Result pad_general(const General<T>& g, fmt::Formatter& f, int base, Str prefix,
                        bool upper = false) {
  std::string digits = magnitude_digits(g.v, base);
  // This touches the digits alone, so the prefix keeps its small x in uppercase output.
  if (upper)
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A radix number counts as non-negative whatever its sign bit, so no minus sign appears before
  // its bit pattern.
  bool nonneg = base != 10 || !(T(-1) < T(0) && g.v < 0);
  return f.pad_integral_with_options(nonneg, prefix,
                                     Str::from_utf8_unchecked(digits.data(), digits.size()));
}

}  // namespace

// These specializations give the reference type a base and prefix for each trait, so that one
// format string can be run on a plain value and on its wrapped copy. They must be declared before
// the checks that use them.
template <class T>
struct quon::core::fmt::Display<General<T>> {
  static Result fmt(const General<T>& g, Formatter& f) { return pad_general(g, f, 10, ""); }
};
template <class T>
struct quon::core::fmt::LowerHex<General<T>> {
  static Result fmt(const General<T>& g, Formatter& f) { return pad_general(g, f, 16, "0x"); }
};
template <class T>
struct quon::core::fmt::UpperHex<General<T>> {
  static Result fmt(const General<T>& g, Formatter& f) { return pad_general(g, f, 16, "0x", true); }
};
template <class T>
struct quon::core::fmt::Binary<General<T>> {
  static Result fmt(const General<T>& g, Formatter& f) { return pad_general(g, f, 2, "0b"); }
};
template <class T>
struct quon::core::fmt::Octal<General<T>> {
  static Result fmt(const General<T>& g, Formatter& f) { return pad_general(g, f, 8, "0o"); }
};

namespace {

// Runs one spec on the value and on its reference; the sink must see the same
// calls.
template <class F, class T>
void same_calls(F format_string, T v) {
  Recorder ours, reference;
  ASSERT_TRUE(fmt::write(ours, format_string, v).is_ok());
  ASSERT_TRUE(fmt::write(reference, format_string, General<T>{v}).is_ok());
  // Comparing calls is stricter than comparing text: the same characters split into different
  // writes would fail here.
  ASSERT_EQ(ours.calls, reference.calls) << reference.out;
  ASSERT_EQ(ours.out, reference.out);
}

template <class T>
void check_specs() {
  using U = quon::core::fmt::num::Unsigned<T>;
  std::mt19937_64 rng(sizeof(T) * 31 + (T(-1) < T(0)));
  // The shift is 1 for a signed type and 0 for an unsigned one: 255 >> 1 = 127 for i8, and 255 for
  // u8.
  const T max = static_cast<T>(U(-1) >> (T(-1) < T(0)));
  // Inverting the bits of the maximum gives the minimum: -128 for i8 and 0 for u8.
  const T min = static_cast<T>(~static_cast<U>(max));
  // For unsigned types the negative entries wrap to large values; -1 then repeats the maximum,
  // which does no harm.
  std::vector<T> values = {T(0), T(1), T(-1), min, max, T(42), static_cast<T>(-42), T(99), T(100)};
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<T>(random_bits<U>(rng)));
  for (T v : values) {
    same_calls("{}"_f, v);
    same_calls("{:+}"_f, v);
    same_calls("{:05}"_f, v);
    same_calls("{:+05}"_f, v);
    same_calls("{:<6}"_f, v);
    same_calls("{:*^7}"_f, v);
    // The longest decimal is the i128 minimum with a sign and 39 digits, so width 41 leaves at
    // least one fill for any value.
    same_calls("{:>41}"_f, v);
    same_calls("{:#}"_f, v);
    same_calls("{:x}"_f, v);
    same_calls("{:#x}"_f, v);
    same_calls("{:#010x}"_f, v);
    same_calls("{:X}"_f, v);
    same_calls("{:b}"_f, v);
    same_calls("{:#b}"_f, v);
    same_calls("{:o}"_f, v);
    same_calls("{:+#o}"_f, v);
  }
}

TEST(NumDifferential, ShortcutsForDefaultOptionsMatchTheGeneralPath) {
  check_specs<i8>();
  check_specs<u8>();
  check_specs<i16>();
  check_specs<u16>();
  check_specs<i32>();
  check_specs<u32>();
  check_specs<i64>();
  check_specs<u64>();
  check_specs<i128>();
  check_specs<u128>();
}

// snprintf rounds exact ties to even where we round them up, so ties are
// left out: values below 2^53 are exact doubles, which makes the rest exact.
TEST(NumDifferential, ExponentWithPrecisionAgainstSnprintf) {
  std::mt19937_64 rng(53);
  for (int i = 0; i < ROUNDS; ++i) {
    // Dropping 11 of 64 bits leaves at most 53, which a double holds exactly.
    u64 n = random_bits<u64>(rng) >> 11;
    usize precision = rng() % 18;
    std::string digits = to_chars(n, 10);
    // The first digit and `precision` more are kept, and the rest decides the rounding. 1250 with
    // precision 1 drops "50", a tie, and is skipped; 1251 drops "51" and is tested.
    if (digits.size() > precision + 1) {
      std::string dropped = digits.substr(precision + 1);
      if (dropped[0] == '5' && dropped.find_first_not_of('0', 1) == std::string::npos) continue;
    }
    // The longest text has a digit, a point, 17 decimals and a four-character exponent, 23
    // characters in all.
    char c[64];
    std::snprintf(c, sizeof c, "%.*e", static_cast<int>(precision), static_cast<double>(n));
    // "1.50e+03" -> "1.50e3"
    std::string want(c);
    usize e = want.find('e');
    // atoi reads "+03" as 3, and printing that number again removes the plus sign and the leading
    // zero.
    int exponent = std::atoi(want.c_str() + e + 1);
    want = want.substr(0, e + 1) + std::to_string(exponent);
    ASSERT_EQ(str(format("{:.*e}"_f, precision, n)), want) << n << " precision " << precision;
  }
}

}  // namespace
