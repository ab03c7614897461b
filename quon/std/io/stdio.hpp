// The standard streams: the process's input, output and error, shared by
// every thread.
//
//     int x = 5, i = 1, n = 2;
//     println("x = {}"_f, x);                          // quon::prelude
//     io::Stdout out = io::stdout();
//     {
//       io::StdoutLock lock = out.lock();              // one writer at a time
//       io::write_fmt(lock, "{} of {}\n"_f, i, n).unwrap();
//     }
//     String line;
//     io::Result<usize> got = io::stdin().read_line(line);
//
// Standard output keeps an unfinished line in a 1024-byte buffer and writes
// each run of complete lines in one call; standard error has no buffer;
// standard input reads in blocks of 8192 bytes. The output locks are
// re-entrant, so a thread that prints while printing (from a Display
// implementation, or a panic hook) does not wait for itself. A closed
// descriptor is a silent stream: writes succeed without effect and reads
// find the end of the stream.
//
// A thread may divert its printed output into a `CaptureBuffer` (test
// harnesses do, per test thread) with `set_output_capture`.
#pragma once

#include <errno.h>

#include <atomic>
#include <utility>

#include "quon/alloc/string.hpp"
#include "quon/alloc/sync.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/cell.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/std/io/buf_read.hpp"
#include "quon/std/io/buffered/buf_reader.hpp"
#include "quon/std/io/buffered/line_writer.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/io_slice.hpp"
#include "quon/std/io/read.hpp"
#include "quon/std/io/stdio/print.hpp"
#include "quon/std/io/write.hpp"
#include "quon/std/sync/mutex.hpp"
#include "quon/std/sync/remutex.hpp"
#include "quon/std/sys/unix/stdio.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::io::stdio {

// The closed-descriptor rule: `EBADF` (the descriptor is not open) counts as
// success, with `value` as the result; every other error passes.
inline bool is_ebadf(const Error& e) {
  Option<i32> code = e.raw_os_error();
  return code.is_some() && code.unwrap_unchecked() == EBADF;
}
template <class T>
Result<T> handle_ebadf(Result<T> r, T value) {
  if (r.is_err() && is_ebadf(r.unwrap_err_unchecked())) return Ok(value);
  return r;
}
inline Result<void> handle_ebadf(Result<void> r) {
  if (r.is_err() && is_ebadf(r.unwrap_err_unchecked())) return Ok();
  return r;
}

// Descriptor 0 with the closed-descriptor rule: closed, it is at its end.
class StdinRaw final : public Read {
 public:
  Result<usize> read(Slice<u8> buf) override { return handle_ebadf(inner_.read(buf), usize{0}); }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override {
    return handle_ebadf(inner_.read_vectored(bufs), usize{0});
  }
  bool is_read_vectored() const override { return true; }
  Result<void> read_buf(BorrowedCursor cursor) override {
    return handle_ebadf(inner_.read_buf(cursor));
  }
  // Bytes appended before an `EBADF` stay.
  Result<usize> read_to_end(Vec<u8>& buf) override {
    return handle_ebadf(inner_.read_to_end(buf), usize{0});
  }
  Result<usize> read_to_string(String& buf) override {
    return handle_ebadf(inner_.read_to_string(buf), usize{0});
  }

 private:
  sys::unix::stdio::Stdin inner_;
};

// Descriptor 1 or 2 with the closed-descriptor rule: closed, it takes
// everything and keeps nothing.
template <class W>
class RawWriter final : public Write {
 public:
  Result<usize> write(Slice<const u8> buf) override {
    return handle_ebadf(inner_.write(buf), buf.len());
  }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    return handle_ebadf(inner_.write_vectored(bufs), total_len(bufs));
  }
  bool is_write_vectored() const override { return true; }
  Result<void> flush() override { return handle_ebadf(inner_.flush()); }
  Result<void> write_all(Slice<const u8> buf) override {
    return handle_ebadf(inner_.write_all(buf));
  }
  Result<void> write_all_vectored(Slice<IoSlice> bufs) override {
    return handle_ebadf(inner_.write_all_vectored(bufs));
  }
  Result<void> write_fmt(const core::fmt::Arguments& args) override {
    return handle_ebadf(inner_.write_fmt(args));
  }

 private:
  W inner_;
};

using StdoutRaw = RawWriter<sys::unix::stdio::Stdout>;
using StderrRaw = RawWriter<sys::unix::stdio::Stderr>;

// What the handles refer to. Each write operation borrows the cell for its
// own duration only, so a nested print between two pieces finds it free.
using StdinBuffer = buffered::BufReader<StdinRaw>;
using StdoutCell = RefCell<buffered::LineWriter<StdoutRaw>>;
using StderrCell = RefCell<StderrRaw>;

