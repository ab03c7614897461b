// Thread-local keys: each thread gets its own copy of a value, created on
// first use and destroyed when the thread ends.
//
//     #include "quon/core/cell.hpp"
//     QUON_THREAD_LOCAL(static, RefCell<Vec<u32>>, SEEN, RefCell<Vec<u32>>());
//     SEEN.with([](RefCell<Vec<u32>>& seen) { seen.borrow_mut()->push(7); });
//     Result<usize, AccessError> n = SEEN.try_with([](auto& s) { return s.borrow()->len(); });
//
//     QUON_THREAD_LOCAL_CONST(static, u32, DEPTH, 0);   // present from the start
//
// A value is destroyed once per thread. Code that runs during or after that
// (another value's destructor, say) gets `AccessError` from `try_with`;
// `with` panics. A value first touched during destruction is created and
// destroyed in a later round of the same thread exit. A destructor that
// panics ends the process ("thread local panicked on drop"); an initializer
// that panics leaves the value uncreated, and the next use tries again.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/panic/location.hpp"
#include "quon/core/result.hpp"
#include "quon/std/thread/local/fast.hpp"

namespace quon::std::thread::local {

// The thread-local value was already destroyed on this thread.
struct AccessError {
  constexpr bool operator==(const AccessError&) const = default;
};

namespace detail {
// "cannot access a Thread Local Storage value during or after destruction: AccessError"
[[noreturn]] QUON_EXPORT void panic_access_error(Location loc);
// The same from the location's parts: they travel in registers, so an
// inlined access builds them on its cold path only, not on every call.
[[noreturn]] QUON_EXPORT void panic_access_error_at(const u8* file, usize file_len, u32 line,
                                                    u32 col);
}  // namespace detail

// A key: a static object whose accessor finds the calling thread's value.
template <class T>
class LocalKey {
 public:
  // Returns this thread's value, creating it if needed (from `*initial` when
  // it holds one, which is then taken); null once destroyed.
  using Accessor = T* (*)(Option<T>* initial);

  constexpr explicit LocalKey(Accessor inner) : inner_(inner) {}
  LocalKey(const LocalKey&) = delete;
  LocalKey& operator=(const LocalKey&) = delete;

  // `f(value)` with this thread's value. Panics: the value was destroyed.
  template <class F>
  decltype(auto) with(F&& f, Location loc = {}) const {
    T* value = inner_(nullptr);
    if (QUON_UNLIKELY(value == nullptr))
      detail::panic_access_error_at(loc.file().as_ptr(), loc.file().len(), loc.line(), loc.col());
    return ::std::forward<F>(f)(*value);
  }

  // `Ok(f(value))`, or `AccessError` when the value was destroyed.
  template <class F>
  auto try_with(F&& f) const -> Result<::std::invoke_result_t<F, T&>, AccessError> {
    T* value = inner_(nullptr);
    if (value == nullptr) return Err(AccessError{});
    if constexpr (::std::is_void_v<::std::invoke_result_t<F, T&>>) {
      ::std::forward<F>(f)(*value);
      return Ok();
    } else {
      return Ok(::std::forward<F>(f)(*value));
    }
  }

  // Makes `value` this thread's value; a value not yet created is created
  // from it without running the initializer. Panics: the value was destroyed.
  void set(T value, Location loc = {}) const {
    Option<T> initial = Some(::std::move(value));
    T* slot = inner_(&initial);
    if (slot == nullptr) detail::panic_access_error(loc);
    if (initial.is_some()) *slot = ::std::move(initial).unwrap_unchecked();
  }

 private:
  Accessor inner_;
};

}  // namespace quon::std::thread::local

namespace quon::std::thread {
using local::AccessError;
using local::LocalKey;
}  // namespace quon::std::thread

// Declares `NAME`, a `LocalKey<T>` whose value each thread creates by
// evaluating the initializer on first use. `LINKAGE` is `static`, `inline`
// (a key shared by every file that includes the declaration) or empty.
#define QUON_THREAD_LOCAL(LINKAGE, T, NAME, ...)                                           \
  LINKAGE constexpr ::quon::std::thread::LocalKey<T> NAME {                                \
    [](::quon::Option<T>* initial) -> T* {                                                 \
      return ::quon::std::thread::local::fast::lazy<T>(initial,                            \
                                                       []() -> T { return __VA_ARGS__; }); \
    }                                                                                      \
  }

// The same for a value present from the start: the initializer must be a
// constant expression, and access skips the first-use check.
#define QUON_THREAD_LOCAL_CONST(LINKAGE, T, NAME, ...)                                      \
  LINKAGE constexpr ::quon::std::thread::LocalKey<T> NAME {                                 \
    [](::quon::Option<T>*) -> T* {                                                          \
      return ::quon::std::thread::local::fast::eager<T>([]() -> T { return __VA_ARGS__; }); \
    }                                                                                       \
  }

namespace quon::core::fmt {
template <>
struct Display<::quon::std::thread::AccessError> {
  static Result fmt(const ::quon::std::thread::AccessError&, Formatter& f) {
    return f.pad("already destroyed");
  }
};
template <>
struct Debug<::quon::std::thread::AccessError> {
  static Result fmt(const ::quon::std::thread::AccessError&, Formatter& f) {
    return f.debug_struct("AccessError").finish();
  }
};
}  // namespace quon::core::fmt
