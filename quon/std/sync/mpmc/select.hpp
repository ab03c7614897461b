// The bookkeeping of one blocking channel operation: its scratch space
// (`Token`), its id (`Operation`) and who decided its outcome (`Selected`).
//
//     Token token;                              // on the operating thread's stack
//     Operation oper = Operation::hook(&token);
//     Selected s = Selected(oper);              // a partner completed it
//     if (s == Selected::Aborted) use(s);       // timed out
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/primitive.hpp"

namespace quon::std::sync::mpmc::select {

// The slot an operation on the bounded flavour reserved, and the stamp to
// publish when done; a null slot means the channel is disconnected.
struct ArrayToken {
  const u8* slot = nullptr;
  usize stamp = 0;
};
// The block and offset an operation on the unbounded flavour reserved; a
// null block means the channel is disconnected.
struct ListToken {
  const u8* block = nullptr;
  usize offset = 0;
};
// The packet of the partner a rendezvous pairs with.
struct ZeroToken {
  void* packet = nullptr;
};

struct Token {
  ArrayToken array;
  ListToken list;
  ZeroToken zero;
};

namespace detail {
// "assertion failed: val > 2"
[[noreturn]] QUON_EXPORT void hook_too_low();
}  // namespace detail

// Identifies an operation by the address of its token, which is unique
// while the operation lasts.
class Operation {
 public:
  // Panics: the address is 2 or less, which `Selected` reserves.
  static Operation hook(const void* token) {
    usize val = reinterpret_cast<usize>(token);
    if (QUON_UNLIKELY(val <= 2)) detail::hook_too_low();
    return Operation(val);
  }

  constexpr usize id() const { return id_; }
  constexpr bool operator==(const Operation&) const = default;

 private:
  friend class Selected;
  constexpr explicit Operation(usize id) : id_(id) {}
  usize id_;
};

// The outcome of a blocked operation, in one word: still waiting, aborted
// (timed out), disconnected, or completed as the given operation.
class Selected {
 public:
  static const Selected Waiting;
  static const Selected Aborted;
  static const Selected Disconnected;

  constexpr Selected(Operation oper) : value_(oper.id_) {}
  static constexpr Selected from_usize(usize value) { return Selected(value); }
  constexpr usize into_usize() const { return value_; }

  constexpr bool is_operation() const { return value_ > 2; }
  // Only for `is_operation()`.
  constexpr Operation operation() const { return Operation(value_); }
  constexpr bool operator==(const Selected&) const = default;

 private:
  constexpr explicit Selected(usize value) : value_(value) {}
  usize value_;
};

inline constexpr Selected Selected::Waiting = Selected::from_usize(0);
inline constexpr Selected Selected::Aborted = Selected::from_usize(1);
inline constexpr Selected Selected::Disconnected = Selected::from_usize(2);

}  // namespace quon::std::sync::mpmc::select

namespace quon::std::sync::mpmc {
using select::Operation;
using select::Selected;
using select::Token;
}  // namespace quon::std::sync::mpmc

namespace quon::core::fmt {
// Token { array: ArrayToken { slot: 0x0, stamp: 0 }, list: ListToken { .. }, zero: 0 }
template <>
struct Debug<::quon::std::sync::mpmc::select::Token> {
  QUON_EXPORT static Result fmt(const ::quon::std::sync::mpmc::select::Token& t, Formatter& f);
};
template <>
struct Debug<::quon::std::sync::mpmc::select::ArrayToken> {
  QUON_EXPORT static Result fmt(const ::quon::std::sync::mpmc::select::ArrayToken& t, Formatter& f);
};
template <>
struct Debug<::quon::std::sync::mpmc::select::ListToken> {
  QUON_EXPORT static Result fmt(const ::quon::std::sync::mpmc::select::ListToken& t, Formatter& f);
};
// The packet's address as an integer.
template <>
struct Debug<::quon::std::sync::mpmc::select::ZeroToken> {
  QUON_EXPORT static Result fmt(const ::quon::std::sync::mpmc::select::ZeroToken& t, Formatter& f);
};
// Operation(140737488346112)
template <>
struct Debug<::quon::std::sync::mpmc::select::Operation> {
  QUON_EXPORT static Result fmt(const ::quon::std::sync::mpmc::select::Operation& o, Formatter& f);
};
// Waiting, Aborted, Disconnected or Operation(Operation(...))
template <>
struct Debug<::quon::std::sync::mpmc::select::Selected> {
  QUON_EXPORT static Result fmt(const ::quon::std::sync::mpmc::select::Selected& s, Formatter& f);
};
}  // namespace quon::core::fmt
