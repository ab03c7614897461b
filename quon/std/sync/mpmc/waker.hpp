// Wakers: the lists of threads blocked on one side of a channel.
//
//     void park_here(Waker& waker, Operation oper, const Context& cx) {
//       waker.register_(oper, cx);              // the blocked thread, before parking
//       Option<Entry> e = waker.try_select();   // a partner: wakes one of them
//       waker.disconnect();                     // wakes them all as disconnected
//     }
//
// `Waker` is for callers that hold a lock of their own; `SyncWaker` carries
// its own mutex and tells without locking that nobody waits.
#pragma once

#include <atomic>

#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/std/sync/mpmc/context.hpp"
#include "quon/std/sync/mpmc/select.hpp"
#include "quon/std/sync/mpmc/utils.hpp"
#include "quon/std/sync/mutex.hpp"
#include "quon/std/time.hpp"

namespace quon::std::sync::mpmc::waker {

// A blocked operation, the packet it offers (or null) and its thread's context.
struct Entry {
  Operation oper;
  void* packet;
  Context cx;
};

class Waker {
 public:
  constexpr Waker() = default;

  // `register` is a keyword, hence the underscore.
  QUON_EXPORT void register_(Operation oper, const Context& cx);
  QUON_EXPORT void register_with_packet(Operation oper, void* packet, const Context& cx);
  // Removes and returns the first selector registered as `oper`.
  QUON_EXPORT Option<Entry> unregister(Operation oper);
  // Completes the first selector of another thread that is still waiting:
  // hands it its packet, unparks it and removes it.
  QUON_EXPORT Option<Entry> try_select();
  // Observers only want to hear that the channel became ready.
  QUON_EXPORT void watch(Operation oper, const Context& cx);
  QUON_EXPORT void unwatch(Operation oper);
  // Wakes every observer still waiting, and forgets them all.
  QUON_EXPORT void notify();
  // Selects every waiting selector as disconnected and wakes it (each
  // unregisters itself), then notifies the observers.
  QUON_EXPORT void disconnect();

  bool is_empty() const { return selectors_.is_empty() && observers_.is_empty(); }

 private:
  Vec<Entry> selectors_;
  Vec<Entry> observers_;
};

class SyncWaker {
 public:
  constexpr SyncWaker() = default;

  QUON_EXPORT void register_(Operation oper, const Context& cx);
  QUON_EXPORT Option<Entry> unregister(Operation oper);
  QUON_EXPORT void watch(Operation oper, const Context& cx);
  QUON_EXPORT void unwatch(Operation oper);
  QUON_EXPORT void disconnect();
  // One selector and every observer: `Waker::try_select` and `notify`.
  // Costs one load while nobody waits.
  void notify() {
    if (!is_empty_.load(::std::memory_order_seq_cst)) notify_slow();
  }

 private:
  QUON_EXPORT void notify_slow();

  Mutex<Waker> inner_;
  ::std::atomic<bool> is_empty_{true};
};

// Sleeps as the blocked operation of `token` until a partner, the
// deadline or disconnection decides it. `ready()` is asked once registered,
// so a change that came just before the registration is not slept through.
template <class Ready>
void sleep_until_decided(SyncWaker& waker, const Token& token, Option<time::Instant> deadline,
                         Ready&& ready) {
  Context::with([&](const Context& cx) {
    Operation oper = Operation::hook(&token);
    waker.register_(oper, cx);
    if (ready()) (void)cx.try_select(Selected::Aborted);
    if (!cx.wait_until(deadline).is_operation()) (void)waker.unregister(oper);
  });
}

// `deadline` is set and has passed.
inline bool passed(Option<time::Instant> deadline) {
  return deadline.is_some() && time::Instant::now() >= deadline.unwrap_unchecked();
}

// The claim of a blocking send or receive: tries `start()` through one round
// of backoff (`Spin` between tries), then sleeps on `waker` until decided,
// with `ready()` as the abort test, and starts over. True once `start()`
// succeeds, false once `deadline` has passed.
template <void (Backoff::*Spin)(), class Start, class Ready>
bool start_blocking(SyncWaker& waker, const Token& token, Option<time::Instant> deadline,
                    Start&& start, Ready&& ready) {
  for (;;) {
    Backoff backoff;
    for (;;) {
      if (start()) return true;
      if (backoff.is_completed()) break;
      (backoff.*Spin)();
    }
    if (passed(deadline)) return false;
    sleep_until_decided(waker, token, deadline, ready);
  }
}

}  // namespace quon::std::sync::mpmc::waker

namespace quon::std::sync::mpmc {
using waker::SyncWaker;
using waker::Waker;
}  // namespace quon::std::sync::mpmc
