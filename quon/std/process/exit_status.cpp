/*
 * Turns raw wait status words and exit codes into text, and ends the process with an exit code.
 * The `Display` of a status tests the word's possible meanings in turn; the error's `Display` adds
 * a prefix and delegates to it. The `Debug` forms skip that decoding and print the raw number
 * through one shared helper.
 */
#include "quon/std/process/exit_status.hpp"

#include "quon/core/panicking.hpp"
#include "quon/std/process.hpp"

namespace quon::std::process {

ExitStatusError ExitStatusError::from_raw(i32 raw, Location loc) {
  // Refusing 0 here keeps the class's never-0 rule, since the private constructor does not check.
  if (raw == 0)
    core::panicking::panic(
        "<ExitStatusError as ExitStatusExt>::from_raw(0) but zero is not an error", loc);
  return ExitStatusError(raw);
}

void ExitCode::exit_process() const { process::exit(code_); }

}  // namespace quon::std::process

namespace quon::core::fmt {

namespace {

using std::sys::unix::process::wait_status::signal_name;

Result wrapped_debug(Formatter& f, Str outer, Str inner, i32 value) {
  // The inner tuple is passed as a field through `from_fn`, so 256 prints as
  // `unix_wait_status(256)` inside the outer name.
  return f.debug_tuple_field1_finish(
      outer, from_fn([&](Formatter& g) { return g.debug_tuple_field1_finish(inner, value); }));
}

}  // namespace

Result Display<std::process::ExitStatus>::fmt(const std::process::ExitStatus& s, Formatter& f) {
  // 256 has code 1 and stops here; 9 has no code and falls through to the signal test.
  if (Option<i32> code = s.code(); code.is_some())
    return f.write_fmt(format_args("exit status: {}"_f, code.unwrap()));
  if (Option<i32> sig = s.signal(); sig.is_some()) {
    Str core = s.core_dumped() ? Str(" (core dumped)") : Str("");
    return f.write_fmt(
        format_args("signal: {}{}{}"_f, sig.unwrap(), signal_name(sig.unwrap()), core));
  }
  if (Option<i32> sig = s.stopped_signal(); sig.is_some())
    return f.write_fmt(format_args("stopped (not terminated) by signal: {}{}"_f, sig.unwrap(),
                                   signal_name(sig.unwrap())));
  // Every other word is the continued one.
  return f.write_str("continued (WIFCONTINUED)");
}

Result Display<std::process::ExitStatusError>::fmt(const std::process::ExitStatusError& e,
                                                   Formatter& f) {
  QUON_TRY(f.write_str("process exited unsuccessfully: "));
  // A raw 0x80 made through `from_raw` reads "exit status: 0" here, although the error's own
  // `code()` gives none.
  return Display<std::process::ExitStatus>::fmt(e.into_status(), f);
}

Result Debug<std::process::ExitStatus>::fmt(const std::process::ExitStatus& s, Formatter& f) {
  return wrapped_debug(f, "ExitStatus", "unix_wait_status", s.into_raw());
}

Result Debug<std::process::ExitStatusError>::fmt(const std::process::ExitStatusError& e,
                                                 Formatter& f) {
  return wrapped_debug(f, "ExitStatusError", "unix_wait_status", e.into_raw());
}

Result Debug<std::process::ExitCode>::fmt(const std::process::ExitCode& c, Formatter& f) {
  return wrapped_debug(f, "ExitCode", "unix_exit_status", c.to_i32());
}

}  // namespace quon::core::fmt
