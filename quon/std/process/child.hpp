// Part of quon/std/process.hpp.
//
// A running child, its pipe ends, and what `output` collects.
//
//     #include "quon/std/process/command.hpp"
//     Child child = QUON_TRY(Command::make("cat").stdin(Stdio::piped()).stdout(Stdio::piped()).spawn());
//     QUON_TRY(child.stdin.as_mut().unwrap().write_all(Str("hi").as_bytes()));
//     Output out = QUON_TRY(::std::move(child).wait_with_output());   // stdin closed first
//
// Destroying a `Child` closes its pipe ends; it neither waits for the
// process nor kills it.
#pragma once

#include <utility>

#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/process/exit_status.hpp"
#include "quon/std/sys/unix/process/command.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::process {

using sys::unix::pipe::AnonPipe;

// The common part of the three pipe ends.
class ChildPipe {
 public:
  explicit ChildPipe(AnonPipe inner) : inner_(::std::move(inner)) {}
  ChildPipe(ChildPipe&&) = default;
  ChildPipe& operator=(ChildPipe&&) = default;

  i32 as_raw_fd() const { return inner_.fd().as_raw_fd(); }
  const AnonPipe& as_inner() const { return inner_; }
  AnonPipe into_inner() && { return ::std::move(inner_); }

 protected:
  AnonPipe inner_;
};

// The write end of a child's standard input.
class ChildStdin : public ChildPipe, public io::Write {
 public:
  using ChildPipe::ChildPipe;
  io::Result<usize> write(Slice<const u8> buf) override { return inner_.write(buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override {
    return inner_.write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  io::Result<void> flush() override { return Ok(); }
};

// The read end of a child's standard output or error.
template <class Tag>
class ChildReader : public ChildPipe, public io::Read {
 public:
  using ChildPipe::ChildPipe;
  io::Result<usize> read(Slice<u8> buf) override { return inner_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override {
    return inner_.read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<void> read_buf(io::BorrowedCursor cursor) override { return inner_.read_buf(cursor); }
};
struct StdoutTag;
struct StderrTag;
using ChildStdout = ChildReader<StdoutTag>;
using ChildStderr = ChildReader<StderrTag>;

// A finished child's status and everything it wrote.
struct Output {
  ExitStatus status;
  Vec<u8> stdout;
  Vec<u8> stderr;
};

class Child {
 public:
  Child(sys::unix::process::Process handle, sys::unix::process::StdioPipes pipes);
  Child(Child&&) = default;
  Child& operator=(Child&&) = default;

  u32 id() const { return static_cast<u32>(handle_.id()); }
  // `SIGKILL`. Refused with `InvalidInput` once the child was waited for.
  io::Result<void> kill() { return handle_.kill(); }
  // Closes `stdin` first, so a child reading its input sees its end.
  QUON_EXPORT io::Result<ExitStatus> wait();
  // The status if the child has ended; `None` while it runs.
  io::Result<Option<ExitStatus>> try_wait() { return handle_.try_wait(); }
  // Closes `stdin`, reads `stdout` and `stderr` to their ends, then waits.
  QUON_EXPORT io::Result<Output> wait_with_output() &&;

  Option<ChildStdin> stdin;
  Option<ChildStdout> stdout;
  Option<ChildStderr> stderr;

 private:
  sys::unix::process::Process handle_;
};

inline Child::Child(sys::unix::process::Process handle, sys::unix::process::StdioPipes pipes)
    : handle_(::std::move(handle)) {
  if (pipes.stdin.is_some()) stdin = Some(ChildStdin(::std::move(pipes.stdin).unwrap()));
  if (pipes.stdout.is_some()) stdout = Some(ChildStdout(::std::move(pipes.stdout).unwrap()));
  if (pipes.stderr.is_some()) stderr = Some(ChildStderr(::std::move(pipes.stderr).unwrap()));
}

}  // namespace quon::std::process

namespace quon::core::fmt {
// "ChildStdin { .. }"
template <>
struct Debug<::quon::std::process::ChildStdin> {
  static Result fmt(const ::quon::std::process::ChildStdin&, Formatter& f) {
    return f.debug_struct("ChildStdin").finish_non_exhaustive();
  }
};
template <>
struct Debug<::quon::std::process::ChildStdout> {
  static Result fmt(const ::quon::std::process::ChildStdout&, Formatter& f) {
    return f.debug_struct("ChildStdout").finish_non_exhaustive();
  }
};
template <>
struct Debug<::quon::std::process::ChildStderr> {
  static Result fmt(const ::quon::std::process::ChildStderr&, Formatter& f) {
    return f.debug_struct("ChildStderr").finish_non_exhaustive();
  }
};
// "Child { stdin: None, stdout: Some(ChildStdout { .. }), stderr: None, .. }"
template <>
struct Debug<::quon::std::process::Child> {
  static Result fmt(const ::quon::std::process::Child& c, Formatter& f) {
    return f.debug_struct("Child")
        .field("stdin", c.stdin)
        .field("stdout", c.stdout)
        .field("stderr", c.stderr)
        .finish_non_exhaustive();
  }
};
// `Output { status: ExitStatus(unix_wait_status(0)), stdout: "hi\n", stderr: [255] }`
template <>
struct Debug<::quon::std::process::Output> {
  QUON_EXPORT static Result fmt(const ::quon::std::process::Output& o, Formatter& f);
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
