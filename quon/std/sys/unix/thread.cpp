/*
 * Runs boxed functions on native POSIX threads and wraps the system calls for sleeping, yielding
 * and counting processors. The function crosses into the new thread as one raw pointer: `make`
 * releases it from its box, and `thread_start` boxes it again on the other side. If no thread
 * starts, `make` takes it back and destroys it. A thread's id is given up once, to `join` or to
 * `detach`.
 */
#include "quon/std/sys/unix/thread.hpp"

#include <errno.h>
#include <sched.h>
#include <time.h>
#include <string.h>
#include <unistd.h>

#include "quon/alloc/boxed.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys/unix/darwin/pthread.hpp"
#include "quon/std/sys/unix/stack_overflow.hpp"

namespace quon::std::sys::unix::thread {

namespace {

// The attribute calls can fail only through a fault of ours.
void assert_zero(int result, Location loc) {
  if (result != 0)
    core::panicking::assert_failed(core::panicking::AssertKind::Eq, result, 0, nullptr, loc);
}

// `handler` is declared outside the inner block, so it outlives both the call and the freeing of
// the box.
void* thread_start(void* cell) {
  stack_overflow::Handler handler = stack_overflow::imp::make_handler();
  {
    Box<BoxedMain> main = Box<BoxedMain>::from_raw(static_cast<BoxedMain*>(cell));
    ::std::move(*main).call_once();
  }
  return nullptr;
}

}  // namespace

usize platform_min_stack() { return usize(::sysconf(_SC_THREAD_STACK_MIN)); }

io::Result<Thread> Thread::make(usize stack, BoxedMain main) {
  // The thread owns the cell from the moment it starts.
  BoxedMain* cell = Box<BoxedMain>::make(::std::move(main)).into_raw();
  pthread_attr_t attr;
  assert_zero(::pthread_attr_init(&attr), {});
  usize min = platform_min_stack();
  // Raised to the minimum first, since `pthread_attr_setstacksize` refuses anything smaller with
  // EINVAL.
  usize size = stack > min ? stack : min;
  int set = ::pthread_attr_setstacksize(&attr, size);
  if (set != 0) {
    if (set != EINVAL)
      core::panicking::assert_failed(core::panicking::AssertKind::Eq, set, EINVAL, nullptr, {});
    // Some systems take only whole pages; rounding a size near the top of
    // the range up would wrap to a tiny stack.
    usize page = usize(::sysconf(_SC_PAGESIZE));
    usize rounded;
    // Adding `page - 1` and masking rounds up, which needs a power-of-two page: with 4096-byte
    // pages, 20000 becomes 24095, then 20480.
    if (__builtin_add_overflow(size, page - 1, &rounded)) {
      assert_zero(::pthread_attr_destroy(&attr), {});
      (void)Box<BoxedMain>::from_raw(cell);
      return Err(io::Error::from_raw_os_error(EINVAL));
    }
    assert_zero(::pthread_attr_setstacksize(&attr, rounded & ~(page - 1)), {});
  }
  pthread_t id;
  // Once this succeeds the new thread may already have freed `cell`, so only the failure path may
  // touch it.
  int created = ::pthread_create(&id, &attr, &thread_start, cell);
  assert_zero(::pthread_attr_destroy(&attr), {});
  if (created != 0) {
    (void)Box<BoxedMain>::from_raw(cell);
    return Err(io::Error::from_raw_os_error(created));
  }
  return Ok(Thread(id));
}

void Thread::set_name(CStr name) {
  char buffer[NAME_CAPACITY + 1] = {};
  Slice<const u8> bytes = name.to_bytes();
  ::memcpy(buffer, bytes.as_ptr(), bytes.len() < NAME_CAPACITY ? bytes.len() : NAME_CAPACITY);
  (void)darwin::pthread_setname_np(buffer);
}

void Thread::join() && {
  // Taking the id out first leaves 0 behind, so the destructor does not also detach the thread,
  // even if the panic below unwinds.
  int result = ::pthread_join(::std::move(*this).into_id(), nullptr);
  if (result != 0)
    core::panicking::panic_fmt(
        format_args("failed to join thread: {}"_f, io::Error::from_raw_os_error(result)), {});
}

void Thread::detach(pthread_t id) { (void)::pthread_detach(id); }

void sleep(Duration d) {
  u64 secs = d.as_secs();
  long nsecs = long(d.subsec_nanos());
  while (secs > 0 || nsecs > 0) {
    // Longer waits are split: 2^64 - 1 seconds takes requests of 2^63 - 1, 2^63 - 1 and 1. The
    // nanoseconds go with the first.
    timespec request{time_t(secs < u64(INT64_MAX) ? secs : u64(INT64_MAX)), nsecs};
    secs -= u64(request.tv_sec);
    // The time left after an interruption is written back into `request`.
    if (nanosleep(&request, &request) == 0) {
      nsecs = 0;
    } else {
      int error = errno;
      if (error != EINTR)
        core::panicking::assert_failed(core::panicking::AssertKind::Eq, error, EINTR, nullptr, {});
      // Only the unslept part goes back: 5 s interrupted after 2 s leaves 3 s for the next round.
      secs += u64(request.tv_sec);
      nsecs = request.tv_nsec;
    }
  }
}

void yield_now() { (void)sched_yield(); }

io::Result<core::num::NonZeroUsize> available_parallelism() {
  long n = QUON_TRY(cvt(sysconf(_SC_NPROCESSORS_ONLN)));
  // `new_unchecked` below relies on 0 having been turned away here.
  if (n == 0) return Err(io::Error::from_static_message(io::error::constants::UNKNOWN_PARALLELISM));
  return Ok(core::num::NonZeroUsize::new_unchecked(usize(n)));
}

}  // namespace quon::std::sys::unix::thread
