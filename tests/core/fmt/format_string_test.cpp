// Compile-time format strings: every placeholder form, run through format,
// and the records they compile to.
#include <gtest/gtest.h>

#include "core/fmt/support.hpp"

using namespace fmt_test;
using fmt::ArgSpec;
using fmt::Arguments;
using fmt::CountSpec;

namespace {

// Just the address is printed and nothing reads through the pointer, so it need not refer to a
// real object.
const void* const ADDRESS = reinterpret_cast<const void*>(0x1000);

TEST(FormatString, Traits) {
  EXPECT_EQ(str(format("{}|{:?}|{:#?}"_f, 42, 42, true)), "42|42|true");
  EXPECT_EQ(str(format("{:x}|{:X}|{:#x}|{:#X}"_f, 254, 254, 254, 254)), "fe|FE|0xfe|0xFE");
  EXPECT_EQ(str(format("{:o}|{:#o}|{:b}|{:#b}"_f, 8, 8, 5, 5)), "10|0o10|101|0b101");
  // Trailing zeros of the integer move into the exponent: 1200 has the significant digits 12,
  // which gives 1.2 times ten to the 3.
  EXPECT_EQ(str(format("{:e}|{:E}"_f, 1200, 1200)), "1.2e3|1.2E3");
  EXPECT_EQ(str(format("{:p}|{:?}"_f, ADDRESS, ADDRESS)), "0x1000|0x1000");
  // The letter before `?` turns Debug output of an integer into hexadecimal, and `#` still adds
  // the prefix.
  EXPECT_EQ(str(format("{:x?}|{:X?}|{:#x?}"_f, 255, 255, 255)), "ff|FF|0xff");
}

TEST(FormatString, Braces) {
  EXPECT_EQ(str(format("{{}}"_f)), "{}");
  // Doubled braces are taken from the left: `{{` gives a literal brace, `{}` is the placeholder,
  // and `}}` closes with another literal brace.
  EXPECT_EQ(str(format("a{{{}}}b"_f, 1)), "a{1}b");
  EXPECT_EQ(str(format("}}{{"_f)), "}{");
}

TEST(FormatString, FillAndAlignment) {
  EXPECT_EQ(str(format("{:*<5}|{:*>5}|{:*^5}"_f, 1, 2, 3)), "1****|****2|**3**");
  // Any character may fill, including the alignment characters and digits.
  EXPECT_EQ(str(format("{:<<4}|{:>>4}|{:^^4}|{:0>4}"_f, 1, 2, 3, 4)), "1<<<|>>>2|^3^^|0004");
  // Fill counts characters, not bytes, so the two-byte and the four-byte fill both take one
  // position each. In `{::^3}` the first colon opens the spec and the second is the fill.
  EXPECT_EQ(str(format("{:é<3}|{:𝄞>3}|{::^3}"_f, 1, 2, 3)), "1éé|𝄞𝄞2|:3:");
  EXPECT_EQ(str(format("{:<}|{:^}"_f, 1, 2)), "1|2");
}

TEST(FormatString, SignAlternateAndZero) {
  EXPECT_EQ(str(format("{:+}|{:+}|{:-}"_f, 5, -5, 5)), "+5|-5|5");
  // The width covers sign and prefix as well. For `{:#010x}` the `0x` takes two of the ten places
  // and leaves eight for digits, so ff gets six zeros.
  EXPECT_EQ(str(format("{:05}|{:+05}|{:#010x}|{:#06b}"_f, -5, 5, 255, 1)),
            "-0005|+0005|0x000000ff|0b0001");
  // Zero padding wins over the written `>`: plus sign and `0x` take three of eight places, and ff
  // is widened to five digits behind them.
  EXPECT_EQ(str(format("{:>+#08x}"_f, 255)), "+0x000ff");
}

TEST(FormatString, LiteralWidthAndPrecision) {
  // Precision cuts before width pads: abcdef becomes abc, then five spaces fill up to eight.
  EXPECT_EQ(str(format("[{:8.3}]"_f, Str("abcdef"))), "[abc     ]");
  EXPECT_EQ(str(format("[{:.3e}|{:10}]"_f, 12, Str("x"))), "[1.200e1|x         ]");
  EXPECT_EQ(str(format("[{:0}]"_f, 7)), "[7]");  // the zero flag alone
}

TEST(FormatString, CountArguments) {
  // `1$` names the argument at index 1 as the width; the text itself still comes from the implicit
  // counter at index 0.
  EXPECT_EQ(str(format("[{:1$}]"_f, Str("ab"), usize{4})), "[ab  ]");
  EXPECT_EQ(str(format("[{:.1$}]"_f, Str("abcdef"), usize{2})), "[ab]");
  EXPECT_EQ(str(format("[{:.*}]"_f, 3u, Str("abcdef"))), "[abc]");
  // Width and precision may both come from arguments, here of smaller unsigned types: the text is
  // cut to two characters, then padded on the left to five.
  EXPECT_EQ(str(format("[{:>1$.2$}]"_f, Str("abcdef"), u8{5}, u16{2})), "[   ab]");
  // `0$` is a count, not the zero flag; one argument serves as width and value.
  EXPECT_EQ(str(format("[{:0$}]"_f, usize{3})), "[  3]");
  // `.*` takes the precision before the value, then the counter moves on.
  EXPECT_EQ(str(format("{:.*}|{}"_f, usize{1}, Str("xyz"), 9)), "x|9");
}

TEST(FormatString, Positions) {
  EXPECT_EQ(str(format("{1}{0}"_f, 1, 2)), "21");
  EXPECT_EQ(str(format("{0}{0:x}{0:?}"_f, 10)), "10a10");
  // Explicit positions do not move the counter of implicit ones.
  EXPECT_EQ(str(format("{1} {} {}"_f, Str("a"), Str("b"))), "b a b");
}

TEST(FormatString, SpecsAbsentExactlyForDefaultsInOrder) {
  // An absent spec list means the arguments can be printed in order with default options. The
  // temporary record lives until the end of the full expression, so it is still there while the
  // lambda reads it.
  auto fast = [](Arguments a) { return a.specs().is_none(); };
  EXPECT_TRUE(fast(format_args("a{}b{:?}c{:x}{:e}"_f, 1, 2, 3, 4)));
  // Explicit positions cost nothing when they match the natural order, and the empty spec in
  // `{2:}` counts as default.
  EXPECT_TRUE(fast(format_args("{0}{1}{2:}"_f, 1, 2, 3)));
  // The last `{}` starts the implicit counter at 0, so argument 0 is printed a second time and the
  // order is broken.
  EXPECT_FALSE(fast(format_args("{0}{1}{}"_f, 1, 2)));
  EXPECT_TRUE(fast(format_args("no placeholders"_f)));
  EXPECT_FALSE(fast(format_args("{1}{0}"_f, 1, 2)));
  EXPECT_FALSE(fast(format_args("{0}{0}"_f, 1)));
  EXPECT_FALSE(fast(format_args("{}{:5}"_f, 1, 2)));
  // A space fill with left alignment changes nothing without a width, yet writing it out is enough
  // to need a spec.
  EXPECT_FALSE(fast(format_args("{: <}"_f, 1)));
  EXPECT_FALSE(fast(format_args("{:#?}"_f, 1)));
  EXPECT_FALSE(fast(format_args("{:-}"_f, 1)));
  EXPECT_FALSE(fast(format_args("{:x?}"_f, 1)));
  EXPECT_FALSE(fast(format_args("{:.*}"_f, 1u, 2)));
}

TEST(FormatString, FastRecordHoldsPiecesAndArgumentsInOrder) {
  // Named variables are needed because the record stores their addresses, which are compared
  // below.
  int a = 1, b = 2;
  auto record = format_args("x{}y{:x}"_f, a, b);  // holds the argument array
  Arguments args = record;
  ASSERT_EQ(args.pieces().len(), 2u);  // no trailing piece when it would be empty
  EXPECT_EQ(str(args.pieces()[0]), "x");
  EXPECT_EQ(str(args.pieces()[1]), "y");
  ASSERT_EQ(args.args().len(), 2u);
  EXPECT_EQ(args.args()[0].value, &a);
  // The trait and the type together select the function stored beside the value. The extra
  // parentheses keep the comma of the template arguments from splitting the macro's arguments.
  EXPECT_EQ(args.args()[0].format_fn, (&fmt::format_erased<fmt::Display, int>));
  EXPECT_EQ(args.args()[1].value, &b);
  EXPECT_EQ(args.args()[1].format_fn, (&fmt::format_erased<fmt::LowerHex, int>));
}

TEST(FormatString, FormattedRecordSharesCountsAndArguments) {
  Str x = "x", yz = "yz";
  usize five = 5;
  // The first placeholder takes argument 0 with its width from argument 1. `.*` then takes
  // argument 1 as precision and argument 2 as value. The last names argument 1 as a value, so
  // `five` is a count twice and a value once.
  auto record = format_args("a{:é>1$}b{:.*}c{1:+#0x?}"_f, x, five, yz);
  Arguments args = record;
  ASSERT_EQ(args.pieces().len(), 3u);
  EXPECT_EQ(str(args.pieces()[2]), "c");
  // Arguments: the count (once), then each value with its trait.
  ASSERT_EQ(args.args().len(), 4u);
  // A count is marked by this address in place of a formatting function for a trait, which tells
  // that its value can be read back as a usize.
  EXPECT_EQ(args.args()[0].format_fn, &fmt::USIZE_MARKER);
  EXPECT_EQ(*static_cast<const usize*>(args.args()[0].value), 5u);
  EXPECT_EQ(args.args()[1].value, &x);
  EXPECT_EQ(args.args()[2].value, &yz);
  EXPECT_EQ(args.args()[3].value, &five);
  // As a value `five` needs a formatting function, so it gets a slot of its own beside the count
  // in slot 0.
  EXPECT_EQ(args.args()[3].format_fn, (&fmt::format_erased<fmt::Debug, usize>));

  ASSERT_TRUE(args.specs().is_some());
  Slice<const ArgSpec> specs = args.specs().unwrap();
  ASSERT_EQ(specs.len(), 3u);
  // Positions index the compiled argument array, not the caller's list: the caller's argument 0
  // sits at 1 because the count comes first.
  EXPECT_EQ(specs[0].position, 1u);
  EXPECT_EQ(specs[0].fill, Char(U'é'));
  EXPECT_EQ(specs[0].align, fmt::align::RIGHT);
  EXPECT_EQ(specs[0].flags, 0u);
  EXPECT_EQ(specs[0].width.tag, CountSpec::Tag::FromArg);
  EXPECT_EQ(specs[0].width.value, 0u);
  EXPECT_EQ(specs[0].precision.tag, CountSpec::Tag::Unset);
  EXPECT_EQ(specs[1].position, 2u);
  EXPECT_EQ(specs[1].align, fmt::align::UNKNOWN);
  EXPECT_EQ(specs[1].precision.tag, CountSpec::Tag::FromArg);
  // Both counts refer to slot 0, the shared entry for `five`.
  EXPECT_EQ(specs[1].precision.value, 0u);
  EXPECT_EQ(specs[2].position, 3u);
  // `x?` is kept as the Debug trait plus a flag, so the hexadecimal choice travels in the spec and
  // not in the function pointer.
  EXPECT_EQ(specs[2].flags, fmt::flag::SIGN_PLUS | fmt::flag::ALTERNATE |
                                fmt::flag::SIGN_AWARE_ZERO_PAD | fmt::flag::DEBUG_LOWER_HEX);
  // The `0` in `+#0x?` was taken as the zero flag, which leaves no width.
  EXPECT_EQ(specs[2].width.tag, CountSpec::Tag::Unset);
}

TEST(FormatString, LiteralCountsAreRecorded) {
  auto record = format_args("{:7.2}"_f, 1);
  Arguments args = record;
  Slice<const ArgSpec> specs = args.specs().unwrap();
  // A literal count is stored in the spec itself, so its value is the number and not an index into
  // the arguments.
  EXPECT_EQ(specs[0].width.tag, CountSpec::Tag::Literal);
  EXPECT_EQ(specs[0].width.value, 7u);
  EXPECT_EQ(specs[0].precision.tag, CountSpec::Tag::Literal);
  EXPECT_EQ(specs[0].precision.value, 2u);
}

TEST(FormatString, WriteIntoAnySink) {
  Recorder r;
  ASSERT_TRUE(fmt::write(r, "{}-{}"_f, 1, 2).is_ok());
  EXPECT_EQ(r.out, "1-2");
  // The string starts with text to show that write appends to what is there.
  String s = String::from("> ");
  ASSERT_TRUE(fmt::write(s, "{:>3}"_f, 7).is_ok());
  EXPECT_EQ(str(s), ">   7");
}

}  // namespace
