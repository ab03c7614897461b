// Why a channel operation failed. Errors of sending give the message back.
//
//     #include "quon/std/sync/mpmc.hpp"
//     auto [tx, rx] = mpmc::channel<u32>();
//     Result<void, SendError<u32>> r = tx.send(1);
//     if (r.is_err()) { u32 back = ::std::move(r).unwrap_err().into_inner(); }
//     Result<u32, TryRecvError> m = rx.try_recv();
//     if (m.is_err() && m.unwrap_err() == TryRecvError::Empty) use(m);
#pragma once

#include <concepts>
#include <utility>

#include "quon/core/fmt.hpp"
#include "quon/core/primitive.hpp"

namespace quon::std::sync::mpmc::error {

// The channel has no receivers left; the message is inside.
template <class T>
struct SendError {
  T value;

  T into_inner() && { return ::std::move(value); }
  bool operator==(const SendError&) const
    requires ::std::equality_comparable<T>
  = default;
};

// A send that did not wait: the channel was full or had no receivers.
template <class T>
class TrySendError {
 public:
  enum Kind : u8 { Full, Disconnected };

  TrySendError(Kind kind, T msg) : msg_(::std::move(msg)), kind_(kind) {}
  TrySendError(SendError<T> e) : TrySendError(Disconnected, ::std::move(e.value)) {}

  Kind kind() const { return kind_; }
  bool is_full() const { return kind_ == Full; }
  bool is_disconnected() const { return kind_ == Disconnected; }
  T into_inner() && { return ::std::move(msg_); }
  bool operator==(const TrySendError&) const
    requires ::std::equality_comparable<T>
  = default;

 private:
  T msg_;
  Kind kind_;
};

// A send with a time limit: the limit passed, or the channel had no receivers.
template <class T>
class SendTimeoutError {
 public:
  enum Kind : u8 { Timeout, Disconnected };

  SendTimeoutError(Kind kind, T msg) : msg_(::std::move(msg)), kind_(kind) {}
  SendTimeoutError(SendError<T> e) : SendTimeoutError(Disconnected, ::std::move(e.value)) {}

  Kind kind() const { return kind_; }
  bool is_timeout() const { return kind_ == Timeout; }
  bool is_disconnected() const { return kind_ == Disconnected; }
  T into_inner() && { return ::std::move(msg_); }
  bool operator==(const SendTimeoutError&) const
    requires ::std::equality_comparable<T>
  = default;

 private:
  T msg_;
  Kind kind_;
};

// The channel is empty and has no senders left.
struct RecvError {
  constexpr bool operator==(const RecvError&) const = default;
};

// A receive that did not wait: nothing there, or nothing will come.
class TryRecvError {
 public:
  enum Kind : u8 { Empty, Disconnected };

  constexpr TryRecvError(Kind kind) : kind_(kind) {}
  constexpr TryRecvError(RecvError) : kind_(Disconnected) {}

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_empty() const { return kind_ == Empty; }
  constexpr bool is_disconnected() const { return kind_ == Disconnected; }
  constexpr bool operator==(const TryRecvError&) const = default;

 private:
  Kind kind_;
};

// A receive with a time limit: the limit passed, or nothing will come.
class RecvTimeoutError {
 public:
  enum Kind : u8 { Timeout, Disconnected };

  constexpr RecvTimeoutError(Kind kind) : kind_(kind) {}
  constexpr RecvTimeoutError(RecvError) : kind_(Disconnected) {}

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_timeout() const { return kind_ == Timeout; }
  constexpr bool is_disconnected() const { return kind_ == Disconnected; }
  constexpr bool operator==(const RecvTimeoutError&) const = default;

 private:
  Kind kind_;
};

}  // namespace quon::std::sync::mpmc::error

namespace quon::std::sync::mpmc {
using error::RecvError;
using error::RecvTimeoutError;
using error::SendError;
using error::SendTimeoutError;
using error::TryRecvError;
using error::TrySendError;
}  // namespace quon::std::sync::mpmc

// Display is the message; Debug never shows the message, whose type may
// not print.
namespace quon::core::fmt {

template <class T>
struct Display<::quon::std::sync::mpmc::SendError<T>> {
  static Result fmt(const ::quon::std::sync::mpmc::SendError<T>&, Formatter& f) {
    return f.pad("sending on a closed channel");
  }
};
template <class T>
struct Debug<::quon::std::sync::mpmc::SendError<T>> {
  static Result fmt(const ::quon::std::sync::mpmc::SendError<T>&, Formatter& f) {
    return f.debug_struct("SendError").finish_non_exhaustive();
  }
};

template <class T>
struct Display<::quon::std::sync::mpmc::TrySendError<T>> {
  static Result fmt(const ::quon::std::sync::mpmc::TrySendError<T>& e, Formatter& f) {
    return f.pad(e.is_full() ? Str("sending on a full channel")
                             : Str("sending on a closed channel"));
  }
};
template <class T>
struct Debug<::quon::std::sync::mpmc::TrySendError<T>> {
  static Result fmt(const ::quon::std::sync::mpmc::TrySendError<T>& e, Formatter& f) {
    return f.write_str(e.is_full() ? Str("Full(..)") : Str("Disconnected(..)"));
  }
};

template <class T>
struct Display<::quon::std::sync::mpmc::SendTimeoutError<T>> {
  static Result fmt(const ::quon::std::sync::mpmc::SendTimeoutError<T>& e, Formatter& f) {
    return f.pad(e.is_timeout() ? Str("timed out waiting on send operation")
                                : Str("sending on a disconnected channel"));
  }
};
template <class T>
struct Debug<::quon::std::sync::mpmc::SendTimeoutError<T>> {
  static Result fmt(const ::quon::std::sync::mpmc::SendTimeoutError<T>&, Formatter& f) {
    return f.write_str("SendTimeoutError(..)");
  }
};

template <>
struct Display<::quon::std::sync::mpmc::RecvError> {
  static Result fmt(const ::quon::std::sync::mpmc::RecvError&, Formatter& f) {
    return f.pad("receiving on a closed channel");
  }
};
template <>
struct Debug<::quon::std::sync::mpmc::RecvError> {
  static Result fmt(const ::quon::std::sync::mpmc::RecvError&, Formatter& f) {
    return f.debug_struct("RecvError").finish();
  }
};

template <>
struct Display<::quon::std::sync::mpmc::TryRecvError> {
  static Result fmt(const ::quon::std::sync::mpmc::TryRecvError& e, Formatter& f) {
    return f.pad(e.is_empty() ? Str("receiving on an empty channel")
                              : Str("receiving on a closed channel"));
  }
};
template <>
struct Debug<::quon::std::sync::mpmc::TryRecvError> {
  static Result fmt(const ::quon::std::sync::mpmc::TryRecvError& e, Formatter& f) {
    return f.write_str(e.is_empty() ? Str("Empty") : Str("Disconnected"));
  }
};

template <>
struct Display<::quon::std::sync::mpmc::RecvTimeoutError> {
  static Result fmt(const ::quon::std::sync::mpmc::RecvTimeoutError& e, Formatter& f) {
    return f.pad(e.is_timeout() ? Str("timed out waiting on channel")
                                : Str("channel is empty and sending half is closed"));
  }
};
template <>
struct Debug<::quon::std::sync::mpmc::RecvTimeoutError> {
  static Result fmt(const ::quon::std::sync::mpmc::RecvTimeoutError& e, Formatter& f) {
    return f.write_str(e.is_timeout() ? Str("Timeout") : Str("Disconnected"));
  }
};

}  // namespace quon::core::fmt
