// `PanicInfo`: what a panic hands to the panic handler and the panic hook.
#pragma once

#include "quon/core/fmt.hpp"
#include "quon/core/panic/location.hpp"

namespace quon::core::panic::panic_info {

class PanicInfo {
 public:
  constexpr PanicInfo(const fmt::Arguments* message, const Location* location, bool can_unwind)
      : message_(message), location_(location), can_unwind_(can_unwind) {}

  // The formatted message; absent for a payload raised without one.
  Option<const fmt::Arguments&> message() const {
    if (message_ == nullptr) return None;
    return Option<const fmt::Arguments&>(*message_);
  }
  Option<const Location&> location() const {
    if (location_ == nullptr) return None;
    return Option<const Location&>(*location_);
  }
  bool can_unwind() const { return can_unwind_; }

 private:
  const fmt::Arguments* message_;
  const Location* location_;
  bool can_unwind_;
};

}  // namespace quon::core::panic::panic_info

namespace quon::core::panic {
using panic_info::PanicInfo;
}

namespace quon::core::fmt {
template <>
struct Debug<Location> {
  static Result fmt(const Location& l, Formatter& f) {
    return f.debug_struct_field3_finish("Location", "file", l.file(), "line", l.line(), "col", l.col());
  }
};

// The payload is opaque here and prints as "Any { .. }".
template <>
struct Debug<panic::PanicInfo> {
  static Result fmt(const panic::PanicInfo& info, Formatter& f) {
    auto payload = from_fn([](Formatter& g) { return g.debug_struct("Any").finish_non_exhaustive(); });
    auto location = from_fn([&](Formatter& g) {
      Option<const Location&> l = info.location();
      return l.is_some() ? Debug<Location>::fmt(l.unwrap_unchecked(), g) : g.write_str("None");
    });
    return f.debug_struct_field4_finish("PanicInfo", "payload", payload, "message", info.message(),
                                        "location", location, "can_unwind", info.can_unwind());
  }
};

// file:line:col
template <>
struct Display<Location> {
  static Result fmt(const Location& l, Formatter& f) {
    return f.write_fmt(format_args("{}:{}:{}"_f, l.file(), l.line(), l.col()));
  }
};
}  // namespace quon::core::fmt
