// A value whose Display writes "[half" and then fails, or panics with
// "halfway"; and the text of a caught panic.
#pragma once

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

struct Halfway {
  bool panics;
};

template <>
struct quon::core::fmt::Display<Halfway> {
  static Result fmt(const Halfway& h, Formatter& f) {
    QUON_TRY(f.write_str("[half"));
    if (h.panics) quon::core::panicking::panic("halfway", {});
    return Err(Error{});
  }
};

inline quon::Str message(const quon::std::panic::Payload& p) {
  if (auto s = p.downcast_ref<quon::Str>(); s.is_some()) return s.unwrap();
  return p.downcast_ref<quon::String>().unwrap().as_str();
}
