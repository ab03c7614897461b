// `Counter`: one channel on the heap with the counts of its senders and
// receivers. The last handle of a side disconnects the channel; the last
// handle of both frees it.
//
//     #include "quon/std/sync/mpmc/list.hpp"
//     using C = list::Channel<u32>;
//     auto [tx, rx] = counter::make<C>();
//     Result<void, SendTimeoutError<u32>> sent = tx.chan().send(7, None);
//     counter::Sender<C> tx2 = tx.acquire();
//     tx.release([](C& c) { c.disconnect_senders(); });
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "quon/alloc/alloc.hpp"
#include "quon/config.hpp"
#include "quon/core/primitive.hpp"
#include "quon/std/panicking.hpp"

namespace quon::std::sync::mpmc::counter {

namespace detail {
// More handles than a signed word counts: wrapping would free the channel
// while handles remain, so the process aborts.
[[noreturn]] QUON_EXPORT void count_overflow();
}  // namespace detail

template <class C>
struct Counter {
  template <class... A>
  explicit Counter(A&&... args) : chan(::std::forward<A>(args)...) {}

  ::std::atomic<usize> senders{1};
  ::std::atomic<usize> receivers{1};
  ::std::atomic<bool> destroy{false};
  C chan;
};

// One side's raw handle; the caller says when it is released.
template <class C, ::std::atomic<usize> Counter<C>::*count>
class Handle {
 public:
  explicit Handle(Counter<C>* counter) : counter_(counter) {}

  C& chan() const { return counter_->chan; }
  Counter<C>* counter() const { return counter_; }

  // Another handle on this side.
  Handle acquire() const {
    // Relaxed: the new handle is made from a live one, which keeps the
    // channel alive meanwhile.
    if ((counter_->*count).fetch_add(1, ::std::memory_order_relaxed) > ISIZE_MAX)
      detail::count_overflow();
    return Handle(counter_);
  }

  // Lets go of this handle. The side's last one runs `disconnect(chan)`;
  // whichever side finishes second frees the channel.
  template <class Disconnect>
  void release(Disconnect&& disconnect) const {
    if ((counter_->*count).fetch_sub(1, ::std::memory_order_acq_rel) != 1) return;
    disconnect(counter_->chan);
    if (counter_->destroy.exchange(true, ::std::memory_order_acq_rel)) {
      counter_->~Counter<C>();
      ::quon::alloc::alloc::dealloc(counter_, core::alloc::Layout::of<Counter<C>>());
    }
  }

 private:
  Counter<C>* counter_;
};

template <class C>
using Sender = Handle<C, &Counter<C>::senders>;
template <class C>
using Receiver = Handle<C, &Counter<C>::receivers>;

// A channel built from `args`, with one sender and one receiver. What its
// construction panics with leaves nothing allocated.
template <class C, class... A>
::std::pair<Sender<C>, Receiver<C>> make(A&&... args) {
  constexpr auto layout = core::alloc::Layout::of<Counter<C>>();
  void* p = ::quon::alloc::alloc::alloc(layout);
  if (p == nullptr) ::quon::alloc::alloc::handle_alloc_error(layout);
  Counter<C>* counter =
      panicking::on_unwind([&] { return ::new (p) Counter<C>(::std::forward<A>(args)...); },
                           [&] { ::quon::alloc::alloc::dealloc(p, layout); });
  return {Sender<C>(counter), Receiver<C>(counter)};
}

}  // namespace quon::std::sync::mpmc::counter
