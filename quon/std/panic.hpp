// `std::panic`: catching panics, raising them again, and the settings of the
// panic runtime.
//
//     i32 parse(Str text);
//     Result<i32, Payload> r = std::panic::catch_unwind([] { return parse("12"); });
//     if (r.is_err()) {
//       Payload p = ::std::move(r).unwrap_err();
//       Str text = p.downcast_ref<Str>().unwrap_or("...");
//     }
//
// A caught panic's payload is a `Str` for a fixed message, a `String` for a
// formatted one, or the value given to `panic_any`. Destructors of C++
// frames between the panic and the catch run; see `std::panicking` for the
// library's own frames.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/panic/box_me_up.hpp"
#include "quon/core/panic/panic_info.hpp"
#include "quon/std/panic/payload.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/sys_common/backtrace.hpp"

namespace quon::std::panic {

using core::panic::PanicInfo;
using panicking::Hook;
using panicking::set_hook;
using panicking::take_hook;

// Runs `f()`: its value, or the payload of a panic that unwound out of it.
// The hook has already reported the panic. A C++ exception reaching here
// aborts the process ("Quon cannot catch foreign exceptions").
template <class F>
auto catch_unwind(F&& f) -> Result<::std::invoke_result_t<F&&>, Payload> {
  return panicking::try_(::std::forward<F>(f));
}

// Raises `payload` as a panic again, without running the hook.
[[noreturn]] QUON_EXPORT void resume_unwind(Payload payload);

// Panics with `value` itself as the payload (the hook shows "Box<dyn Any>"
// for values that are neither `Str` nor `String`).
template <class T>
[[noreturn]] void panic_any(T value, Location loc = {});

// From now on every panic prints a line and aborts the process, without
// running the hook. Cannot be undone.
QUON_EXPORT void always_abort();

// What the default hook prints after its report.
enum class BacktraceStyle : u8 { Short, Full, Off };
// The style set by `set_backtrace_style`, or else the one `QUON_BACKTRACE`
// asks for, read once: unset `Off`, "full" `Full`, "0" `Off`, anything else `Short`.
QUON_EXPORT BacktraceStyle get_backtrace_style();
QUON_EXPORT void set_backtrace_style(BacktraceStyle style);

namespace detail {
template <class T>
class AnyPayload final : public core::panic::BoxMeUp {
 public:
  explicit AnyPayload(T value) : value_(Some(::std::move(value))) {}
  core::any::RawAny take_box() override {
    return Payload::make(::std::move(value_).unwrap_unchecked()).into_raw();
  }
  core::any::AnyRef get() override { return core::any::AnyRef::of(value_.unwrap_unchecked()); }

 private:
  Option<T> value_;
};
}  // namespace detail

template <class T>
void panic_any(T value, Location loc) {
  sys_common::backtrace::__quon_end_short_backtrace([&] {
    detail::AnyPayload<T> payload(::std::move(value));
    panicking::quon_panic_with_hook(payload, None, loc, true);
  });
  __builtin_unreachable();
}

}  // namespace quon::std::panic

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::panic::BacktraceStyle> {
  static Result fmt(::quon::std::panic::BacktraceStyle style, Formatter& f) {
    using S = ::quon::std::panic::BacktraceStyle;
    return f.write_str(style == S::Short  ? Str("Short")
                       : style == S::Full ? Str("Full")
                                          : Str("Off"));
  }
};
}  // namespace quon::core::fmt
