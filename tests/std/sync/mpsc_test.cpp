// test-labels: concurrency
#include "quon/std/sync/mpsc.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/time.hpp"
#include "std/sync/channel_fixtures.hpp"
#include "std/sync/panics.hpp"

using namespace quon::prelude;
using namespace channel_test;
using quon::Duration;
using quon::std::time::Instant;
namespace mpmc = quon::std::sync::mpmc;
namespace mpsc = quon::std::sync::mpsc;
using mpmc::SendTimeoutError;
using mpsc::RecvError;
using mpsc::RecvTimeoutError;
using mpsc::SendError;
using mpsc::TryRecvError;
using mpsc::TrySendError;
using sync_test::debug;
using sync_test::display;
using sync_test::panic_message;
using sync_test::Quiet;

namespace {

// Channels are driven through their handles, mostly with one thread per side, and the tests check
// what arrives, which error comes back and when a call blocks. The parameterised tests repeat the
// same steps on bounded, unbounded and rendezvous channels and branch where these differ. A failed
// send returns its message, which the tests take out of the error. Handles are moved into threads
// or inner scopes when their end has to disconnect the channel.
void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(ChannelErrors, DisplayAndDebugForms) {
  struct Case {
    std::string display, debug, want_display, want_debug;
  };
  const Case cases[] = {
      {display(RecvError{}), debug(RecvError{}), "receiving on a closed channel", "RecvError"},
      {display(TryRecvError(TryRecvError::Empty)), debug(TryRecvError(TryRecvError::Empty)),
       "receiving on an empty channel", "Empty"},
      {display(TryRecvError(TryRecvError::Disconnected)),
       debug(TryRecvError(TryRecvError::Disconnected)), "receiving on a closed channel",
       "Disconnected"},
      {display(RecvTimeoutError(RecvTimeoutError::Timeout)),
       debug(RecvTimeoutError(RecvTimeoutError::Timeout)), "timed out waiting on channel",
       "Timeout"},
      {display(RecvTimeoutError(RecvTimeoutError::Disconnected)),
       debug(RecvTimeoutError(RecvTimeoutError::Disconnected)),
       "channel is empty and sending half is closed", "Disconnected"},
      {display(SendError<int>{1}), debug(SendError<int>{1}), "sending on a closed channel",
       "SendError { .. }"},
      {display(TrySendError<int>(TrySendError<int>::Full, 1)),
       debug(TrySendError<int>(TrySendError<int>::Full, 1)), "sending on a full channel",
       "Full(..)"},
      {display(TrySendError<int>(TrySendError<int>::Disconnected, 1)),
       debug(TrySendError<int>(TrySendError<int>::Disconnected, 1)), "sending on a closed channel",
       "Disconnected(..)"},
      {display(SendTimeoutError<int>(SendTimeoutError<int>::Timeout, 1)),
       debug(SendTimeoutError<int>(SendTimeoutError<int>::Timeout, 1)),
       "timed out waiting on send operation", "SendTimeoutError(..)"},
      {display(SendTimeoutError<int>(SendTimeoutError<int>::Disconnected, 1)),
       debug(SendTimeoutError<int>(SendTimeoutError<int>::Disconnected, 1)),
       "sending on a disconnected channel", "SendTimeoutError(..)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.display, c.want_display);
    EXPECT_EQ(c.debug, c.want_debug);
  }
  // Display pads like any text.
  EXPECT_EQ(sync_test::str(format("[{:>32}]"_f, RecvError{}).as_str()),
            "[   receiving on a closed channel]");
}

TEST(ChannelErrors, ConversionsKeepTheMessage) {
  // A plain receive error has one meaning, a closed channel, so it converts to `Disconnected`,
  // never to the empty or timed-out kind.
  EXPECT_EQ(TryRecvError(RecvError{}), TryRecvError::Disconnected);
  EXPECT_EQ(RecvTimeoutError(RecvError{}), RecvTimeoutError::Disconnected);
  // The conversion is implicit and carries the unsent message along, so `into_inner` still yields
  // 5.
  TrySendError<int> t = SendError<int>{5};
  EXPECT_TRUE(t.is_disconnected());
  EXPECT_EQ(std::move(t).into_inner(), 5);
  SendTimeoutError<int> s = SendError<int>{6};
  EXPECT_TRUE(s.is_disconnected());
  EXPECT_EQ(std::move(s).into_inner(), 6);
}

TEST(ChannelHandles, DebugForms) {
  auto [tx, rx] = mpsc::channel<int>();
  auto [stx, srx] = mpsc::sync_channel<int>(1);
  auto [etx, erx] = mpmc::channel<int>();
  EXPECT_EQ(debug(tx), "Sender { .. }");
  EXPECT_EQ(debug(stx), "SyncSender { .. }");
  EXPECT_EQ(debug(rx), "Receiver { .. }");
  EXPECT_EQ(debug(etx), "Sender { .. }");
  EXPECT_EQ(debug(erx), "Receiver { .. }");
}

TEST(Rendezvous, SendWaitsUntilTheMessageIsTaken) {
  auto [tx, rx] = mpsc::sync_channel<int>(0);
  std::atomic<bool> sent{false};
  std::thread sender([&, tx = std::move(tx)]() mutable {
    tx.send(7).unwrap();
    sent.store(true);
  });
  sleep_ms(20);
  // A sender thread that starts late also leaves this false, so a slow machine cannot make the
  // check fail.
  EXPECT_FALSE(sent.load());
  EXPECT_EQ(rx.recv().unwrap(), 7);
  sender.join();
  EXPECT_TRUE(sent.load());
}

TEST(Rendezvous, TrySendPairsOnlyWithAWaitingReceiver) {
  auto [tx, rx] = mpsc::sync_channel<int>(0);
  auto full = tx.try_send(1);
  ASSERT_TRUE(full.is_err());
  // With no receiver waiting, a channel of capacity 0 counts as full, not as disconnected.
  EXPECT_TRUE(full.unwrap_err().is_full());
  EXPECT_EQ(std::move(full).unwrap_err().into_inner(), 1);
  // The refused message went back to its sender and left nothing behind in the channel.
  EXPECT_EQ(rx.try_recv().unwrap_err(), TryRecvError::Empty);

  std::thread receiver([&] { EXPECT_EQ(rx.recv().unwrap(), 2); });
  // Succeeds once the receiver has registered; bounded in case it never does.
  Instant give_up = Instant::now() + Duration::from_secs(10);
  bool delivered = false;
  while (!delivered && Instant::now() < give_up) {
    auto r = tx.try_send(2);
    delivered = r.is_ok();
    if (!delivered) std::this_thread::yield();
  }
  receiver.join();
  EXPECT_TRUE(delivered);

  { auto gone = std::move(rx); }
  // With the receiver gone the same call reports disconnection, although no receiver is waiting
  // here either.
  auto closed = tx.try_send(3);
  ASSERT_TRUE(closed.is_err());
  EXPECT_TRUE(closed.unwrap_err().is_disconnected());
}

TEST(Rendezvous, TryRecvTakesFromAWaitingSender) {
  auto [tx, rx] = mpsc::sync_channel<int>(0);
  std::thread sender([&] { tx.send(9).unwrap(); });
  Instant give_up = Instant::now() + Duration::from_secs(10);
  Option<int> got;
  while (got.is_none() && Instant::now() < give_up) {
    // `ok` discards the error, so a try made before the sender has arrived leaves `got` empty and
    // the loop goes on.
    got = rx.try_recv().ok();
    if (got.is_none()) std::this_thread::yield();
  }
  sender.join();
  EXPECT_EQ(got, Option<int>(Some(9)));
}

TEST(Bounded, CapacityOneIsFullAfterOneMessage) {
  auto [tx, rx] = mpsc::sync_channel<int>(1);
  tx.try_send(1).unwrap();
  auto r = tx.try_send(2);
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(r.unwrap_err().is_full());
  EXPECT_EQ(std::move(r).unwrap_err().into_inner(), 2);
  EXPECT_EQ(rx.recv().unwrap(), 1);
  // The receive above freed the single slot, so the message refused before now fits.
  tx.try_send(2).unwrap();
  EXPECT_EQ(rx.recv().unwrap(), 2);
}

TEST(Bounded, BlockedSendResumesWhenRoomAppears) {
  auto [tx, rx] = mpsc::sync_channel<int>(1);
  tx.send(1).unwrap();
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    tx.send(2).unwrap();
    sent.store(true);
  });
  sleep_ms(20);
  // Message 1 fills the only slot, so the second send cannot finish before something is received.
  EXPECT_FALSE(sent.load());
  EXPECT_EQ(rx.recv().unwrap(), 1);
  EXPECT_EQ(rx.recv().unwrap(), 2);
  sender.join();
  EXPECT_TRUE(sent.load());
}

