// `Box<T>`: one `T` on the heap, owned.
//
//     struct Point { i32 x, y; };
//     Box<Point> p = Box<Point>::make(1, 2);
//     p->x += 1;
//
// A `Box` moves and never copies; a moved-from `Box` holds nothing and may
// only be destroyed or assigned to.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "quon/alloc/alloc.hpp"
#include "quon/core/fmt.hpp"

namespace quon::alloc::boxed {

template <class T>
class Box {
  static_assert(!::std::is_array_v<T>, "use BoxedSlice<T> for arrays");

 public:
  // A new `T` built from `args`; allocation failure goes to the
  // allocation-error handler.
  template <class... A>
  static Box make(A&&... args) {
    constexpr auto layout = core::alloc::Layout::of<T>();
    void* p = alloc::alloc(layout);
    if (p == nullptr) alloc::handle_alloc_error(layout);
    return Box(::new (p) T(::std::forward<A>(args)...));
  }
  // Safety: `ptr` must come from `into_raw` of a `Box<T>`.
  static Box from_raw(T* ptr) { return Box(ptr); }

  Box(Box&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  Box& operator=(Box&& other) {
    if (this != &other) {
      release();
      ptr_ = other.ptr_;
      other.ptr_ = nullptr;
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() noexcept(::std::is_nothrow_destructible_v<T>) { release(); }

  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  T* get() const { return ptr_; }
  // Gives up ownership without destroying the value.
  T* into_raw() && {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 private:
  explicit Box(T* ptr) : ptr_(ptr) {}
  void release() {
    if (ptr_ != nullptr) {
      ptr_->~T();
      alloc::dealloc(ptr_, core::alloc::Layout::of<T>());
      ptr_ = nullptr;
    }
  }

  T* ptr_;
};

}  // namespace quon::alloc::boxed

namespace quon {
using alloc::boxed::Box;
}

namespace quon::core::fmt {
// A box formats as the value it holds.
template <class T>
  requires Implements<Display, T>
struct Display<::quon::alloc::boxed::Box<T>> {
  static Result fmt(const ::quon::alloc::boxed::Box<T>& b, Formatter& f) {
    return Display<T>::fmt(*b, f);
  }
};
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::alloc::boxed::Box<T>> {
  static Result fmt(const ::quon::alloc::boxed::Box<T>& b, Formatter& f) {
    return Debug<T>::fmt(*b, f);
  }
};
}  // namespace quon::core::fmt
