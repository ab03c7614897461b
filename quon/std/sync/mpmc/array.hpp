// The bounded flavour: a ring of `cap` slots, each with a stamp that says
// whose turn it is. Senders claim slots by moving the tail, receivers by
// moving the head; neither takes a lock.
//
// A head or tail word is lap | mark | index: the index below `mark_bit`,
// the `mark_bit` bit (tail only) set once disconnected, laps counted from
// `one_lap` up. A slot's stamp is tail + 1 once written, and head + one_lap
// once read, so a sender knows it from last lap's unread message.
#pragma once

#include <atomic>
#include <bit>
#include <new>
#include <type_traits>
#include <utility>

#include "quon/alloc/alloc.hpp"
#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/std/sync/mpmc/context.hpp"
#include "quon/std/sync/mpmc/error.hpp"
#include "quon/std/sync/mpmc/select.hpp"
#include "quon/std/sync/mpmc/utils.hpp"
#include "quon/std/sync/mpmc/waker.hpp"
#include "quon/std/time.hpp"

namespace quon::std::sync::mpmc::array {

namespace detail {
// "capacity must be positive"
[[noreturn]] QUON_EXPORT void zero_capacity();
// "capacity overflow"
[[noreturn]] QUON_EXPORT void capacity_overflow();
}  // namespace detail

template <class T>
struct Slot {
  explicit Slot(usize first) : stamp(first) {}  // the message stays unformed

  ::std::atomic<usize> stamp;
  utils::Uninit<T> msg;
};

template <class T>
class Channel {
  static_assert(::std::is_nothrow_move_constructible_v<T>,
                "a channel's message must move without throwing: a slot reserved for it would "
                "never be published");

