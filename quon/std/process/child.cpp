/*
 * Ends a child's life in a fixed order: close its input, drain its output pipes if asked, then
 * wait on the handle; also formats the collected result for debugging.
 */
#include "quon/std/process/child.hpp"

namespace quon::std::process {

io::Result<ExitStatus> Child::wait() {
  stdin = None;
  return handle_.wait();
}

io::Result<Output> Child::wait_with_output() && {
  stdin = None;
  Vec<u8> out, err;
  io::Result<void> read = Ok();
  if (stdout.is_some() && stderr.is_some()) {
    // Both pipes go to one call, because reading one to its end first could deadlock with a child
    // blocked on filling the other.
    read = sys::unix::pipe::read2(::std::move(stdout).unwrap().into_inner(), out,
                                  ::std::move(stderr).unwrap().into_inner(), err);
  } else if (stdout.is_some()) {
    read = stdout.as_mut().unwrap().read_to_end(out).map([](usize) {});
  } else if (stderr.is_some()) {
    read = stderr.as_mut().unwrap().read_to_end(err).map([](usize) {});
  }
  // After a failed read a pipe may still be open; closing it before the wait keeps the child from
  // blocking on a full one.
  stdout = None;
  stderr = None;
  // The child is reaped even when reading failed, so none is left behind.
  io::Result<ExitStatus> status = handle_.wait();
  // A read error wins over a wait error.
  QUON_TRY(::std::move(read));
  return Ok(Output{QUON_TRY(::std::move(status)), ::std::move(out), ::std::move(err)});
}

}  // namespace quon::std::process

namespace quon::core::fmt {

namespace {

// Text when the bytes are UTF-8, else the bytes.
auto bytes_or_text(const Vec<u8>& bytes) {
  // The closure borrows `bytes`, which must outlive it.
  return from_fn([&bytes](Formatter& f) {
    auto text = core::str::from_utf8(bytes.as_slice());
    if (text.is_ok()) return Debug<Str>::fmt(text.unwrap(), f);
    return Debug<Vec<u8>>::fmt(bytes, f);
  });
}

}  // namespace

Result Debug<std::process::Output>::fmt(const std::process::Output& o, Formatter& f) {
  return f.debug_struct_field3_finish("Output", "status", o.status, "stdout",
                                      bytes_or_text(o.stdout), "stderr", bytes_or_text(o.stderr));
}

}  // namespace quon::core::fmt
