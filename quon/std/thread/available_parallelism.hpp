// How many threads can usefully run at once.
//
//     usize workers = std::thread::available_parallelism().unwrap_or(1);
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"

namespace quon::std::thread {

// Why the count is unknown: the operating-system error of the query, or
// none when the system does not report the number.
class ParallelismError {
 public:
  static constexpr ParallelismError os(i32 code) { return ParallelismError(code); }
  static constexpr ParallelismError unknown() { return ParallelismError(0); }

  // The error number, or `None` for an unknown count.
  constexpr Option<i32> raw_os_error() const {
    if (code_ == 0) return None;
    return Some(code_);
  }
  constexpr bool operator==(const ParallelismError&) const = default;

 private:
  constexpr explicit ParallelismError(i32 code) : code_(code) {}
  i32 code_;
};

// The number of online processors, never 0.
QUON_EXPORT Result<usize, ParallelismError> available_parallelism();

}  // namespace quon::std::thread

namespace quon::core::fmt {
// "The number of hardware threads is not known for the target platform", or
// the system's message and "(os error N)".
template <>
struct Display<::quon::std::thread::ParallelismError> {
  QUON_EXPORT static Result fmt(const ::quon::std::thread::ParallelismError& e, Formatter& f);
};
// `Error { kind: NotFound, message: "..." }`, or `Os { code: N }`.
template <>
struct Debug<::quon::std::thread::ParallelismError> {
  QUON_EXPORT static Result fmt(const ::quon::std::thread::ParallelismError& e, Formatter& f);
};
}  // namespace quon::core::fmt
