/*
 * Formats an integer, a string and a bool together, checking padding and alignment.
 */
#include <gtest/gtest.h>
#include "quon/prelude.hpp"
using namespace quon::prelude;
TEST(Smoke, Format) {
  String s = format("x = {:>5}|{:<4}|{}"_f, 42, Str("ab"), true);
  EXPECT_EQ(std::string(s.as_str().as_chars(), s.len()), "x =    42|ab  |true");
}
