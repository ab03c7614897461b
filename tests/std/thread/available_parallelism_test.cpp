/*
 * Checks how the system's processor count becomes a count or an error. The test program defines
 * sysconf itself, so it can choose the answer to that one query and pass everything else on to the
 * real function. The table test arms the replacement for a single call per row, then compares the
 * count, or the error's kind, code and texts.
 */
#include "quon/std/thread/available_parallelism.hpp"

#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::std::io::ErrorKind;
namespace thread = quon::std::thread;

// The library's processor-count query lands here; while `armed` it answers
// `answer`, with `error` in errno.
namespace fake_sysconf {
bool armed = false;
long answer = 0;
int error = 0;
}  // namespace fake_sysconf

extern "C" long sysconf(int name) {
  using Fn = long (*)(int);
  // RTLD_NEXT finds the definition that comes after this one in the search order; a plain lookup
  // could return this function and recurse without end.
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "sysconf"));
  if (fake_sysconf::armed && name == _SC_NPROCESSORS_ONLN) {
    // Set for successful answers too, so that a row can pair a valid count with a stale error.
    errno = fake_sysconf::error;
    return fake_sysconf::answer;
  }
  return real(name);
}

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

TEST(AvailableParallelism, CountsTheOnlineProcessors) {
  auto n = thread::available_parallelism();
  ASSERT_TRUE(n.is_ok());
  // The replacement is not armed here, so this call gives the real count.
  EXPECT_EQ(long(n.unwrap().get()), sysconf(_SC_NPROCESSORS_ONLN));
}

TEST(AvailableParallelism, WhatTheSystemAnswersBecomesACountOrAnIoError) {
  struct Case {
    long answer;
    int error;
    usize count;  // 0: an error is expected
    ErrorKind kind;
    Option<i32> code;
    const char* display;
    const char* debug;
  };
  const Case cases[] = {
      {6, 0, 6, {}, None, "", ""},
      {1, EINVAL, 1, {}, None, "", ""},  // errno is not looked at on success
      {-1, EINVAL, 0, ErrorKind::InvalidInput, Some(EINVAL), "Invalid argument (os error 22)",
       "Os { code: 22, kind: InvalidInput, message: \"Invalid argument\" }"},
      {0, 0, 0, ErrorKind::NotFound, None,
       "The number of hardware threads is not known for the target platform",
       "Error { kind: NotFound, message: \"The number of hardware threads is not known for the "
       "target platform\" }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    fake_sysconf::armed = true;
    fake_sysconf::answer = c.answer;
    fake_sysconf::error = c.error;
    auto n = thread::available_parallelism();
    // Disarmed before the assertions, because a failing ASSERT leaves the test at once and later
    // callers would still get the made-up answer.
    fake_sysconf::armed = false;
    if (c.count != 0) {
      ASSERT_TRUE(n.is_ok());
      EXPECT_EQ(n.unwrap().get(), c.count);
      continue;
    }
    ASSERT_TRUE(n.is_err());
    quon::std::io::Error e = std::move(n).unwrap_err();
    EXPECT_EQ(e.kind(), c.kind);
    // An answer of -1 carries errno as its code; an answer of 0 is an error with no system code
    // behind it.
    EXPECT_EQ(e.raw_os_error(), c.code);
    EXPECT_EQ(text(format("{}"_f, e)), c.display);
    EXPECT_EQ(text(format("{:?}"_f, e)), c.debug);
  }
}

}  // namespace
