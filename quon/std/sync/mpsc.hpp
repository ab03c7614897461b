// `std::sync::mpsc`: channels with many senders and one receiver.
//
//     auto [tx, rx] = mpsc::channel<String>();        // unbounded
//     Sender<String> tx2 = tx.clone();
//     tx.send(String::from("hi")).unwrap();
//     for (auto& msg : rx.iter()) use(msg);            // until every sender is gone
//
//     auto [stx, srx] = mpsc::sync_channel<u32>(8);  // bounded: send waits when full
//     if (stx.try_send(1).is_err()) use(stx);         // Full or Disconnected
//     auto [rtx, rrx] = mpsc::sync_channel<u32>(0);  // rendezvous: send waits for recv
//
// Errors of sending hand the message back. A receiver that is dropped
// drops what is still queued.
#pragma once

#include <utility>

#include "quon/core/fmt.hpp"
#include "quon/core/iter.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/core/time.hpp"
#include "quon/std/sync/mpmc.hpp"
#include "quon/std/time.hpp"

namespace quon::std::sync::mpsc {

using mpmc::RecvError;
using mpmc::RecvTimeoutError;
using mpmc::SendError;
using mpmc::TryRecvError;
using mpmc::TrySendError;

// The sending half of an unbounded channel.
template <class T>
class Sender {
 public:
  explicit Sender(mpmc::Sender<T> inner) : inner_(::std::move(inner)) {}

  Sender clone() const { return Sender(inner_.clone()); }
  // Never waits; fails, handing `msg` back, once the receiver is gone.
  Result<void, SendError<T>> send(T msg) { return inner_.send(::std::move(msg)); }

 private:
  mpmc::Sender<T> inner_;
};

// The sending half of a bounded or rendezvous channel.
template <class T>
class SyncSender {
 public:
  explicit SyncSender(mpmc::Sender<T> inner) : inner_(::std::move(inner)) {}

  SyncSender clone() const { return SyncSender(inner_.clone()); }
  // Waits while the channel is full (at a rendezvous, until received).
  Result<void, SendError<T>> send(T msg) { return inner_.send(::std::move(msg)); }
  // Never waits: `Full` (at a rendezvous: no receiver waiting) or `Disconnected`.
  Result<void, TrySendError<T>> try_send(T msg) { return inner_.try_send(::std::move(msg)); }

 private:
  mpmc::Sender<T> inner_;
};

template <class T>
class Receiver;

// Messages as they come, until the channel is empty and has no senders.
template <class T>
class Iter : public core::iter::RangeFor<Iter<T>, T> {
 public:
  explicit Iter(Receiver<T>& rx) : rx_(&rx) {}
  Option<T> next() { return rx_->recv().ok(); }

 private:
  Receiver<T>* rx_;
};

// The messages queued now, without waiting.
template <class T>
class TryIter : public core::iter::RangeFor<TryIter<T>, T> {
 public:
  explicit TryIter(Receiver<T>& rx) : rx_(&rx) {}
  Option<T> next() { return rx_->try_recv().ok(); }

 private:
  Receiver<T>* rx_;
};

// `Iter` that owns the receiver.
template <class T>
class IntoIter : public core::iter::RangeFor<IntoIter<T>, T> {
 public:
  explicit IntoIter(Receiver<T> rx) : rx_(::std::move(rx)) {}
  Option<T> next() { return rx_.recv().ok(); }

 private:
  Receiver<T> rx_;
};

// The receiving half of any channel.
template <class T>
class Receiver {
 public:
  explicit Receiver(mpmc::Receiver<T> inner) : inner_(::std::move(inner)) {}

  // A message if one is there: `Empty`, or `Disconnected` when none will come.
  Result<T, TryRecvError> try_recv() { return inner_.try_recv(); }
  // Waits for a message; `RecvError` once the channel is empty and has no senders.
  Result<T, RecvError> recv() { return inner_.recv(); }
  // The same with a time limit: `Timeout` after `timeout` (a limit past
  // what the clock counts waits without one) or at `deadline`.
  Result<T, RecvTimeoutError> recv_timeout(Duration timeout) {
    return inner_.recv_timeout(timeout);
  }
  Result<T, RecvTimeoutError> recv_deadline(time::Instant deadline) {
    return inner_.recv_deadline(deadline);
  }

  Iter<T> iter() { return Iter<T>(*this); }
  TryIter<T> try_iter() { return TryIter<T>(*this); }
  // `for (auto& msg : std::move(rx).into_iter())`.
  IntoIter<T> into_iter() && { return IntoIter<T>(::std::move(*this)); }

 private:
  mpmc::Receiver<T> inner_;
};

// An unbounded channel: sending never waits.
template <class T>
::std::pair<Sender<T>, Receiver<T>> channel() {
  auto [tx, rx] = mpmc::channel<T>();
  return {Sender<T>(::std::move(tx)), Receiver<T>(::std::move(rx))};
}

// A channel holding `bound` messages at most; with 0, each send waits for
// its receive.
template <class T>
::std::pair<SyncSender<T>, Receiver<T>> sync_channel(usize bound) {
  auto [tx, rx] = mpmc::sync_channel<T>(bound);
  return {SyncSender<T>(::std::move(tx)), Receiver<T>(::std::move(rx))};
}

}  // namespace quon::std::sync::mpsc

namespace quon::core::fmt {
template <class T>
struct Debug<::quon::std::sync::mpsc::Sender<T>> {
  static Result fmt(const ::quon::std::sync::mpsc::Sender<T>&, Formatter& f) {
    return f.debug_struct("Sender").finish_non_exhaustive();
  }
};
template <class T>
struct Debug<::quon::std::sync::mpsc::SyncSender<T>> {
  static Result fmt(const ::quon::std::sync::mpsc::SyncSender<T>&, Formatter& f) {
    return f.debug_struct("SyncSender").finish_non_exhaustive();
  }
};
template <class T>
struct Debug<::quon::std::sync::mpsc::Receiver<T>> {
  static Result fmt(const ::quon::std::sync::mpsc::Receiver<T>&, Formatter& f) {
    return f.debug_struct("Receiver").finish_non_exhaustive();
  }
};
}  // namespace quon::core::fmt