class EveryFlavor : public ::testing::TestWithParam<Flavor> {};
// Runs each `TEST_P` of this fixture three times, with `flavor_name` supplying the suffix of the
// test name.
INSTANTIATE_TEST_SUITE_P(Channels, EveryFlavor,
                         ::testing::Values(Flavor::Array, Flavor::List, Flavor::Zero), flavor_name);

TEST_P(EveryFlavor, Queries) {
  auto [tx, rx] = make<int>(GetParam(), 2);
  // Indexed by the number of the flavour: Array 0, List 1, Zero 2. A change to the order of the
  // enum must be made here too.
  Option<usize> want[] = {Some(usize{2}), None, Some(usize{0})};
  EXPECT_EQ(tx.capacity(), want[int(GetParam())]);
  EXPECT_EQ(rx.len(), 0u);
  EXPECT_TRUE(rx.is_empty());
  // A rendezvous channel is empty and full at once, as its length and its capacity are both 0.
  EXPECT_EQ(tx.is_full(), GetParam() == Flavor::Zero);
  EXPECT_FALSE(tx.is_disconnected());
  { auto gone = std::move(rx); }
  EXPECT_TRUE(tx.is_disconnected());
}

// The last sender leaves: what was queued still arrives, then the error.
TEST_P(EveryFlavor, ReceiverDrainsAfterTheSendersLeave) {
  auto [tx, rx] = make<int>(GetParam(), 8);
  std::thread sender([&, tx = std::move(tx)]() mutable {
    auto tx2 = tx.clone();
    // Messages 0, 2 and 4 go through `tx2`, and 1 and 3 through `tx`. The receiver still sees 0 to
    // 4 in order, because one thread sends them one after another.
    for (int i = 0; i < 5; ++i) (i % 2 ? tx : tx2).send(int(i)).unwrap();
  });
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rx.recv().unwrap(), i);
  sender.join();
  EXPECT_EQ(rx.recv().unwrap_err(), RecvError{});
  EXPECT_EQ(rx.try_recv().unwrap_err(), TryRecvError::Disconnected);
  // The answer is `Disconnected` and not `Timeout`: a closed and drained channel has nothing to
  // wait for.
  EXPECT_EQ(rx.recv_timeout(Duration::from_secs(5)).unwrap_err(), RecvTimeoutError::Disconnected);
  EXPECT_TRUE(rx.is_disconnected());
}

