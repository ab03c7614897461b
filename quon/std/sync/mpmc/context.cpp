/*
 * Parks a blocked thread until a compare-exchange on its shared record settles the outcome. Each
 * thread's record is recycled: taken from a thread-local slot, reset, used for one operation, then
 * put back. A nested operation finds the slot empty and gets a fresh record.
 */
#include "quon/std/sync/mpmc/context.hpp"

#include "quon/core/fmt/atomic.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/thread/local.hpp"
#include "quon/std/thread/park.hpp"

namespace quon::std::sync::mpmc::context {

namespace {
// Trivially destructible, so its address stays valid through the whole
// thread exit.
thread_local constinit u8 DUMMY = 0;

QUON_THREAD_LOCAL(static, Option<Context>, CONTEXT, Some(Context::make()));
}  // namespace

usize current_thread_id() { return reinterpret_cast<usize>(&DUMMY); }

Context Context::make() {
  return Context(Arc<Inner>::make(thread::current(), current_thread_id()));
}

Option<Context> Context::take_cached() {
  Option<Context> cached =
      CONTEXT.try_with([](Option<Context>& slot) { return slot.take(); }).ok().unwrap_or(None);
  if (cached.is_some()) {
    const Inner& inner = *cached.unwrap_unchecked().inner_;
    // Without this reset, wait_until would see the previous operation's outcome and return at
    // once.
    inner.select.store(Selected::Waiting.into_usize(), ::std::memory_order_release);
    inner.packet.store(nullptr, ::std::memory_order_release);
  }
  return cached;
}

// Once the thread-local is destroyed the closure does not run, and cx simply drops its handle
// here.
void Context::put_back(Context cx) {
  (void)CONTEXT.try_with([&](Option<Context>& slot) { slot = Some(::std::move(cx)); });
}

Selected Context::wait_until(Option<time::Instant> deadline) const {
  for (;;) {
    Selected sel = selected();
    if (sel != Selected::Waiting) return sel;
    if (deadline.is_none()) {
      // park may return with nothing decided, so the loop reads the outcome again.
      thread::park();
      continue;
    }
    time::Instant now = time::Instant::now();
    time::Instant end = deadline.unwrap_unchecked();
    if (now < end) {
      thread::park_timeout(end - now);
      continue;
    }
    // Another thread may have selected an outcome since the check above; the exchange then fails
    // and that outcome is returned instead of Aborted.
    Result<void, Selected> aborted = try_select(Selected::Aborted);
    return aborted.is_ok() ? Selected::Aborted : aborted.unwrap_err_unchecked();
  }
}

}  // namespace quon::std::sync::mpmc::context

namespace quon::core::fmt {

using ::quon::std::sync::mpmc::context::Context;
using ::quon::std::sync::mpmc::context::Inner;

Result Debug<Context>::fmt(const Context& cx, Formatter& f) {
  return f.debug_struct("Context").field("inner", cx.inner()).finish();
}

Result Debug<Inner>::fmt(const Inner& inner, Formatter& f) {
  return f.debug_struct("Inner")
      .field("select", inner.select)
      .field("packet", inner.packet)
      .field("thread", inner.thread)
      .field("thread_id", inner.thread_id)
      .finish();
}

}  // namespace quon::core::fmt
