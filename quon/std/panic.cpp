/*
 * Passes re-raised panics and the abort switch on to the panic runtime, and keeps the process-wide
 * backtrace style in one atomic byte, filled from the environment on the first request unless a
 * style was set before.
 */
#include "quon/std/panic.hpp"

#include <stdlib.h>
#include <string.h>

#include <atomic>

namespace quon::std::panic {

namespace {
// 0: not decided yet; otherwise the style + 1.
constinit ::std::atomic<u8> SHOULD_CAPTURE{0};
}  // namespace

// Skips the hook but still raises the panic count, which try_cleanup lowers again when the panic
// is caught.
void resume_unwind(Payload payload) { panicking::quon_panic_without_hook(::std::move(payload)); }

void always_abort() { panicking::panic_count::set_always_abort(); }

BacktraceStyle get_backtrace_style() {
  switch (SHOULD_CAPTURE.load(::std::memory_order_relaxed)) {
    case 0: break;
    case 1: return BacktraceStyle::Short;
    case 2: return BacktraceStyle::Full;
    case 3: return BacktraceStyle::Off;
    default: core::panicking::panic("internal error: entered unreachable code", Location());
  }
  // Not `env::var_os`: the panic hook asks, maybe while this thread holds `ENV_LOCK`.
  const char* value = ::getenv("QUON_BACKTRACE");
  // Null is tested first because strcmp needs a string; "1" or an empty value falls through to
  // Short.
  BacktraceStyle style = value == nullptr               ? BacktraceStyle::Off
                         : ::strcmp(value, "full") == 0 ? BacktraceStyle::Full
                         : ::strcmp(value, "0") == 0    ? BacktraceStyle::Off
                                                        : BacktraceStyle::Short;
  set_backtrace_style(style);
  return style;
}

// Stored one higher because 0 means undecided: Short, 0 in the enum, becomes 1, and Off becomes 3.
void set_backtrace_style(BacktraceStyle style) {
  SHOULD_CAPTURE.store(static_cast<u8>(style) + 1, ::std::memory_order_relaxed);
}

}  // namespace quon::std::panic
