// The padding primitives of Formatter: pad, pad_integral and
// pad_formatted_parts, down to the calls each makes on the sink.
#include <gtest/gtest.h>

#include "core/fmt/support.hpp"
#include "quon/core/num/fmt.hpp"

using namespace fmt_test;
using quon::core::num::fmt::Formatted;
using quon::core::num::fmt::Part;

// Pads its text, then reports the fill and alignment left in the formatter.
struct ThenOptions {
  Str digits;
};
// The specialization has to stand outside the unnamed namespace, because it belongs to the
// namespace of the primary template.
template <>
struct quon::core::fmt::Display<ThenOptions> {
  // The first argument false says the number is negative, so a minus sign comes out. What follows
  // is the fill and the alignment as a number, or a dash when there is none, read after the
  // padding is done.
  static Result fmt(const ThenOptions& t, Formatter& f) {
    QUON_TRY(f.pad_integral(false, "0x", t.digits));
    ::std::string s = "|" + utf8(f.fill()) +
                      (f.align().is_some() ? ::std::to_string(int(f.align().unwrap())) : "-");
    return f.write_str(Str::from_utf8_unchecked(s.data(), s.size()));
  }
};

namespace {

// Returns the log of sink calls in place of the text, so tests can tell one long write from
// several short ones. An entry starts with `s:` for write_str and with `c:` for write_char.
template <fmt::compile::Literal L, class... A>
Calls calls(fmt::FormatString<L> format, const A&... args) {
  Recorder r;
  EXPECT_TRUE(fmt::write(r, format, args...).is_ok());
  return r.calls;
}

TEST(Pad, DefaultsToLeftForTextAndRightForNumbers) {
  EXPECT_EQ(str(format("[{:5}]"_f, Str("ab"))), "[ab   ]");
  EXPECT_EQ(str(format("[{:5}]"_f, 42)), "[   42]");
  EXPECT_EQ(str(format("[{:>5}|{:<5}]"_f, Str("ab"), 42)), "[   ab|42   ]");
}

TEST(Pad, CenterPutsTheSmallerHalfBefore) {
  // Three positions are spare: 3 / 2 = 1 goes before the text and the remaining two after it.
  EXPECT_EQ(calls("{:^5}"_f, Str("ab")), (Calls{"c: ", "s:ab", "c: ", "c: "}));
  EXPECT_EQ(str(format("[{:^6}|{:^4}]"_f, Str("ab"), -1)), "[  ab  | -1 ]");
}

TEST(Pad, NeitherWidthNorPrecisionWritesStraightThrough) {
  EXPECT_EQ(calls("{}"_f, Str("ab")), (Calls{"s:ab"}));
}

TEST(Pad, WidthAndPrecisionCountCharacters) {
  // The cut falls after two characters, which are three bytes here, so it cannot split the
  // two-byte é.
  EXPECT_EQ(str(format("[{:.2}]"_f, Str("héllo"))), "[hé]");
  EXPECT_EQ(str(format("[{:6}]"_f, Str("héllo"))), "[héllo ]");
  // Precision keeps the first two characters, seven bytes in all, and width 4 then adds two
  // spaces.
  EXPECT_EQ(str(format("[{:4.2}]"_f, Str("€𝄞x"))), "[€𝄞  ]");
  // 40 characters in 80 bytes: the block-wise count.
  Str long_text = "éééééééééééééééééééééééééééééééééééééééé";
  // Counted in bytes the text would already exceed 41 and get no space; counted in characters it
  // is one short.
  EXPECT_EQ(str(format("{:41}"_f, long_text)), str(long_text) + " ");
  EXPECT_EQ(str(format("{:40}"_f, long_text)), str(long_text));
}

TEST(Pad, PrecisionZeroAndLargePrecision) {
  // A precision of zero is a set value, not the same as none: it cuts the text to nothing.
  EXPECT_EQ(str(format("[{:.0}]"_f, Str("abc"))), "[]");
  EXPECT_EQ(str(format("[{:3.0}]"_f, Str("abc"))), "[   ]");
  EXPECT_EQ(str(format("[{:.10}]"_f, Str("abc"))), "[abc]");
  // Precision alone: the cut text is written as it is.
  EXPECT_EQ(calls("{:.2}"_f, Str("abc")), (Calls{"s:ab"}));
}

TEST(Pad, CharGoesThroughPadOnlyWithOptions) {
  EXPECT_EQ(calls("{}"_f, Char(U'é')), (Calls{"c:é"}));
  // With any option set the character is handled as text, so a zero precision leaves an empty
  // string, and that is still passed to write_str.
  EXPECT_EQ(calls("{:.0}"_f, Char(U'é')), (Calls{"s:"}));
  EXPECT_EQ(calls("{:3}"_f, Char(U'é')), (Calls{"s:é", "c: ", "c: "}));
}

TEST(Pad, MultiByteFillIsOneWriteCharPerPosition) {
  EXPECT_EQ(calls("{:€^5}"_f, Str("ab")), (Calls{"c:€", "s:ab", "c:€", "c:€"}));
  EXPECT_EQ(str(format("{:𝄞>4}"_f, 7)), "𝄞𝄞𝄞7");
}

TEST(PadIntegral, ZeroPaddingGoesBetweenSignOrPrefixAndDigits) {
  EXPECT_EQ(str(format("{:04}"_f, -5)), "-005");
  EXPECT_EQ(str(format("{:#06x}"_f, 255)), "0x00ff");
  EXPECT_EQ(str(format("{:+}"_f, 0)), "+0");
  EXPECT_EQ(str(format("{:+05}"_f, 5)), "+0005");
  // Zero padding overrides fill and alignment.
  EXPECT_EQ(str(format("{:*<05}"_f, -5)), "-0005");
  // Prefix and digits take four of six places. The two zeros come after the prefix as single
  // characters, and the digits follow in one write.
  EXPECT_EQ(calls("{:#06x}"_f, 255), (Calls{"s:0x", "c:0", "c:0", "s:ff"}));
}

TEST(PadIntegral, FillGoesOutsideSignAndPrefix) {
  EXPECT_EQ(str(format("[{:5}]"_f, -5)), "[   -5]");
  EXPECT_EQ(str(format("[{:<5}]"_f, -5)), "[-5   ]");
  // The text 0xff is four characters, so the four spare positions split evenly around prefix and
  // digits together.
  EXPECT_EQ(str(format("[{:^#8x}]"_f, 255)), "[  0xff  ]");
  // Fill comes first, then the sign as a character of its own, then the digits.
  EXPECT_EQ(calls("{:4}"_f, -5), (Calls{"c: ", "c: ", "c:-", "s:5"}));
}

TEST(PadIntegral, FullWidthGetsNoPadding) {
  // Sign and digits already make three characters, so not even an empty fill is written.
  EXPECT_EQ(calls("{:3}"_f, -42), (Calls{"c:-", "s:42"}));
  EXPECT_EQ(str(format("{:06x}"_f, 0xabcdef)), "abcdef");
  EXPECT_EQ(str(format("{:#6x}"_f, 0xffff)), "0xffff");
}

TEST(PadIntegral, PrefixOnlyWithAlternateAndThenAlwaysWritten) {
  EXPECT_EQ(calls("{:x}"_f, 255), (Calls{"s:ff"}));
  // Decimal has an empty prefix; under `#` it is still passed to write_str.
  EXPECT_EQ(calls("{:#}"_f, 5), (Calls{"s:", "s:5"}));
}

TEST(PadIntegral, ZeroPaddingRestoresFillAndAlignment) {
  // Minus, prefix and one digit take four of eight places, so four zeros are added. The `*` and
  // the 2 for centre show that the caller's options are back once pad_integral returns.
  EXPECT_EQ(str(format("{:*^#08}"_f, ThenOptions{"1"})), "-0x00001|*2");
}

// pad_formatted_parts and write_formatted_parts, on a formatter set by hand.
struct PartsTest : ::testing::Test {
  // The sink must be declared before the formatter, which is constructed from it; members are
  // initialized in order of declaration.
  Recorder sink;
  fmt::Formatter f{sink};
  // The parts add up to five characters, the length that the widths in these tests are measured
  // against. The explicit length 1 keeps the terminating zero of "." out of the copy.
  const Part parts[3] = {
      Part::num(12),
      Part::copy(Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>("."), 1)),
      Part::zero(2)};  // "12.00"
};