 public:
  // Panics: `cap` is 0 ("capacity must be positive"), or too large to
  // allocate ("capacity overflow").
  explicit Channel(usize cap) : cap_(cap), mark_bit_(0), one_lap_(0), buffer_(nullptr) {
    if (cap == 0) detail::zero_capacity();
    auto layout = core::alloc::Layout::array<Slot<T>>(cap);
    if (layout.is_err()) detail::capacity_overflow();
    // A capacity that allocates fits in 62 bits, so the bit ceiling cannot overflow.
    mark_bit_ = ::std::bit_ceil(cap + 1);
    one_lap_ = mark_bit_ * 2;
    buffer_ = static_cast<Slot<T>*>(
        static_cast<void*>(::quon::alloc::alloc::alloc(layout.unwrap_unchecked())));
    if (buffer_ == nullptr) ::quon::alloc::alloc::handle_alloc_error(layout.unwrap_unchecked());
    for (usize i = 0; i < cap; ++i) ::new (&buffer_[i]) Slot<T>(i);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // The messages still queued go with the channel.
  ~Channel() {
    usize hix = head_.value.load(::std::memory_order_relaxed) & (mark_bit_ - 1);
    usize n = len();
    for (usize i = 0; i < n; ++i) {
      usize index = hix + i < cap_ ? hix + i : hix + i - cap_;
      buffer_[index].msg.drop();
    }
    ::quon::alloc::alloc::dealloc(buffer_,
                                  core::alloc::Layout::array<Slot<T>>(cap_).unwrap_unchecked());
  }

  Result<void, TrySendError<T>> try_send(T msg) {
    Token token;
    if (!start_send(token)) return Err(TrySendError<T>(TrySendError<T>::Full, ::std::move(msg)));
    if (token.array.slot == nullptr)
      return Err(TrySendError<T>(TrySendError<T>::Disconnected, ::std::move(msg)));
    write(token, ::std::move(msg));
    return Ok();
  }

  // Waits while the channel is full, until `deadline` if there is one.
  Result<void, SendTimeoutError<T>> send(T msg, Option<time::Instant> deadline) {
    Token token;
    // Room may have appeared, or the receivers gone, since the last try.
    if (!waker::start_blocking<&Backoff::spin_light>(
            senders_, token, deadline, [&] { return start_send(token); },
            [&] { return !is_full() || is_disconnected(); }))
      return Err(SendTimeoutError<T>(SendTimeoutError<T>::Timeout, ::std::move(msg)));
    if (token.array.slot == nullptr)
      return Err(SendTimeoutError<T>(SendTimeoutError<T>::Disconnected, ::std::move(msg)));
    write(token, ::std::move(msg));
    return Ok();
  }

  Result<T, TryRecvError> try_recv() {
    Token token;
    if (!start_recv(token)) return Err(TryRecvError::Empty);
    if (token.array.slot == nullptr) return Err(TryRecvError::Disconnected);
    return Ok(read(token));
  }

  // Waits while the channel is empty, until `deadline` if there is one.
  Result<T, RecvTimeoutError> recv(Option<time::Instant> deadline) {
    Token token;
    // A message may have arrived, or the senders gone, since the last try.
    if (!waker::start_blocking<&Backoff::spin_light>(
            receivers_, token, deadline, [&] { return start_recv(token); },
            [&] { return !is_empty() || is_disconnected(); }))
      return Err(RecvTimeoutError::Timeout);
    if (token.array.slot == nullptr) return Err(RecvTimeoutError::Disconnected);
    return Ok(read(token));
  }

  usize len() const {
    for (;;) {
      usize tail = tail_.value.load(::std::memory_order_seq_cst);
      usize head = head_.value.load(::std::memory_order_seq_cst);
      if (tail_.value.load(::std::memory_order_seq_cst) != tail) continue;
      usize hix = head & (mark_bit_ - 1);
      usize tix = tail & (mark_bit_ - 1);
      if (hix < tix) return tix - hix;
      if (hix > tix) return cap_ - hix + tix;
      if ((tail & ~mark_bit_) == head) return 0;
      return cap_;
    }
  }
  Option<usize> capacity() const { return Some(cap_); }
  bool is_empty() const {
    usize head = head_.value.load(::std::memory_order_seq_cst);
    usize tail = tail_.value.load(::std::memory_order_seq_cst);
    return (tail & ~mark_bit_) == head;
  }
  bool is_full() const {
    usize tail = tail_.value.load(::std::memory_order_seq_cst);
    usize head = head_.value.load(::std::memory_order_seq_cst);
    return head + one_lap_ == (tail & ~mark_bit_);
  }
  bool is_disconnected() const {
    return (tail_.value.load(::std::memory_order_seq_cst) & mark_bit_) != 0;
  }

  // Marks the channel disconnected and wakes every blocked thread; true
  // for the call that did it.
  bool disconnect() {
    usize tail = tail_.value.fetch_or(mark_bit_, ::std::memory_order_seq_cst);
    if ((tail & mark_bit_) != 0) return false;
    senders_.disconnect();
    receivers_.disconnect();
    return true;
  }

  // The layout words, for tests.
  usize mark_bit() const { return mark_bit_; }
  usize one_lap() const { return one_lap_; }

 private:
  // Claims the next slot to write into (a null slot: disconnected); false
  // when the channel is full.
  bool start_send(Token& token) {
    Backoff backoff;
    usize tail = tail_.value.load(::std::memory_order_relaxed);
    for (;;) {
      if ((tail & mark_bit_) != 0) {
        token.array = {};
        return true;
      }
      usize index = tail & (mark_bit_ - 1);
      usize lap = tail & ~(one_lap_ - 1);
      Slot<T>& slot = buffer_[index];
      usize stamp = slot.stamp.load(::std::memory_order_acquire);
      if (tail == stamp) {
        usize new_tail = index + 1 < cap_ ? tail + 1 : lap + one_lap_;
        if (tail_.value.compare_exchange_weak(tail, new_tail, ::std::memory_order_seq_cst,
                                              ::std::memory_order_relaxed)) {
          token.array.slot = reinterpret_cast<const u8*>(&slot);
          token.array.stamp = tail + 1;
          return true;
        }
        backoff.spin_light();
      } else if (stamp + one_lap_ == tail + 1) {
        // The slot still holds last lap's message: full, unless a receiver
        // is just taking it.
        utils::full_fence();
        usize head = head_.value.load(::std::memory_order_relaxed);
        if (head + one_lap_ == tail) return false;
        backoff.spin_light();
        tail = tail_.value.load(::std::memory_order_relaxed);
      } else {
        // Another sender claimed the slot and has not moved the tail yet.
        backoff.spin_heavy();
        tail = tail_.value.load(::std::memory_order_relaxed);
      }
    }
  }

  void write(Token& token, T&& msg) {
    auto* slot = reinterpret_cast<Slot<T>*>(const_cast<u8*>(token.array.slot));
    slot->msg.write(::std::move(msg));
    slot->stamp.store(token.array.stamp, ::std::memory_order_release);
    receivers_.notify();
  }

  // Claims the next slot to read (a null slot: disconnected and empty);
  // false when the channel is empty.
  bool start_recv(Token& token) {
    Backoff backoff;
    usize head = head_.value.load(::std::memory_order_relaxed);
    for (;;) {
      usize index = head & (mark_bit_ - 1);
      usize lap = head & ~(one_lap_ - 1);
      Slot<T>& slot = buffer_[index];
      usize stamp = slot.stamp.load(::std::memory_order_acquire);
      if (head + 1 == stamp) {
        usize new_head = index + 1 < cap_ ? head + 1 : lap + one_lap_;
        if (head_.value.compare_exchange_weak(head, new_head, ::std::memory_order_seq_cst,
                                              ::std::memory_order_relaxed)) {
          token.array.slot = reinterpret_cast<const u8*>(&slot);
          token.array.stamp = head + one_lap_;
          return true;
        }
        backoff.spin_light();
      } else if (stamp == head) {
        // The slot is empty: so is the channel, unless a sender is just
        // filling it.
        utils::full_fence();
        usize tail = tail_.value.load(::std::memory_order_relaxed);
        if ((tail & ~mark_bit_) == head) {
          if ((tail & mark_bit_) == 0) return false;
          token.array = {};
          return true;
        }
        backoff.spin_light();
        head = head_.value.load(::std::memory_order_relaxed);
      } else {
        backoff.spin_heavy();
        head = head_.value.load(::std::memory_order_relaxed);
      }
    }
  }

  T read(Token& token) {
    auto* slot = reinterpret_cast<Slot<T>*>(const_cast<u8*>(token.array.slot));
    T msg = slot->msg.read();
    slot->stamp.store(token.array.stamp, ::std::memory_order_release);
    senders_.notify();
    return msg;
  }

  CachePadded<::std::atomic<usize>> head_{0};
  CachePadded<::std::atomic<usize>> tail_{0};
  usize cap_;
  usize mark_bit_;
  usize one_lap_;
  Slot<T>* buffer_;
  SyncWaker senders_;
  SyncWaker receivers_;
};

}  // namespace quon::std::sync::mpmc::array
