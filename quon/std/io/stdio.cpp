/*
 * Holds the process-wide standard streams and routes printed text either to them or to a
 * per-thread capture buffer. `_print` and `_eprint` try the capture first and panic if the stream
 * write fails. `set_output_capture` swaps the calling thread's sink, and a shared flag spares
 * prints the thread-local lookup until a sink is first set. At exit, `cleanup` flushes standard
 * output if it can get the lock.
 */
#include "quon/std/io/stdio.hpp"

#include <memory>

#include "quon/alloc/boxed.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/io/impls.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/sync/once_lock.hpp"
#include "quon/std/sys_common/no_destroy.hpp"
#include "quon/std/thread/local.hpp"

namespace quon::std::io::stdio {

namespace {

using buffered::LineWriter;
using StdoutMutex = sync::ReentrantMutex<StdoutCell>;
using StderrMutex = sync::ReentrantMutex<StderrCell>;

constexpr usize STDIN_BUF_SIZE = 8 * 1024;
constexpr usize STDOUT_BUF_SIZE = 1024;

// Standard input and output are made on first use and never destroyed; the
// cells hold pointers so that nothing of theirs needs destroying at exit.
constinit sync::OnceLock<const sync::Mutex<StdinBuffer>*> STDIN;
constinit sync::OnceLock<const StdoutMutex*> STDOUT;
// Standard error works from the start, allocating nothing before first use.
constinit sys_common::NoDestroy<StderrMutex> STDERR{StderrCell()};

const StdoutMutex& stdout_with_capacity(usize capacity, bool* made = nullptr) {
  return *STDOUT.get_or_init([&] {
    // Runs only when this call creates the stream, which is how `cleanup` learns that nothing had
    // used it before.
    if (made != nullptr) *made = true;
    return Box<StdoutMutex>::make(StdoutCell(LineWriter<StdoutRaw>(capacity, StdoutRaw())))
        .into_raw();
  });
}

QUON_THREAD_LOCAL_CONST(static, Option<CaptureBuffer>, OUTPUT_CAPTURE, Option<CaptureBuffer>());

// Writes `args` into this thread's capture buffer, if it has one: whether it
// did. A nested print while it writes (from a Display implementation) finds
// the slot empty and goes to the stream.
bool print_to_buffer_if_capture_used(const core::fmt::Arguments& args) {
  // Relaxed order is enough: the slot is per thread, and a thread that filled its own slot sees
  // its own earlier store.
  if (QUON_LIKELY(!OUTPUT_CAPTURE_USED.load(::std::memory_order_relaxed))) return false;
  auto taken = OUTPUT_CAPTURE.try_with([](Option<CaptureBuffer>& slot) { return slot.take(); });
  if (taken.is_err() || taken.unwrap_unchecked().is_none()) return false;
  CaptureBuffer capture = ::std::move(taken).unwrap_unchecked().unwrap_unchecked();
  auto put_back = [&] {
    (void)OUTPUT_CAPTURE.try_with(
        [&](Option<CaptureBuffer>& slot) { slot = Some(::std::move(capture)); });
  };
  {
    // The lock is released before `capture` returns to the slot on both paths: by the end of this
    // block, or by the inner scope when unwinding.
    sync::MutexGuard<Vec<u8>> bytes = detail::ignore_poison(capture->lock());
    panicking::on_unwind(
        [&] {
          VecWriter out(*bytes);
          (void)out.write_fmt(args);
        },
        [&] {
          { sync::MutexGuard<Vec<u8>> poisoned = ::std::move(bytes); }
          put_back();
        });
  }
  put_back();
  return true;
}

template <class Cell>
void print_to(const core::fmt::Arguments& args, Output<Cell> stream, Str label) {
  if (print_to_buffer_if_capture_used(args)) return;
  Result<void> r = stream.write_fmt(args);
  if (r.is_err())
    core::panicking::panic_fmt(
        format_args("failed printing to {}: {}"_f, label, r.unwrap_err_unchecked()), Location());
}

template <class Cell>
Result<void> write_fmt_under_lock(const sync::ReentrantMutex<Cell>& stream,
                                  const core::fmt::Arguments& args) {
  // One lock spans the whole formatted write, so other threads' output through this lock cannot
  // land between its pieces.
  OutputLock<Cell> lock(stream.lock());
  return panicking::on_unwind([&] { return lock.write_fmt(args); },
                              [&] { OutputLock<Cell> released = ::std::move(lock); });
}

}  // namespace

Stdin stdin() {
  return Stdin(*STDIN.get_or_init([] {
    return Box<sync::Mutex<StdinBuffer>>::make(StdinBuffer(STDIN_BUF_SIZE, StdinRaw())).into_raw();
  }));
}

// The capacity counts only if this call creates the stream; once it exists, the argument is
// ignored.
Stdout stdout() { return Stdout(stdout_with_capacity(STDOUT_BUF_SIZE)); }

Stderr stderr() { return Stderr(*STDERR); }

Result<void> locked_write_fmt(const StdoutMutex& stream, const core::fmt::Arguments& args) {
  return write_fmt_under_lock(stream, args);
}

Result<void> locked_write_fmt(const StderrMutex& stream, const core::fmt::Arguments& args) {
  return write_fmt_under_lock(stream, args);
}

void _print(const core::fmt::Arguments& args) { print_to(args, stdout(), "stdout"); }

void _eprint(const core::fmt::Arguments& args) { print_to(args, stderr(), "stderr"); }

// A failed write is dropped here, where `_eprint` would panic.
void attempt_print_to_stderr(const core::fmt::Arguments& args) {
  if (print_to_buffer_if_capture_used(args)) return;
  (void)stderr().write_fmt(args);
}

constinit ::std::atomic<bool> OUTPUT_CAPTURE_USED{false};

Option<CaptureBuffer> set_output_capture(Option<CaptureBuffer> sink, Location loc) {
  // Clearing a capture when none was ever set returns without touching the thread-local slot.
  if (sink.is_none() && !OUTPUT_CAPTURE_USED.load(::std::memory_order_relaxed)) return None;
  // Set before the slot is filled, so this thread's next print cannot overlook the new sink.
  OUTPUT_CAPTURE_USED.store(true, ::std::memory_order_relaxed);
  auto previous = OUTPUT_CAPTURE.try_with(
      [&](Option<CaptureBuffer>& slot) { return ::std::exchange(slot, ::std::move(sink)); });
  // On failure the closure did not run, so `sink` still holds its buffer; it is destroyed before
  // the panic is raised.
  if (previous.is_err()) {
    {
      Option<CaptureBuffer> dropped = ::std::move(sink);
    }
    thread::local::detail::panic_access_error(loc);
  }
  return ::std::move(previous).unwrap_unchecked();
}

void cleanup() {
  bool made = false;
  // If standard output was never used, this creates it with capacity 0 and there is nothing to
  // flush.
  const StdoutMutex& out = stdout_with_capacity(0, &made);
  if (made) return;
  // Exit must not wait for a thread that is stuck in a print.
  Option<sync::ReentrantMutexGuard<StdoutCell>> lock = out.try_lock();
  // When another thread holds the lock, its buffered text stays unflushed.
  if (lock.is_none()) return;
  // The writer is rebuilt in place because the cell lives on and later prints still reach it;
  // capacity 0 keeps them from waiting for a flush that will not come.
  core::cell::RefMut<LineWriter<StdoutRaw>> writer = lock.unwrap_unchecked()->borrow_mut();
  // Destroying the buffered writer flushes it.
  ::std::destroy_at(&*writer);
  ::std::construct_at(&*writer, usize{0}, StdoutRaw());
}

}  // namespace quon::std::io::stdio