TEST_F(PartsTest, WithoutWidthWritesSignAndParts) {
  ASSERT_TRUE(f.pad_formatted_parts(Formatted{"-", parts}).is_ok());
  // Sign and parts go out as separate writes; nothing is gathered into a buffer first.
  EXPECT_EQ(sink.calls, (Calls{"s:-", "s:12", "s:.", "s:00"}));
}

TEST_F(PartsTest, WidthPadsRightByDefault) {
  f.set_width(Some(usize{8}));
  ASSERT_TRUE(f.pad_formatted_parts(Formatted{"-", parts}).is_ok());
  EXPECT_EQ(sink.out, "  -12.00");
  f.set_align(fmt::align::LEFT);
  ASSERT_TRUE(f.pad_formatted_parts(Formatted{"+", parts}).is_ok());
  // The sink keeps its earlier output, so the second result follows the first. It is left aligned
  // and has its two spaces at the end.
  EXPECT_EQ(sink.out, "  -12.00+12.00  ");
}

TEST_F(PartsTest, ZeroPaddingWritesTheSignFirstAndRestoresOptions) {
  f.set_width(Some(usize{8}));
  f.set_flags(fmt::flag::SIGN_AWARE_ZERO_PAD);
  f.set_fill(Char('*'));
  f.set_align(fmt::align::LEFT);
  ASSERT_TRUE(f.pad_formatted_parts(Formatted{"-", parts}).is_ok());
  // The sign takes one of eight places and the parts five, so two zeros follow the sign; the fill
  // `*` and the left alignment play no part.
  EXPECT_EQ(sink.out, "-0012.00");
  EXPECT_EQ(f.fill(), Char('*'));
  EXPECT_TRUE(f.align().is_some() && f.align().unwrap() == fmt::Alignment::Left);
  // The empty sign is written too.
  sink.calls.clear();
  // This second call relies on the width and the zero flag still being set. With an empty sign
  // there are 8 - 5 = 3 zeros to add.
  ASSERT_TRUE(f.pad_formatted_parts(Formatted{"", parts}).is_ok());
  EXPECT_EQ(sink.calls, (Calls{"s:", "c:0", "c:0", "c:0", "s:12", "s:.", "s:00"}));
}

