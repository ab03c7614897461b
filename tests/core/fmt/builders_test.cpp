/*
 * Pins the text that the Debug builders for structs, tuples, lists, sets and maps produce, both on
 * one line and in the indented form. Small value types get Debug specialisations that each drive
 * one builder, and from_fn wraps a lambda where a type would be too much. A sink that fails after
 * a chosen number of bytes shows that an error stops all further output. Death tests cover the
 * order of calls that the map builder demands: a key, then its value, and no entry left open at
 * the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace fmt = quon::core::fmt;

namespace {

std::string std_string(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

template <class T>
std::string compact(const T& v) {
  return std_string(format("{:?}"_f, v));
}
// The # flag selects the indented form, with one field or entry per line and a comma after each.
template <class T>
std::string pretty(const T& v) {
  return std_string(format("{:#?}"_f, v));
}

struct Foo {
  i32 a;
  Str b;
};
struct Empty {};
struct Tup {
  i32 a;
  Str b;
};
struct Anon1 {
  i32 a;
};
struct Named1 {
  i32 a;
};
struct List {
  std::vector<i32> items;
};
struct Set {
  std::vector<i32> items;
};
struct Map {
  std::vector<std::pair<Str, i32>> items;
};
// Prints as an open-ended struct, with or without a field before the two dots.
struct Partial {
  bool with_field;
};
// A value whose Debug spans two lines.
struct TwoLines {};

// A map of lists of structs: {"k": [Foo { a: 1, b: "x" }, ...]}.
struct Nested {
  std::vector<std::pair<Str, std::vector<Foo>>> items;
};

}  // namespace

// The specialisations have to stand before the tests: a format call would otherwise instantiate
// Debug for these types first, and specialising it afterwards is not allowed.
template <>
struct quon::core::fmt::Debug<Foo> {
  static Result fmt(const Foo& v, Formatter& f) {
    return f.debug_struct("Foo").field("a", v.a).field("b", v.b).finish();
  }
};
template <>
struct quon::core::fmt::Debug<Empty> {
  static Result fmt(const Empty&, Formatter& f) { return f.debug_struct("Empty").finish(); }
};
template <>
struct quon::core::fmt::Debug<Tup> {
  static Result fmt(const Tup& v, Formatter& f) {
    // The printed name comes from this string and not from the type, so the value shows as Foo(1,
    // "x").
    return f.debug_tuple("Foo").field(v.a).field(v.b).finish();
  }
};
template <>
struct quon::core::fmt::Debug<Anon1> {
  // The empty name gives a bare tuple, which is the case where a single field needs a trailing
  // comma.
  static Result fmt(const Anon1& v, Formatter& f) { return f.debug_tuple("").field(v.a).finish(); }
};
template <>
struct quon::core::fmt::Debug<Named1> {
  static Result fmt(const Named1& v, Formatter& f) {
    return f.debug_tuple("Foo").field(v.a).finish();
  }
};
template <>
struct quon::core::fmt::Debug<List> {
  static Result fmt(const List& v, Formatter& f) {
    return f.debug_list().entries(v.items).finish();
  }
};
template <>
struct quon::core::fmt::Debug<Set> {
  static Result fmt(const Set& v, Formatter& f) { return f.debug_set().entries(v.items).finish(); }
};
template <>
struct quon::core::fmt::Debug<Map> {
  // Each pair supplies one entry, its first member as the key and its second as the value.
  static Result fmt(const Map& v, Formatter& f) { return f.debug_map().entries(v.items).finish(); }
};
template <>
struct quon::core::fmt::Debug<Partial> {
  static Result fmt(const Partial& v, Formatter& f) {
    // The builder is kept in a variable because the field is added on a condition; the call
    // changes the builder in place, so its result can be dropped.
    DebugStruct s = f.debug_struct("Foo");
    if (v.with_field) s.field("a", 1);
    return s.finish_non_exhaustive();
  }
};
template <>
struct quon::core::fmt::Debug<TwoLines> {
  // Writes a raw line break and no indent, so any indent seen in the output has been added by the
  // builder around it.
  static Result fmt(const TwoLines&, Formatter& f) { return f.write_str("one\ntwo"); }
};
// The values in the map of Nested are vectors of Foo, and entries needs a Debug for them as for
// any other value.
template <>
struct quon::core::fmt::Debug<::std::vector<Foo>> {
  static Result fmt(const ::std::vector<Foo>& v, Formatter& f) {
    return f.debug_list().entries(v).finish();
  }
};
template <>
struct quon::core::fmt::Debug<Nested> {
  static Result fmt(const Nested& v, Formatter& f) {
    return f.debug_map().entries(v.items).finish();
  }
};

TEST(DebugBuilders, ShapesCompactAndPretty) {
  struct Case {
    std::string compact, pretty;
  };
  const Case cases[] = {
      {compact(Foo{1, "x"}), pretty(Foo{1, "x"})},
      {compact(Tup{1, "x"}), pretty(Tup{1, "x"})},
      {compact(List{{1, 2}}), pretty(List{{1, 2}})},
      {compact(Set{{1, 2}}), pretty(Set{{1, 2}})},
      {compact(Map{{{Str("k"), 1}}}), pretty(Map{{{Str("k"), 1}}})},
  };
  // Rows are matched to the array above by index. The loop takes its bound from cases, so a row
  // added there needs its partner here, or the loop reads past the end.
  const Case expected[] = {
      {"Foo { a: 1, b: \"x\" }", "Foo {\n    a: 1,\n    b: \"x\",\n}"},
      {"Foo(1, \"x\")", "Foo(\n    1,\n    \"x\",\n)"},
      {"[1, 2]", "[\n    1,\n    2,\n]"},
      {"{1, 2}", "{\n    1,\n    2,\n}"},
      {"{\"k\": 1}", "{\n    \"k\": 1,\n}"},
  };
  for (usize i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].compact, expected[i].compact);
    EXPECT_EQ(cases[i].pretty, expected[i].pretty);
  }
}

TEST(DebugBuilders, EmptyBuilders) {
  // With no fields the name stands alone, without braces, while lists, sets and maps keep their
  // brackets. No empty builder breaks the line in the indented form.
  EXPECT_EQ(compact(Empty{}), "Empty");
  EXPECT_EQ(pretty(Empty{}), "Empty");
  EXPECT_EQ(compact(List{}), "[]");
  EXPECT_EQ(pretty(List{}), "[]");
  EXPECT_EQ(compact(Set{}), "{}");
  EXPECT_EQ(pretty(Set{}), "{}");
  EXPECT_EQ(compact(Map{}), "{}");
  EXPECT_EQ(pretty(Map{}), "{}");
  EXPECT_EQ(compact(fmt::from_fn([](fmt::Formatter& f) { return f.debug_tuple("Unit").finish(); })),
            "Unit");
}

TEST(DebugBuilders, NonExhaustive) {
  EXPECT_EQ(compact(Partial{false}), "Foo { .. }");
  // Two dots alone do not open an indented block; it takes a real field to do that. The dots then
  // get a line of their own, without a comma.
  EXPECT_EQ(pretty(Partial{false}), "Foo { .. }");
  EXPECT_EQ(compact(Partial{true}), "Foo { a: 1, .. }");
  EXPECT_EQ(pretty(Partial{true}), "Foo {\n    a: 1,\n    ..\n}");
}

TEST(DebugBuilders, OneElementTuples) {
  // The comma tells a tuple of one from a value in parentheses. A name in front already makes that
  // clear, so Foo(1) has none.
  EXPECT_EQ(compact(Anon1{1}), "(1,)");
  EXPECT_EQ(compact(Named1{1}), "Foo(1)");
  // In the indented form each field ends in a comma anyway, so the nameless tuple gets no second
  // one.
  EXPECT_EQ(pretty(Anon1{1}), "(\n    1,\n)");
  EXPECT_EQ(pretty(Named1{1}), "Foo(\n    1,\n)");
}

TEST(DebugBuilders, NestedThreeDeepInPrettyForm) {
  // The second entry is an empty list, to check that it stays on its line as [] even deep inside
  // an indented value. Each level adds four spaces, so the fields of Foo stand at twelve.
  Nested n{{{Str("k"), {Foo{1, "x"}, Foo{2, "y"}}}, {Str("e"), {}}}};
  EXPECT_EQ(compact(n), "{\"k\": [Foo { a: 1, b: \"x\" }, Foo { a: 2, b: \"y\" }], \"e\": []}");
  EXPECT_EQ(pretty(n),
            "{\n"
            "    \"k\": [\n"
            "        Foo {\n"
            "            a: 1,\n"
            "            b: \"x\",\n"
            "        },\n"
            "        Foo {\n"
            "            a: 2,\n"
            "            b: \"y\",\n"
            "        },\n"
            "    ],\n"
            "    \"e\": [],\n"
            "}");
}

TEST(DebugBuilders, MultiLineValuesAreIndentedOnEveryLine) {
  auto s = fmt::from_fn(
      [](fmt::Formatter& f) { return f.debug_struct("S").field("t", TwoLines{}).finish(); });
  // The second line of the value is indented like the first, and the comma follows only after the
  // whole value.
  EXPECT_EQ(pretty(s), "S {\n    t: one\n    two,\n}");
  auto m = fmt::from_fn(
      [](fmt::Formatter& f) { return f.debug_map().entry(TwoLines{}, TwoLines{}).finish(); });
  // Key and value both span two lines: the colon comes after the key's last line, and the value
  // starts on that same line.
  EXPECT_EQ(pretty(m), "{\n    one\n    two: one\n    two,\n}");
}

TEST(DebugBuilders, OptionsReachTheLeaves) {
  // The width goes to each element and not to the list as a whole: 1 becomes two spaces and 1,
  // while brackets and commas are left as they are.
  EXPECT_EQ(std_string(format("{:3?}"_f, List{{1, 2}})), "[  1,   2]");
  // Left alignment pads 7 to three characters. With its quotes the text "x" already has three, so
  // nothing is added to it.
  EXPECT_EQ(std_string(format("{:<3?}"_f, Foo{7, "x"})), "Foo { a: 7  , b: \"x\" }");
}

TEST(DebugBuilders, OneCallHelpersMatchTheBuilders) {
  // Turns a lambda that writes to a formatter into its one-line text, so that each helper can be
  // checked in one expression.
  auto text = [](auto body) { return compact(fmt::from_fn(body)); };
  EXPECT_EQ(text([](fmt::Formatter& f) { return f.debug_struct_field1_finish("S", "a", 1); }),
            "S { a: 1 }");
  EXPECT_EQ(
      text([](fmt::Formatter& f) { return f.debug_struct_field2_finish("S", "a", 1, "b", 2); }),
      "S { a: 1, b: 2 }");
  EXPECT_EQ(text([](fmt::Formatter& f) {
              return f.debug_struct_field3_finish("S", "a", 1, "b", 2, "c", 3);
            }),
            "S { a: 1, b: 2, c: 3 }");
  EXPECT_EQ(text([](fmt::Formatter& f) {
              return f.debug_struct_field4_finish("S", "a", 1, "b", 2, "c", 3, "d", 4);
            }),
            "S { a: 1, b: 2, c: 3, d: 4 }");
  EXPECT_EQ(text([](fmt::Formatter& f) {
              return f.debug_struct_field5_finish("S", "a", 1, "b", 2, "c", 3, "d", 4, "e",
                                                  Str("x"));
            }),
            "S { a: 1, b: 2, c: 3, d: 4, e: \"x\" }");
  EXPECT_EQ(text([](fmt::Formatter& f) {
              const Str names[] = {"a", "b"};
              i32 one = 1, two = 2;
              // Names and values pair up by index, so both arrays must have the same length; the
              // death test below shows the panic when they differ.
              const fmt::DebugRef values[] = {one, two};
              return f.debug_struct_fields_finish("S", names, values);
            }),
            "S { a: 1, b: 2 }");
  EXPECT_EQ(text([](fmt::Formatter& f) { return f.debug_tuple_field1_finish("T", 1); }), "T(1)");
  EXPECT_EQ(text([](fmt::Formatter& f) { return f.debug_tuple_field1_finish("", 1); }), "(1,)");
  EXPECT_EQ(text([](fmt::Formatter& f) { return f.debug_tuple_field2_finish("T", 1, 2); }),
            "T(1, 2)");
  EXPECT_EQ(text([](fmt::Formatter& f) { return f.debug_tuple_field3_finish("T", 1, 2, 3); }),
            "T(1, 2, 3)");
  EXPECT_EQ(text([](fmt::Formatter& f) { return f.debug_tuple_field4_finish("T", 1, 2, 3, 4); }),
            "T(1, 2, 3, 4)");
  EXPECT_EQ(text([](fmt::Formatter& f) { return f.debug_tuple_field5_finish("T", 1, 2, 3, 4, 5); }),
            "T(1, 2, 3, 4, 5)");
  EXPECT_EQ(text([](fmt::Formatter& f) {
              i32 one = 1;
              Str x = "x";
              // An integer and a text share one array here, because each element is wrapped as a
              // DebugRef.
              const fmt::DebugRef values[] = {one, x};
              return f.debug_tuple_fields_finish("", values);
            }),
            "(1, \"x\")");
}

namespace {
// Accepts `limit` bytes, then fails; records every write it is asked for.
struct FailingSink final : fmt::Write {
  explicit FailingSink(usize limit) : limit(limit) {}
  fmt::Result write_str(Str s) override {
    // Tested before the limit, so the call that fails first is not counted, but each later one is,
    // even if its text would still fit.
    if (failed) ++writes_after_failure;
    // A piece that would cross the limit is refused whole: with limit 5 and 4 bytes stored, a
    // piece of 2 fails and the text stays at 4 bytes.
    if (text.size() + s.len() > limit) {
      failed = true;
      return Err(fmt::Error{});
    }
    text.append(s.as_chars(), s.len());
    return Ok();
  }
  usize limit;
  std::string text;
  bool failed = false;
  usize writes_after_failure = 0;
};
}  // namespace

TEST(DebugBuilders, SinkErrorsStopOutput) {
  Nested n{{{Str("k"), {Foo{1, "x"}}}, {Str("e"), {}}}};
  for (bool alternate : {false, true}) {
    std::string full = alternate ? pretty(n) : compact(n);
    // Tries each limit short of the full size, so the failure strikes at each possible byte of the
    // output in turn.
    for (usize limit = 0; limit < full.size(); ++limit) {
      FailingSink sink(limit);
      fmt::Result r = alternate ? fmt::write(sink, "{:#?}"_f, n) : fmt::write(sink, "{:?}"_f, n);
      ASSERT_TRUE(r.is_err()) << limit;
      EXPECT_EQ(sink.writes_after_failure, 0u) << limit;
      // Whatever was stored must be a prefix of the full text, which rules out pieces that were
      // skipped or reordered on the way.
      EXPECT_EQ(full.compare(0, sink.text.size(), sink.text), 0) << sink.text;
    }
    // A limit equal to the full size must succeed, as the sink refuses only what goes beyond it.
    FailingSink whole(full.size());
    EXPECT_TRUE(
        (alternate ? fmt::write(whole, "{:#?}"_f, n) : fmt::write(whole, "{:?}"_f, n)).is_ok());
    EXPECT_EQ(whole.text, full);
  }
}

TEST(DebugBuilders, ErrorsFromValuesPropagate) {
  auto failing = fmt::from_fn([](fmt::Formatter&) -> fmt::Result { return Err(fmt::Error{}); });
  // The limit is far above the output, so the error can come only from the value and not from the
  // sink.
  FailingSink sink(1000);
  auto s = fmt::from_fn([&](fmt::Formatter& f) {
    return f.debug_struct("S").field("a", 1).field("b", failing).field("c", 2).finish();
  });
  EXPECT_TRUE(fmt::write(sink, "{:?}"_f, s).is_err());
  // The field name and colon go out before the value fails. The chained call for c still runs, but
  // it writes nothing.
  EXPECT_EQ(sink.text, "S { a: 1, b: ");
}

TEST(DebugBuildersDeathTest, MapMisuse) {
  // A second key arrives while the first still waits for its value.
  auto key_twice =
      fmt::from_fn([](fmt::Formatter& f) { return f.debug_map().key(1).key(2).finish(); });
  EXPECT_DEATH((void)format("{:?}"_f, key_twice),
               "panicked at 'attempted to begin a new map entry without completing the previous "
               "one', quon/core/fmt/builders\\.cpp:");
  auto value_first =
      fmt::from_fn([](fmt::Formatter& f) { return f.debug_map().value(1).finish(); });
  EXPECT_DEATH(
      (void)format("{:?}"_f, value_first),
      "panicked at 'attempted to format a map value before its key', quon/core/fmt/builders");
  auto partial = fmt::from_fn([](fmt::Formatter& f) { return f.debug_map().key(1).finish(); });
  EXPECT_DEATH(
      (void)format("{:?}"_f, partial),
      "panicked at 'attempted to finish a map with a partial entry', quon/core/fmt/builders");
  // Two names meet one value, which gives the 2 and 1 in the message below.
  auto mismatch = fmt::from_fn([](fmt::Formatter& f) {
    const Str names[] = {"a", "b"};
    i32 one = 1;
    const fmt::DebugRef values[] = {one};
    return f.debug_struct_fields_finish("S", names, values);
  });
  // The pattern is a regular expression, so the parentheses of the message are escaped to be taken
  // literally.
  EXPECT_DEATH((void)format("{:?}"_f, mismatch),
               "panicked at 'assertion failed: `\\(left == right\\)`\n  left: `2`,\n right: `1`'");
}

TEST(DebugBuilders, FailedMapChecksNoOrder) {
  // With a limit of zero the first non-empty write fails, so the map is in error before the second
  // key comes. The order check is then skipped, and the caller gets the error instead of a panic.
  FailingSink sink(0);
  auto key_twice =
      fmt::from_fn([](fmt::Formatter& f) { return f.debug_map().key(1).key(2).finish(); });
  EXPECT_TRUE(fmt::write(sink, "{:?}"_f, key_twice).is_err());
}