namespace detail {
// The guard of a lock result, poisoned or not.
template <class G>
G ignore_poison(sync::LockResult<G> r) {
  if (r.is_ok()) return ::std::move(r).unwrap_unchecked();
  return ::std::move(r).unwrap_err_unchecked().into_inner();
}
}  // namespace detail

class StdinLock;

// The process's standard input: a handle, free to copy. Each `Read` call
// locks for its own duration.
class Stdin final : public Read {
 public:
  // Waits for standard input; it stays locked until the lock is destroyed.
  // A panic while it was held does not keep others out.
  StdinLock lock() const;
  // Appends a line, its '\n' included: the number of bytes, 0 at the end.
  // Invalid UTF-8 fails with `InvalidData` and appends nothing.
  Result<usize> read_line(String& buf) const;
  // The lines, without their line ends, under a lock held until the
  // iterator is destroyed: meanwhile any other read of standard input, on
  // this thread too, waits.
  Lines<StdinLock> lines() const;

  Result<usize> read(Slice<u8> buf) override;
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override;
  bool is_read_vectored() const override { return true; }
  Result<void> read_buf(BorrowedCursor cursor) override;
  Result<usize> read_to_end(Vec<u8>& buf) override;
  Result<usize> read_to_string(String& buf) override;
  Result<void> read_exact(Slice<u8> buf) override;

  // The handle of a stream the library made (see `stdin()`).
  explicit Stdin(const sync::Mutex<StdinBuffer>& inner) : inner_(&inner) {}

 private:
  const sync::Mutex<StdinBuffer>* inner_;
};

// Standard input, held.
class StdinLock final : public BufRead {
 public:
  explicit StdinLock(sync::MutexGuard<StdinBuffer> inner) : inner_(::std::move(inner)) {}

  Result<usize> read(Slice<u8> buf) override { return inner_->read(buf); }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override {
    return inner_->read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  Result<void> read_buf(BorrowedCursor cursor) override { return inner_->read_buf(cursor); }
  Result<usize> read_to_end(Vec<u8>& buf) override { return inner_->read_to_end(buf); }
  Result<usize> read_to_string(String& buf) override { return inner_->read_to_string(buf); }
  Result<void> read_exact(Slice<u8> buf) override { return inner_->read_exact(buf); }
  Result<Slice<const u8>> fill_buf() override { return inner_->fill_buf(); }
  void consume(usize n) override { inner_->consume(n); }
  Result<usize> read_until(u8 delim, Vec<u8>& buf) override {
    return inner_->read_until(delim, buf);
  }
  Result<usize> read_line(String& buf) override { return inner_->read_line(buf); }

 private:
  sync::MutexGuard<StdinBuffer> inner_;
};

inline StdinLock Stdin::lock() const { return StdinLock(detail::ignore_poison(inner_->lock())); }
inline Result<usize> Stdin::read_line(String& buf) const { return lock().read_line(buf); }
inline Lines<StdinLock> Stdin::lines() const { return io::lines(lock()); }
inline Result<usize> Stdin::read(Slice<u8> buf) { return lock().read(buf); }
inline Result<usize> Stdin::read_vectored(Slice<IoSliceMut> bufs) {
  return lock().read_vectored(bufs);
}
inline Result<void> Stdin::read_buf(BorrowedCursor cursor) { return lock().read_buf(cursor); }
inline Result<usize> Stdin::read_to_end(Vec<u8>& buf) { return lock().read_to_end(buf); }
inline Result<usize> Stdin::read_to_string(String& buf) { return lock().read_to_string(buf); }
inline Result<void> Stdin::read_exact(Slice<u8> buf) { return lock().read_exact(buf); }

// Standard output or error, held by this thread (which may take it again).
// Writes go through the stream's writer, `flush` included. Panics: a write
// finds the writer in use by another write on this thread, as from a panic
// hook that prints while a write is under way ("already borrowed:
// BorrowMutError").
template <class Cell>
class OutputLock final : public Write {
 public:
  explicit OutputLock(sync::ReentrantMutexGuard<Cell> inner) : inner_(::std::move(inner)) {}

