// The block layouts of both reference-counted boxes.
#include "quon/alloc/rc.hpp"

#include <gtest/gtest.h>

#include "quon/alloc/sync.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::core::alloc::Layout;

namespace {
Layout layout(usize size, usize align) { return Layout::from_size_align(size, align).unwrap(); }
}  // namespace

TEST(CountedBoxLayout, CountersThenTheValuePaddedToItsAlignment) {
  struct Case {
    Layout value, block;
  } cases[] = {
      {layout(0, 1), layout(16, 8)},         {layout(1, 1), layout(24, 8)},
      {layout(8, 8), layout(24, 8)},         {layout(12, 4), layout(32, 8)},
      {layout(1, 32), layout(64, 32)},       {layout(40, 16), layout(64, 16)},
      {layout(3, 4096), layout(8192, 4096)},
  };
  // Two 8-byte counters come first, the value starts at the next multiple of its alignment, and
  // the total is rounded up to the block's alignment. For 12 bytes aligned to 4 that is 16 + 12 =
  // 28, rounded to 32; for 1 byte aligned to 32 the value starts at 32 and 33 rounds to 64.
  for (const Case& c : cases) {
    EXPECT_EQ(quon::alloc::rc::rcbox_layout_for_value_layout(c.value), c.block);
    EXPECT_EQ(quon::alloc::sync::arcinner_layout_for_value_layout(c.value), c.block);
  }
}

TEST(CountedBoxLayoutDeathTest, OverflowPanicsWithTheLayoutError) {
  // Both value layouts are valid by themselves; adding the 16 bytes of counters takes the size
  // past 2^63 - 1.
  const usize max = static_cast<usize>(INT64_MAX);
  EXPECT_DEATH((void)quon::alloc::rc::rcbox_layout_for_value_layout(layout(max - 7, 1)),
               "^thread '<unnamed>' panicked at 'called `Result::unwrap\\(\\)` on an `Err` value: "
               "LayoutError', "
               "quon/alloc/rc\\.cpp:[0-9]+:[0-9]+\n");
  EXPECT_DEATH((void)quon::alloc::sync::arcinner_layout_for_value_layout(layout(max - 8, 8)),
               "^thread '<unnamed>' panicked at 'called `Result::unwrap\\(\\)` on an `Err` value: "
               "LayoutError', "
               "quon/alloc/sync\\.cpp:[0-9]+:[0-9]+\n");
}
