// `PanicInfo`: what a panic hands to the panic handler and the panic hook.
//
//     void report(const PanicInfo& info) {   // what a panic hook sees
//       Option<const Str&> text = info.payload().downcast_ref<Str>();
//       u32 line = info.location().unwrap().line();
//     }
//
// Display: "panicked at 'message', file:line:col".
#pragma once

#include "quon/core/any.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/panic/location.hpp"

namespace quon::core::panic::panic_info {

// The payload of a panic whose runtime has not set one yet.
struct NoPayload {};
inline constexpr NoPayload NO_PAYLOAD{};

class PanicInfo {
 public:
  constexpr PanicInfo(const fmt::Arguments* message, const Location* location, bool can_unwind)
      : payload_(any::AnyRef::of(NO_PAYLOAD)),
        message_(message),
        location_(location),
        can_unwind_(can_unwind) {}

  // The payload: a `Str` for a fixed message, a `String` for a formatted one
  // (once the runtime has formatted it), or any value given to `panic_any`.
  any::AnyRef payload() const { return payload_; }
  // The message; absent for a payload raised without one.
  Option<const fmt::Arguments&> message() const {
    if (message_ == nullptr) return None;
    return Option<const fmt::Arguments&>(*message_);
  }
  Option<const Location&> location() const {
    if (location_ == nullptr) return None;
    return Option<const Location&>(*location_);
  }
  // False for a panic that aborts the process after the hook.
  bool can_unwind() const { return can_unwind_; }

  // Set by the panic runtime before the hook runs.
  void set_payload(any::AnyRef payload) { payload_ = payload; }

 private:
  any::AnyRef payload_;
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

// Location { file: "src/main.q", line: 2, col: 5 }
template <>
struct Debug<Location> {
  static Result fmt(const Location& l, Formatter& f) {
    return f.debug_struct_field3_finish("Location", "file", l.file(), "line", l.line(), "col",
                                        l.col());
  }
};

// PanicInfo { payload: Any { .. }, message: Some(boom), location: Location { .. }, can_unwind: true
// }
template <>
struct Debug<panic::PanicInfo> {
  static Result fmt(const panic::PanicInfo& info, Formatter& f) {
    any::AnyRef payload = info.payload();
    Option<const Arguments&> message = info.message();
    bool can_unwind = info.can_unwind();
    // The location is always there but for a hand-made `PanicInfo`.
    Option<const Location&> location = info.location();
    if (location.is_none())
      return f.debug_struct_field4_finish("PanicInfo", "payload", payload, "message", message,
                                          "location", location, "can_unwind", can_unwind);
    return f.debug_struct_field4_finish("PanicInfo", "payload", payload, "message", message,
                                        "location", location.unwrap_unchecked(), "can_unwind",
                                        can_unwind);
  }
};

// "panicked at 'message', location"; without a message, a fixed text payload
// stands in for it, and any other payload is left out.
template <>
struct Display<panic::PanicInfo> {
  static Result fmt(const panic::PanicInfo& info, Formatter& f) {
    QUON_TRY(f.write_str("panicked at "));
    Option<const Arguments&> message = info.message();
    if (message.is_some()) {
      QUON_TRY(f.write_fmt(format_args("'{}', "_f, message.unwrap_unchecked())));
    } else {
      Option<const Str&> text = info.payload().downcast_ref<Str>();
      if (text.is_some()) QUON_TRY(f.write_fmt(format_args("'{}', "_f, text.unwrap_unchecked())));
    }
    Option<const Location&> location = info.location();
    if (location.is_none()) return Ok();
    return Display<Location>::fmt(location.unwrap_unchecked(), f);
  }
};
}  // namespace quon::core::fmt
