/*
 * Exercises the standard streams at two levels: the raw handles and descriptor calls, and the
 * print functions above them. Most tests put a Redirect over descriptor 0, 1 or 2 and read the
 * pipe after each call, so text still held in a buffer shows up as an empty read. Standard
 * output's buffer belongs to the process and outlives a test, so a test that leaves an unfinished
 * line ends it before its pipe goes away. Capture tests install a shared buffer for the current
 * thread and put the former one back before looking at what was collected.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

#include "std/io/stdio_fixtures.hpp"

using namespace stdio_test;
using quon::std::io::stdio::handle_ebadf;
namespace fd = quon::std::sys::unix::fd;

TEST(Stdio, OnlyEbadfCountsAsSuccess) {
  auto os = [](int code) -> io::Result<usize> { return Err(io::Error::from_raw_os_error(code)); };
  EXPECT_EQ(handle_ebadf(os(EBADF), usize{7}).unwrap(), 7u);
  EXPECT_EQ(handle_ebadf(os(EPIPE), usize{7}).unwrap_err().raw_os_error().unwrap(), EPIPE);
  // This error is built from a static message instead of an operating-system code, so the check
  // has to let such errors through as well.
  io::Result<usize> constant =
      Err(io::Error::from_static_message(io::error::constants::WRITE_ALL_EOF));
  EXPECT_EQ(handle_ebadf(std::move(constant), usize{7}).unwrap_err().kind(),
            io::ErrorKind::WriteZero);
  EXPECT_TRUE(handle_ebadf(io::Result<void>(Err(io::Error::from_raw_os_error(EBADF)))).is_ok());
  EXPECT_TRUE(handle_ebadf(io::Result<void>(Err(io::Error(io::ErrorKind::Interrupted)))).is_err());
}

TEST(Stdio, ClosedOutputTakesEverything) {
  const u8 bytes[] = {'a', 'b', 'c'};
  io::IoSlice slices[] = {io::IoSlice(Slice<const u8>(bytes)), io::IoSlice(),
                          io::IoSlice(Slice<const u8>(bytes))};
  // Within the loop `fd` is the descriptor number and hides the namespace alias `fd` declared
  // above.
  for (int fd : {1, 2}) {
    // With the descriptor closed the system refuses each write with EBADF, so the counts below are
    // the full lengths asked for: 3 bytes for one slice, 3 + 0 + 3 = 6 for the list.
    Redirect closed(fd, true);
    io::stdio::StdoutRaw out;
    io::stdio::StderrRaw err;
    io::Write& w = fd == 1 ? static_cast<io::Write&>(out) : err;
    EXPECT_EQ(w.write(bytes).unwrap(), 3u);
    EXPECT_EQ(w.write_vectored(slices).unwrap(), 6u);
    EXPECT_TRUE(w.write_all(bytes).is_ok());
    // The same array serves the second pass, where write_vectored must again count 6, so this call
    // has to leave the slices as they were.
    Slice<io::IoSlice> list(slices);
    EXPECT_TRUE(w.write_all_vectored(list).is_ok());
    EXPECT_TRUE(io::write_fmt(w, "{}"_f, 42).is_ok());
    EXPECT_TRUE(w.flush().is_ok());
  }
}

TEST(Stdio, ClosedInputIsAtItsEnd) {
  // A closed input reads as zero bytes, which callers take for the end of the data. Only
  // read_exact turns that into an error, because its four bytes can't be filled.
  Redirect closed(0, true);
  io::stdio::StdinRaw in;
  u8 buf[4];
  EXPECT_EQ(in.read(buf).unwrap(), 0u);
  Vec<u8> all;
  EXPECT_EQ(in.read_to_end(all).unwrap(), 0u);
  String text;
  EXPECT_EQ(in.read_to_string(text).unwrap(), 0u);
  EXPECT_EQ(in.read_exact(buf).unwrap_err().kind(), io::ErrorKind::UnexpectedEof);
}

// Linux rejects more than 1024 slices outright; a longer list is a partial
// call instead.
TEST(Stdio, VectoredCallsPassAtMost1024Slices) {
  // These devices take or supply any amount, so nothing but the number of slices passed limits the
  // result.
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  std::vector<u8> bytes(2000);
  std::vector<io::IoSlice> out;
  std::vector<io::IoSliceMut> in;
  // Each slice covers one byte, which makes the byte count equal to the slice count: 1024 of the
  // 2000 slices got through.
  for (u8& b : bytes) {
    out.emplace_back(Slice<const u8>::from_raw_parts(&b, 1));
    in.emplace_back(Slice<u8>::from_raw_parts(&b, 1));
  }
  EXPECT_EQ(fd::write_vectored(fd::BorrowedFd::borrow_raw(null),
                               Slice<const io::IoSlice>::from_raw_parts(out.data(), out.size()))
                .unwrap(),
            1024u);
  EXPECT_EQ(fd::read_vectored(fd::BorrowedFd::borrow_raw(zero),
                              Slice<io::IoSliceMut>::from_raw_parts(in.data(), in.size()))
                .unwrap(),
            1024u);
  ::close(null);
  ::close(zero);
}

TEST(Stdio, StdoutWritesCompleteLinesAtOnce) {
  Redirect pipe(1);
  print("a"_f);
  EXPECT_EQ(pipe.read(), "");
  // The newline releases everything up to it, including the "a" held since the previous print; "c"
  // waits for the next line end.
  print("b\nc"_f);
  EXPECT_EQ(pipe.read(), "ab\n");
  println("{}"_f, Str("d"));
  EXPECT_EQ(pipe.read(), "cd\n");
  // An unfinished line leaves when the next text does not fit in the
  // 1024-byte buffer.
  std::string nearly_full(1023, 'x');
  print("{}"_f, Str::from_utf8_unchecked(nearly_full.data(), nearly_full.size()));
  EXPECT_EQ(pipe.read(), "");
  // 1023 + 2 is more than 1024, so the held text is written first, without "yz", which then waits
  // in the emptied buffer.
  print("yz"_f);
  EXPECT_EQ(pipe.read(), nearly_full);
  // Ends the line so that nothing stays buffered for whichever test prints next.
  println();
  EXPECT_EQ(pipe.read(), "yz\n");
}

TEST(Stdio, StderrIsUnbuffered) {
  Redirect pipe(2);
  eprint("no newline {}"_f, 1);
  EXPECT_EQ(pipe.read(), "no newline 1");
  io::Stderr err = io::stderr();
  EXPECT_TRUE(err.write_all(Str("x").as_bytes()).is_ok());
  EXPECT_TRUE(err.flush().is_ok());
  EXPECT_EQ(pipe.read(), "x");
}

struct PrintsWhilePrinted {};
template <>
struct quon::core::fmt::Display<PrintsWhilePrinted> {
  static Result fmt(const PrintsWhilePrinted&, Formatter& f) {
    // Runs while the outer println is still formatting, with "outer " already in the buffer, so
    // this newline sends "outer inner" as one line.
    println("inner"_f);
    return f.write_str("value");
  }
};

// The lock is re-entrant and the writer is borrowed per piece, so printing
// from inside a print neither deadlocks nor panics.
TEST(Stdio, PrintingInsideAPrintNests) {
  Redirect pipe(1);
  println("outer {} end"_f, PrintsWhilePrinted{});
  EXPECT_EQ(pipe.read(), "outer inner\nvalue end\n");
  io::Stdout out = io::stdout();
  // Declared after the pipe, so the lock is released before the descriptor is restored. Printing
  // below takes the same lock again on this thread.
  io::StdoutLock held = out.lock();
  println("while held"_f);
  EXPECT_TRUE(io::write_fmt(held, "through the lock\n"_f).is_ok());
  EXPECT_EQ(pipe.read(), "while held\nthrough the lock\n");
}

TEST_F(Quiet, FailedPrintsPanicWithTheError) {
  Redirect pipe(1);
  // The text before the failure, "a[half", stays buffered and "b" is never reached. The println
  // that follows pushes it out.
  EXPECT_EQ(panic_message([] { println("a{}b"_f, Halfway{false}); }),
            "failed printing to stdout: formatter error");
  println();
  EXPECT_EQ(pipe.read(), "a[half\n");
  pipe.close_reader();
  // By default SIGPIPE would end the process at the first write to a pipe without a reader.
  // Ignored, it lets the write return EPIPE, which is the error the messages show.
  sighandler_t before = ::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(panic_message([] { println("lost"_f); }),
            "failed printing to stdout: Broken pipe (os error 32)");
  {
    Redirect err(2);
    err.close_reader();
    EXPECT_EQ(panic_message([] { eprintln("lost"_f); }),
              "failed printing to stderr: Broken pipe (os error 32)");
    // Unlike eprintln, this function drops the failure instead of panicking.
    EXPECT_EQ(
        panic_message([] { quon::std::io::stdio::attempt_print_to_stderr(format_args("lost"_f)); }),
        "<no panic>");
  }
  ::signal(SIGPIPE, before);
}

TEST(Stdio, CaptureTakesThePrintsOfItsThread) {
  Redirect out(1), err(2);
  io::stdio::CaptureBuffer captured = io::stdio::CaptureBuffer::make();
  // The clone shares one buffer with `captured`, which stays here for reading the result. The
  // former capture is returned and must be put back.
  Option<io::stdio::CaptureBuffer> before = io::set_output_capture(Some(captured.clone()));
  EXPECT_TRUE(io::stdio::OUTPUT_CAPTURE_USED.load());
  println("one {}"_f, 1);
  eprint("two "_f);
  quon::std::io::stdio::attempt_print_to_stderr(format_args("three"_f));
  Option<io::stdio::CaptureBuffer> mine = io::set_output_capture(std::move(before));
  // Pointer equality shows that the handle given back is the installed buffer itself, not a copy
  // of its content.
  EXPECT_TRUE(mine.is_some() && io::stdio::CaptureBuffer::ptr_eq(mine.unwrap(), captured));
  EXPECT_EQ(str(*captured->lock().unwrap()), "one 1\ntwo three");
  EXPECT_EQ(out.read(), "");
  EXPECT_EQ(err.read(), "");
}

TEST_F(Quiet, CaptureSurvivesAPanickingDisplay) {
  io::stdio::CaptureBuffer captured = io::stdio::CaptureBuffer::make();
  Option<io::stdio::CaptureBuffer> before = io::set_output_capture(Some(captured.clone()));
  // The panic passes through while the buffer's mutex is held, after "a[half" has been stored.
  EXPECT_EQ(panic_message([] { print("a{}b"_f, Halfway{true}); }), "halfway");
  println("again"_f);
  (void)io::set_output_capture(std::move(before));
  // The panic poisoned the buffer's mutex; printing into it went on anyway.
  EXPECT_TRUE(captured->is_poisoned());
  // Locking a poisoned mutex gives an error that still carries the guard, so the text is taken
  // from there.
  EXPECT_EQ(str(*std::move(captured->lock()).unwrap_err().into_inner()), "a[halfagain\n");
}

TEST(Stdio, DebugForms) {
  auto debug = [](const auto& v) { return str(format("{:?}"_f, v).as_str()); };
  EXPECT_EQ(debug(io::stdin()), "Stdin { .. }");
  EXPECT_EQ(debug(io::stdin().lock()), "StdinLock { .. }");
  EXPECT_EQ(debug(io::stdout()), "Stdout { .. }");
  EXPECT_EQ(debug(io::stdout().lock()), "StdoutLock { .. }");
  EXPECT_EQ(debug(io::stderr()), "Stderr { .. }");
  EXPECT_EQ(debug(io::stderr().lock()), "StderrLock { .. }");
}
