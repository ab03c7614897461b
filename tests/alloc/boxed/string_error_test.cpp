/*
 * Checks that a boxed string error displays its message verbatim, obeys width and alignment, and
 * adds quotes and escapes only in debug form.
 */
#include "quon/alloc/boxed/string_error.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::StringError;

namespace {
std::string text(Str s) { return std::string(s.as_chars(), s.len()); }
}  // namespace

TEST(StringError, ShowsItsMessageAsItIs) {
  Box<StringError> e = StringError::boxed(String::from("disk \"on\" fire"));
  EXPECT_EQ(text(format("{}"_f, *e)), "disk \"on\" fire");
  // Fourteen characters, right-aligned in 16, get two spaces.
  EXPECT_EQ(text(format("{:>16}"_f, *e)), "  disk \"on\" fire");
  EXPECT_EQ(text(e->description()), "disk \"on\" fire");
  EXPECT_EQ(text(format("{:?}"_f, *e)), "\"disk \\\"on\\\" fire\"");
}
