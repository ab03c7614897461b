// The panic runtime: the panic handler behind every `core::panicking` entry
// point, the panic counts, the panic hook, and the catch boundary.
//
//     i32 risky();  usize callback();  void lock();  void unlock();
//     Result<i32, Payload> r = std::panicking::try_([] { return risky(); });
//
//     // Library code that holds something while a callback runs:
//     lock();
//     usize n = std::panicking::on_unwind([&] { return callback(); }, [&] { unlock(); });
//     unlock();
//
// A panic runs the hook, then unwinds to the nearest catch boundary (`try_`,
// `std::panic::catch_unwind`), running the destructors of the C++ frames on
// the way. The library's own frames run no destructors: it is compiled
// without exceptions, so code of the library that must undo something when a
// callback panics does so with `on_unwind`. A panic on a thread with no catch
// boundary active aborts after its report.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "quon/alloc/alloc.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/panic/box_me_up.hpp"
#include "quon/core/panic/panic_info.hpp"
#include "quon/core/result.hpp"
#include "quon/std/panic/payload.hpp"

// The panic handler `core::panicking` calls for every panic.
extern "C" [[noreturn]] QUON_EXPORT void quon_begin_unwind(
    const quon::core::panic::PanicInfo* info);
// Starts unwinding with `payload`; aborts if the unwinder cannot start.
extern "C" [[noreturn]] QUON_EXPORT void quon_panic(quon::core::panic::BoxMeUp* payload);
// The catch boundary (`panicking::catch_raw`), written in assembly.
extern "C" QUON_EXPORT void* __quon_try(void (*body)(void*), void* data);

namespace quon::std::panicking {

using core::panic::BoxMeUp;
using core::panic::PanicInfo;
using panic::Payload;

namespace panic_count {

// Bit 63 of `GLOBAL_PANIC_COUNT`: every later panic aborts.
inline constexpr usize ALWAYS_ABORT_FLAG = usize{1} << 63;
// Panics in progress in all threads together, with the always-abort flag.
extern QUON_EXPORT ::std::atomic<usize> GLOBAL_PANIC_COUNT;

struct Increase {
  bool must_abort;  // the always-abort flag was set; the thread's count is untouched
  usize count;      // the thread's count after this panic, or the global one if must_abort
};
// Counts a new panic on this thread.
QUON_EXPORT Increase increase();
// Counts a caught panic as finished.
QUON_EXPORT void decrease();
QUON_EXPORT void set_always_abort();
// Panics in progress on this thread.
QUON_EXPORT usize get_count();
QUON_EXPORT bool is_zero_slow_path();

// True when this thread is not panicking; a process that never panicked
// never looks at the thread's own count.
inline bool count_is_zero() {
  if ((GLOBAL_PANIC_COUNT.load(::std::memory_order_relaxed) & ~ALWAYS_ABORT_FLAG) == 0) return true;
  return is_zero_slow_path();
}

}  // namespace panic_count

// True while this thread is panicking (its hook runs or it unwinds).
inline bool panicking() { return !panic_count::count_is_zero(); }

// A panic hook: any callable taking a `const PanicInfo&`, owned.
class Hook {
 public:
  struct VTable {
    void (*drop_in_place)(void* hook);
    usize size;
    usize align;
    void (*call)(const void* hook, const PanicInfo& info);
  };
  struct Raw {
    void* data;
    const VTable* vtable;
  };

  template <class F>
    requires(!::std::is_same_v<::std::remove_cvref_t<F>, Hook> &&
             ::std::is_invocable_v<const ::std::remove_cvref_t<F>&, const PanicInfo&>)
  static Hook from(F&& hook) {
    using H = ::std::remove_cvref_t<F>;
    constexpr auto layout = core::alloc::Layout::of<H>();
    void* p = ::quon::alloc::alloc::alloc(layout);
    if (p == nullptr) ::quon::alloc::alloc::handle_alloc_error(layout);
    ::new (p) H(::std::forward<F>(hook));
    return Hook(Raw{p, &VTABLE<H>});
  }
  static Hook from_raw(Raw raw) { return Hook(raw); }
  Raw into_raw() && {
    Raw raw = raw_;
    raw_.vtable = nullptr;
    return raw;
  }

  Hook(Hook&& other) : raw_(other.raw_) { other.raw_.vtable = nullptr; }
  Hook& operator=(Hook&& other) {
    if (this != &other) {
      release();
      raw_ = other.raw_;
      other.raw_.vtable = nullptr;
    }
    return *this;
  }
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;
  ~Hook() { release(); }

  // A moved-from hook must not be called.
  void operator()(const PanicInfo& info) const { raw_.vtable->call(raw_.data, info); }

 private:
  template <class H>
  static constexpr VTable VTABLE = {
      [](void* h) { static_cast<H*>(h)->~H(); },
      sizeof(H),
      alignof(H),
      [](const void* h, const PanicInfo& info) { (*static_cast<const H*>(h))(info); },
  };

