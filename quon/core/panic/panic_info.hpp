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
// file:line:col
template <>
struct Display<Location> {
  static Result fmt(const Location& l, Formatter& f) {
    return f.write_fmt(format_args("{}:{}:{}"_f, l.file(), l.line(), l.col()));
  }
};
}  // namespace quon::core::fmt