  Result<usize> write(Slice<const u8> buf) override { return inner_->borrow_mut()->write(buf); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    return inner_->borrow_mut()->write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  Result<void> flush() override { return inner_->borrow_mut()->flush(); }
  Result<void> write_all(Slice<const u8> buf) override {
    return inner_->borrow_mut()->write_all(buf);
  }
  Result<void> write_all_vectored(Slice<IoSlice> bufs) override {
    return inner_->borrow_mut()->write_all_vectored(bufs);
  }

 private:
  sync::ReentrantMutexGuard<Cell> inner_;
};

// Writes `args` to `stream` under one hold of its lock, which a panicking
// formatting function does not leave held.
QUON_EXPORT Result<void> locked_write_fmt(const sync::ReentrantMutex<StdoutCell>& stream,
                                          const core::fmt::Arguments& args);
QUON_EXPORT Result<void> locked_write_fmt(const sync::ReentrantMutex<StderrCell>& stream,
                                          const core::fmt::Arguments& args);

// The process's standard output or error: a handle, free to copy. Each
// `Write` call locks for its own duration; `write_fmt` for the whole text.
template <class Cell>
class Output final : public Write {
 public:
  // The handle of a stream the library made (see `stdout()`, `stderr()`).
  explicit Output(const sync::ReentrantMutex<Cell>& inner) : inner_(&inner) {}

  // Waits for the stream unless this thread holds it already. Panics: this
  // thread holds it 2^32 - 1 times ("lock count overflow in reentrant mutex").
  OutputLock<Cell> lock() const { return OutputLock<Cell>(inner_->lock()); }

  Result<usize> write(Slice<const u8> buf) override { return lock().write(buf); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    return lock().write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  Result<void> flush() override { return lock().flush(); }
  Result<void> write_all(Slice<const u8> buf) override { return lock().write_all(buf); }
  Result<void> write_all_vectored(Slice<IoSlice> bufs) override {
    return lock().write_all_vectored(bufs);
  }
  Result<void> write_fmt(const core::fmt::Arguments& args) override {
    return locked_write_fmt(*inner_, args);
  }

 private:
  const sync::ReentrantMutex<Cell>* inner_;
};

using Stdout = Output<StdoutCell>;
using StdoutLock = OutputLock<StdoutCell>;
using Stderr = Output<StderrCell>;
using StderrLock = OutputLock<StderrCell>;

// The handles; standard input and output are created on first use.
QUON_EXPORT Stdin stdin();
QUON_EXPORT Stdout stdout();
QUON_EXPORT Stderr stderr();

// The shared buffer a thread's printed output goes to while it is installed
// with `set_output_capture`: a byte buffer behind a mutex, shared.
//
//     CaptureBuffer captured = CaptureBuffer::make();
//     Option<CaptureBuffer> before = set_output_capture(Some(captured.clone()));
//     println("hidden"_f);
//     (void)set_output_capture(std::move(before));
//     Vec<u8> text = std::move(*captured->lock().unwrap());
using CaptureBuffer = Arc<sync::Mutex<Vec<u8>>>;

// False until a capture has ever been installed: until then printing does
// not look at the thread's capture slot.
extern QUON_EXPORT ::std::atomic<bool> OUTPUT_CAPTURE_USED;

// Makes `sink` this thread's capture (none: print to the streams again) and
// returns the previous one. Panics: the thread's local data is already
// destroyed ("cannot access a Thread Local Storage value during or after
// destruction: AccessError").
[[nodiscard]] QUON_EXPORT Option<CaptureBuffer> set_output_capture(Option<CaptureBuffer> sink,
                                                                   Location loc = {});

// Flushes standard output and makes it unbuffered from then on; run once at
// exit. Returns at once, flushing nothing, while another thread holds it.
QUON_EXPORT void cleanup();

}  // namespace quon::std::io::stdio

namespace quon::std::io {
using stdio::cleanup;
using stdio::set_output_capture;
using stdio::stderr;
using stdio::Stderr;
using stdio::StderrLock;
using stdio::stdin;
using stdio::Stdin;
using stdio::StdinLock;
using stdio::stdout;
using stdio::Stdout;
using stdio::StdoutLock;
}  // namespace quon::std::io

namespace quon::core::fmt {
// Stdin { .. }, StdinLock { .. } and the like: a handle shows only its name.
template <compile::Literal Name>
struct OpaqueHandleDebug {
  template <class H>
  static Result fmt(const H&, Formatter& f) {
    return f.debug_struct(Str::from_utf8_unchecked(Name.text, Name.size)).finish_non_exhaustive();
  }
};
template <>
struct Debug<::quon::std::io::stdio::Stdin> : OpaqueHandleDebug<"Stdin"> {};
template <>
struct Debug<::quon::std::io::stdio::StdinLock> : OpaqueHandleDebug<"StdinLock"> {};
template <>
struct Debug<::quon::std::io::stdio::Stdout> : OpaqueHandleDebug<"Stdout"> {};
template <>
struct Debug<::quon::std::io::stdio::StdoutLock> : OpaqueHandleDebug<"StdoutLock"> {};
template <>
struct Debug<::quon::std::io::stdio::Stderr> : OpaqueHandleDebug<"Stderr"> {};
template <>
struct Debug<::quon::std::io::stdio::StderrLock> : OpaqueHandleDebug<"StderrLock"> {};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
