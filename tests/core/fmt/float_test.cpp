// Float formatting through the format strings: each interface's mode and
// layout, rounding, signs, specials and padding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "alloc/test_allocator.hpp"
#include "core/fmt/support.hpp"

using namespace fmt_test;

namespace {

// The format literal is a template argument, deduced from the _f suffix, so each format string
// gives an instantiation of its own.
template <fmt::compile::Literal L, class... A>
std::string f(fmt::FormatString<L> format, const A&... args) {
  return str(quon::format(format, args...));
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double F64_MAX = std::numeric_limits<double>::max();
constexpr double F64_MIN_SUB = std::numeric_limits<double>::denorm_min();
constexpr float F32_MAX = std::numeric_limits<float>::max();
constexpr float F32_MIN_SUB = std::numeric_limits<float>::denorm_min();

// Records the first bytes of a rendering and then refuses more, so that an
// output too long to keep can be checked.
struct Head final : fmt::Write {
  std::string text;
  usize limit;
  explicit Head(usize n) : limit(n) {}
  fmt::Result write_str(Str s) override {
    // The limit is tested before a piece is added and pieces are never cut, so the text can grow
    // past it. After a refusal at least that many characters are stored, which the substr calls in
    // the tests rely on.
    if (text.size() >= limit) return Err(fmt::Error{});
    text += str(s);
    return Ok();
  }
};

struct Case {
  double v;
  // Null where the positional form would run to hundreds of digits; the loop then skips the check.
  const char* display;
  const char* debug;
  const char* lower_exp;
};

TEST(Shortest, EveryInterface) {
  // Debug switches to an exponent from 1e16 up and below 1e-4, zero aside, while Display never
  // does: 9999999999999998.0 is still written out, 1e16 is not. Negative zero keeps its sign and
  // NaN shows none.
  const Case cases[] = {
      {1.0, "1", "1.0", "1e0"},
      {0.0, "0", "0.0", "0e0"},
      {-0.0, "-0", "-0.0", "-0e0"},
      {0.1, "0.1", "0.1", "1e-1"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "3.0000000000000004e-1"},
      {1234.5, "1234.5", "1234.5", "1.2345e3"},
      {1e21, "1000000000000000000000", "1e21", "1e21"},
      {1e16, "10000000000000000", "1e16", "1e16"},
      {9999999999999998.0, "9999999999999998", "9999999999999998.0", "9.999999999999998e15"},
      {1e-4, "0.0001", "0.0001", "1e-4"},
      {1e-5, "0.00001", "1e-5", "1e-5"},
      {1e-7, "0.0000001", "1e-7", "1e-7"},
      {-1.5, "-1.5", "-1.5", "-1.5e0"},
      {123456789.0, "123456789", "123456789.0", "1.23456789e8"},
      {F64_MAX, nullptr, "1.7976931348623157e308", "1.7976931348623157e308"},
      {F64_MIN_SUB, nullptr, "5e-324", "5e-324"},
      {2.2250738585072014e-308, nullptr, "2.2250738585072014e-308", "2.2250738585072014e-308"},
      {INF, "inf", "inf", "inf"},
      {-INF, "-inf", "-inf", "-inf"},
      {NaN, "NaN", "NaN", "NaN"},
      {-NaN, "NaN", "NaN", "NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    if (c.display) EXPECT_EQ(f("{}"_f, c.v), c.display);
    EXPECT_EQ(f("{:?}"_f, c.v), c.debug);
    EXPECT_EQ(f("{:e}"_f, c.v), c.lower_exp);
  }
  EXPECT_EQ(f("{:E}"_f, 1234.5), "1.2345E3");
  EXPECT_EQ(f("{:E}"_f, 1e-7), "1E-7");
}

TEST(Shortest, DisplayWritesEveryDigitWithoutExponent) {
  std::string max = f("{}"_f, F64_MAX);
  // A value of about 1.8e308 has 308 + 1 integer digits. The 17 shortest digits come first, and
  // the rest is filled with zeros, not with the exact binary value.
  EXPECT_EQ(max.size(), 309u);
  EXPECT_EQ(max.substr(0, 17), "17976931348623157");
  EXPECT_EQ(max.find_first_not_of('0', 17), std::string::npos);
  // The value 5e-324 has its single digit in decimal place 324, after 323 zeros.
  EXPECT_EQ(f("{}"_f, F64_MIN_SUB), "0." + std::string(323, '0') + "5");
}

TEST(Shortest, FloatsPrintTheirOwnDigits) {
  // The digits are the shortest for a float: 0.1f does not show the longer tail it would have when
  // widened to double.
  EXPECT_EQ(f("{} {:?} {:e}"_f, 0.1f, 0.1f, 0.1f), "0.1 0.1 1e-1");
  EXPECT_EQ(f("{} {:?}"_f, 16777216.0f, 16777216.0f), "16777216 16777216.0");
  EXPECT_EQ(f("{:?} {:?}"_f, F32_MAX, F32_MIN_SUB), "3.4028235e38 1e-45");
  // The thresholds are compared as `float`: 1e-4f is below 1e-4 as a double.
  EXPECT_EQ(f("{:?} {:?} {:?} {:?}"_f, 1e16f, 9999999e9f, 1e-4f, 1e-5f),
            "1e16 9999999000000000.0 0.0001 1e-5");
  EXPECT_EQ(f("{} {}"_f, 3.4028235e38f, -0.0f), "340282350000000000000000000000000000000 -0");
}

TEST(Exact, FixedRoundsHalfToEvenOnTheBinaryValue) {
  // All four are exact ties and go to the even neighbour, so 0.5 gives 0 and 2.5 gives 2, but 1.5
  // gives 2 and 3.5 gives 4.
  EXPECT_EQ(f("{:.0} {:.0} {:.0} {:.0}"_f, 0.5, 1.5, 2.5, 3.5), "0 2 2 4");
  // Only 0.125 and 0.25 are true ties. The stored value of 0.35 lies slightly below it, so it
  // rounds down to 0.3.
  EXPECT_EQ(f("{:.2} {:.1} {:.1}"_f, 0.125, 0.35, 0.25), "0.12 0.3 0.2");
  // A carry may add an integer digit: 9.96 becomes 10.0, with the asked-for digits after the point
  // unchanged.
  EXPECT_EQ(f("{:.3} {:.1} {:.0}"_f, 1.0, 9.96, 999.5), "1.000 10.0 1000");
  // A negative value that rounds to zero keeps its minus sign.
  EXPECT_EQ(f("{:.2} {:.2} {:.0}"_f, -0.0001, 0.004, 0.4), "-0.00 0.00 0");
  EXPECT_EQ(f("{:.2} {:.1}"_f, 0.005, 0.05), "0.01 0.1");  // both just above the tie
  EXPECT_EQ(f("{:.3}"_f, 0.0005), "0.001");
  EXPECT_EQ(f("{:.20}"_f, 0.1), "0.10000000000000000555");
  EXPECT_EQ(f("{:.1} {:.3}"_f, 0.0f, INF), "0.0 inf");
}

TEST(Exact, DebugWithPrecisionIsFixed) {
  // A precision overrides the switch to an exponent, which 1e20 would otherwise trigger in Debug.
  EXPECT_EQ(f("{:.2?}"_f, 1e20), "100000000000000000000.00");
  EXPECT_EQ(f("{:.1?} {:.0?}"_f, 1e-7, 2.5), "0.0 2");
}

TEST(Exact, ExponentKeepsTheDigitCount) {
  EXPECT_EQ(f("{:.2e} {:.2E}"_f, 1234.5, 1234.5), "1.23e3 1.23E3");
  // Rounding 9.99 to two digits carries into a new leading digit, so the exponent goes up by one
  // and the digit count stays the same. The tie 9.5 goes to 10 and 8.5 to 8, both even.
  EXPECT_EQ(f("{:.1e} {:.0e} {:.0e}"_f, 9.99, 9.5, 8.5), "1.0e1 1e1 8e0");
  EXPECT_EQ(f("{:.2e} {:.0e} {:.2E}"_f, 0.0, 0.0, -0.0), "0.00e0 0e0 -0.00E0");
  EXPECT_EQ(f("{:.3e}"_f, 1e-7), "1.000e-7");
  EXPECT_EQ(f("{:.25e}"_f, 0.1), "1.0000000000000000555111512e-1");
  EXPECT_EQ(f("{:.1e}"_f, NaN), "NaN");
}

TEST(Exact, SubnormalToAThousandDigitsNeedsNoHeap) {
  Head out(4000);
  // Reset comes right before the write, so the count covers the formatting alone. The sink's own
  // string grows meanwhile and does not enter the count.
  test_allocator::reset();
  EXPECT_TRUE(fmt::write(out, "{:.1100}|{:.1100e}"_f, F64_MIN_SUB, F64_MAX).is_ok());
  EXPECT_EQ(test_allocator::allocations, 0u);
  std::string s = out.text.substr(0, out.text.find('|'));
  // Two characters for 0. and then 1100 fraction digits.
  ASSERT_EQ(s.size(), 1102u);
  EXPECT_EQ(s.substr(0, 2), "0.");
  EXPECT_EQ(s.substr(2, 323), std::string(323, '0'));
  EXPECT_EQ(s.substr(325, 20), "49406564584124654417");
  EXPECT_EQ(s.substr(2 + 1074), std::string(26, '0'));  // exact: 1074 fraction digits
  // The last digit that is not zero: the value is 2 to the power -1074, whose exact decimal form
  // ends in 5 at place 1074.
  EXPECT_EQ(s[2 + 1073], '5');
}

TEST(Signs, PlusFlagAndSpecials) {
  // The plus flag applies to infinity too, but NaN never gets a sign.
  EXPECT_EQ(f("{:+} {:+} {:+} {:+}"_f, 1.0, INF, -INF, NaN), "+1 +inf -inf NaN");
  EXPECT_EQ(f("{:+?} {:+e} {:+.1}"_f, 0.0, 2.0, -0.0), "+0.0 +2e0 -0.0");
}

TEST(Padding, WidthFillAndZeroPadding) {
  // Zeros go between the sign and the digits, whereas spaces go in front of the sign.
  EXPECT_EQ(f("{:08.3}|{:8.3}"_f, -1.5, -1.5), "-001.500|  -1.500");
  EXPECT_EQ(f("{:<8}|{:^9}|{:*>6}"_f, 1.5, -2.25, 0.5), "1.5     |  -2.25  |***0.5");
  EXPECT_EQ(f("{:+010.2e}|{:06}"_f, 1234.5, INF), "+0001.23e3|000inf");
  // The width is a minimum: a longer number is written in full.
  EXPECT_EQ(f("{:2}|{:05}"_f, 123.25, NaN), "123.25|00NaN");
}

TEST(Exact, LargestPrecisionSaturates) {
  constexpr usize MAX = std::numeric_limits<usize>::max();
  Head exp(40);
  // The .* takes the precision from the argument before the value. With so many digits the output
  // cannot finish, so the error expected here is the sink's refusal.
  EXPECT_TRUE(fmt::write(exp, "{:.*e}"_f, MAX, 1.5).is_err());
  EXPECT_EQ(exp.text.substr(0, 3), "1.5");
  EXPECT_EQ(exp.text.substr(3, 30), std::string(30, '0'));
  Head fixed(40);
  EXPECT_TRUE(fmt::write(fixed, "{:.*}"_f, MAX, 0.25).is_err());
  EXPECT_EQ(fixed.text.substr(0, 4), "0.25");
  EXPECT_EQ(fixed.text.substr(4, 30), std::string(30, '0'));
  // Its length is more than any width: no padding goes first.
  Head padded(10);
  // If the length wrapped around to a small number, spaces would come before the digits.
  EXPECT_TRUE(fmt::write(padded, "{:>20.*}"_f, MAX, 0.25).is_err());
  EXPECT_EQ(padded.text.substr(0, 4), "0.25");
}

TEST(Errors, SinkFailurePropagates) {
  Recorder r;
  r.fail_at = 1;
  EXPECT_TRUE(fmt::write(r, "{}"_f, -1.5).is_err());
  // The record holds one write, the sign: once the sink fails, the digits are not offered to it.
  EXPECT_EQ(r.calls, (Calls{"s:-"}));
}

}  // namespace
