// The ring and block arithmetic of the bounded and unbounded flavours, on
// one thread.
#include <gtest/gtest.h>

#include "quon/prelude.hpp"
#include "quon/std/sync/mpmc.hpp"

using namespace quon::prelude;
namespace mpmc = quon::std::sync::mpmc;

namespace {

TEST(Bounded, LayoutWords) {
  struct Case {
    usize cap, mark_bit, one_lap;
  };
  for (Case c :
       {Case{1, 2, 4}, Case{3, 4, 8}, Case{4, 8, 16}, Case{7, 8, 16}, Case{1024, 2048, 4096}}) {
    mpmc::array::Channel<int> chan(c.cap);
    EXPECT_EQ(chan.mark_bit(), c.mark_bit) << c.cap;
    EXPECT_EQ(chan.one_lap(), c.one_lap) << c.cap;
  }
}

// Many laps around small rings: every message in order, lengths exact.
TEST(Bounded, LapsWrapAndKeepOrder) {
  for (usize cap : {usize{1}, usize{3}}) {
    auto [tx, rx] = mpmc::sync_channel<u32>(cap);
    u32 next_in = 0, next_out = 0;
    while (next_out < 1'000'000) {
      while (tx.try_send(next_in).is_ok()) ++next_in;
      ASSERT_EQ(tx.len(), cap);
      ASSERT_TRUE(tx.is_full());
      // Drain a varying amount so the head and tail meet at every index.
      usize take = 1 + next_out % cap;
      for (usize i = 0; i < take; ++i) ASSERT_EQ(rx.try_recv().unwrap(), next_out++);
      ASSERT_EQ(rx.len(), cap - take);
    }
  }
}

// 100 messages cross three block boundaries (31 per block).
TEST(Unbounded, LengthIsExactAcrossBlocks) {
  auto [tx, rx] = mpmc::channel<int>();
  EXPECT_EQ(tx.capacity(), None);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(tx.len(), usize(i));
    tx.send(i).unwrap();
  }
  ASSERT_EQ(rx.len(), 100u);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(rx.recv().unwrap(), i);
    ASSERT_EQ(rx.len(), usize(99 - i));
  }
  EXPECT_TRUE(rx.is_empty());
  EXPECT_FALSE(tx.is_full());
}

}  // namespace
