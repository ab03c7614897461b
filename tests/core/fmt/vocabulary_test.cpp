/*
 * Pins the exact Debug text of the library's basic types. Each value goes through `debug`, which
 * formats with {:?} on one line, or `pretty`, which formats with {:#?} and puts nested items on
 * their own lines, indented by four spaces and ended by a comma. The result is compared with a
 * literal, so a changed field name, order or separator fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include "quon/alloc/collections/try_reserve_error.hpp"
#include "quon/core/alloc/layout.hpp"
#include "quon/core/panic/panic_info.hpp"
#include "quon/core/str/error.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace fmt = quon::core::fmt;

namespace {
std::string std_string(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }
template <class T>
std::string debug(const T& v) {
  return std_string(format("{:?}"_f, v));
}
template <class T>
std::string pretty(const T& v) {
  return std_string(format("{:#?}"_f, v));
}
}  // namespace

TEST(VocabularyDebug, OptionAndResult) {
  EXPECT_EQ(debug(Option<i32>(None)), "None");
  EXPECT_EQ(debug(Option<i32>(Some(3))), "Some(3)");
  EXPECT_EQ(pretty(Option<i32>(Some(3))), "Some(\n    3,\n)");
  EXPECT_EQ(debug(Option<Str>(Some(Str("a\"")))), "Some(\"a\\\"\")");
  i32 x = 5;
  // A reference option prints the value referred to, not an address.
  EXPECT_EQ(debug(Option<i32&>(x)), "Some(5)");
  EXPECT_EQ(debug(Option<Option<i32>>(Some(Option<i32>(None)))), "Some(None)");
  EXPECT_EQ(debug(Result<i32, Str>(Ok(1))), "Ok(1)");
  EXPECT_EQ(debug(Result<i32, Str>(Err(Str("bad")))), "Err(\"bad\")");
  EXPECT_EQ(debug(Result<void, fmt::Error>(Ok())), "Ok(())");
  EXPECT_EQ(debug(Result<void, fmt::Error>(Err(fmt::Error{}))), "Err(Error)");
}

TEST(VocabularyDebug, SpansArraysAndBoxes) {
  const u8 bytes[] = {1, 2, 255};
  // The array binds by reference, so it keeps its length of 3 instead of decaying to a pointer.
  EXPECT_EQ(debug(bytes), "[1, 2, 255]");
  EXPECT_EQ(debug(Slice<const u8>(bytes)), "[1, 2, 255]");
  EXPECT_EQ(debug(Slice<const u8>()), "[]");
  const Char chars[] = {U'a', U'\''};
  EXPECT_EQ(debug(Slice<const Char>(chars)), "['a', '\\'']");
  EXPECT_EQ(pretty(Slice<const u8>(bytes).slice(0, 2)), "[\n    1,\n    2,\n]");
  Option<i32> options[] = {Some(1), None};
  // Indentation adds up with nesting: 4 spaces for the element, 8 for the value inside its Some.
  EXPECT_EQ(pretty(options), "[\n    Some(\n        1,\n    ),\n    None,\n]");
  // A Box prints as its content, with no wrapper around it.
  EXPECT_EQ(debug(Box<Str>::make(Str("x"))), "\"x\"");
}

TEST(VocabularyDebug, AllocationTypes) {
  Vec<i32> v;
  EXPECT_EQ(debug(v), "[]");
  v.push(1);
  v.push(-2);
  EXPECT_EQ(debug(v), "[1, -2]");
  EXPECT_EQ(debug(String::from("a\n")), "\"a\\n\"");

  using quon::core::alloc::Layout;
  Layout l = Layout::from_size_align(8, 8).unwrap();
  // Alignment is shown twice, as a number and as a power of two: 8 is 1 << 3.
  EXPECT_EQ(debug(l), "Layout { size: 8, align: 8 (1 << 3) }");
  EXPECT_EQ(debug(Layout::from_size_align(3, 1).unwrap()), "Layout { size: 3, align: 1 (1 << 0) }");
  EXPECT_EQ(pretty(l), "Layout {\n    size: 8,\n    align: 8 (1 << 3),\n}");

  using quon::alloc::collections::TryReserveError;
  using quon::alloc::collections::TryReserveErrorKind;
  EXPECT_EQ(debug(TryReserveError(TryReserveErrorKind::capacity_overflow())),
            "TryReserveError { kind: CapacityOverflow }");
  EXPECT_EQ(debug(TryReserveError(TryReserveErrorKind::alloc_error(l))),
            "TryReserveError { kind: AllocError { layout: Layout { size: 8, align: 8 (1 << 3) }, "
            "non_exhaustive: () } }");
}

TEST(VocabularyDebug, TextAndPanicTypes) {
  using quon::core::str::Utf8Error;
  EXPECT_EQ(debug(Utf8Error(1, Some(u8{2}))), "Utf8Error { valid_up_to: 1, error_len: Some(2) }");
  EXPECT_EQ(debug(Utf8Error(0, None)), "Utf8Error { valid_up_to: 0, error_len: None }");

  // The 7 equals the number of characters in "src/a.q"; the text shows just the line, 3, and the
  // column, 9.
  Location loc = Location::internal_constructor("src/a.q", 7, 3, 9);
  EXPECT_EQ(debug(loc), "Location { file: \"src/a.q\", line: 3, col: 9 }");
  // The message is built on `pieces`, and `info` gets the addresses of `message` and `loc`, so all
  // three stay named locals until it has been printed. The message appears as bare text, boom,
  // without the quotes a Str would get.
  const Str pieces[] = {"boom"};
  fmt::Arguments message = fmt::Arguments::new_const(pieces);
  quon::core::panic::PanicInfo info(&message, &loc, true);
  EXPECT_EQ(debug(info),
            "PanicInfo { payload: Any { .. }, message: Some(boom), location: Location { file: "
            "\"src/a.q\", line: 3, col: 9 }, can_unwind: true }");
}
