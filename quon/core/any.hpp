// `core::any`: values of any type behind a type identity.
//
//     i32 n = 7;
//     AnyRef any = AnyRef::of(n);
//     bool yes = any.is<i32>();                        // true
//     Option<const Str&> no = any.downcast_ref<Str>();  // None
//
// `TypeId::of<T>()` identifies `T` exactly. `AnyVTable` is the table an
// erased value carries: destroy, size, alignment, then the type identity.
// The owned form, a panic's payload, is `std::panic::Payload`.
#pragma once

#include <type_traits>

#include "quon/config.hpp"
#include "quon/core/fmt/builders.hpp"
#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::str {
class Str;
}
namespace quon::alloc::string {
class String;
}

namespace quon::core::any {

// Identities are addresses of per-type objects, so a type is recognised
// within the binary that names it. The library's own payload types, `Str`
// and `String`, get objects exported by the library, so that every program
// agrees with it on them whatever its visibility settings.
extern QUON_EXPORT const u8 STR_TYPE_TAG;
extern QUON_EXPORT const u8 STRING_TYPE_TAG;

namespace detail {
template <class T>
struct Tag {
  static constexpr u8 unique = 0;
  static constexpr const void* get() { return &unique; }
};
template <>
struct Tag<str::Str> {
  static constexpr const void* get() { return &STR_TYPE_TAG; }
};
template <>
struct Tag<::quon::alloc::string::String> {
  static constexpr const void* get() { return &STRING_TYPE_TAG; }
};
}  // namespace detail

class TypeId {
 public:
  template <class T>
  static constexpr TypeId of() {
    return TypeId(detail::Tag<::std::remove_cvref_t<T>>::get());
  }
  constexpr bool operator==(const TypeId&) const = default;

 private:
  constexpr explicit TypeId(const void* tag) : tag_(tag) {}
  const void* tag_;
};

// The table of an erased value, in slot order.
struct AnyVTable {
  void (*drop_in_place)(void* value);
  usize size;
  usize align;
  TypeId (*type_id)();
};

template <class T>
inline constexpr AnyVTable ANY_VTABLE = {
    [](void* value) { static_cast<T*>(value)->~T(); },
    sizeof(T),
    alignof(T),
    [] { return TypeId::of<T>(); },
};

// An erased value without ownership: the value's address and its table.
struct RawAny {
  void* data;
  const AnyVTable* vtable;
};

// A borrowed value of any type (`&dyn Any`).
class AnyRef {
 public:
  constexpr AnyRef(const void* data, const AnyVTable* vtable) : data_(data), vtable_(vtable) {}
  template <class T>
  static constexpr AnyRef of(const T& value) {
    return AnyRef(&value, &ANY_VTABLE<::std::remove_cvref_t<T>>);
  }

  TypeId type_id() const { return vtable_->type_id(); }
  template <class T>
  bool is() const {
    return type_id() == TypeId::of<T>();
  }
  // The value, if it is a `T`.
  template <class T>
  Option<const T&> downcast_ref() const {
    if (!is<T>()) return None;
    return Option<const T&>(*static_cast<const T*>(data_));
  }

 private:
  const void* data_;
  const AnyVTable* vtable_;
};

}  // namespace quon::core::any

namespace quon::core::fmt {
// "Any { .. }": the value's type is not known here.
template <>
struct Debug<any::AnyRef> {
  static Result fmt(const any::AnyRef&, Formatter& f) {
    return f.debug_struct("Any").finish_non_exhaustive();
  }
};
}  // namespace quon::core::fmt
