// Debug of the core vocabulary types, through the builders: `Option` as
// "None" or "Some(...)", `Result` as "Ok(...)" or "Err(...)", spans and fixed
// arrays as lists.
//
//     String a = format("{:?}"_f, Option<i32>(Some(3)));              // Some(3)
//     String b = format("{:?}"_f, quon::Result<void, Error>(Ok()));   // Ok(())
#pragma once

#include <type_traits>

#include "quon/core/fmt/builders.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::fmt {

template <class T>
  requires Implements<Debug, ::std::remove_cvref_t<T>>
struct Debug<option::Option<T>> {
  static Result fmt(const option::Option<T>& o, Formatter& f) {
    if (o.is_none()) return f.write_str("None");
    return f.debug_tuple_field1_finish("Some", o.unwrap_unchecked());
  }
};

template <class T, class E>
  requires(::std::is_void_v<T> || Implements<Debug, T>) && Implements<Debug, E>
struct Debug<result::Result<T, E>> {
  static Result fmt(const result::Result<T, E>& r, Formatter& f) {
    if (r.is_err()) return f.debug_tuple_field1_finish("Err", r.unwrap_err_unchecked());
    // A `Result<void, E>` holds the unit value, printed "()".
    return f.debug_tuple_field1_finish("Ok", r.unwrap_unchecked());
  }
};

template <class T>
  requires Implements<Debug, ::std::remove_const_t<T>>
struct Debug<slice::Slice<T>> {
  static Result fmt(const slice::Slice<T>& s, Formatter& f) {
    return f.debug_list().entries(s).finish();
  }
};

template <class T, usize N>
  requires Implements<Debug, T>
struct Debug<T[N]> {
  static Result fmt(const T (&a)[N], Formatter& f) { return f.debug_list().entries(a).finish(); }
};

}  // namespace quon::core::fmt
