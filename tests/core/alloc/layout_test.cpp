/*
 * Checks the arithmetic behind memory layouts: which sizes and alignments are accepted, how arrays
 * multiply, and how fields are placed one after another. The limit throughout is that a size, once
 * rounded up to its alignment, stays within 2^63 - 1.
 */
#include "quon/core/alloc/layout.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::core::alloc::AllocError;
using quon::core::alloc::Layout;
using quon::core::alloc::LayoutError;

namespace {
std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }
constexpr usize MAX = static_cast<usize>(INT64_MAX);
}  // namespace

TEST(Layout, FromSizeAlignChecksAlignmentAndRoundedSize) {
  // At alignment 8, MAX - 7 is already a multiple, while MAX - 6 rounds up to 2^63. With an
  // alignment of 2^63 a size of 0 stays 0, but 1 rounds up to 2^63 and fails.
  struct Case {
    usize size, align;
    bool ok;
  } cases[] = {
      {0, 1, true},
      {24, 8, true},
      {MAX, 1, true},
      {MAX - 7, 8, true},
      {MAX - 6, 8, false},  // rounds up past 2^63 - 1
      {8, 0, false},
      {8, 3, false},
      {8, 12, false},
      {0, usize{1} << 63, true},
      {1, usize{1} << 63, false},
  };
  for (const Case& c : cases) {
    Result<Layout, LayoutError> l = Layout::from_size_align(c.size, c.align);
    EXPECT_EQ(l.is_ok(), c.ok) << c.size << " " << c.align;
    if (c.ok) {
      EXPECT_EQ(l.unwrap().size(), c.size);
      EXPECT_EQ(l.unwrap().align(), c.align);
    }
  }
}

TEST(Layout, ArrayFailsWhenTheSizeOverflows) {
  EXPECT_EQ(Layout::array<u64>(3).unwrap(), Layout::from_size_align(24, 8).unwrap());
  // 2^60 elements of 8 bytes make 2^63, which fits a usize but is one past the limit. In the next
  // check, 2^62 times 4 is 2^64 and would wrap to 0.
  EXPECT_TRUE(Layout::array<u64>(MAX / 8 + 1).is_err());
  EXPECT_TRUE(Layout::array<u32>(usize{1} << 62).is_err());
}

TEST(Layout, ExtendPadsTheFieldAndPadToAlignTheWhole) {
  Layout header = Layout::from_size_align(16, 8).unwrap();
  auto e = header.extend(Layout::from_size_align(1, 32).unwrap()).unwrap();
  // Offset 16 rounds up to 32 for the field. The size is then 32 + 1, without tail padding until
  // `pad_to_align` makes it 64.
  EXPECT_EQ(e.offset, 32u);
  EXPECT_EQ(e.layout, Layout::from_size_align(33, 32).unwrap());
  EXPECT_EQ(e.layout.pad_to_align(), Layout::from_size_align(64, 32).unwrap());
  EXPECT_EQ(Layout::from_size_align(5, 4).unwrap().padding_needed_for(8), 3u);
  // The sum is exactly MAX, but the header's alignment of 8 carries over and rounds it past the
  // limit.
  EXPECT_TRUE(header.extend(Layout::from_size_align(MAX - 16, 1).unwrap()).is_err());
}

TEST(Layout, ErrorTexts) {
  EXPECT_EQ(text(format("{}"_f, LayoutError{})), "invalid parameters to Layout::from_size_align");
  EXPECT_EQ(text(format("{:?}"_f, LayoutError{})), "LayoutError");
  EXPECT_EQ(text(format("{}"_f, AllocError{})), "memory allocation failed");
  EXPECT_EQ(text(format("{:?}"_f, AllocError{})), "AllocError");
}
