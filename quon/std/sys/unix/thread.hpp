// The native side of threads: POSIX threads started with a boxed function
// and a stack size, naming, joining, and the thread functions (sleeping,
// yielding, the processor count).
//
//     void work();
//     io::Result<Thread> t = Thread::make(1 << 20, BoxedMain::make([] { work(); }));
//     ::std::move(t).unwrap().join();         // or destroy it: the thread is detached
//
// The native layer catches no panics: a thread's function must (spawning
// wraps it in a catch boundary).
#pragma once

#include <pthread.h>

#include <new>
#include <type_traits>
#include <utility>

#include "quon/alloc/alloc.hpp"
#include "quon/alloc/ffi/c_str.hpp"
#include "quon/config.hpp"
#include "quon/core/num/nonzero.hpp"
#include "quon/core/time.hpp"
#include "quon/std/io/error.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::thread {

// A thread's function on the heap behind a hand-made interface, so that one
// pointer can travel as the thread's argument.
class BoxedMain {
 public:
  struct VTable {
    void (*drop_in_place)(void* f);
    void (*call_once)(void* f);  // calls, then destroys
    usize size;
    usize align;
  };

  template <class F>
  static BoxedMain make(F f) {
    static_assert(::std::is_invocable_r_v<void, F&&>, "a thread's function takes nothing");
    static constexpr VTable VTABLE{[](void* p) { static_cast<F*>(p)->~F(); },
                                   [](void* p) {
                                     F& f = *static_cast<F*>(p);
                                     static_cast<F&&>(f)();
                                     f.~F();
                                   },
                                   sizeof(F), alignof(F)};
    constexpr auto layout = core::alloc::Layout::of<F>();
    void* p = ::quon::alloc::alloc::alloc(layout);
    if (p == nullptr) ::quon::alloc::alloc::handle_alloc_error(layout);
    return BoxedMain(::new (p) F(::std::move(f)), &VTABLE);
  }

  BoxedMain(BoxedMain&& other)
      : data_(::std::exchange(other.data_, nullptr)), vtable_(other.vtable_) {}
  BoxedMain& operator=(BoxedMain&&) = delete;
  BoxedMain(const BoxedMain&) = delete;
  ~BoxedMain() {
    if (data_ == nullptr) return;
    vtable_->drop_in_place(data_);
    free_storage();
  }

  // Runs the function, which consumes it.
  void call_once() && {
    vtable_->call_once(data_);
    free_storage();
  }

 private:
  BoxedMain(void* data, const VTable* vtable) : data_(data), vtable_(vtable) {}
  void free_storage() {
    auto layout = core::alloc::Layout::from_size_align_unchecked(vtable_->size, vtable_->align);
    ::quon::alloc::alloc::dealloc(::std::exchange(data_, nullptr), layout);
  }

  void* data_;  // null once moved from or run
  const VTable* vtable_;
};

// A running (or finished, unjoined) POSIX thread. Destroying it without
// joining detaches the thread.
class Thread {
 public:
  // Starts a thread running `main` with a stack of at least `stack` bytes
  // (and at least the platform minimum) above a guard of
  // `guard::guard_size()` bytes. On failure `main` is destroyed and
  // the error of `pthread_create` returned; a size that cannot be rounded to
  // whole pages is EINVAL.
  QUON_EXPORT static io::Result<Thread> make(usize stack, BoxedMain main);
  // Names the calling thread for the system with at most `NAME_CAPACITY`
  // bytes of `name`, of which this system keeps the first 15.
  QUON_EXPORT static void set_name(CStr name);
  static constexpr usize NAME_CAPACITY = 63;

  Thread(Thread&& other) : id_(::std::exchange(other.id_, pthread_t{})) {}
  Thread& operator=(Thread&& other) {
    if (this != &other) {
      if (id_ != pthread_t{}) detach(id_);
      id_ = ::std::exchange(other.id_, pthread_t{});
    }
    return *this;
  }
  Thread(const Thread&) = delete;
  ~Thread() {
    if (id_ != pthread_t{}) detach(id_);
  }

  // Waits for the thread to end. Panics: `pthread_join` fails ("failed to
  // join thread: {error}"), for example when a thread joins itself.
  QUON_EXPORT void join() &&;
  pthread_t id() const { return id_; }
  // The id, without detaching.
  pthread_t into_id() && { return ::std::exchange(id_, pthread_t{}); }

 private:
  explicit Thread(pthread_t id) : id_(id) {}
  QUON_EXPORT static void detach(pthread_t id);

  pthread_t id_;  // 0 once moved from: no thread has it on this platform
};

// The smallest stack a thread may have (`sysconf(_SC_THREAD_STACK_MIN)`).
QUON_EXPORT usize platform_min_stack();

// Sleeps for `d`, resuming after signal handlers until all of it has passed.
// A zero duration returns at once without a system call. Panics: `nanosleep`
// fails with anything but EINTR.
QUON_EXPORT void sleep(Duration d);

// Gives up the processor to another runnable thread (`sched_yield`).
QUON_EXPORT void yield_now();

// The number of online processors (`sysconf`): the error of `errno` when the
// query fails, the constant `UNKNOWN_PARALLELISM` when it answers 0.
QUON_EXPORT io::Result<core::num::NonZeroUsize> available_parallelism();

}  // namespace quon::std::sys::unix::thread

#pragma pop_macro("unix")
