// core::fmt::write: running a record into a sink, with and without
// placeholder records, counts, the trailing piece and errors.
#include <gtest/gtest.h>

#include "core/fmt/support.hpp"

using namespace fmt_test;
using fmt::ArgSpec;
using fmt::Arguments;
using fmt::ArgumentV1;
using fmt::CountSpec;

// Writes "x" and counts its calls.
struct Counted {
  // Points to a counter owned by the test, because formatting receives a const Counted and could
  // not change a plain member.
  int* calls;
};
// Refuses to format.
struct Refuses {};
// Writes the options it was given: "w<width> p<precision> f<fill> a<align> g<flags>".
struct Options {};

template <>
struct quon::core::fmt::Display<Counted> {
  static Result fmt(const Counted& c, Formatter& f) {
    // Counted before the write, so a call whose write the sink refuses is still included.
    ++*c.calls;
    return f.write_str("x");
  }
};
// Returns the error without touching the sink, which separates a formatting failure from a sink
// failure.
template <>
struct quon::core::fmt::Display<Refuses> {
  static Result fmt(const Refuses&, Formatter&) { return Err(Error{}); }
};
template <>
struct quon::core::fmt::Display<Options> {
  static Result fmt(const Options&, Formatter& f) {
    // Shows an unset count as "-", so that it can't be confused with a count of 0. The leading ::
    // on std matters because this body is looked up inside quon, which has a std namespace of its
    // own.
    auto opt = [](Option<usize> o) {
      return o.is_some() ? ::std::to_string(o.unwrap()) : ::std::string("-");
    };
    ::std::string s =
        "w" + opt(f.width()) + " p" + opt(f.precision()) + " f" + utf8(f.fill()) + " a" +
        (f.align().is_some() ? ::std::to_string(static_cast<int>(f.align().unwrap())) : "-") +
        " g" + ::std::to_string(f.flags());
    // The unchecked conversion needs valid UTF-8: everything in `s` is ASCII except possibly the
    // fill, which utf8 has encoded. The Str refers to the buffer of `s`, which outlives the call.
    return f.write_str(Str::from_utf8_unchecked(s.data(), s.size()));
  }
};