TEST_F(PartsTest, OptionsAreRestoredWhenTheFinalWriteFails) {
  // Zero padding, and a width the parts already fill: the parts are the final write.
  f.set_width(Some(usize{5}));
  f.set_flags(fmt::flag::SIGN_AWARE_ZERO_PAD);
  f.set_align(fmt::align::CENTER);
  f.set_fill(Char('*'));
  // The sink takes three calls, the empty sign, "12" and ".", and refuses the fourth. The failure
  // therefore hits after the options were changed and before a normal return.
  sink.fail_at = 3;
  EXPECT_TRUE(f.pad_formatted_parts(Formatted{"", parts}).is_err());
  EXPECT_EQ(sink.out, "12.");
  EXPECT_EQ(f.fill(), Char('*'));
  EXPECT_TRUE(f.align().is_some() && f.align().unwrap() == fmt::Alignment::Center);
}

TEST_F(PartsTest, ZeroRunsAreWrittenSixtyFourAtATime) {
  // 130 zeros split into 64, 64 and 2, a part of no zeros makes no call, and exactly 64 makes one.
  // The empty sign also makes no call here, unlike in zero padding.
  const Part zeros[] = {Part::zero(130), Part::zero(0), Part::zero(64)};
  ASSERT_TRUE(f.write_formatted_parts(Formatted{"", zeros}).is_ok());
  EXPECT_EQ(sink.calls, (Calls{"s:" + std::string(64, '0'), "s:" + std::string(64, '0'), "s:00",
                               "s:" + std::string(64, '0')}));
}

}  // namespace

namespace {
// Counts what a formatting writes, keeping only the bytes' sum.
struct CountingSink final : fmt::Write {
  // Just write_str is overridden, and the byte total checked below depends on the fills arriving
  // through it as well.
  fmt::Result write_str(Str s) override {
    calls += 1;
    bytes += s.len();
    return Ok();
  }
  usize calls = 0, bytes = 0;
};
}  // namespace

TEST(Padding, WideFillsGoOutInRunsWithTheSameBytes) {
  // Here n counts copies of the fill, not bytes, so it can be compared with a width whatever the
  // fill's encoded length.
  auto repeated = [](const char* fill, usize n) {
    std::string out;
    for (usize i = 0; i < n; ++i) out += fill;
    return out;
  };
  for (usize width : {usize(2), usize(3), usize(100), usize(1000)}) {
    EXPECT_EQ(str(format("{:*>1$}"_f, Str("x"), width)), repeated("*", width - 1) + "x");
    // The spare width - 1 is split so that the extra fill goes after the text: for width 100 there
    // are 49 before and 50 after.
    EXPECT_EQ(str(format("{:é^1$}"_f, Str("x"), width)),
              repeated("é", (width - 1) / 2) + "x" + repeated("é", width / 2));
    EXPECT_EQ(str(format("{:😀<1$}"_f, Str("x"), width)), "x" + repeated("😀", width - 1));
  }
  CountingSink sink;
  fmt::Formatter f(sink);
  f.set_fill(Char(U'é'));
  // One position holds the x, which leaves ten million fills of two bytes: 20,000,000 + 1 bytes.
  f.set_width(Some(usize(10'000'001)));
  ASSERT_TRUE(f.pad("x").is_ok());
  EXPECT_EQ(sink.bytes, 20'000'001u);
  // One call for each fill would be ten million calls. The bound holds only if a call carries
  // about a hundred fills or more on average.
  EXPECT_LT(sink.calls, 100'000u);
}