  explicit Hook(Raw raw) : raw_(raw) {}
  void release() {
    if (raw_.vtable == nullptr) return;
    raw_.vtable->drop_in_place(raw_.data);
    if (raw_.vtable->size != 0)
      ::quon::alloc::alloc::dealloc(raw_.data, core::alloc::Layout::from_size_align_unchecked(
                                                   raw_.vtable->size, raw_.vtable->align));
    raw_.vtable = nullptr;
  }

  Raw raw_;
};

// Installs `hook` for every later panic of the process; waits while hooks run.
// Panics: on a panicking thread ("cannot modify the panic hook from a panicking thread").
QUON_EXPORT void set_hook(Hook hook, Location loc = {});
template <class F>
  requires(!::std::is_same_v<::std::remove_cvref_t<F>, Hook>)
void set_hook(F&& hook, Location loc = {}) {
  set_hook(Hook::from(::std::forward<F>(hook)), loc);
}
// Restores the default hook and returns the one installed before (the
// default hook itself when none was). Panics: as `set_hook`.
QUON_EXPORT Hook take_hook(Location loc = {});
// Writes "thread '<name>' panicked at '<message>', <location>" to standard
// error, then a backtrace or, on the first panic of the process, a note on
// how to get one.
QUON_EXPORT void default_hook(const PanicInfo& info);

// Turns the `PanicInfo` of `core::panicking` into a payload and panics.
[[noreturn]] QUON_EXPORT void begin_panic_handler(const PanicInfo& info);
// Counts the panic, runs the hook and unwinds, or aborts by the rules for
// panics during panics, panics that cannot unwind and `always_abort`.
[[noreturn]] QUON_EXPORT void quon_panic_with_hook(BoxMeUp& payload,
                                                   Option<const core::fmt::Arguments&> message,
                                                   const Location& location, bool can_unwind);
// Raises `payload` again without running the hook.
[[noreturn]] QUON_EXPORT void quon_panic_without_hook(Payload payload);

// The catch boundary underneath `try_` and `on_unwind`: runs `body(data)`
// and returns null, or the exception object of a panic that unwound into it
// (the panic still counts as in progress).
inline void* catch_raw(void (*body)(void*), void* data) { return __quon_try(body, data); }
// Finishes a panic caught by `catch_raw`: its payload. Aborts for an
// exception that is not a panic of this library.
QUON_EXPORT Payload try_cleanup(void* exception);
// Raises an exception caught by `catch_raw` again, unchanged: the panic (or
// a foreign exception) goes on to the next boundary without the hook.
[[noreturn]] QUON_EXPORT void continue_unwind(void* exception);

namespace detail {
template <class F, class R = ::std::invoke_result_t<F&&>>
struct Call {
  explicit Call(::std::remove_reference_t<F>& f) : f(&f) {}
  ~Call() {}
  static void run(void* self) {
    Call* c = static_cast<Call*>(self);
    ::new (&c->value) R(static_cast<F&&>(*c->f)());
  }
  R take() {
    R r = ::std::move(value);
    value.~R();
    return r;
  }
  ::std::remove_reference_t<F>* f;
  union {
    R value;
  };
};
template <class F>
struct Call<F, void> {
  explicit Call(::std::remove_reference_t<F>& f) : f(&f) {}
  static void run(void* self) { static_cast<F&&>(*static_cast<Call*>(self)->f)(); }
  void take() {}
  ::std::remove_reference_t<F>* f;
};
}  // namespace detail

// Runs `f()`: its value, or the payload of a panic that unwound out of it.
// A foreign (C++) exception reaching here aborts the process.
template <class F>
auto try_(F&& f) -> Result<::std::invoke_result_t<F&&>, Payload> {
  using R = ::std::invoke_result_t<F&&>;
  static_assert(!::std::is_reference_v<R>, "a caught closure returns a value, not a reference");
  detail::Call<F> call(f);
  void* exception = catch_raw(&detail::Call<F>::run, &call);
  if (exception != nullptr) return Err(try_cleanup(exception));
  if constexpr (::std::is_void_v<R>) {
    return Ok();
  } else {
    return Ok(call.take());
  }
}

// Runs `body()` and returns its value. If a panic (or a foreign exception)
// unwinds out of it, runs `cleanup()` first, with the thread still counted as
// panicking, and then lets the panic go on unchanged. This is the library's
// stand-in for a destructor during unwinding; a panic inside `cleanup`
// aborts, as one in a destructor would.
template <class F, class C>
auto on_unwind(F&& body, C&& cleanup) -> ::std::invoke_result_t<F&&> {
  detail::Call<F> call(body);
  void* exception = catch_raw(&detail::Call<F>::run, &call);
  if (exception != nullptr) {
    cleanup();
    continue_unwind(exception);
  }
  return call.take();
}

}  // namespace quon::std::panicking
