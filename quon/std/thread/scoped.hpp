// Scoped threads: threads that may use the caller's local data, because
// `scope` returns only once all of them have finished.
//
//     u64 sum(Slice<const u64> part);
//     Vec<u64> data = Vec<u64>::from_slice(Slice<const u64>());
//     usize n = data.len(), half = n / 2;
//     u64 total = std::thread::scope([&](const Scope& s) {
//       ScopedJoinHandle<u64> a = s.spawn([&] { return sum(data.as_slice().slice(0, half)); });
//       ScopedJoinHandle<u64> b = s.spawn([&] { return sum(data.as_slice().slice(half, n)); });
//       return ::std::move(a).join().unwrap() + ::std::move(b).join().unwrap();
//     });
//
// A scoped thread's panic that nobody joined makes `scope` panic with "a
// scoped thread panicked"; a panic of the scope's own function goes on from
// `scope` once every thread has finished. The handles must not outlive the
// function given to `scope`: it waits for them.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/alloc/sync.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/thread/builder.hpp"
#include "quon/std/thread/scoped/scope_data.hpp"

namespace quon::std::thread::scoped {

template <class T>
class ScopedJoinHandle : public JoinInner<T> {
 public:
  explicit ScopedJoinHandle(JoinInner<T> inner) : JoinInner<T>(::std::move(inner)) {}
};

class Scope {
 public:
  explicit Scope(Arc<ScopeData> data) : data_(::std::move(data)) {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // Starts a thread of this scope. Panics: the system cannot start it
  // ("failed to spawn thread: ...").
  template <class F>
  ScopedJoinHandle<::std::invoke_result_t<F&&>> spawn(F f, Location loc = {}) const {
    auto spawned = Builder::make().spawn_scoped(*this, ::std::move(f), loc);
    if (spawned.is_err()) detail::spawn_failed(spawned.unwrap_err_unchecked(), loc);
    return ::std::move(spawned).unwrap_unchecked();
  }

  const ScopeData& data() const { return *data_; }

  // Waits until every thread of the scope has finished; then resumes
  // `payload`, the panic of the scope's own function, or panics if a thread
  // panicked unhandled.
  QUON_EXPORT void finish(Option<panic::Payload> payload, Location loc) const;

 private:
  friend class thread::Builder;
  Arc<ScopeData> data_;
};

// Runs `f` with a scope for threads and returns its value once all threads
// spawned in it have finished.
template <class F>
auto scope(F&& f, Location loc = {}) -> ::std::invoke_result_t<F&&, const Scope&> {
  using T = ::std::invoke_result_t<F&&, const Scope&>;
  const Scope s(Arc<ScopeData>::make(current()));
  Result<T, panic::Payload> result = panicking::try_([&]() -> T { return static_cast<F&&>(f)(s); });
  if (result.is_err()) s.finish(Some(::std::move(result).unwrap_err_unchecked()), loc);
  s.finish(None, loc);
  if constexpr (!::std::is_void_v<T>) return ::std::move(result).unwrap_unchecked();
}

}  // namespace quon::std::thread::scoped

namespace quon::std::thread {
using scoped::scope;
using scoped::Scope;
using scoped::ScopedJoinHandle;

template <class F>
auto Builder::spawn_scoped(
    const scoped::Scope& scope, F f,
    Location loc) && -> io::Result<scoped::ScopedJoinHandle<::std::invoke_result_t<F&&>>> {
  using T = ::std::invoke_result_t<F&&>;
  io::Result<JoinInner<T>> inner =
      ::std::move(*this).spawn_unchecked_(::std::move(f), Some(scope.data_.clone()), loc);
  if (inner.is_err()) return Err(::std::move(inner).unwrap_err_unchecked());
  return Ok(scoped::ScopedJoinHandle<T>(::std::move(inner).unwrap_unchecked()));
}
}  // namespace quon::std::thread

namespace quon::core::fmt {
// ScopedJoinHandle { .. }
template <class T>
struct Debug<::quon::std::thread::scoped::ScopedJoinHandle<T>> {
  static Result fmt(const ::quon::std::thread::scoped::ScopedJoinHandle<T>&, Formatter& f) {
    return f.debug_struct("ScopedJoinHandle").finish_non_exhaustive();
  }
};
// Scope { num_running_threads: 0, a_thread_panicked: false, main_thread: Thread { .. }, .. }
template <>
struct Debug<::quon::std::thread::scoped::Scope> {
  QUON_EXPORT static Result fmt(const ::quon::std::thread::scoped::Scope& s, Formatter& f);
};
}  // namespace quon::core::fmt
