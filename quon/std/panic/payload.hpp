// `Payload`: what a panic carries, a value of any type on the heap, owned
// (`Box<dyn Any>`). A caught panic hands it over; `resume_unwind` raises it
// again.
//
//     Payload p = Payload::make(Str("boom"));
//     if (Option<const Str&> text = p.downcast_ref<Str>(); text.is_some()) use(text.unwrap());
//
// Panics with a fixed message carry a `Str`, formatted ones a `String`.
#pragma once

#include <new>
#include <utility>

#include "quon/alloc/alloc.hpp"
#include "quon/alloc/boxed.hpp"
#include "quon/alloc/boxed/any.hpp"
#include "quon/core/any.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/result.hpp"

namespace quon::std::panic::payload {

class Payload {
 public:
  // A new heap copy of `value`; allocation failure goes to the allocation-error handler.
  template <class T>
  static Payload make(T value) {
    using V = ::std::remove_cvref_t<T>;
    constexpr auto layout = core::alloc::Layout::of<V>();
    void* p = ::quon::alloc::alloc::alloc(layout);
    if (p == nullptr) ::quon::alloc::alloc::handle_alloc_error(layout);
    ::new (p) V(::std::move(value));
    return Payload(core::any::RawAny{p, &core::any::ANY_VTABLE<V>});
  }
  // Takes ownership of an erased value allocated with its own layout.
  static Payload from_raw(core::any::RawAny raw) { return Payload(raw); }
  // Gives up ownership.
  core::any::RawAny into_raw() && {
    core::any::RawAny raw = raw_;
    raw_.data = nullptr;
    return raw;
  }

  Payload(Payload&& other) noexcept : raw_(other.raw_) { other.raw_.data = nullptr; }
  Payload& operator=(Payload&& other) {
    if (this != &other) {
      release();
      raw_ = other.raw_;
      other.raw_.data = nullptr;
    }
    return *this;
  }
  Payload(const Payload&) = delete;
  Payload& operator=(const Payload&) = delete;
  ~Payload() { release(); }

  // The value; a moved-from payload must not be asked.
  core::any::AnyRef as_any() const { return core::any::AnyRef(raw_.data, raw_.vtable); }
  core::any::TypeId type_id() const { return as_any().type_id(); }
  template <class T>
  bool is() const {
    return as_any().is<T>();
  }
  template <class T>
  Option<const T&> downcast_ref() const {
    return as_any().downcast_ref<T>();
  }
  // The value as a `Box<T>` if it is a `T`, otherwise this payload back.
  template <class T>
  Result<Box<T>, Payload> downcast() && {
    if (!is<T>()) return Err(::std::move(*this));
    T* value = static_cast<T*>(raw_.data);
    raw_.data = nullptr;
    return Ok(Box<T>::from_raw(value));
  }

 private:
  explicit Payload(core::any::RawAny raw) : raw_(raw) {}
  void release() {
    ::quon::alloc::boxed::any::drop(raw_);
    raw_.data = nullptr;
  }

  core::any::RawAny raw_;
};

}  // namespace quon::std::panic::payload

namespace quon::std::panic {
using payload::Payload;
}

namespace quon::core::fmt {
// "Any { .. }", as the value it holds.
template <>
struct Debug<::quon::std::panic::Payload> {
  static Result fmt(const ::quon::std::panic::Payload& p, Formatter& f) {
    return Debug<any::AnyRef>::fmt(p.as_any(), f);
  }
};
}  // namespace quon::core::fmt
