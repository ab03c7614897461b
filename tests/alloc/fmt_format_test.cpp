// alloc::fmt::format: the output string, its pre-sized capacity, and the
// panic when a formatting function fails.
#include <gtest/gtest.h>

#include "core/fmt/support.hpp"

using namespace fmt_test;
using fmt::Arguments;
using fmt::ArgumentV1;

struct Refuses {};
template <>
struct quon::core::fmt::Display<Refuses> {
  static Result fmt(const Refuses&, Formatter&) { return Err(Error{}); }
};

namespace {

const Str EMPTY = "";
const ArgumentV1 ONE_EMPTY_ARG[] = {{&EMPTY, &fmt::format_erased<fmt::Display, Str>}};

TEST(Format, Output) {
  EXPECT_EQ(str(format("x = {:>5}|{:<4}|{}"_f, 42, Str("ab"), true)), "x =    42|ab  |true");
  EXPECT_EQ(str(format("only text"_f)), "only text");
  EXPECT_EQ(str(format(""_f)), "");
}

TEST(Format, CapacityEstimate) {
  struct Case {
    std::vector<Str> pieces;
    usize args;
    usize capacity;
  };
  const Case cases[] = {
      {{"abc"}, 0, 3},      {{}, 0, 0},
      {{"", " end"}, 1, 0},  // starts with an argument, little text
      {{"x = ", ""}, 1, 8}, {{"", "0123456789abcdef"}, 1, 32},  // 16 bytes of text is not little
      {{"", ""}, 1, 0},     {{"ab"}, 1, 4},
  };
  for (const Case& c : cases) {
    Slice<const Str> pieces = Slice<const Str>::from_raw_parts(c.pieces.data(), c.pieces.size());
    Arguments a =
        Arguments::new_v1(pieces, Slice<const ArgumentV1>::from_raw_parts(ONE_EMPTY_ARG, c.args));
    EXPECT_EQ(a.estimated_capacity(), c.capacity);
  }
  const Str huge[] = {Str::from_utf8_unchecked("", usize(1) << 63),
                      Str::from_utf8_unchecked("", 1)};
  EXPECT_EQ(Arguments::new_v1(huge, ONE_EMPTY_ARG).estimated_capacity(), 0u);  // doubling overflows
}

TEST(Format, InnerStartsFromTheEstimate) {
  // The argument writes nothing, so the string keeps its first capacity.
  const Str pieces[] = {"0123456789", ""};
  String s = quon::alloc::fmt::format_inner(Arguments::new_v1(pieces, ONE_EMPTY_ARG));
  EXPECT_EQ(str(s), "0123456789");
  EXPECT_EQ(s.capacity(), 20u);
  const Str text[] = {"abc"};
  EXPECT_EQ(quon::alloc::fmt::format_inner(Arguments::new_const(text)).capacity(), 3u);
  const Str none[] = {"", ""};
  EXPECT_EQ(quon::alloc::fmt::format_inner(Arguments::new_v1(none, ONE_EMPTY_ARG)).capacity(), 0u);
}

TEST(Format, FailingFormatterPanics) {
  EXPECT_DEATH((void)format("a{}"_f, Refuses{}),
               "^thread '<unnamed>' panicked at 'a formatting trait implementation returned an "
               "error: Error', "
               "quon/alloc/fmt\\.cpp:[0-9]+:[0-9]+\n");
}

TEST(StringSink, WriteCharGrowsOnlyByTheBytesItAppends) {
  String s = String::with_capacity(8);
  s.push_str("abcdef");
  ASSERT_TRUE(fmt::write(s, "{}"_f, Char(U'é')).is_ok());  // two bytes: fits
  EXPECT_EQ(s.capacity(), 8u);
  EXPECT_EQ(str(s), "abcdefé");
  // A full string grows by the single-element rule for ASCII...
  ASSERT_TRUE(fmt::write(s, "{}"_f, Char('!')).is_ok());
  EXPECT_EQ(s.capacity(), 16u);
  EXPECT_EQ(str(s), "abcdefé!");
  // ...and by the encoded length otherwise.
  String t = String::with_capacity(8);
  t.push_str("abcdefg");
  ASSERT_TRUE(fmt::write(t, "{}"_f, Char(U'𝄞')).is_ok());
  EXPECT_EQ(t.capacity(), 16u);
  EXPECT_EQ(str(t), "abcdefg𝄞");
}

}  // namespace
