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

// What `format` builds against the plain method it stands in for: a string
// sized from the estimate that grows with every write. Same text, same
// capacity, on outputs below, at and past the stack buffer.
String grown_write_by_write(Arguments a) {
  String s = String::with_capacity(a.estimated_capacity());
  quon::alloc::fmt::format_into(s, a);
  return s;
}

void expect_same_as_grown(Arguments a) {
  String got = quon::alloc::fmt::format_inner(a);
  String want = grown_write_by_write(a);
  ASSERT_EQ(str(got), str(want));
  ASSERT_EQ(got.capacity(), want.capacity()) << str(want).size() << " bytes";
}

TEST(Format, CapacityIsThatOfAStringGrownWriteByWrite) {
  const std::string pool(700, 'x');
  const Char chars[] = {Char('a'), Char(U'\u00e9'), Char(U'\u20ac'), Char(U'\U0001F600')};
  u64 seed = 7;
  auto next = [&](u64 bound) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return usize((seed >> 33) % bound);
  };
  for (int round = 0; round < 3000; ++round) {
    usize n_args = next(5);
    std::vector<Str> pieces, texts;
    std::vector<ArgumentV1> args;
    texts.reserve(n_args);
    for (usize i = 0; i <= n_args; ++i)
      pieces.push_back(Str::from_utf8_unchecked(pool.data(), next(4) == 0 ? next(300) : next(20)));
    for (usize i = 0; i < n_args; ++i) {
      if (next(3) == 0) {
        args.push_back({&chars[next(4)], &fmt::format_erased<fmt::Display, Char>});
      } else {
        texts.push_back(Str::from_utf8_unchecked(pool.data(), next(3) == 0 ? next(700) : next(12)));
        args.push_back({&texts.back(), &fmt::format_erased<fmt::Display, Str>});
      }
    }
    expect_same_as_grown(
        Arguments::new_v1(Slice<const Str>::from_raw_parts(pieces.data(), pieces.size()),
                          Slice<const ArgumentV1>::from_raw_parts(args.data(), args.size())));
  }
  // Padding goes out a character at a time or in runs, multi-byte fill included.
  for (usize width : {0, 7, 8, 9, 64, 65, 250, 256, 257, 1000}) {
    expect_same_as_grown(format_args("{:>1$}"_f, 5, width));
    expect_same_as_grown(format_args("ab{:\u00e9^1$}cd"_f, Str("mid"), width));
  }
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
