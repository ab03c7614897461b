// The rendezvous flavour: no buffer. A sender hands its message straight
// to a receiver; whoever comes first waits, registered with a packet on its
// own stack, until a partner pairs with it.
#pragma once

#include <atomic>
#include <type_traits>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/std/sync/mpmc/context.hpp"
#include "quon/std/sync/mpmc/error.hpp"
#include "quon/std/sync/mpmc/select.hpp"
#include "quon/std/sync/mpmc/utils.hpp"
#include "quon/std/sync/mpmc/waker.hpp"
#include "quon/std/sync/mutex.hpp"
#include "quon/std/time.hpp"

namespace quon::std::sync::mpmc::zero {

// One message on its way between two threads. It lives on the stack of
// the thread that waits, which leaves only once `ready` is set.
template <class T>
struct Packet {
  static Packet empty_on_stack() { return Packet(None); }
  static Packet message_on_stack(T msg) { return Packet(Some(::std::move(msg))); }

  void wait_ready() const {
    Backoff backoff;
    while (!ready.load(::std::memory_order_acquire)) backoff.spin_heavy();
  }

  ::std::atomic<bool> ready{false};
  Option<T> msg;

 private:
  explicit Packet(Option<T> m) : msg(::std::move(m)) {}
};

template <class T>
class Channel {
  static_assert(::std::is_nothrow_move_constructible_v<T>,
                "a channel's message must move without throwing: a waiting partner would never "
                "be released");

 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Succeeds only when a receiver is waiting.
  Result<void, TrySendError<T>> try_send(T msg) {
    Guard inner = lock();
    if (hand_to_receiver(inner, msg)) return Ok();
    auto kind = inner->is_disconnected ? TrySendError<T>::Disconnected : TrySendError<T>::Full;
    return Err(TrySendError<T>(kind, ::std::move(msg)));
  }

  // Waits for a receiver, until `deadline` if there is one.
  Result<void, SendTimeoutError<T>> send(T msg, Option<time::Instant> deadline) {
    Token token;
    Guard inner = lock();
    if (hand_to_receiver(inner, msg)) return Ok();
    if (inner->is_disconnected)
      return Err(SendTimeoutError<T>(SendTimeoutError<T>::Disconnected, ::std::move(msg)));
    return Context::with([&](const Context& cx) -> Result<void, SendTimeoutError<T>> {
      Operation oper = Operation::hook(&token);
      Packet<T> packet = Packet<T>::message_on_stack(::std::move(msg));
      inner->senders.register_with_packet(oper, &packet, cx);
      inner->receivers.notify();
      unlock(inner);
      Selected sel = cx.wait_until(deadline);
      if (sel.is_operation()) {
        // A receiver is taking the message out of our packet.
        packet.wait_ready();
        return Ok();
      }
      (void)lock()->senders.unregister(oper);
      auto kind = sel == Selected::Aborted ? SendTimeoutError<T>::Timeout
                                           : SendTimeoutError<T>::Disconnected;
      return Err(SendTimeoutError<T>(kind, packet.msg.take().unwrap_unchecked()));
    });
  }

  // Succeeds only when a sender is waiting.
  Result<T, TryRecvError> try_recv() {
    Guard inner = lock();
    Option<T> msg = take_from_sender(inner);
    if (msg.is_some()) return Ok(::std::move(msg).unwrap_unchecked());
    return Err(inner->is_disconnected ? TryRecvError::Disconnected : TryRecvError::Empty);
  }

  // Waits for a sender, until `deadline` if there is one.
  Result<T, RecvTimeoutError> recv(Option<time::Instant> deadline) {
    Token token;
    Guard inner = lock();
    Option<T> msg = take_from_sender(inner);
    if (msg.is_some()) return Ok(::std::move(msg).unwrap_unchecked());
    if (inner->is_disconnected) return Err(RecvTimeoutError::Disconnected);
    return Context::with([&](const Context& cx) -> Result<T, RecvTimeoutError> {
      Operation oper = Operation::hook(&token);
      Packet<T> packet = Packet<T>::empty_on_stack();
      inner->receivers.register_with_packet(oper, &packet, cx);
      inner->senders.notify();
      unlock(inner);
      Selected sel = cx.wait_until(deadline);
      if (sel.is_operation()) {
        // A sender is putting its message into our packet.
        packet.wait_ready();
        return Ok(packet.msg.take().unwrap_unchecked());
      }
      (void)lock()->receivers.unregister(oper);
      return Err(sel == Selected::Aborted ? RecvTimeoutError::Timeout
                                          : RecvTimeoutError::Disconnected);
    });
  }

  usize len() const { return 0; }
  Option<usize> capacity() const { return Some(usize{0}); }
  bool is_empty() const { return true; }
  bool is_full() const { return true; }
  bool is_disconnected() const { return lock()->is_disconnected; }

  // Wakes every blocked thread as disconnected; true for the call that did it.
  bool disconnect() {
    Guard inner = lock();
    if (inner->is_disconnected) return false;
    inner->is_disconnected = true;
    inner->senders.disconnect();
    inner->receivers.disconnect();
    return true;
  }

 private:
  struct Inner {
    Waker senders;
    Waker receivers;
    bool is_disconnected = false;
  };
  using Guard = MutexGuard<Inner>;

  // A poisoned lock panics through `unwrap`.
  Guard lock() const { return inner_.lock().unwrap(); }
  static void unlock(Guard& guard) { Guard released(::std::move(guard)); }

  // Puts `msg` into a waiting receiver's packet, if one waits, unlocking
  // first; the receiver takes it once `ready` is set.
  static bool hand_to_receiver(Guard& inner, T& msg) {
    Option<waker::Entry> receiver = inner->receivers.try_select();
    if (receiver.is_none()) return false;
    unlock(inner);
    auto* p = static_cast<Packet<T>*>(receiver.unwrap_unchecked().packet);
    p->msg = Some(::std::move(msg));
    p->ready.store(true, ::std::memory_order_release);
    return true;
  }
  // Takes the message out of a waiting sender's packet, if one waits,
  // unlocking first; `ready` then lets the sender leave.
  static Option<T> take_from_sender(Guard& inner) {
    Option<waker::Entry> sender = inner->senders.try_select();
    if (sender.is_none()) return None;
    unlock(inner);
    auto* p = static_cast<Packet<T>*>(sender.unwrap_unchecked().packet);
    Option<T> msg = p->msg.take();
    p->ready.store(true, ::std::memory_order_release);
    return msg;
  }

  Mutex<Inner> inner_;
};

}  // namespace quon::std::sync::mpmc::zero