namespace {

// These overloads store the address of their argument next to the matching type-erased formatter.
// Pass a named object that lives until the write is done; a temporary would leave the record
// dangling.
ArgumentV1 display(const Str& s) { return {&s, &fmt::format_erased<fmt::Display, Str>}; }
ArgumentV1 display(const Counted& c) { return {&c, &fmt::format_erased<fmt::Display, Counted>}; }
ArgumentV1 display(const Options& o) { return {&o, &fmt::format_erased<fmt::Display, Options>}; }
ArgumentV1 display(const Refuses& r) { return {&r, &fmt::format_erased<fmt::Display, Refuses>}; }

constexpr CountSpec UNSET{CountSpec::Tag::Unset, 0};

// The defaults match what a placeholder without a spec gets: space fill, unknown alignment, no
// flags and no counts.
ArgSpec spec(usize position, CountSpec width = UNSET, CountSpec precision = UNSET) {
  return {position, Char(' '), fmt::align::UNKNOWN, 0, width, precision};
}

// Joins all output, so the borders between sink calls are lost. Tests that depend on those borders
// use a Recorder directly.
std::string run(Arguments args) {
  Recorder r;
  EXPECT_TRUE(fmt::write(r, args).is_ok());
  return r.out;
}

TEST(Write, FastPathWritesPiecesAndArgumentsInOrder) {
  Recorder r;
  Str a = "A", b = "B";
  // Piece i goes before argument i, so two arguments leave the third piece to close the text.
  const Str pieces[] = {"", "-", "!"};
  const ArgumentV1 args[] = {display(a), display(b)};
  ASSERT_TRUE(fmt::write(r, Arguments::new_v1(pieces, args)).is_ok());
  // The empty first piece is skipped; the trailing piece follows the last argument.
  EXPECT_EQ(r.calls, (Calls{"s:A", "s:-", "s:B", "s:!"}));
}

TEST(Write, TrailingPieceIsWrittenEvenWhenEmpty) {
  Recorder r;
  Str a = "A";
  const Str pieces[] = {"x", ""};
  const ArgumentV1 args[] = {display(a)};
  ASSERT_TRUE(fmt::write(r, Arguments::new_v1(pieces, args)).is_ok());
  // The final "s:" is a real write_str call with empty text, unlike an empty piece in front of an
  // argument, which makes no call.
  EXPECT_EQ(r.calls, (Calls{"s:x", "s:A", "s:"}));

  Recorder s;
  const ArgSpec specs[] = {spec(0)};
  ASSERT_TRUE(fmt::write(s, Arguments::new_v1_formatted(pieces, args, specs)).is_ok());
  EXPECT_EQ(s.calls, (Calls{"s:x", "s:A", "s:"}));
}

TEST(Write, FastPathLeavesTheDefaultOptions) {
  Options o;
  const Str pieces[] = {"", " "};
  const ArgumentV1 args[] = {display(o), display(o)};
  // Two spaces follow "f": the first is the fill itself, the second the separator.
  EXPECT_EQ(run(Arguments::new_v1(pieces, args)), "w- p- f  a- g0 w- p- f  a- g0");
}

TEST(Write, SpecsLoadEveryOptionAndPickTheirArgument) {
  Options o;
  Str a = "A";
  usize three = 3;
  const Str pieces[] = {"", "|", "|"};
  // The last argument is never displayed; it exists to supply the precision. FromArg 2 in the
  // first spec selects it and yields 3, while that spec's position, 1, selects the Options value.
  const ArgumentV1 args[] = {display(a), display(o), ArgumentV1::from_usize(three)};
  const ArgSpec specs[] = {
      {1,
       Char(U'é'),
       fmt::align::CENTER,
       fmt::flag::ALTERNATE | fmt::flag::SIGN_PLUS,
       {CountSpec::Tag::Literal, 7},
       {CountSpec::Tag::FromArg, 2}},
      spec(0),
      // Options are loaded afresh for each placeholder.
      spec(1),
  };
  EXPECT_EQ(run(Arguments::new_v1_formatted(pieces, args, specs)),
            "w7 p3 fé a2 g5|A|w- p- f  a- g0");
}

TEST(Write, CountNamingAnOrdinaryArgumentIsUnset) {
  Options o;
  Str text = "not a count";
  const Str pieces[] = {""};
  const ArgumentV1 args[] = {display(o), display(text)};
  // Both counts name argument 1, a Str rather than a usize, and formatting carries on as if none
  // had been given.
  const ArgSpec specs[] = {spec(0, {CountSpec::Tag::FromArg, 1}, {CountSpec::Tag::FromArg, 1})};
  EXPECT_EQ(run(Arguments::new_v1_formatted(pieces, args, specs)), "w- p- f  a- g0");
}

TEST(Write, ErrorOnTheFirstPieceStopsBeforeAnyFormatting) {
  int calls = 0;
  Counted c{&calls};
  const Str pieces[] = {"a", "b"};
  const ArgumentV1 args[] = {display(c), display(c)};
  const ArgSpec specs[] = {spec(0), spec(1)};
  for (Arguments a :
       {Arguments::new_v1(pieces, args), Arguments::new_v1_formatted(pieces, args, specs)}) {
    Recorder r;
    // Refuses the very first sink call, the piece "a". `calls` is shared by both rounds, so it
    // must still be 0 after the second.
    r.fail_at = 0;
    EXPECT_TRUE(fmt::write(r, a).is_err());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(r.calls.empty());
  }
}

TEST(Write, FirstErrorEndsTheRunAndKeepsPartialOutput) {
  int calls = 0;
  Counted c{&calls};
  Refuses no;
  const Str pieces[] = {"a", "b", "c"};
  const ArgumentV1 args[] = {display(c), display(no), display(c)};
  Recorder r;
  EXPECT_TRUE(fmt::write(r, Arguments::new_v1(pieces, args)).is_err());
  // Trace: "a", "x" from the first argument, "b", then the refusal. Neither "c" nor the third
  // argument is reached.
  EXPECT_EQ(r.out, "axb");
  EXPECT_EQ(calls, 1);

  // A sink error in the middle ends it the same way.
  Recorder s;
  // Call 0 is "a", call 1 is "x", and call 2, the piece "b", is refused. The counter still holds 1
  // from the first half, so one more formatted argument makes 2.
  s.fail_at = 2;
  const ArgumentV1 counted[] = {display(c), display(c), display(c)};
  EXPECT_TRUE(fmt::write(s, Arguments::new_v1(pieces, counted)).is_err());
  EXPECT_EQ(s.out, "ax");
  EXPECT_EQ(calls, 2);
}

TEST(Write, NestedWriteFmtStartsWithDefaultOptions) {
  Options o;
  Recorder r;
  // The outer placeholder's width and fill do not reach the nested record.
  ASSERT_TRUE(fmt::write(r, "[{:*>9}]"_f, fmt::Arguments(format_args("{}"_f, o))).is_ok());
  // Leaked options would show up as w9 and f* here.
  EXPECT_EQ(r.out, "[w- p- f  a- g0]");
}

TEST(Arguments, AsStr) {
  // Uses a marker for no value, so that it differs from an empty string.
  auto text = [](Arguments a) {
    return a.as_str().is_some() ? str(a.as_str().unwrap()) : "<none>";
  };
  EXPECT_EQ(text(format_args("plain text"_f)), "plain text");
  EXPECT_EQ(text(format_args(""_f)), "");
  // Doubled braces collapse into ordinary text, leaving one literal piece.
  EXPECT_EQ(text(format_args("{{braces}}"_f)), "{braces}");
  EXPECT_EQ(text(format_args("{}"_f, 1)), "<none>");
  // No pieces at all still counts as a known string, the empty one.
  EXPECT_EQ(text(Arguments::new_const(Slice<const Str>())), "");
  const Str two[] = {"a", "b"};
  // Two pieces are not one contiguous string, even with no argument between them.
  EXPECT_EQ(text(Arguments::new_v1(two, Slice<const ArgumentV1>())), "<none>");
}

}  // namespace