// The receiver leaves: sends hand the message back; queued messages go
// with the unbounded channel at once and with the others when freed.
TEST_P(EveryFlavor, SendersGetTheirMessageBackAfterTheReceiverLeaves) {
  // The live count is shared by the whole process, so messages left over from another test would
  // spoil the numbers below.
  ASSERT_EQ(Tracked::live.load(), 0);
  {
    auto [tx, rx] = make<Tracked>(GetParam(), 8);
    // A rendezvous send would block here for good, as this thread is also the one that would have
    // to receive.
    if (GetParam() != Flavor::Zero)
      for (int i = 0; i < 3; ++i) tx.send(Tracked(i)).unwrap();
    { auto gone = std::move(rx); }
    EXPECT_EQ(Tracked::live.load(), GetParam() == Flavor::Array ? 3 : 0);
    auto r = tx.send(Tracked(42));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(std::move(r).unwrap_err().into_inner().value, 42);
    auto t = tx.try_send(Tracked(43));
    ASSERT_TRUE(t.is_err());
    EXPECT_TRUE(t.unwrap_err().is_disconnected());
    auto s = tx.send_timeout(Tracked(44), Duration::from_secs(5));
    ASSERT_TRUE(s.is_err());
    EXPECT_TRUE(s.unwrap_err().is_disconnected());
  }
  // Checked outside the block because the errors in `t` and `s` keep their unsent messages alive
  // until it closes.
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST_P(EveryFlavor, QueuedMessagesAreDroppedWithTheChannel) {
  if (GetParam() == Flavor::Zero) GTEST_SKIP() << "holds no messages";
  ASSERT_EQ(Tracked::live.load(), 0);
  {
    // 40 messages in the unbounded channel span two blocks; the ring wraps.
    auto [tx, rx] = make<Tracked>(GetParam(), 40);
    for (int i = 0; i < 40; ++i) tx.send(Tracked(i)).unwrap();
    for (int i = 0; i < 7; ++i) (void)rx.recv().unwrap();
    for (int i = 40; i < 45; ++i) tx.send(Tracked(i)).unwrap();
    // 40 sent, 7 received and 5 more sent leaves 38.
    EXPECT_EQ(Tracked::live.load(), 38);
  }
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST_P(EveryFlavor, ReceiveTimeouts) {
  auto [tx, rx] = make<int>(GetParam());
  // A zero limit makes one attempt and gives up; a deadline already past does the same.
  EXPECT_EQ(rx.recv_timeout(Duration::ZERO).unwrap_err(), RecvTimeoutError::Timeout);
  EXPECT_EQ(rx.recv_deadline(Instant::now() - Duration::from_millis(1)).unwrap_err(),
            RecvTimeoutError::Timeout);
  Instant start = Instant::now();
  EXPECT_EQ(rx.recv_timeout(Duration::from_millis(15)).unwrap_err(), RecvTimeoutError::Timeout);
  EXPECT_GE(start.elapsed(), Duration::from_millis(15));
  // A limit past what the clock counts waits for the message.
  std::thread sender([&] {
    sleep_ms(20);
    tx.send(5).unwrap();
  });
  EXPECT_EQ(rx.recv_timeout(Duration::MAX).unwrap(), 5);
  sender.join();
}

TEST_P(EveryFlavor, SendTimeouts) {
  if (GetParam() == Flavor::List) GTEST_SKIP() << "never full";
  auto [tx, rx] = make<int>(GetParam(), 1);
  // Fills the one slot so that the next send has to wait. The rendezvous channel needs no filling,
  // since nobody is receiving.
  if (GetParam() == Flavor::Array) tx.send(0).unwrap();
  auto r = tx.send_timeout(1, Duration::ZERO);
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(r.unwrap_err().is_timeout());
  EXPECT_EQ(std::move(r).unwrap_err().into_inner(), 1);
  // Having blocked, it still times out with the message.
  auto blocked = tx.send_deadline(2, Instant::now() + Duration::from_millis(15));
  ASSERT_TRUE(blocked.is_err());
  EXPECT_TRUE(blocked.unwrap_err().is_timeout());
  EXPECT_EQ(std::move(blocked).unwrap_err().into_inner(), 2);
  // The channel is not left with a stale registration.
  std::thread receiver([&] {
    if (GetParam() == Flavor::Array) {
      EXPECT_EQ(rx.recv().unwrap(), 0);
    }
    // Getting 3 here also shows that messages 1 and 2, whose sends timed out, never entered the
    // channel.
    EXPECT_EQ(rx.recv().unwrap(), 3);
  });
  tx.send_timeout(3, Duration::MAX).unwrap();
  receiver.join();
}

// A thread blocked on either side wakes when the other side goes.
TEST_P(EveryFlavor, BlockedThreadsWakeOnDisconnect) {
  {
    auto [tx, rx] = make<int>(GetParam(), 1);
    std::thread receiver([&] { EXPECT_EQ(rx.recv().unwrap_err(), RecvError{}); });
    // Gives the receiver time to block. If it is slower than that, it finds the channel closed and
    // gets the same error.
    sleep_ms(10);
    { auto gone = std::move(tx); }
    receiver.join();
  }
  // A send on the unbounded channel never waits for room, so it has no blocked sender to wake.
  if (GetParam() == Flavor::List) return;
  auto [tx, rx] = make<int>(GetParam(), 1);
  // With the slot taken, the send below must block until the receiver goes.
  if (GetParam() == Flavor::Array) tx.send(0).unwrap();
  std::thread sender([&] { EXPECT_TRUE(tx.send(1).is_err()); });
  sleep_ms(10);
  { auto gone = std::move(rx); }
  sender.join();
}

TEST(Iteration, IterTryIterAndOwning) {
  auto [tx, rx] = mpsc::channel<Box<int>>();
  for (int i = 0; i < 3; ++i) tx.send(Box<int>::make(i)).unwrap();
  std::vector<int> seen;
  // `try_iter` stops when the queue is empty, although the sender is still alive; `iter` would go
  // on waiting.
  for (auto& b : rx.try_iter()) seen.push_back(*b);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rx.try_iter().next().is_none(), true);

  // Moving `tx` into the thread makes the channel disconnect when the thread is done. If the
  // handle stayed outside, the owning loop below would wait forever for a message after 5.
  std::thread sender([tx = std::move(tx)]() mutable {
    for (int i = 3; i < 6; ++i) tx.send(Box<int>::make(i)).unwrap();
  });
  for (auto& b : rx.iter()) {
    seen.push_back(*b);
    // Leaves message 5 in the channel. `iter` does not use up the receiver, so it can still be
    // turned into an owning iterator.
    if (*b == 4) break;
  }
  std::vector<Box<int>> kept;
  // Takes what is left and ends at the disconnection, whether or not 5 had been sent when the loop
  // began.
  for (auto& b : std::move(rx).into_iter()) kept.push_back(std::move(b));
  sender.join();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(*kept[0], 5);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

class ChannelPanics : public Quiet {};

TEST_F(ChannelPanics, CapacityErrors) {
  // Built directly, the bounded channel refuses 0; `sync_channel` accepts 0 and makes a rendezvous
  // channel, as the end of this test shows.
  EXPECT_EQ(panic_message([] { mpmc::array::Channel<int> c(0); }), "capacity must be positive");
  // Through the counter too: nothing stays allocated.
  EXPECT_EQ(panic_message([] { (void)mpmc::counter::make<mpmc::array::Channel<int>>(usize{0}); }),
            "capacity must be positive");
  // The memory for that many 8-byte messages cannot be expressed in a `usize`, so the request
  // panics.
  EXPECT_EQ(panic_message([] { (void)mpsc::sync_channel<u64>(std::numeric_limits<usize>::max()); }),
            "capacity overflow");
  // A rendezvous channel is no bounded channel of capacity 0.
  auto [tx, rx] = mpsc::sync_channel<int>(0);
  EXPECT_EQ(rx.try_recv().unwrap_err(), TryRecvError::Empty);
}

}  // namespace
