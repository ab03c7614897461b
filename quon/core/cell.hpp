// `RefCell<T>`: a value whose borrows are checked while the program runs:
// any number of shared borrows, or one exclusive borrow, at a time.
//
//     RefCell<Vec<int>> cell;
//     cell.borrow_mut()->push(1);            // exclusive for this statement
//     usize n = cell.borrow()->len();        // shared
//     auto r = cell.try_borrow_mut();        // Err(BorrowMutError) while borrowed
//
// The cell is not thread-safe; it guards against re-entry on one thread.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/panic/location.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/result.hpp"

namespace quon::core::cell {

// A shared borrow was refused: the value is borrowed exclusively.
struct BorrowError {
  constexpr bool operator==(const BorrowError&) const = default;
};
// An exclusive borrow was refused: the value is borrowed.
struct BorrowMutError {
  constexpr bool operator==(const BorrowMutError&) const = default;
};

namespace detail {
// "already mutably borrowed: BorrowError"
[[noreturn]] QUON_EXPORT void panic_already_mutably_borrowed(Location loc);
// "already borrowed: BorrowMutError"
[[noreturn]] QUON_EXPORT void panic_already_borrowed(Location loc);
}  // namespace detail

// A shared borrow; ends when destroyed.
template <class T>
class Ref {
 public:
  Ref(Ref&& other) : value_(other.value_), flag_(::std::exchange(other.flag_, nullptr)) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref& operator=(Ref&&) = delete;
  ~Ref() {
    if (flag_ != nullptr) *flag_ -= 1;
  }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }

 private:
  template <class>
  friend class RefCell;
  Ref(const T* value, isize* flag) : value_(value), flag_(flag) {}
  const T* value_;
  isize* flag_;
};

// The exclusive borrow; ends when destroyed.
template <class T>
class RefMut {
 public:
  RefMut(RefMut&& other) : value_(other.value_), flag_(::std::exchange(other.flag_, nullptr)) {}
  RefMut(const RefMut&) = delete;
  RefMut& operator=(const RefMut&) = delete;
  RefMut& operator=(RefMut&&) = delete;
  ~RefMut() {
    if (flag_ != nullptr) *flag_ = 0;
  }
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }

 private:
  template <class>
  friend class RefCell;
  RefMut(T* value, isize* flag) : value_(value), flag_(flag) {}
  T* value_;
  isize* flag_;
};

template <class T>
class RefCell {
 public:
  template <class... A>
  constexpr explicit RefCell(A&&... args) : flag_(0), value_(::std::forward<A>(args)...) {}
  // Moves the value; `other` must not be borrowed.
  constexpr RefCell(RefCell&& other) : flag_(0), value_(::std::move(other.value_)) {}
  RefCell(const RefCell&) = delete;
  RefCell& operator=(const RefCell&) = delete;

  Result<Ref<T>, BorrowError> try_borrow() const {
    if (flag_ < 0) return Err(BorrowError{});
    flag_ += 1;
    return Ok(Ref<T>(&value_, &flag_));
  }
  Result<RefMut<T>, BorrowMutError> try_borrow_mut() const {
    if (flag_ != 0) return Err(BorrowMutError{});
    flag_ = -1;
    return Ok(RefMut<T>(&value_, &flag_));
  }
  // Panics: the cell is borrowed exclusively.
  Ref<T> borrow(Location loc = {}) const {
    if (flag_ < 0) detail::panic_already_mutably_borrowed(loc);
    flag_ += 1;
    return Ref<T>(&value_, &flag_);
  }
  // Panics: the cell is borrowed.
  RefMut<T> borrow_mut(Location loc = {}) const {
    if (flag_ != 0) detail::panic_already_borrowed(loc);
    flag_ = -1;
    return RefMut<T>(&value_, &flag_);
  }

  // Direct access; holding the cell non-shared rules out other borrows.
  T& get_mut() { return value_; }
  T into_inner() && { return ::std::move(value_); }

 private:
  mutable isize flag_;  // shared borrows while positive, -1 while borrowed exclusively
  mutable T value_;
};

}  // namespace quon::core::cell

namespace quon::core::fmt {
// A borrow formats as the value it refers to.
template <class T>
  requires Implements<Debug, T>
struct Debug<cell::Ref<T>> {
  static Result fmt(const cell::Ref<T>& r, Formatter& f) { return Debug<T>::fmt(*r, f); }
};
template <class T>
  requires Implements<Debug, T>
struct Debug<cell::RefMut<T>> {
  static Result fmt(const cell::RefMut<T>& r, Formatter& f) { return Debug<T>::fmt(*r, f); }
};

template <>
struct Display<cell::BorrowError> {
  static Result fmt(const cell::BorrowError&, Formatter& f) {
    return f.pad("already mutably borrowed");
  }
};
template <>
struct Debug<cell::BorrowError> {
  static Result fmt(const cell::BorrowError&, Formatter& f) { return f.write_str("BorrowError"); }
};
template <>
struct Display<cell::BorrowMutError> {
  static Result fmt(const cell::BorrowMutError&, Formatter& f) { return f.pad("already borrowed"); }
};
template <>
struct Debug<cell::BorrowMutError> {
  static Result fmt(const cell::BorrowMutError&, Formatter& f) {
    return f.write_str("BorrowMutError");
  }
};
}  // namespace quon::core::fmt

namespace quon {
using core::cell::RefCell;
}
