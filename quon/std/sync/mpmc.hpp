// `std::sync::mpmc`: the channel engine, with any number of senders and
// receivers on each channel.
//
//     struct Job { u32 id; };
//     auto [tx, rx] = mpmc::channel<Job>();          // unbounded
//     auto [btx, brx] = mpmc::sync_channel<Job>(64); // bounded; 0: rendezvous
//     Receiver<Job> rx2 = rx.clone();                // another consumer
//     tx.send(Job{7}).unwrap();
//     Result<Job, RecvTimeoutError> j = rx.recv_timeout(Duration::from_millis(5));
//
// The last sender's drop disconnects the channel (receivers still get what
// is queued); the last receiver's drop disconnects it too, and sending then
// fails with the message handed back. Messages must move without throwing.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/core/time.hpp"
#include "quon/std/sync/mpmc/array.hpp"
#include "quon/std/sync/mpmc/counter.hpp"
#include "quon/std/sync/mpmc/error.hpp"
#include "quon/std/sync/mpmc/list.hpp"
#include "quon/std/sync/mpmc/zero.hpp"
#include "quon/std/time.hpp"

namespace quon::std::sync::mpmc {

// Which flavour a handle points at, and its counter. `visit(f)` calls `f`
// with the flavour's counter handle.
template <class T, template <class> class Handle>
class Flavor {
 public:
  enum class Kind : u8 { Array, List, Zero };

  Flavor(Handle<array::Channel<T>> h) : kind_(Kind::Array), counter_(h.counter()) {}
  Flavor(Handle<list::Channel<T>> h) : kind_(Kind::List), counter_(h.counter()) {}
  Flavor(Handle<zero::Channel<T>> h) : kind_(Kind::Zero), counter_(h.counter()) {}

  template <class F>
  decltype(auto) visit(F&& f) const {
    switch (kind_) {
      case Kind::Array: return f(handle<array::Channel<T>>());
      case Kind::List: return f(handle<list::Channel<T>>());
      case Kind::Zero: break;
    }
    return f(handle<zero::Channel<T>>());
  }

 private:
  template <class C>
  Handle<C> handle() const {
    return Handle<C>(static_cast<counter::Counter<C>*>(counter_));
  }

  Kind kind_;
  void* counter_;
};

template <class T>
using SenderFlavor = Flavor<T, counter::Sender>;
template <class T>
using ReceiverFlavor = Flavor<T, counter::Receiver>;

// Dropping a side's last handle: the list flavour tells its sides apart.
struct DisconnectSenders {
  template <class C>
  void operator()(C& chan) const {
    if constexpr (requires { chan.disconnect_senders(); })
      (void)chan.disconnect_senders();
    else
      (void)chan.disconnect();
  }
};
struct DisconnectReceivers {
  template <class C>
  void operator()(C& chan) const {
    if constexpr (requires { chan.disconnect_receivers(); })
      (void)chan.disconnect_receivers();
    else
      (void)chan.disconnect();
  }
};

// The deadline `timeout` from now; `None` (no limit) when it lies past what
// the clock counts.
inline Option<time::Instant> deadline_after(Duration timeout) {
  return time::Instant::now().checked_add(timeout);
}

// A handle that owns one count on its side of a channel, released once
// (the side's last disconnects), and what every handle answers about the
// channel.
template <class FlavorT, class Disconnect>
class Endpoint {
 public:
  Endpoint(Endpoint&& other) noexcept : flavor_(other.flavor_.take()) {}
  Endpoint& operator=(Endpoint&& other) {
    if (this != &other) {
      release();
      flavor_ = other.flavor_.take();
    }
    return *this;
  }
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;
  ~Endpoint() { release(); }

  // Messages queued now (0 for a rendezvous channel).
  usize len() const {
    return flavor().visit([](auto h) { return h.chan().len(); });
  }
  // The bound: `None` for an unbounded channel, 0 for a rendezvous one.
  Option<usize> capacity() const {
    return flavor().visit([](auto h) { return h.chan().capacity(); });
  }
  bool is_empty() const {
    return flavor().visit([](auto h) { return h.chan().is_empty(); });
  }
  bool is_full() const {
    return flavor().visit([](auto h) { return h.chan().is_full(); });
  }
  bool is_disconnected() const {
    return flavor().visit([](auto h) { return h.chan().is_disconnected(); });
  }

 protected:
  explicit Endpoint(FlavorT flavor) : flavor_(Some(flavor)) {}
  const FlavorT& flavor() const { return flavor_.unwrap_unchecked(); }
  // Another count on this side.
  FlavorT acquire() const {
    return flavor().visit([](auto h) { return FlavorT(h.acquire()); });
  }

