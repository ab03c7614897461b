// `ThreadId`: a number unique to one thread for the life of the process.
//
//     #include "quon/std/thread/thread.hpp"
//     ThreadId id = std::thread::current().id();
//     u64 n = id.as_u64();      // 1 for the first thread handle created
#pragma once

#include <atomic>
#include <compare>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/primitive.hpp"

namespace quon::std::thread {

class ThreadId {
 public:
  // The next id of the process-wide counter, which starts at 1 and never
  // reuses an id. Panics: all 2^64 - 1 ids are taken.
  QUON_EXPORT static ThreadId make();
  // The same for any counter (holding the last id handed out).
  QUON_EXPORT static ThreadId take_from(::std::atomic<u64>& counter);

  constexpr u64 as_u64() const { return value_; }
  constexpr auto operator<=>(const ThreadId&) const = default;

 private:
  constexpr explicit ThreadId(u64 value) : value_(value) {}
  u64 value_;  // never 0
};

}  // namespace quon::std::thread

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::thread::ThreadId> {
  QUON_EXPORT static Result fmt(const ::quon::std::thread::ThreadId& id, Formatter& f);
};
}  // namespace quon::core::fmt
