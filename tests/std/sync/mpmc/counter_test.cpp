// The shared counter under every channel: each side's last handle
// disconnects, the side that finishes second frees, and a count past the
// signed range aborts.
#include "quon/std/sync/mpmc/counter.hpp"

#include <gtest/gtest.h>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using namespace quon::std::sync::mpmc;

namespace {

// A probe reports through pointers when it is disconnected and destroyed, and so outlives its own
// deletion as evidence. The tests make a pair of handles on one counted probe, acquire more, and
// release each side down to zero in either order.
struct Probe {
  Probe(int* disconnects, bool* destroyed) : disconnects(disconnects), destroyed(destroyed) {}
  ~Probe() { *destroyed = true; }
  int* disconnects;
  bool* destroyed;
};

// Passed to each `release`, which calls it when the last handle of that side goes.
void disconnect(Probe& p) { *p.disconnects += 1; }

TEST(Counter, LastOfEachSideDisconnectsAndTheSecondSideFrees) {
  for (bool senders_first : {true, false}) {
    int disconnects = 0;
    bool destroyed = false;
    auto [tx, rx] = counter::make<Probe>(&disconnects, &destroyed);
    EXPECT_EQ(tx.counter(), rx.counter());
    auto tx2 = tx.acquire();
    auto rx2 = rx.acquire();
    // `acquire` raises the count of its own side: the first sender plus `tx2` makes 2.
    EXPECT_EQ(tx.counter()->senders.load(), 2u);
    auto first = [&] {
      if (senders_first) {
        tx.release(disconnect);
        tx2.release(disconnect);
      } else {
        rx.release(disconnect);
        rx2.release(disconnect);
      }
    };
    first();
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(destroyed);
    if (senders_first) {
      rx.release(disconnect);
      // One receiver is left, so this side has not disconnected yet and the count stays at 1.
      EXPECT_EQ(disconnects, 1);
      rx2.release(disconnect);
    } else {
      tx.release(disconnect);
      EXPECT_EQ(disconnects, 1);
      tx2.release(disconnect);
    }
    EXPECT_EQ(disconnects, 2);
    EXPECT_TRUE(destroyed);
  }
}

TEST(CounterDeathTest, CountsPastTheSignedRangeAbort) {
  int disconnects = 0;
  bool destroyed = false;
  auto [tx, rx] = counter::make<Probe>(&disconnects, &destroyed);
  tx.counter()->senders.store(quon::ISIZE_MAX + 1);
  EXPECT_DEATH((void)tx.acquire(), "");
  // The death check runs its statement in a child process, so the stored count is still in place
  // here. It must return to 1, the true number of senders, for the last releases to reach zero and
  // free the probe.
  tx.counter()->senders.store(1);
  rx.counter()->receivers.store(quon::ISIZE_MAX + 1);
  EXPECT_DEATH((void)rx.acquire(), "");
  rx.counter()->receivers.store(1);
  tx.release(disconnect);
  rx.release(disconnect);
  EXPECT_TRUE(destroyed);
}

}  // namespace
