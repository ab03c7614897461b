// Pre-formatted number parts: their lengths and rendering into byte spans.
#include <gtest/gtest.h>

#include <string>

#include "quon/core/num/fmt.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::core::num::fmt::Formatted;
using quon::core::num::fmt::Part;

namespace {

std::string str(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

// Leaves out the terminator, so Part::copy sees just the visible characters.
Slice<const u8> bytes(const char* s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s), __builtin_strlen(s));
}

std::string rendered(const Part& p, usize room) {
  u8 buf[16] = {};
  Option<usize> n = p.write(Slice<u8>::from_raw_parts(buf, room));
  if (n.is_none()) return "<none>";
  return std::string(reinterpret_cast<const char*>(buf), n.unwrap());
}

TEST(Part, LenAndWrite) {
  struct Case {
    Part part;
    usize len;
    const char* text;
  };
  // The numbers sit on both sides of each change in digit count, up to 65535, the largest 16-bit
  // value.
  const Case cases[] = {
      {Part::zero(0), 0, ""},
      {Part::zero(3), 3, "000"},
      {Part::num(0), 1, "0"},
      {Part::num(9), 1, "9"},
      {Part::num(10), 2, "10"},
      {Part::num(99), 2, "99"},
      {Part::num(100), 3, "100"},
      {Part::num(999), 3, "999"},
      {Part::num(1000), 4, "1000"},
      {Part::num(9999), 4, "9999"},
      {Part::num(10000), 5, "10000"},
      {Part::num(65535), 5, "65535"},
      {Part::copy(bytes("e-12")), 4, "e-12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.part.len(), c.len);
    EXPECT_EQ(rendered(c.part, c.len), c.text);
    // With room to spare, the returned count must still be the part's own length, not the
    // buffer's.
    EXPECT_EQ(rendered(c.part, 16), c.text);
    // An empty part has no shorter buffer to try, and 0 - 1 would wrap around to a huge unsigned
    // size.
    if (c.len > 0) {
      EXPECT_EQ(rendered(c.part, c.len - 1), "<none>");
    }
  }
}

TEST(Formatted, LenAndWrite) {
  const Part parts[] = {Part::num(12), Part::copy(bytes(".")), Part::zero(2),
                        Part::copy(bytes("e3"))};
  Formatted f{"-", parts};
  // One byte of sign, then 2 + 1 + 2 + 2 for the parts.
  EXPECT_EQ(f.len(), 8u);
  u8 buf[16];
  Option<usize> n = f.write(Slice<u8>::from_raw_parts(buf, 16));
  ASSERT_TRUE(n.is_some());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf), n.unwrap()), "-12.00e3");
  // Too short for the sign, or for any part along the way.
  for (usize room = 0; room < 8; ++room)
    EXPECT_TRUE(f.write(Slice<u8>::from_raw_parts(buf, room)).is_none());
  // A buffer of exactly the full length must be enough.
  EXPECT_EQ(f.write(Slice<u8>::from_raw_parts(buf, 8)).unwrap(), 8u);
  EXPECT_EQ((Formatted{"", Slice<const Part>()}).len(), 0u);
}

TEST(Part, Debug) {
  const Part parts[] = {Part::zero(3), Part::num(12), Part::copy(bytes("e1"))};
  // Copied bytes print as numbers: 101 is 'e' and 49 is '1'.
  EXPECT_EQ(str(format("{:?}"_f, Slice<const Part>(parts))), "[Zero(3), Num(12), Copy([101, 49])]");
  EXPECT_EQ(str(format("{:#?}"_f, parts[1])), "Num(\n    12,\n)");
  // slice_to(1) keeps just the first part, Zero(3).
  EXPECT_EQ(str(format("{:?}"_f, Formatted{"-", Slice<const Part>(parts).slice_to(1)})),
            "Formatted { sign: \"-\", parts: [Zero(3)] }");
}

}  // namespace
