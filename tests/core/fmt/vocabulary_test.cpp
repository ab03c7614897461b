#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(debug(Option<i32&>(x)), "Some(5)");
  EXPECT_EQ(debug(Option<Option<i32>>(Some(Option<i32>(None)))), "Some(None)");
  EXPECT_EQ(debug(Result<i32, Str>(Ok(1))), "Ok(1)");
  EXPECT_EQ(debug(Result<i32, Str>(Err(Str("bad")))), "Err(\"bad\")");
  EXPECT_EQ(debug(Result<void, fmt::Error>(Ok())), "Ok(())");
  EXPECT_EQ(debug(Result<void, fmt::Error>(Err(fmt::Error{}))), "Err(Error)");
}

TEST(VocabularyDebug, SpansArraysAndBoxes) {
  const u8 bytes[] = {1, 2, 255};
  EXPECT_EQ(debug(bytes), "[1, 2, 255]");
  EXPECT_EQ(debug(Slice<const u8>(bytes)), "[1, 2, 255]");
  EXPECT_EQ(debug(Slice<const u8>()), "[]");
  const Char chars[] = {U'a', U'\''};
  EXPECT_EQ(debug(Slice<const Char>(chars)), "['a', '\\'']");
  EXPECT_EQ(pretty(Slice<const u8>(bytes).slice(0, 2)), "[\n    1,\n    2,\n]");
  Option<i32> options[] = {Some(1), None};
  EXPECT_EQ(pretty(options), "[\n    Some(\n        1,\n    ),\n    None,\n]");
  EXPECT_EQ(debug(Box<Str>::make(Str("x"))), "\"x\"");
}
