/*
 * Checks integer parsing, non-zero parsing, checked conversion between integer types and the texts
 * of their errors. Most parsing tests go through one path: parse hands the text to from_str_radix,
 * and outcome turns the result into a decimal string or an error name, so that one table can serve
 * types of any width. Limit tests build their own input, with to_radix writing a type's extreme
 * value in a given radix and bump raising its magnitude by one. Expected values at the limits
 * therefore rest on these two helpers, with a few 128-bit literals as an independent check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quon/core/num/parse.hpp"
#include "quon/core/num/try_from.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace num = quon::core::num;
using num::IntErrorKind;
using num::ParseIntError;

namespace {

// The size is passed along, so text with a NUL byte inside reaches the parser whole.
Str str(const std::string& s) { return Str::from_utf8_unchecked(s.data(), s.size()); }
std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

// The digits of `v` in `radix`, with a sign.
template <class T>
std::string to_radix(T v, u32 radix) {
  bool negative = v < 0;
  // The negation happens in the unsigned type because the minimum has no positive counterpart: for
  // i8, -128 becomes 128, which u8 can hold.
  num::Unsigned<T> m = negative ? num::Unsigned<T>(0) - static_cast<num::Unsigned<T>>(v)
                                : static_cast<num::Unsigned<T>>(v);
  std::string digits;
  // The body runs at least once, so zero gives "0" rather than an empty string.
  do {
    digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[m % radix]);
    m /= radix;
  } while (m != 0);
  return negative ? "-" + digits : digits;
}

// The outcome as text, so one table covers every width: the value in
// decimal, or the error kind's name.
template <class T>
std::string outcome(Result<T, ParseIntError> r) {
  if (r.is_err()) return text(format("{:?}"_f, r.unwrap_err_unchecked().kind()));
  // to_radix also handles the 128-bit types, for which std::to_string has no overload.
  return to_radix(r.unwrap_unchecked(), 10);
}
template <class T>
std::string parse(const std::string& s, u32 radix = 10) {
  return outcome(num::from_str_radix<T>(str(s), radix));
}
// One more in magnitude than the digits say: "255" -> "256", "-zz" -> "-100".
std::string bump(std::string s, u32 radix) {
  const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
  usize i = s.size();
  // Carries from right to left and stops at a minus sign. "299" turns both nines into zeros and
  // then raises the 2, giving "300".
  while (i > 0 && s[i - 1] != '-') {
    usize d = alphabet.find(s[i - 1]);
    if (d + 1 < radix) {
      s[i - 1] = alphabet[d + 1];
      return s;
    }
    s[--i] = '0';
  }
  // Reached when each digit was the highest of its radix. i then points just after the sign, if
  // there is one, so the new 1 lands in front of the digits.
  s.insert(i, "1");
  return s;
}

TEST(FromStrRadix, ErrorKindsInOrder) {
  struct Case {
    const char* text;
    const char* u8_outcome;
    const char* i8_outcome;
  } cases[] = {
      {"", "Empty", "Empty"},
      {"+", "InvalidDigit", "InvalidDigit"},
      {"-", "InvalidDigit", "InvalidDigit"},
      {"+5", "5", "5"},
      {"-5", "InvalidDigit", "-5"},
      {"-0", "InvalidDigit", "0"},
      {" 5", "InvalidDigit", "InvalidDigit"},
      {"5 ", "InvalidDigit", "InvalidDigit"},
      {"++5", "InvalidDigit", "InvalidDigit"},
      {"+-5", "InvalidDigit", "InvalidDigit"},
      {"--5", "InvalidDigit", "InvalidDigit"},
      {"127", "127", "127"},
      {"128", "128", "PosOverflow"},
      {"-128", "InvalidDigit", "-128"},
      {"-129", "InvalidDigit", "NegOverflow"},
      {"255", "255", "PosOverflow"},
      {"256", "PosOverflow", "PosOverflow"},
      // The third digit overflows before "z" is reached...
      {"999z", "PosOverflow", "PosOverflow"},
      {"-999z", "InvalidDigit", "NegOverflow"},
      // ...but a bad digit is reported before the overflow it would cause.
      {"99z", "InvalidDigit", "InvalidDigit"},
      {"0000000000000000000000255", "255", "PosOverflow"},
      {"-00000000000000000000128", "InvalidDigit", "-128"},
      {"1a", "InvalidDigit", "InvalidDigit"},
      {"١٢", "InvalidDigit", "InvalidDigit"},  // Arabic-Indic digits
      {"１", "InvalidDigit", "InvalidDigit"},  // fullwidth digit
      {"1é", "InvalidDigit", "InvalidDigit"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse<u8>(c.text), c.u8_outcome) << c.text;
    EXPECT_EQ(parse<i8>(c.text), c.i8_outcome) << c.text;
  }
  // The explicit length keeps the NUL, which has to be rejected and not taken as the end of the
  // text.
  EXPECT_EQ(parse<u32>(std::string("1\0", 2)), "InvalidDigit");
  EXPECT_EQ(parse<u32>(std::string("\0", 1)), "InvalidDigit");
  // The literal is split because "\01" would be read as a single octal escape. The text is three
  // bytes: a minus, a NUL and a 1.
  EXPECT_EQ(parse<i64>(std::string("-\0"
                                   "1",
                                   3)),
            "InvalidDigit");
}

TEST(FromStrRadix, DigitsOfEveryRadix) {
  EXPECT_EQ(parse<u32>("zz", 36), "1295");
  EXPECT_EQ(parse<u32>("ZZ", 36), "1295");
  EXPECT_EQ(parse<u32>("Zz", 36), "1295");
  EXPECT_EQ(parse<u8>("fF", 16), "255");
  EXPECT_EQ(parse<u8>("g", 16), "InvalidDigit");
  EXPECT_EQ(parse<u8>("101", 2), "5");
  EXPECT_EQ(parse<u8>("102", 2), "InvalidDigit");
  EXPECT_EQ(parse<u8>("a", 10), "InvalidDigit");
  // The same letter is a digit or not depending on the radix: a is worth 10, so it needs at least
  // radix 11.
  EXPECT_EQ(parse<u8>("a", 11), "10");
  EXPECT_EQ(parse<u8>("b", 11), "InvalidDigit");
  EXPECT_EQ(parse<i8>("-f", 17), "-15");
  EXPECT_EQ(parse<i8>("7f", 16), "127");
  EXPECT_EQ(parse<i8>("80", 16), "PosOverflow");
  EXPECT_EQ(parse<i8>("-80", 16), "-128");
  // The bytes around the digit and letter ranges are no digits.
  for (const char* s : {"/", ":", "@", "[", "`", "{", "\x7f"})
    EXPECT_EQ(parse<u8>(s, 36), "InvalidDigit") << s;
  // A "0x" prefix gets no special treatment, not even in radix 16, where x is simply a bad digit.
  EXPECT_EQ(parse<u64>("0x10", 16), "InvalidDigit");
  // In radix 36 x is worth 33, so this is 33 * 1296 + 36 = 42804.
  EXPECT_EQ(parse<u64>("0x10", 36), "42804");
}

// Each type's limits, and one past them, in several radixes.
template <class T>
void check_limits() {
  // Covers powers of two as well as other radixes, where a type's limit does not fall on a digit
  // boundary.
  for (u32 radix : {2u, 3u, 7u, 10u, 16u, 17u, 36u}) {
    std::string max = to_radix(num::MAX<T>, radix);
    std::string min = to_radix(num::MIN<T>, radix);
    EXPECT_EQ(parse<T>(max, radix), to_radix(num::MAX<T>, 10)) << max;
    EXPECT_EQ(parse<T>(min, radix), to_radix(num::MIN<T>, 10)) << min;
    EXPECT_EQ(parse<T>(bump(max, radix), radix), "PosOverflow") << max;
    // An unsigned minimum is 0, and bumping it gives "1", an ordinary valid number.
    if (num::IS_SIGNED<T>) {
      EXPECT_EQ(parse<T>(bump(min, radix), radix), "NegOverflow") << min;
    }
    // The extra zero multiplies the maximum by the radix, so the overflow comes from the last
    // digit.
    EXPECT_EQ(parse<T>("+" + max + "0", radix), "PosOverflow") << max;
    // The digits before "$" still fit, so the bad digit is what gets reported.
    EXPECT_EQ(parse<T>(max + "$", radix), "InvalidDigit") << max;
    // 200 zeros in front must leave the result as it was, however narrow the type.
    EXPECT_EQ(parse<T>(std::string(200, '0') + max, radix), parse<T>(max, radix));
  }
}

TEST(FromStrRadix, LimitsOfEveryWidth) {
  check_limits<u8>();
  check_limits<u16>();
  check_limits<u32>();
  check_limits<u64>();
  check_limits<u128>();
  check_limits<i8>();
  check_limits<i16>();
  check_limits<i32>();
  check_limits<i64>();
  check_limits<i128>();
  // 2^128 - 1 and, below, -2^127, written out by hand so that they do not depend on to_radix for
  // the input.
  EXPECT_EQ(parse<u128>("340282366920938463463374607431768211455"),
            "340282366920938463463374607431768211455");
  EXPECT_EQ(parse<i128>("-170141183460469231731687303715884105728"),
            "-170141183460469231731687303715884105728");
  // 2^64, one more than a 64-bit usize can hold.
  EXPECT_EQ(parse<usize>("18446744073709551616"), "PosOverflow");
}

TEST(FromStrRadix, ThousandsOfDigits) {
  EXPECT_EQ(parse<u8>(std::string(5000, '0') + "1"), "1");
  EXPECT_EQ(parse<i64>("-" + std::string(5000, '0')), "0");
  // Overflow has to be noticed partway through and stay an error, however many digits follow.
  EXPECT_EQ(parse<u64>("1" + std::string(5000, '0')), "PosOverflow");
  // The tenth 9 already goes below the i32 minimum, so the "z" at the end is never reached.
  EXPECT_EQ(parse<i32>("-" + std::string(5000, '9') + "z"), "NegOverflow");
  EXPECT_EQ(parse<u128>(std::string(5000, '0') + "z"), "InvalidDigit");
}

TEST(FromStrRadix, RadixOutsideTwoToThirtySixPanics) {
  EXPECT_DEATH((void)num::from_str_radix<u8>("1", 37),
               "panicked at 'from_str_radix_int: must lie in the range `\\[2, 36\\]` - found 37', "
               "quon/core/num/from_str_radix.cpp:");
  // The radix is checked before the text: an empty string panics here instead of giving Empty.
  EXPECT_DEATH((void)num::from_str_radix<i64>("", 1), "- found 1'");
  EXPECT_DEATH((void)num::from_str_radix<u128>("1", 0), "- found 0'");
}

TEST(ParseNonZero, ZeroIsAnError) {
  EXPECT_EQ(num::parse<num::NonZeroU8>("5").unwrap().get(), 5);
  EXPECT_EQ(num::parse<num::NonZeroI128>("-7").unwrap().get(), -7);
  EXPECT_EQ(num::parse<num::NonZeroUsize>("18446744073709551615").unwrap().get(),
            18446744073709551615u);
  // Zero is judged by value, so extra zeros or a plus sign make no difference.
  for (const char* s : {"0", "00", "+0"})
    EXPECT_EQ(num::parse<num::NonZeroU32>(str(s)).unwrap_err().kind(), IntErrorKind::Zero) << s;
  // The signed type accepts the minus, so "-0" parses to 0 and is then refused as zero.
  EXPECT_EQ(num::parse<num::NonZeroI8>("-0").unwrap_err().kind(), IntErrorKind::Zero);
  // Ordinary parse errors come through unchanged, and Zero is used just for text that parses to 0.
  EXPECT_EQ(num::parse<num::NonZeroU8>("").unwrap_err().kind(), IntErrorKind::Empty);
  EXPECT_EQ(num::parse<num::NonZeroU8>("256").unwrap_err().kind(), IntErrorKind::PosOverflow);
  EXPECT_EQ(num::parse<num::NonZeroI16>("x").unwrap_err().kind(), IntErrorKind::InvalidDigit);

  EXPECT_TRUE(num::NonZeroU16::try_new(0).is_none());
  EXPECT_EQ(num::NonZeroU16::try_new(3).unwrap().get(), 3);
  EXPECT_LT(num::NonZeroI32::new_unchecked(-1), num::NonZeroI32::new_unchecked(1));
  // Width and alignment reach the number inside, and the debug form shows it without a wrapper
  // name.
  EXPECT_EQ(text(format("{:>4}|{:?}"_f, num::NonZeroU8::new_unchecked(42),
                        num::NonZeroI64::new_unchecked(-9))),
            "  42|-9");
}

TEST(TryFrom, RangeChecked) {
  EXPECT_EQ(num::try_from<u8>(255).unwrap(), 255);
  EXPECT_TRUE(num::try_from<u8>(256).is_err());
  EXPECT_TRUE(num::try_from<u8>(-1).is_err());
  EXPECT_EQ(num::try_from<i8>(-128).unwrap(), -128);
  EXPECT_TRUE(num::try_from<i8>(u64(128)).is_err());
  // A plain cast would turn -1 into 2^64 - 1, so the sign must be looked at before the width.
  EXPECT_TRUE(num::try_from<u64>(i64(-1)).is_err());
  // 2^63 - 1 is the last value that fits i64, and the next line tries 2^63.
  EXPECT_EQ(num::try_from<i64>(u128(9223372036854775807)).unwrap(), 9223372036854775807);
  EXPECT_TRUE(num::try_from<i64>(u128(9223372036854775808u)).is_err());
  EXPECT_EQ(num::try_from<u128>(i8(5)).unwrap(), 5u);
  EXPECT_TRUE(num::try_from<i128>(num::MAX<u128>).is_err());
  // Also requires the conversion to work at compile time.
  static_assert(num::try_from<u16>(65535u).is_ok());
}

TEST(IntErrors, DisplayAndDebugTexts) {
  struct Case {
    IntErrorKind kind;
    const char* name;
    const char* message;
  } cases[] = {
      {IntErrorKind::Empty, "Empty", "cannot parse integer from empty string"},
      {IntErrorKind::InvalidDigit, "InvalidDigit", "invalid digit found in string"},
      {IntErrorKind::PosOverflow, "PosOverflow", "number too large to fit in target type"},
      {IntErrorKind::NegOverflow, "NegOverflow", "number too small to fit in target type"},
      {IntErrorKind::Zero, "Zero", "number would be zero for non-zero type"},
  };
  for (const Case& c : cases) {
    ParseIntError e(c.kind);
    EXPECT_EQ(text(format("{}"_f, e)), c.message);
    EXPECT_EQ(std::string(e.description().as_chars(), e.description().len()), c.message);
    EXPECT_EQ(text(format("{:?}"_f, c.kind)), c.name);
    EXPECT_EQ(text(format("{:?}"_f, e)), std::string("ParseIntError { kind: ") + c.name + " }");
    EXPECT_EQ(text(format("{:#?}"_f, e)),
              std::string("ParseIntError {\n    kind: ") + c.name + ",\n}");
  }
  // The precision cuts the message to its first 7 characters, "invalid". The remaining 26 columns
  // are split into 13 on each side.
  EXPECT_EQ(text(format("[{:^33.7}]"_f, ParseIntError(IntErrorKind::InvalidDigit))),
            "[             invalid             ]");
  // Pins the enumerator's numeric value, so adding or moving a kind ahead of Zero will fail here.
  EXPECT_EQ(static_cast<int>(IntErrorKind::Zero), 4);

  num::TryFromIntError t = num::try_from<u8>(1000).unwrap_err();
  EXPECT_EQ(text(format("{}"_f, t)), "out of range integral type conversion attempted");
  // The message has 47 characters, so a width of 50 adds three spaces.
  EXPECT_EQ(text(format("{:<50}|"_f, t)), "out of range integral type conversion attempted   |");
  // The error carries no details. The inner pair of parentheses is its empty payload.
  EXPECT_EQ(text(format("{:?}"_f, t)), "TryFromIntError(())");
  EXPECT_EQ(text(format("{:#?}"_f, t)), "TryFromIntError(\n    (),\n)");
}

}  // namespace
