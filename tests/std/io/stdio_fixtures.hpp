// Helpers for the standard-stream tests: a standard descriptor swapped for a
// pipe (or closed) while a test runs, panics caught with their message, and
// Display implementations that fail or panic halfway.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/panic.hpp"
#include "std/panics_caught.hpp"

namespace stdio_test {

using namespace quon::prelude;
using panics_caught::panic_message;
using panics_caught::Quiet;
namespace io = quon::std::io;

inline std::string str(Str s) { return std::string(s.as_chars(), s.len()); }
inline std::string str(const Vec<u8>& v) {
  return std::string(reinterpret_cast<const char*>(v.as_ptr()), v.len());
}

// Descriptor `fd` replaced, until destroyed, by the write end of a pipe
// (`read()` takes what arrived) or, with `closed`, by nothing at all. The C
// library's `stdout`, which GoogleTest reports through, keeps the real
// standard output meanwhile.
class Redirect {
 public:
  explicit Redirect(int fd, bool closed = false) : fd_(fd), saved_(::dup(fd)) {
    if (fd == 1) {
      ::fflush(stdout);
      c_stdout_ = stdout;
      stdout = ::fdopen(::dup(saved_), "w");
    }
    if (closed) {
      ::close(fd_);
      return;
    }
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    // Only the reader never waits: a full pipe would fail the writer.
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    ::dup2(ends[1], fd_);
    ::close(ends[1]);
    reader_ = ends[0];
  }
  Redirect(const Redirect&) = delete;
  ~Redirect() {
    if (c_stdout_ != nullptr) {
      ::fclose(stdout);
      stdout = c_stdout_;
    }
    ::dup2(saved_, fd_);
    ::close(saved_);
    if (reader_ >= 0) ::close(reader_);
  }

  // Everything written so far and not yet read.
  std::string read() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(reader_, buf, sizeof buf)) > 0;) out.append(buf, n);
    return out;
  }
  // Makes the pipe look like one whose reader went away.
  void close_reader() {
    ::close(reader_);
    reader_ = -1;
  }

 private:
  int fd_;
  int saved_;
  int reader_ = -1;
  FILE* c_stdout_ = nullptr;
};

// Runs `f` on another thread: whether it finished within ten seconds. One
// that did not (waiting for a lock that is never released) is left behind.
template <class F>
bool finishes_on_another_thread(F f) {
  std::packaged_task<void()> task(std::move(f));
  std::future<void> done = task.get_future();
  std::thread(std::move(task)).detach();
  return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

// Writes "[half" and then fails, or with `panics`, panics with "halfway".
struct Halfway {
  bool panics;
};

}  // namespace stdio_test

template <>
struct quon::core::fmt::Display<stdio_test::Halfway> {
  static Result fmt(const stdio_test::Halfway& h, Formatter& f) {
    QUON_TRY(f.write_str("[half"));
    if (h.panics) quon::core::panicking::panic("halfway", {});
    return Err(Error{});
  }
};
