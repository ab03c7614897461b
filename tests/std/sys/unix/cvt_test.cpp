/*
 * Checks that -1 becomes an error holding `errno` while other values, even negative ones, pass
 * through, and that `cvt_r` repeats a call only on `EINTR`.
 */
#include "quon/std/sys/unix/cvt.hpp"

#include <errno.h>
#include <gtest/gtest.h>

using quon::std::sys::unix::cvt;
using quon::std::sys::unix::cvt_r;

namespace {

TEST(Cvt, MinusOneIsTheErrnoErrorAndAnythingElseTheValue) {
  EXPECT_EQ(cvt(5).unwrap(), 5);
  EXPECT_EQ(cvt(long(-2)).unwrap(), -2);
  errno = ENOENT;
  auto r = cvt(-1);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.unwrap_err().raw_os_error().unwrap(), ENOENT);
}

TEST(Cvt, RetriesOnlyInterruptedCalls) {
  int calls = 0;
  auto r = cvt_r([&] {
    ++calls;
    // Calls 1 and 2 are interrupted, so the value arrives on call 3.
    if (calls < 3) {
      errno = EINTR;
      return -1;
    }
    return 7;
  });
  EXPECT_EQ(r.unwrap(), 7);
  EXPECT_EQ(calls, 3);

  calls = 0;
  auto e = cvt_r([&] {
    ++calls;
    errno = EBADF;
    return -1;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e.unwrap_err().raw_os_error().unwrap(), EBADF);
}

}  // namespace
