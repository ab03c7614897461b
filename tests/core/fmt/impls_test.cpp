// Display and Debug of the basic types: text, bool, characters, Error,
// Alignment, the unit value and nested records.
#include <gtest/gtest.h>

#include "core/fmt/support.hpp"

using namespace fmt_test;

namespace {

TEST(Impls, TextAndBoolPad) {
  // The bool is padded as text, and precision cuts it too: false becomes fal, and the four spare
  // positions split two and two.
  EXPECT_EQ(str(format("[{}|{:>6}|{:^7.3}]"_f, Str("ab"), true, false)), "[ab|  true|  fal  ]");
  EXPECT_EQ(str(format("[{:?}|{:<6?}]"_f, false, true)), "[false|true  ]");
}

TEST(Impls, CharDisplay) {
  EXPECT_EQ(str(format("{}{}{}|{:*^5}"_f, Char('a'), Char(U'é'), Char(U'𝄞'), Char(U'€'))),
            "aé𝄞|**€**");
}

TEST(Impls, Error) {
  fmt::Error e;
  EXPECT_EQ(str(format("{}"_f, e)), "an error occurred when formatting an argument");
  // Display goes through padding and obeys the precision, which keeps the first eight characters;
  // Debug prints the bare name.
  EXPECT_EQ(str(format("{:.8}|{:?}"_f, e, e)), "an error|Error");
  // Debug writes straight through: no padding.
  EXPECT_EQ(str(format("[{:>7?}]"_f, e)), "[Error]");
}

TEST(Impls, AlignmentDebugIgnoresOptions) {
  // Center has six letters, so width 9 would add three spaces if it were honoured.
  EXPECT_EQ(str(format("{:?} {:?} {:>9?}"_f, fmt::Alignment::Left, fmt::Alignment::Right,
                       fmt::Alignment::Center)),
            "Left Right Center");
}

TEST(Impls, UnitDebugPads) {
  quon::core::result::detail::Unit unit;
  EXPECT_EQ(str(format("[{:?}|{:>4?}]"_f, unit, unit)), "[()|  ()]");
}

TEST(Impls, ArgumentsIgnoreTheOuterOptions) {
  // The inner record formats by its own spec, so 7 becomes 007, while the outer width 8 adds
  // nothing. Debug of a record gives the same text as Display.
  EXPECT_EQ(str(format("[{:>8}|{:?}]"_f, fmt::Arguments(format_args("{:03}"_f, 7)),
                       fmt::Arguments(format_args("{}!"_f, Str("hi"))))),
            "[007|hi!]");
}

}  // namespace
