/*
 * Hands out thread ids from one shared atomic counter, counting up from 1 so that no id repeats.
 */
#include "quon/std/thread/id.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std::thread {

namespace {
// The last id handed out; 0 before the first.
::std::atomic<u64> COUNTER{0};
}  // namespace

ThreadId ThreadId::make() { return take_from(COUNTER); }

ThreadId ThreadId::take_from(::std::atomic<u64>& counter) {
  u64 last = counter.load(::std::memory_order_relaxed);
  do {
    // Checked again on every retry, because a failed exchange reloads `last`. Stopping at the
    // maximum keeps the counter from wrapping to 0 and repeating ids.
    if (last == ~u64(0))
      core::panicking::panic("failed to generate unique thread ID: bitspace exhausted", {});
  } while (!counter.compare_exchange_weak(last, last + 1, ::std::memory_order_relaxed));
  return ThreadId(last + 1);
}

}  // namespace quon::std::thread

namespace quon::core::fmt {
Result Debug<::quon::std::thread::ThreadId>::fmt(const ::quon::std::thread::ThreadId& id,
                                                 Formatter& f) {
  return f.debug_tuple_field1_finish("ThreadId", id.as_u64());
}
}  // namespace quon::core::fmt