 private:
  void release() {
    Option<FlavorT> flavor = flavor_.take();
    if (flavor.is_some()) flavor.unwrap_unchecked().visit([](auto h) { h.release(Disconnect{}); });
  }

  Option<FlavorT> flavor_;  // `None` once moved from
};

template <class T>
class Sender : public Endpoint<SenderFlavor<T>, DisconnectSenders> {
 public:
  explicit Sender(SenderFlavor<T> flavor) : Endpoint<SenderFlavor<T>, DisconnectSenders>(flavor) {}

  // Another sender on the same channel.
  Sender clone() const { return Sender(this->acquire()); }

  // Queues `msg` without waiting: `Full` when a bounded channel has no room
  // or no receiver waits at a rendezvous, `Disconnected` without receivers.
  Result<void, TrySendError<T>> try_send(T msg) {
    return this->flavor().visit([&](auto h) { return h.chan().try_send(::std::move(msg)); });
  }
  // Sends `msg`, waiting while the channel is full.
  Result<void, SendError<T>> send(T msg) {
    return send_until(::std::move(msg), None).map_err([](SendTimeoutError<T> e) {
      return SendError<T>{::std::move(e).into_inner()};
    });
  }
  // The same, giving up after `timeout`.
  Result<void, SendTimeoutError<T>> send_timeout(T msg, Duration timeout) {
    return send_until(::std::move(msg), deadline_after(timeout));
  }
  // The same, giving up at `deadline`.
  Result<void, SendTimeoutError<T>> send_deadline(T msg, time::Instant deadline) {
    return send_until(::std::move(msg), Some(deadline));
  }

 private:
  Result<void, SendTimeoutError<T>> send_until(T msg, Option<time::Instant> deadline) {
    return this->flavor().visit([&](auto h) { return h.chan().send(::std::move(msg), deadline); });
  }
};

template <class T>
class Receiver : public Endpoint<ReceiverFlavor<T>, DisconnectReceivers> {
 public:
  explicit Receiver(ReceiverFlavor<T> flavor)
      : Endpoint<ReceiverFlavor<T>, DisconnectReceivers>(flavor) {}

  // Another receiver on the same channel: each message reaches one of them.
  Receiver clone() const { return Receiver(this->acquire()); }

  // A message if one is there now: `Empty`, or `Disconnected` when the
  // channel is empty and has no senders.
  Result<T, TryRecvError> try_recv() {
    return this->flavor().visit([](auto h) { return h.chan().try_recv(); });
  }
  // Waits for a message; `RecvError` once the channel is empty and has no senders.
  Result<T, RecvError> recv() {
    return recv_until(None).map_err([](RecvTimeoutError) { return RecvError{}; });
  }
  // The same, giving up after `timeout`; a timeout past what the clock
  // counts waits without a limit.
  Result<T, RecvTimeoutError> recv_timeout(Duration timeout) {
    return recv_until(deadline_after(timeout));
  }
  Result<T, RecvTimeoutError> recv_deadline(time::Instant deadline) {
    return recv_until(Some(deadline));
  }

 private:
  Result<T, RecvTimeoutError> recv_until(Option<time::Instant> deadline) {
    return this->flavor().visit([&](auto h) { return h.chan().recv(deadline); });
  }
};

template <class T, class C>
::std::pair<Sender<T>, Receiver<T>> from_counter(
    ::std::pair<counter::Sender<C>, counter::Receiver<C>> ends) {
  return {Sender<T>(SenderFlavor<T>(ends.first)), Receiver<T>(ReceiverFlavor<T>(ends.second))};
}

// An unbounded channel.
template <class T>
::std::pair<Sender<T>, Receiver<T>> channel() {
  return from_counter<T>(counter::make<list::Channel<T>>());
}

// A channel of `cap` messages at most; with `cap` 0, a rendezvous channel,
// where each send waits for a receiver. Panics: the buffer cannot be sized
// ("capacity overflow").
template <class T>
::std::pair<Sender<T>, Receiver<T>> sync_channel(usize cap) {
  if (cap == 0) return from_counter<T>(counter::make<zero::Channel<T>>());
  return from_counter<T>(counter::make<array::Channel<T>>(cap));
}

}  // namespace quon::std::sync::mpmc

namespace quon::core::fmt {
template <class T>
struct Debug<::quon::std::sync::mpmc::Sender<T>> {
  static Result fmt(const ::quon::std::sync::mpmc::Sender<T>&, Formatter& f) {
    return f.debug_struct("Sender").finish_non_exhaustive();
  }
};
template <class T>
struct Debug<::quon::std::sync::mpmc::Receiver<T>> {
  static Result fmt(const ::quon::std::sync::mpmc::Receiver<T>&, Formatter& f) {
    return f.debug_struct("Receiver").finish_non_exhaustive();
  }
};
}  // namespace quon::core::fmt
