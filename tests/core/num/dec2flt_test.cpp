/*
 * Checks decimal-to-float parsing against fixed expected values, first through the whole parser
 * and then one stage at a time. Small helpers turn a std::string into the Str or byte slice that
 * the parser takes, and reduce results to bits, text or an error kind that can be compared. The
 * stage tests feed hand-built inputs straight to the digit scanner, the exact fast path, the
 * 128-bit power-of-five product and the arbitrary-length Decimal, so a failure there points at one
 * stage. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "quon/core/num/dec2flt.hpp"
#include "quon/core/num/dec2flt/decimal.hpp"
#include "quon/core/num/dec2flt/lemire.hpp"
#include "quon/core/num/dec2flt/number.hpp"
#include "quon/core/num/dec2flt/parse.hpp"
#include "quon/core/num/dec2flt/table.hpp"
#include "quon/core/num/parse.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace num = quon::core::num;
namespace d2f = quon::core::num::dec2flt;
using d2f::Decimal;
using d2f::FloatErrorKind;
using d2f::Number;

namespace {

// The length comes from size(), not from a terminator, so NUL bytes inside a test string reach the
// parser.
Str str(const std::string& s) { return Str::from_utf8_unchecked(s.data(), s.size()); }
template <class T>
Option<T> some(T value) {
  // The return type turns Some(value) into a concrete Option<T>, which gives EXPECT_EQ the same
  // type on both sides.
  return Some(value);
}
// Goes through the generic num::parse entry point, unlike error_of, which calls dec2flt directly.
// It unwraps, so use it only for text that must parse.
template <class F>
F parsed(const std::string& s) {
  return num::parse<F>(str(s)).unwrap();
}
// For the stages that take raw bytes. The slice is built from the string's own pointer, so a
// temporary argument is good only until the end of the full expression.
Slice<const u8> bytes(const std::string& s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size());
}
std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

// Comparing bit patterns tells 0.0 from -0.0, which == treats as equal.
u64 bits(double d) {
  u64 b;
  std::memcpy(&b, &d, 8);
  return b;
}

// None means the text parsed, so an unexpectedly accepted literal shows up as a mismatch with the
// expected kind.
template <class F>
Option<FloatErrorKind> error_of(const std::string& s) {
  auto r = d2f::dec2flt<F>(str(s));
  if (r.is_ok()) return None;
  return Some(r.unwrap_err_unchecked().kind());
}

// Empty is reserved for zero-length text; a lone sign, point or NUL is Invalid. The strings
// holding NUL pass an explicit length, since construction from a plain literal would stop at the
// NUL, and "\0" "1" is split so that the 1 does not join the octal escape.
TEST(Dec2flt, RejectsWhatIsNotALiteral) {
  EXPECT_EQ(error_of<double>(""), some(FloatErrorKind::Empty));
  EXPECT_EQ(error_of<float>(""), some(FloatErrorKind::Empty));
  // clang-format off
  const std::string invalid[] = {
      "+", "-", " 1", "1 ", "\t1", "1x", "x1", "1..2", "1.2.3", "1e5e5", "1e5.5", "--1", "+-1",
      "-+1", "1_000", "1,5", "0x10", "0x1p3", "nan(1)", "infinit", "nan1", "Infinityx",
      "inf inity", "e5", ".", "1e", "1e+", "1e-", ".e1", "+.", "-.e", "in", "na", "+inf+",
      std::string("1\0", 2), std::string("\0", 1), std::string("1.5\0", 4),
      std::string("\0" "1", 2), "١", "１.５", "1.５", "∞", "1e١", "²"};
  // clang-format on
  for (const std::string& s : invalid) {
    EXPECT_EQ(error_of<double>(s), some(FloatErrorKind::Invalid)) << s;
    EXPECT_EQ(error_of<float>(s), some(FloatErrorKind::Invalid)) << s;
  }
}

// clang-format off
TEST(Dec2flt, AcceptsEveryLiteralForm) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"1.", 1.0},        {".5", 0.5},        {"1e5", 1e5},         {"1E+5", 1e5},
               {"1e-5", 1e-5},     {"+.5e-3", 5e-4},   {"00001.5000", 1.5},  {"-2.25", -2.25},
               // clang-format on
               {"0e999999999", 0},
               {"1e999999999", INFINITY},
               {"1e-999999999", 0},
               {"-1e999999999", -INFINITY},
               {"123456789012345678901234567890", 1.2345678901234568e29}};
  for (const Case& c : cases) {
    // Bits rather than ==, so that a zero mantissa with a huge exponent must give +0.0 and not
    // -0.0.
    EXPECT_EQ(bits(parsed<double>(c.text)), bits(c.value)) << c.text;
  }
  EXPECT_TRUE(std::signbit(parsed<double>("-0")));
  EXPECT_TRUE(std::signbit(parsed<float>("-0.0e-7")));
  // 16777217 is 2^24 + 1. Floats are 2 apart there, so it lies halfway between 16777216 and
  // 16777218, and the even mantissa wins.
  EXPECT_EQ(parsed<float>("16777217"), 16777216.0f);  // tie to even
  // Halfway between the largest float and 2^128 is 3.40282356779733661637...e38.
  EXPECT_EQ(parsed<float>("3.4028235677973366e38"), 3.4028235e38f);
  // One unit more in the last digit puts the literal above that halfway point, so it overflows to
  // infinity while the previous one still rounds down.
  EXPECT_EQ(parsed<float>("3.4028235677973367e38"), INFINITY);
}

TEST(Dec2flt, SpecialValuesInAnyCase) {
  for (const char* s : {"inf", "INF", "Infinity", "iNfInItY", "+inf"})
    EXPECT_EQ(parsed<double>(s), INFINITY) << s;
  EXPECT_EQ(parsed<float>("-infinity"), -INFINITY);
  for (const char* s : {"nan", "NaN", "NAN", "+nan"}) {
    // NaN is unequal to itself, so the class and the sign are checked separately.
    double v = parsed<double>(s);
    EXPECT_TRUE(std::isnan(v) && !std::signbit(v)) << s;
  }
  float v = parsed<float>("-nan");
  EXPECT_TRUE(std::isnan(v) && std::signbit(v));
  // The result is the number of bytes matched: 8 for the full word, otherwise 3 for just "inf". A
  // partial tail such as "infinit" counts for nothing beyond the 3, and trailing bytes are left
  // uncounted, so the caller must compare the count with the length to reject them.
  EXPECT_EQ(d2f::parse::parse_inf_rest(bytes("infinity")), 8u);
  EXPECT_EQ(d2f::parse::parse_inf_rest(bytes("INFINITYX")), 8u);
  EXPECT_EQ(d2f::parse::parse_inf_rest(bytes("infinit")), 3u);
  EXPECT_EQ(d2f::parse::parse_inf_rest(bytes("infinite")), 3u);
}

// Thousands of digits, with and without an exponent that cancels them: the
// value is exact however long the text, even past the exponent's saturation.
TEST(Dec2flt, VeryLongTexts) {
  std::string zeros(5000, '0');
  EXPECT_EQ(parsed<double>(zeros + "1.5" + zeros), 1.5);
  // The 1 stands 5001 places after the point, so e5001 brings it back to exactly 1.0.
  EXPECT_EQ(parsed<double>("0." + zeros + "1e5001"), 1.0);
  EXPECT_EQ(parsed<double>("1" + zeros + "e-5000"), 1.0);
  EXPECT_EQ(parsed<double>("0." + zeros), 0.0);
  std::string many(700000, '0');
  EXPECT_EQ(parsed<double>("0." + many + "1e700001"), 1.0);
  // 10^700000 * 10^-700001 = 0.1: the digit count and the written exponent must be combined before
  // either is judged out of range.
  EXPECT_EQ(parsed<float>("1" + many + "e-700001"), 0.1f);
  EXPECT_EQ(parsed<double>("1" + many), INFINITY);
  EXPECT_EQ(parsed<double>("0." + many + "1"), 0.0);
  // Just above a tie, decided by a digit thousands of places in.
  EXPECT_EQ(parsed<double>("9007199254740993." + zeros + "1"), 9007199254740994.0);
  // 9007199254740993 is 2^53 + 1, a tie between ...992 and ...994. Zeros alone leave it a tie,
  // which goes to the even ...992; the trailing 1 in the previous case breaks it upwards.
  EXPECT_EQ(parsed<double>("9007199254740993." + zeros), 9007199254740992.0);
  EXPECT_EQ(error_of<double>("1." + zeros + "x"), some(FloatErrorKind::Invalid));
}

// A Number lists exponent, mantissa, negative and many_digits, and stands for mantissa *
// 10^exponent. In "12.5e3" one digit follows the point, so the exponent is 3 - 1 = 2. Leading
// zeros do not use up the 19 mantissa digits: "0.00001234...e3" has 4 zeros and 19 kept digits
// after the point, giving 3 - 23 = -20. The huge exponent is cut to 99999, still far outside any
// float's range.
TEST(ParseNumber, SplitsMantissaAndExponent) {
  struct Case {
    const char* text;
    Option<Number> number;
  } cases[] = {
      {"12.5e3", some(Number{2, 125, false, false})},
      {"1.", some(Number{0, 1, false, false})},
      {".5", some(Number{-1, 5, false, false})},
      {"1E+5", some(Number{5, 1, false, false})},
      {"1e-5", some(Number{-5, 1, false, false})},
      {"0.000000000000000000000000001", some(Number{-27, 1, false, false})},
      {"1234567890123456789", some(Number{0, 1234567890123456789, false, false})},
      // 25 significant digits: the first 19, scaled by the other six.
      {"1234567890123456789012345", some(Number{6, 1234567890123456789, false, true})},
      {"1234567890.123456789012345", some(Number{-9, 1234567890123456789, false, true})},
      {"0.00001234567890123456789012345e3", some(Number{-20, 1234567890123456789, false, true})},
      {"1e999999999", some(Number{99999, 1, false, false})},
      {"1_000", None},
      {"e5", None},
      {".", None},
      {"1e", None},
      {"1e+", None},
      {"", None},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(d2f::parse::parse_number(bytes(c.text), false) == c.number) << c.text;
  }
  // The sign is not read from the text here; it arrives as the second argument and is copied into
  // the result.
  EXPECT_TRUE(d2f::parse::parse_number(bytes("7"), true) == some(Number{0, 7, true, false}));
  EXPECT_EQ(text(format("{:?}"_f, Number{-2, 125, true, false})),
            "Number { exponent: -2, mantissa: 125, negative: true, many_digits: false }");
}

TEST(ParseNumber, EightDigitBlocks) {
  for (u64 v : {0ull, 1ull, 12345678ull, 99999999ull, 10000000ull, 87654321ull}) {
    char digits[9];
    // Zero padding keeps small values at exactly eight digits, the width read_u64 loads; the ninth
    // byte holds the terminator.
    std::snprintf(digits, sizeof digits, "%08llu", static_cast<unsigned long long>(v));
    u64 word = d2f::common::read_u64(reinterpret_cast<const u8*>(digits));
    EXPECT_TRUE(d2f::common::is_8digits(word)) << digits;
    EXPECT_EQ(d2f::common::parse_8digits(word), v) << digits;
  }
  // '/' and ':' are the ASCII neighbours of '0' and '9', so they catch a range check that is off
  // by one. "\xff" tries a byte with its high bit set, and is split from the digits so that the
  // hex escape does not absorb them.
  for (const char* s : {"1234567/", "1234567:", "a2345678", "1234 678",
                        "\xff"
                        "2345678"})
    EXPECT_FALSE(d2f::common::is_8digits(d2f::common::read_u64(reinterpret_cast<const u8*>(s))))
        << s;
}

TEST(Decimal, RoundsTiesToEven) {
  auto rounded = [](const char* s) { return d2f::decimal::parse_decimal(bytes(s)).round(); };
  EXPECT_EQ(rounded("2.5"), 2u);
  EXPECT_EQ(rounded("3.5"), 4u);
  EXPECT_EQ(rounded("2.50000000001"), 3u);
  EXPECT_EQ(rounded("0.5"), 0u);
  EXPECT_EQ(rounded("0.05"), 0u);
  EXPECT_EQ(rounded("2.4999"), 2u);
  EXPECT_EQ(rounded("18446744073709551615"), 0xFFFFFFFFFFFFFFFF);
  // 10^19 would fit in 64 bits, yet the result is all ones: with 20 integer digits round()
  // saturates instead of computing the value. The line before therefore does not show that 2^64 -
  // 1 is converted exactly.
  EXPECT_EQ(rounded("1e19"), 0xFFFFFFFFFFFFFFFF);
  EXPECT_EQ(rounded("1234e-1"), 123u);
  // A tie beyond the 768 stored digits is no tie: the dropped digits count.
  EXPECT_EQ(rounded(("2.5" + std::string(800, '0') + "1").c_str()), 3u);
}

// A Decimal stands for 0.d1d2d3... * 10^point_pos. "0012.3400e2" is 1234, or 0.1234 * 10^4, with
// zeros stripped at both ends; 0.000123 is 0.123 * 10^-3.
TEST(Decimal, ParsesDigitsAndPoint) {
  Decimal d = d2f::decimal::parse_decimal(bytes("0012.3400e2"));
  EXPECT_EQ(d.digit_count, 4u);
  EXPECT_EQ(d.point_pos, 4);
  // Digits are stored as values 0 to 9, not as ASCII characters.
  EXPECT_EQ(std::string(d.digits, d.digits + 4), std::string("\1\2\3\4", 4));
  EXPECT_FALSE(d.truncated);
  // The slots after digit_count must read as zero, at least up to this bound.
  for (usize i = 4; i < Decimal::MAX_DIGITS_WITHOUT_OVERFLOW; ++i) EXPECT_EQ(d.digits[i], 0);

  d = d2f::decimal::parse_decimal(bytes("0.000123"));
  EXPECT_EQ(d.digit_count, 3u);
  EXPECT_EQ(d.point_pos, -3);

  std::string long_text = std::string(1000, '7') + "." + std::string(50, '0');
  d = d2f::decimal::parse_decimal(bytes(long_text));
  EXPECT_EQ(d.digit_count, Decimal::MAX_DIGITS);
  // The point position counts the full 1000 integer digits even though fewer are stored, so the
  // magnitude survives truncation.
  EXPECT_EQ(d.point_pos, 1000);
  EXPECT_TRUE(d.truncated);
}

// Shifting multiplies and divides exactly: 0.3 * 2^10 = 307.2, and back.
TEST(Decimal, ShiftsByPowersOfTwo) {
  // Prints the digits, then point_pos after the 'e'. "3072e3" therefore means 0.3072 * 10^3 =
  // 307.2, not 3072000.
  auto digits_of = [](const Decimal& d) {
    std::string s;
    for (usize i = 0; i < d.digit_count; ++i) s += static_cast<char>('0' + d.digits[i]);
    return s + "e" + std::to_string(d.point_pos);
  };
  Decimal d = d2f::decimal::parse_decimal(bytes("0.3"));
  d.left_shift(10);
  EXPECT_EQ(digits_of(d), "3072e3");
  d.right_shift(10);
  EXPECT_EQ(digits_of(d), "3e0");
  d.right_shift(60);
  EXPECT_EQ(digits_of(d),
            "2602085213965210641617886722087860107421875e-18");  // 0.3 / 2^60, exactly
  d.left_shift(60);
  // Coming back to a single digit also shows that a shift trims the trailing zeros it creates.
  EXPECT_EQ(digits_of(d), "3e0");

  // One new digit fewer when the digits compare below those of 5^s.
  Decimal five = d2f::decimal::parse_decimal(bytes("0.625"));  // 5^4 = 625
  // Counts the integer digits gained by multiplying by 2^4: 0.625 * 16 = 10 gains two, while 0.624
  // * 16 = 9.984 gains one. 0.62 is a prefix of 625 that runs out of digits, which counts as
  // below: 0.62 * 16 = 9.92.
  EXPECT_EQ(d2f::decimal::number_of_digits_decimal_left_shift(five, 4), 2u);
  Decimal below = d2f::decimal::parse_decimal(bytes("0.624"));
  EXPECT_EQ(d2f::decimal::number_of_digits_decimal_left_shift(below, 4), 1u);
  Decimal prefix = d2f::decimal::parse_decimal(bytes("0.62"));
  EXPECT_EQ(d2f::decimal::number_of_digits_decimal_left_shift(prefix, 4), 1u);

  // No digits means zero, and shifting zero must not move point_pos, or equal zeros would differ.
  Decimal empty;
  empty.left_shift(5);
  empty.right_shift(5);
  EXPECT_EQ(empty.digit_count, 0u);
  EXPECT_EQ(empty.point_pos, 0);

  // Below the decimal point's range the value becomes zero.
  Decimal tiny = d2f::decimal::parse_decimal(bytes("1e-2040"));
  // Dividing by 2^60 would take point_pos from -2039 to -2058.
  tiny.right_shift(60);
  EXPECT_EQ(tiny.digit_count, 0u);
}

TEST(Lemire, PowerOfFiveTableAndProduct) {
  using d2f::table::POWER_OF_FIVE_128;
  // The table starts at its smallest power, so q is offset to get an index. Element 0 is the high
  // half and element 1 the low half, scaled so that the top bit is set.
  auto entry = [](int q) { return POWER_OF_FIVE_128[q - d2f::table::SMALLEST_POWER_OF_FIVE]; };
  EXPECT_EQ(entry(0)[0], 0x8000000000000000u);
  EXPECT_EQ(entry(0)[1], 0u);
  EXPECT_EQ(entry(-342)[0], 0xEEF453D6923BD65Au);
  EXPECT_EQ(entry(-342)[1], 0x113FAA2906A13B3Fu);
  EXPECT_EQ(entry(1)[0], 0xA000000000000000u);   // 5 = 0b101
  EXPECT_EQ(entry(-1)[0], 0xCCCCCCCCCCCCCCCCu);  // 1/5 rounded up
  EXPECT_EQ(entry(-1)[1], 0xCCCCCCCCCCCCCCCDu);

  EXPECT_EQ(d2f::lemire::power(0), 63);
  EXPECT_EQ(d2f::lemire::power(1), 66);   // floor(log2 10) + 63
  EXPECT_EQ(d2f::lemire::power(-1), 59);  // floor(-log2 10) + 63
  EXPECT_EQ(d2f::lemire::power(308), 1086);

  // 5^1 * 2^63 is exact: the low table half is never needed.
  auto p = d2f::lemire::compute_product_approx(1, u64(1) << 63, 55);
  EXPECT_EQ(p.hi, 0x5000000000000000u);
  EXPECT_EQ(p.lo, 0u);
  // 309 + 342 = 651, one past the last entry, so callers must rule out such powers first.
  // EXPECT_DEATH runs the call in a child process, so the abort does not end the test run.
  EXPECT_DEATH((void)d2f::lemire::compute_product_approx(309, 1, 55),
               "index out of bounds: the len is 651 but the index is 651");
}

TEST(Lemire, ComputeFloat) {
  auto to_double = [](d2f::BiasedFp fp) { return d2f::biased_fp_to_float<double>(fp); };
  EXPECT_EQ(to_double(d2f::lemire::compute_float<double>(0, 1)), 1.0);
  EXPECT_EQ(to_double(d2f::lemire::compute_float<double>(-1, 3)), 0.3);
  EXPECT_EQ(to_double(d2f::lemire::compute_float<double>(292, 17976931348623157)),
            1.7976931348623157e308);
  EXPECT_EQ(d2f::lemire::compute_float<double>(0, 0), d2f::BiasedFp::zero_pow2(0));
  // Powers outside the range are answered without the table, which has no entry for them. Too
  // small gives zero; too large gives the all-ones exponent with a zero mantissa, which encodes
  // infinity.
  EXPECT_EQ(d2f::lemire::compute_float<double>(-343, 1), d2f::BiasedFp::zero_pow2(0));
  EXPECT_EQ(d2f::lemire::compute_float<double>(309, 1), d2f::BiasedFp::zero_pow2(0x7FF));
  EXPECT_EQ(d2f::lemire::compute_float<float>(39, 1), d2f::BiasedFp::zero_pow2(0xFF));
}

// The fast path needs both operands exact, so that a single multiplication or division rounds
// once. For double that means a mantissa up to 2^53 and powers up to 10^22.
TEST(FastPath, ExactPowersOnly) {
  EXPECT_EQ(Number({-22, 1, false, false}).try_fast_path<double>(), some(1e-22));
  EXPECT_EQ(Number({22, 9007199254740992, false, false}).try_fast_path<double>(),
            some(9007199254740992e22));
  EXPECT_EQ(Number({30, 1, true, false}).try_fast_path<double>(), some(-1e30));  // 1e8 * 1e22
  EXPECT_EQ(Number({-23, 1, false, false}).try_fast_path<double>(), None);
  EXPECT_EQ(Number({0, 9007199254740993, false, false}).try_fast_path<double>(), None);
  // The excess 10^15 would move into the mantissa, but 10 * 10^15 = 10^16 exceeds 2^53. The case
  // after 2^53 + 1 and this one fail on the mantissa; the next fails because its mantissa has lost
  // digits.
  EXPECT_EQ(Number({37, 10, false, false}).try_fast_path<double>(), None);
  EXPECT_EQ(Number({0, 1, false, true}).try_fast_path<double>(), None);
  EXPECT_EQ(Number({10, 16777216, false, false}).try_fast_path<float>(), some(16777216e10f));
  EXPECT_EQ(Number({-11, 1, false, false}).try_fast_path<float>(), None);
  EXPECT_EQ(d2f::RawFloat<double>::pow10_fast_path(22), 1e22);
  // An index past the exact powers is not reported: it yields 0.0 or, once masked, some other
  // power. The exponent must be checked before the lookup.
  EXPECT_EQ(d2f::RawFloat<double>::pow10_fast_path(23), 0.0);
  EXPECT_EQ(d2f::RawFloat<float>::pow10_fast_path(10), 1e10f);
  EXPECT_EQ(d2f::RawFloat<float>::pow10_fast_path(16 + 3), 1e3f);  // the index is masked
}

TEST(RawFloat, DecodesAndClassifies) {
  d2f::IntegerDecoded one = d2f::integer_decode(1.0);
  EXPECT_EQ(one.mantissa, u64(1) << 52);
  EXPECT_EQ(one.exponent, -52);
  EXPECT_EQ(one.sign, 1);
  // The smallest subnormal, 2^-1074, decodes as 2 * 2^-1075: subnormal mantissas are doubled and
  // paired with an exponent one lower, so mantissa * 2^exponent still holds.
  d2f::IntegerDecoded tiny = d2f::integer_decode(-5e-324);
  EXPECT_EQ(tiny.mantissa, 2u);
  EXPECT_EQ(tiny.exponent, -1075);
  EXPECT_EQ(tiny.sign, -1);
  d2f::IntegerDecoded half = d2f::integer_decode(0.5f);
  EXPECT_EQ(half.mantissa, u64(1) << 23);
  EXPECT_EQ(half.exponent, -24);

  EXPECT_EQ(d2f::classify(0.0), num::FpCategory::Zero);
  EXPECT_EQ(d2f::classify(1e-310), num::FpCategory::Subnormal);
  EXPECT_EQ(d2f::classify(-2.0f), num::FpCategory::Normal);
  EXPECT_EQ(d2f::classify(INFINITY), num::FpCategory::Infinite);
  EXPECT_EQ(d2f::classify(std::nanf("")), num::FpCategory::Nan);
}

TEST(ParseFloatError, Texts) {
  auto empty = d2f::dec2flt<double>("").err().unwrap();
  auto invalid = d2f::dec2flt<float>("x").err().unwrap();
  EXPECT_EQ(empty, d2f::pfe_empty());
  EXPECT_EQ(invalid, d2f::pfe_invalid());
  EXPECT_EQ(text(format("{}"_f, empty)), "cannot parse float from empty string");
  // The message has 21 characters, so a width of 23 adds two spaces; this shows that Display
  // honours width and alignment.
  EXPECT_EQ(text(format("[{:>23}]"_f, invalid)), "[  invalid float literal]");
  EXPECT_EQ(text(format("{:?}"_f, empty)), "ParseFloatError { kind: Empty }");
  EXPECT_EQ(text(format("{:#?}"_f, invalid)), "ParseFloatError {\n    kind: Invalid,\n}");
  EXPECT_EQ(text(format("{:?}"_f, FloatErrorKind::Invalid)), "Invalid");
}

}  // namespace
