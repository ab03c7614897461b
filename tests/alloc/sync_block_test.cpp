// The block an `Arc` allocates: the shared counted-box layout, freed once.
#include "quon/alloc/sync.hpp"

#include <gtest/gtest.h>

#include "quon/prelude.hpp"
#include "test_allocator.hpp"

using namespace quon::prelude;
using quon::Arc;
using quon::core::alloc::Layout;

namespace {
// One byte aligned to 64 has a size of 64 and needs more alignment than the counters do, so the
// block must hold padding before the value. The `u32` case covers a value less aligned than the
// counters.
struct alignas(64) Wide {
  u8 byte = 7;
};
}  // namespace

TEST(Arc, AllocatesTheSharedBlockLayoutAndFreesIt) {
  for (bool wide : {false, true}) {
    // Clears the log before the handle is made, so the totals below belong to this round alone.
    test_allocator::reset();
    Layout value = wide ? Layout::of<Wide>() : Layout::of<u32>();
    Layout block = quon::alloc::sync::arcinner_layout_for_value_layout(value);
    {
      const void* at;
      if (wide) {
        Arc<Wide> a = Arc<Wide>::make();
        at = &*a;
        EXPECT_EQ(a->byte, 7);
      } else {
        Arc<u32> a = Arc<u32>::make(9u);
        at = &*a;
        EXPECT_EQ(*a, 9u);
      }
      // The value sits after the counters, at its own alignment.
      EXPECT_EQ(reinterpret_cast<usize>(at) % value.align(), 0u);
    }
    // Read after the inner scope has ended, when the handle is gone and the last recorded call is
    // the release of its block.
    EXPECT_EQ(test_allocator::allocations, 1u);
    EXPECT_EQ(test_allocator::deallocations, 1u);
    EXPECT_EQ(test_allocator::last.kind, test_allocator::Call::Dealloc);
    EXPECT_EQ(test_allocator::last.size, block.size());
    EXPECT_EQ(test_allocator::last.align, block.align());
  }
}
