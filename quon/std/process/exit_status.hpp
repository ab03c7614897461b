// Part of quon/std/process.hpp.
//
// How a child ended, and the code this process ends with.
//
//     #include "quon/std/process/command.hpp"
//     ExitStatus s = QUON_TRY(Command::make("false").status());
//     bool ok = s.success();            // false
//     Option<i32> code = s.code();      // Some(1)
//     String a = format("{}"_f, s);     // "exit status: 1"
//     String b = format("{}"_f, s.exit_ok().unwrap_err());
//                                       // "process exited unsuccessfully: exit status: 1"
//     Option<i32> sig = ExitStatus::from_raw(9).signal();   // Some(9): "signal: 9 (SIGKILL)"
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/num/nonzero.hpp"
#include "quon/core/result.hpp"
#include "quon/std/sys/unix/process/wait_status.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::process {

class ExitStatusError;

// The raw `waitpid` status word of a child.
class ExitStatus {
 public:
  constexpr ExitStatus() = default;
  static constexpr ExitStatus from_raw(i32 raw) { return ExitStatus(raw); }
  constexpr i32 into_raw() const { return raw_; }

  constexpr bool success() const { return raw_ == 0; }
  inline Result<void, ExitStatusError> exit_ok() const;
  // The exit code, when the child exited.
  constexpr Option<i32> code() const { return sys::unix::process::wait_status::code(raw_); }
  // The signal that ended the child.
  constexpr Option<i32> signal() const { return sys::unix::process::wait_status::signal(raw_); }
  constexpr bool core_dumped() const { return sys::unix::process::wait_status::core_dumped(raw_); }
  // The signal that stopped the child (a status seen with `WUNTRACED`).
  constexpr Option<i32> stopped_signal() const {
    return sys::unix::process::wait_status::stopped_signal(raw_);
  }
  // Whether this reports a stopped child that went on (`WCONTINUED`).
  constexpr bool continued() const { return sys::unix::process::wait_status::continued(raw_); }

  constexpr bool operator==(const ExitStatus&) const = default;

 private:
  constexpr explicit ExitStatus(i32 raw) : raw_(raw) {}

  i32 raw_ = 0;
};

// A status that is not success: never 0.
class ExitStatusError {
 public:
  // Panics on 0, which is success.
  QUON_EXPORT static ExitStatusError from_raw(i32 raw, Location loc = {});
  constexpr i32 into_raw() const { return raw_; }
  constexpr ExitStatus into_status() const { return ExitStatus::from_raw(raw_); }

  // The exit code, when the child exited. A status such as 0x80 (exited
  // with 0 yet not success, only made through `from_raw`) has none.
  Option<i32> code() const {
    return code_nonzero().map([](core::num::NonZeroI32 c) { return c.get(); });
  }
  Option<core::num::NonZeroI32> code_nonzero() const {
    Option<i32> c = into_status().code();
    if (c.is_none()) return None;
    return core::num::NonZeroI32::try_new(c.unwrap());
  }
  constexpr Option<i32> signal() const { return into_status().signal(); }
  constexpr bool core_dumped() const { return into_status().core_dumped(); }
  constexpr Option<i32> stopped_signal() const { return into_status().stopped_signal(); }
  constexpr bool continued() const { return into_status().continued(); }

  constexpr bool operator==(const ExitStatusError&) const = default;

 private:
  friend class ExitStatus;
  constexpr explicit ExitStatusError(i32 raw) : raw_(raw) {}

  i32 raw_;
};

inline Result<void, ExitStatusError> ExitStatus::exit_ok() const {
  if (success()) return Ok();
  return Err(ExitStatusError(raw_));
}

// The code this process exits with.
class ExitCode {
 public:
  static const ExitCode SUCCESS;
  static const ExitCode FAILURE;

  constexpr ExitCode(u8 code) : code_(code) {}  // NOLINT: a byte is an exit code
  constexpr u8 to_u8() const { return code_; }
  constexpr i32 to_i32() const { return code_; }
  // Ends this process with the code, through `process::exit`.
  [[noreturn]] QUON_EXPORT void exit_process() const;

  constexpr bool operator==(const ExitCode&) const = default;

 private:
  u8 code_;
};

inline constexpr ExitCode ExitCode::SUCCESS = ExitCode(0);
inline constexpr ExitCode ExitCode::FAILURE = ExitCode(1);

}  // namespace quon::std::process

namespace quon::core::fmt {
// "exit status: 1", "signal: 6 (SIGABRT) (core dumped)",
// "stopped (not terminated) by signal: 19 (SIGSTOP)", "continued (WIFCONTINUED)"
template <>
struct Display<::quon::std::process::ExitStatus> {
  QUON_EXPORT static Result fmt(const ::quon::std::process::ExitStatus& s, Formatter& f);
};
// "process exited unsuccessfully: " and the status.
template <>
struct Display<::quon::std::process::ExitStatusError> {
  QUON_EXPORT static Result fmt(const ::quon::std::process::ExitStatusError& e, Formatter& f);
};
// "ExitStatus(unix_wait_status(256))"
template <>
struct Debug<::quon::std::process::ExitStatus> {
  QUON_EXPORT static Result fmt(const ::quon::std::process::ExitStatus& s, Formatter& f);
};
// "ExitStatusError(unix_wait_status(256))"
template <>
struct Debug<::quon::std::process::ExitStatusError> {
  QUON_EXPORT static Result fmt(const ::quon::std::process::ExitStatusError& e, Formatter& f);
};
// "ExitCode(unix_exit_status(1))"
template <>
struct Debug<::quon::std::process::ExitCode> {
  QUON_EXPORT static Result fmt(const ::quon::std::process::ExitCode& c, Formatter& f);
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
