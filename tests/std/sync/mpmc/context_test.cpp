// test-labels: concurrency
// The machinery under blocking operations: back-off, operation ids,
// per-thread contexts and the wakers that select them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

#include "quon/prelude.hpp"
#include "quon/std/sync/mpmc/context.hpp"
#include "quon/std/sync/mpmc/select.hpp"
#include "quon/std/sync/mpmc/utils.hpp"
#include "quon/std/sync/mpmc/waker.hpp"
#include "quon/std/time.hpp"
#include "std/sync/panics.hpp"

using namespace quon::prelude;
using quon::Duration;
using quon::std::time::Instant;
using namespace quon::std::sync::mpmc;
using quon::std::sync::mpmc::waker::Entry;
using sync_test::debug;
using sync_test::panic_message;
using sync_test::Quiet;

namespace {

// A context owned by a thread other than the caller (which has ended).
Context foreign_context() {
  // A context records the thread that makes it, so it is built inside a short-lived thread. The
  // wakers below pass over entries of the calling thread, which makes such contexts necessary for
  // them.
  Option<Context> cx;
  std::thread([&] { cx = Some(Context::make()); }).join();
  return std::move(cx).unwrap();
}

TEST(Backoff, CompletesAfterTheSpinLimitAndStaysCompleted) {
  Backoff light;
  // The bound is inclusive: the back-off is still incomplete before step SPIN_LIMIT + 1 and
  // complete after it.
  for (u32 i = 0; i <= Backoff::SPIN_LIMIT; ++i) {
    EXPECT_FALSE(light.is_completed()) << i;
    light.spin_light();
  }
  EXPECT_TRUE(light.is_completed());
  Backoff heavy;
  // Past the limit each step yields; the count no longer moves.
  for (u32 i = 0; i < 1000; ++i) heavy.spin_heavy();
  EXPECT_TRUE(heavy.is_completed());
  heavy.spin_light();
  EXPECT_TRUE(heavy.is_completed());
}

TEST(Select, DebugForms) {
  Token token;
  EXPECT_EQ(debug(token),
            "Token { array: ArrayToken { slot: 0x0, stamp: 0 }, list: ListToken { block: 0x0, "
            "offset: 0 }, zero: 0 }");
  token.zero.packet = reinterpret_cast<void*>(usize(4096));
  token.array.stamp = 9;
  // The `zero` part prints its packet address in decimal, unlike the hexadecimal `slot` and
  // `block`.
  EXPECT_EQ(debug(token.zero), "4096");
  EXPECT_EQ(debug(token.array), "ArrayToken { slot: 0x0, stamp: 9 }");
  Operation oper = Operation::hook(&token);
  // An operation's id is the address it was hooked on, so two tokens alive at the same time cannot
  // share one.
  std::string id = std::to_string(reinterpret_cast<usize>(&token));
  EXPECT_EQ(debug(oper), "Operation(" + id + ")");
  EXPECT_EQ(debug(Selected(oper)), "Operation(Operation(" + id + "))");
  EXPECT_EQ(debug(Selected::Waiting), "Waiting");
  EXPECT_EQ(debug(Selected::Aborted), "Aborted");
  EXPECT_EQ(debug(Selected::Disconnected), "Disconnected");
  EXPECT_EQ(Selected::from_usize(oper.id()), Selected(oper));
  EXPECT_TRUE(Selected(oper).is_operation());
  EXPECT_FALSE(Selected::Disconnected.is_operation());
}

class SelectPanics : public Quiet {};

TEST_F(SelectPanics, HookRefusesTheReservedIds) {
  // `Selected` holds either one of three fixed states or an operation id in a single number, so an
  // id must not fall in 0 to 2. This tries the largest refused value, and the next check the
  // smallest accepted one.
  EXPECT_EQ(panic_message([] { (void)Operation::hook(reinterpret_cast<void*>(usize(2))); }),
            "assertion failed: val > 2");
  EXPECT_EQ(Operation::hook(reinterpret_cast<void*>(usize(3))).id(), 3u);
}

TEST(Context, DebugForm) {
  Context cx = Context::make();
  std::string thread = debug(quon::std::thread::current());
  // A fresh context shows select 0, the waiting state, and a null packet.
  EXPECT_EQ(debug(cx), "Context { inner: Inner { select: 0, packet: 0x0, thread: " + thread +
                           ", thread_id: " + std::to_string(context::current_thread_id()) + " } }");
}

TEST(Context, TheFirstSelectionWins) {
  Context cx = Context::make();
  Token token;
  Selected op = Operation::hook(&token);
  EXPECT_TRUE(cx.try_select(op).is_ok());
  auto second = cx.try_select(Selected::Aborted);
  ASSERT_TRUE(second.is_err());
  // The losing call gets the selection that beat it as its error, so it learns the outcome without
  // a second read.
  EXPECT_EQ(second.unwrap_err(), op);
  EXPECT_EQ(cx.selected(), op);
  // Decided already: no waiting, even with a deadline long past.
  EXPECT_EQ(cx.wait_until(Some(Instant::now() - Duration::from_secs(1))), op);
}

TEST(Context, WaitUntilAbortsAtTheDeadline) {
  Context cx = Context::make();
  Instant start = Instant::now();
  EXPECT_EQ(cx.wait_until(Some(start + Duration::from_millis(10))), Selected::Aborted);
  EXPECT_GE(start.elapsed(), Duration::from_millis(10));
  // The time-out is stored in the context as well as returned, so a partner that comes later fails
  // its `try_select`.
  EXPECT_EQ(cx.selected(), Selected::Aborted);
}

TEST(Context, WaitUntilReturnsWhatAnotherThreadSelected) {
  Context cx = Context::make();
  Token token;
  Operation oper = Operation::hook(&token);
  // The clone shares state with `cx`: what the partner selects and stores through `other` is read
  // through `cx` below.
  std::thread partner([&, other = cx.clone()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(other.try_select(Selected(oper)).is_ok());
    other.store_packet(&token);
    other.unpark();
  });
  EXPECT_EQ(cx.wait_until(None), Selected(oper));
  // The selection is made before the packet is stored, so `wait_until` may return in between. The
  // join makes sure that the packet is there for the next check.
  partner.join();
  EXPECT_EQ(cx.inner().packet.load(), &token);
  // A null packet is ignored instead of clearing the one already stored.
  cx.store_packet(nullptr);  // changes nothing
  EXPECT_EQ(cx.inner().packet.load(), &token);
}

TEST(Context, WithReusesTheThreadsContextReset) {
  const context::Inner* first = nullptr;
  Context::with([&](const Context& cx) {
    first = &cx.inner();
    (void)cx.try_select(Selected::Aborted);
    // Leaves a used context behind, with a selection and a non-null packet, so that the second
    // `with` can show both were reset. The address serves just as a non-null value.
    cx.store_packet(&first);
    // Re-entered: the cached one is in use, so this call gets its own.
    Context::with([&](const Context& inner) { EXPECT_NE(&inner.inner(), first); });
  });
  int answer = Context::with([&](const Context& cx) {
    // The same address as before means the cached context came back once the outer call had ended.
    EXPECT_EQ(&cx.inner(), first);
    EXPECT_EQ(cx.selected(), Selected::Waiting);
    EXPECT_EQ(cx.inner().packet.load(), nullptr);
    EXPECT_EQ(cx.thread_id(), context::current_thread_id());
    return 42;
  });
  EXPECT_EQ(answer, 42);
}

TEST(Waker, TrySelectTakesTheFirstWaitingEntryOfAnotherThread) {
  Context mine = Context::make();
  Context taken = foreign_context();
  Context free = foreign_context();
  Token t1, t2, t3, t4;
  Waker w;
  w.register_(Operation::hook(&t1), mine);  // the caller's own: skipped
  w.register_(Operation::hook(&t2), taken);
  ASSERT_TRUE(taken.try_select(Selected::Aborted).is_ok());  // decided already: skipped
  // The packet travels with the registration and is put into the context when the entry is
  // selected.
  w.register_with_packet(Operation::hook(&t3), &t4, free);
  EXPECT_FALSE(w.is_empty());

  Option<Entry> e = w.try_select();
  ASSERT_TRUE(e.is_some());
  EXPECT_EQ(e.unwrap().oper, Operation::hook(&t3));
  EXPECT_EQ(free.selected(), Selected(Operation::hook(&t3)));
  EXPECT_EQ(free.inner().packet.load(), &t4);
  EXPECT_EQ(mine.selected(), Selected::Waiting);
  // Selecting the third entry also removed it. The two left cannot be chosen: one belongs to this
  // thread and the other is already decided.
  EXPECT_TRUE(w.try_select().is_none());
  // The others stay until their owners unregister them.
  EXPECT_TRUE(w.unregister(Operation::hook(&t3)).is_none());
  EXPECT_TRUE(w.unregister(Operation::hook(&t2)).is_some());
  EXPECT_TRUE(w.unregister(Operation::hook(&t1)).is_some());
  EXPECT_TRUE(w.is_empty());
}

TEST(Waker, DisconnectSelectsEveryWaitingEntryAndKeepsThem) {
  Context a = foreign_context(), b = foreign_context(), observer = foreign_context();
  Token t1, t2, t3;
  Waker w;
  w.register_(Operation::hook(&t1), a);
  ASSERT_TRUE(b.try_select(Selected::Aborted).is_ok());
  w.register_(Operation::hook(&t2), b);
  // A watching entry is an observer: it is told that something happened, and is kept apart from
  // entries that wait to be paired.
  w.watch(Operation::hook(&t3), observer);
  w.disconnect();
  EXPECT_EQ(a.selected(), Selected::Disconnected);
  // `b` had aborted before the disconnect, and a decided context keeps its first selection.
  EXPECT_EQ(b.selected(), Selected::Aborted);
  // An observer receives its own operation, not `Disconnected`.
  EXPECT_EQ(observer.selected(), Selected(Operation::hook(&t3)));
  EXPECT_TRUE(w.unregister(Operation::hook(&t1)).is_some());
  EXPECT_TRUE(w.unregister(Operation::hook(&t2)).is_some());
  // The observer needs no `unwatch`; `disconnect` has already let go of it.
  EXPECT_TRUE(w.is_empty());
}

TEST(Waker, ObserversAreNotifiedOnceAndForgotten) {
  Context a = foreign_context(), b = foreign_context();
  Token t1, t2;
  Waker w;
  w.watch(Operation::hook(&t1), a);
  w.watch(Operation::hook(&t2), b);
  w.unwatch(Operation::hook(&t2));
  w.notify();
  EXPECT_EQ(a.selected(), Selected(Operation::hook(&t1)));
  EXPECT_EQ(b.selected(), Selected::Waiting);
  // `is_empty` counts observers too. One was removed by `unwatch` and the other by `notify`.
  EXPECT_TRUE(w.is_empty());
}

// A thread registered with a `SyncWaker` sleeps until a notify selects it.
TEST(SyncWaker, NotifyWakesARegisteredThread) {
  SyncWaker w;
  w.notify();  // nobody waits: nothing happens
  std::atomic<bool> registered{false};
  Selected seen = Selected::Waiting;
  Token token;
  std::thread waiter([&] {
    Context::with([&](const Context& cx) {
      w.register_(Operation::hook(&token), cx);
      // Set after the registration, so the notify below cannot come before it. If it comes before
      // the sleep, the selection is already stored and `wait_until` returns with it.
      registered.store(true);
      seen = cx.wait_until(None);
    });
  });
  while (!registered.load()) std::this_thread::yield();
  w.notify();
  waiter.join();
  // `seen` is a plain variable, and reading it is sound because the waiter has been joined.
  EXPECT_EQ(seen, Selected(Operation::hook(&token)));
  EXPECT_TRUE(w.unregister(Operation::hook(&token)).is_none());
}

}  // namespace
