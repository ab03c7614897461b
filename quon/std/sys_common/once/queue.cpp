#include "quon/std/sys_common/once/queue.hpp"

#include <utility>

#include "quon/core/option.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/thread/park.hpp"
#include "quon/std/thread/thread.hpp"

namespace quon::std::sys_common::once::queue {

namespace {

// One waiting thread, on its own stack.
struct Waiter {
  Option<thread::Thread> thread;  // taken by the waker
  ::std::atomic<bool> signaled;
  Waiter* next;  // queued before this one
};
// Node addresses share the word with the state bits.
static_assert(alignof(Waiter) > STATE_MASK);

[[noreturn]] void not_running() {
  core::panicking::assertion::failed<"state_and_queue.addr() & STATE_MASK == RUNNING">();
}

// Held by the running thread: publishes the run's end and wakes the waiters.
class WaiterQueue {
 public:
  explicit WaiterQueue(::std::atomic<usize>& state_and_queue)
      : state_and_queue_(state_and_queue), set_state_on_drop_to_(POISONED) {}

  void set_state_on_drop_to(usize state) { set_state_on_drop_to_ = state; }

  // What dropping the guard does; called exactly once, also during
  // unwinding, where the library runs no destructors.
  void publish() {
    usize state = state_and_queue_.exchange(set_state_on_drop_to_, ::std::memory_order_acq_rel);
    if ((state & STATE_MASK) != RUNNING) not_running();
    // Newest first. Once `signaled` is stored the node may vanish with its
    // owner's frame, so it is read before and not touched after.
    auto* queue = reinterpret_cast<Waiter*>(state & ~STATE_MASK);
    while (queue != nullptr) {
      Waiter* next = queue->next;
      thread::Thread waiter = queue->thread.take().unwrap();
      queue->signaled.store(true, ::std::memory_order_release);
      waiter.unpark();
      queue = next;
    }
  }

 private:
  ::std::atomic<usize>& state_and_queue_;
  usize set_state_on_drop_to_;
};

// Queues this thread while the word is RUNNING and parks until woken.
void wait(::std::atomic<usize>& state_and_queue, usize current) {
  Waiter node{Some(thread::current()), false, nullptr};
  usize me = reinterpret_cast<usize>(&node);
  for (;;) {
    if ((current & STATE_MASK) != RUNNING) return;
    node.next = reinterpret_cast<Waiter*>(current & ~STATE_MASK);
    // Release: the publisher's swap must see the node fully built.
    if (state_and_queue.compare_exchange_weak(current, me | RUNNING, ::std::memory_order_release,
                                              ::std::memory_order_relaxed))
      break;
  }
  // A park may return early; the flag tells a real wake-up.
  while (!node.signaled.load(::std::memory_order_acquire)) thread::park();
}

}  // namespace

void Once::call(bool ignore_poisoning, OnceFn f, Location loc) const {
  usize state = state_and_queue_.load(::std::memory_order_acquire);
  for (;;) {
    if (state == COMPLETE) return;
    if (state == POISONED && !ignore_poisoning)
      core::panicking::panic("Once instance has previously been poisoned", loc);
    if (state == INCOMPLETE || state == POISONED) {
      if (!state_and_queue_.compare_exchange_weak(state, RUNNING, ::std::memory_order_acquire,
                                                  ::std::memory_order_acquire))
        continue;
      WaiterQueue guard(state_and_queue_);
      OnceState once_state(state == POISONED);
      // A panicking `f` leaves the guard's POISONED for the waiters.
      panicking::on_unwind([&] { f(once_state); }, [&] { guard.publish(); });
      guard.set_state_on_drop_to(once_state.set_state_on_drop_to_);
      guard.publish();
      return;
    }
    if ((state & STATE_MASK) != RUNNING) not_running();
    wait(state_and_queue_, state);
    state = state_and_queue_.load(::std::memory_order_acquire);
  }
}

}  // namespace quon::std::sys_common::once::queue
