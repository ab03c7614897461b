/*
 * Keeps lists of waiting operations and wakes their threads. Waker has two lists: try_select()
 * completes at most one selector per call, while notify() goes through all observers and empties
 * their list. A thread is unparked only after a selection on its context succeeded. SyncWaker puts
 * a Waker behind a mutex and mirrors in is_empty_ whether both lists are empty.
 */
#include "quon/std/sync/mpmc/waker.hpp"

#include <type_traits>
#include <utility>

namespace quon::std::sync::mpmc::waker {

namespace {
Option<usize> position(const Vec<Entry>& entries, Operation oper) {
  for (usize i = 0; i < entries.len(); ++i)
    if (entries[i].oper == oper) return Some(i);
  return None;
}

// A poisoned waker lock panics through `unwrap`.
MutexGuard<Waker> lock(const Mutex<Waker>& m) { return m.lock().unwrap(); }

// Runs `change` under the lock and then stores whether both lists are
// empty, still under it, so `notify`'s unlocked check never misses a
// registration.
template <class F>
decltype(auto) update(const Mutex<Waker>& m, ::std::atomic<bool>& is_empty, F&& change) {
  MutexGuard<Waker> inner = lock(m);
  if constexpr (::std::is_void_v<decltype(change(*inner))>) {
    change(*inner);
    is_empty.store(inner->is_empty(), ::std::memory_order_seq_cst);
  } else {
    auto result = change(*inner);
    is_empty.store(inner->is_empty(), ::std::memory_order_seq_cst);
    return result;
  }
}
}  // namespace

void Waker::register_(Operation oper, const Context& cx) {
  register_with_packet(oper, nullptr, cx);
}

void Waker::register_with_packet(Operation oper, void* packet, const Context& cx) {
  selectors_.push(Entry{oper, packet, cx.clone()});
}

Option<Entry> Waker::unregister(Operation oper) {
  Option<usize> i = position(selectors_, oper);
  // None also when try_select() has already taken the entry out.
  if (i.is_none()) return None;
  return Some(selectors_.remove(i.unwrap_unchecked()));
}

Option<Entry> Waker::try_select() {
  if (selectors_.is_empty()) return None;
  usize me = context::current_thread_id();
  for (usize i = 0; i < selectors_.len(); ++i) {
    const Entry& e = selectors_[i];
    // Skips the calling thread's own entries and those whose context refuses the selection; they
    // stay listed until unregistered.
    if (e.cx.thread_id() == me || e.cx.try_select(Selected(e.oper)).is_err()) continue;
    // The packet is stored before the unpark, so the woken thread can find it. Both come before
    // remove(), because e refers into the list.
    e.cx.store_packet(e.packet);
    e.cx.unpark();
    return Some(selectors_.remove(i));
  }
  return None;
}

void Waker::watch(Operation oper, const Context& cx) {
  observers_.push(Entry{oper, nullptr, cx.clone()});
}

void Waker::unwatch(Operation oper) {
  Option<usize> i = position(observers_, oper);
  // A missing entry is normal, since notify() may have cleared the list first.
  if (i.is_some()) (void)observers_.remove(i.unwrap_unchecked());
}

void Waker::notify() {
  for (const Entry& e : observers_)
    if (e.cx.try_select(Selected(e.oper)).is_ok()) e.cx.unpark();
  observers_.clear();
}

void Waker::disconnect() {
  // Unlike in try_select(), the entries stay listed, so is_empty_ remains false until they are
  // unregistered.
  for (const Entry& e : selectors_)
    if (e.cx.try_select(Selected::Disconnected).is_ok()) e.cx.unpark();
  notify();
}

void SyncWaker::register_(Operation oper, const Context& cx) {
  update(inner_, is_empty_, [&](Waker& w) { w.register_(oper, cx); });
}

Option<Entry> SyncWaker::unregister(Operation oper) {
  return update(inner_, is_empty_, [&](Waker& w) { return w.unregister(oper); });
}

void SyncWaker::watch(Operation oper, const Context& cx) {
  update(inner_, is_empty_, [&](Waker& w) { w.watch(oper, cx); });
}

void SyncWaker::unwatch(Operation oper) {
  update(inner_, is_empty_, [&](Waker& w) { w.unwatch(oper); });
}

void SyncWaker::disconnect() {
  update(inner_, is_empty_, [](Waker& w) { w.disconnect(); });
}

void SyncWaker::notify_slow() {
  MutexGuard<Waker> inner = lock(inner_);
  // Checked again under the lock, as another thread may have emptied the lists in the meantime.
  if (is_empty_.load(::std::memory_order_seq_cst)) return;
  (void)inner->try_select();
  inner->notify();
  is_empty_.store(inner->is_empty(), ::std::memory_order_seq_cst);
}

}  // namespace quon::std::sync::mpmc::waker
