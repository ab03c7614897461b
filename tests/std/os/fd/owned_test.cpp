/*
 * Checks that an owning descriptor wrapper closes its descriptor on destruction or when assigned
 * over, and leaves it open once ownership has moved out. Clones are checked for their number,
 * their close-on-exec flag and the pipe they share with the original. The tests use real
 * descriptors and ask the kernel through fcntl whether a number is still open.
 */
#include "quon/std/os/fd.hpp"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "std/panics_caught.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::std::os::fd::BorrowedFd;
using quon::std::os::fd::OwnedFd;

namespace {

// Just EBADF counts as closed. errno is read after a -1 alone, so a stale value has no effect.
bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

using OwnedFdPanics = panics_caught::Quiet;

TEST_F(OwnedFdPanics, MinusOneIsRejectedWithTheAssertionTexts) {
  EXPECT_EQ(panics_caught::panic_message([] { (void)OwnedFd::from_raw_fd(-1); }),
            "assertion failed: `(left != right)`\n  left: `-1`,\n right: `-1`");
  EXPECT_EQ(panics_caught::panic_message([] { (void)BorrowedFd::borrow_raw(-1); }),
            "assertion failed: fd != u32::MAX as RawFd");
}

TEST(OwnedFd, ClosesExactlyWhatItStillOwns) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  { OwnedFd r = OwnedFd::from_raw_fd(p[0]); }
  EXPECT_FALSE(is_open(p[0]));

  int raw;
  {
    OwnedFd w = OwnedFd::from_raw_fd(p[1]);
    OwnedFd moved = std::move(w);
    // A moved-from owner holds -1, the value from_raw_fd rejects as a descriptor.
    EXPECT_EQ(w.as_raw_fd(), -1);
    // Releasing gives up ownership, so p[1] outlives the block and needs a new owner below.
    raw = std::move(moved).into_raw_fd();
  }
  EXPECT_EQ(raw, p[1]);
  EXPECT_TRUE(is_open(p[1]));

  // Assigning over an owner closes what it held.
  int q[2];
  ASSERT_EQ(pipe(q), 0);
  OwnedFd a = OwnedFd::from_raw_fd(p[1]);
  a = OwnedFd::from_raw_fd(q[0]);
  EXPECT_FALSE(is_open(p[1]));
  EXPECT_TRUE(is_open(q[0]));
  // q[1] was never wrapped, so it is closed by hand; q[0] belongs to a.
  close(q[1]);
}

TEST(OwnedFd, ClonesAreCloseOnExecAboveTheStandardStreams) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  OwnedFd r = OwnedFd::from_raw_fd(p[0]);
  OwnedFd w = OwnedFd::from_raw_fd(p[1]);
  OwnedFd r2 = r.try_clone().unwrap();
  OwnedFd w2 = w.as_fd().try_clone_to_owned().unwrap();
  for (const OwnedFd* fd : {&r2, &w2}) {
    EXPECT_GE(fd->as_raw_fd(), 3);
    EXPECT_NE(fd->as_raw_fd(), p[0]);
    EXPECT_EQ(fcntl(fd->as_raw_fd(), F_GETFD), FD_CLOEXEC);
  }
  ASSERT_EQ(write(w2.as_raw_fd(), "x", 1), 1);
  char c = 0;
  ASSERT_EQ(read(r2.as_raw_fd(), &c, 1), 1);
  EXPECT_EQ(c, 'x');
}

TEST(OwnedFd, CloneOfAClosedDescriptorIsTheOsError) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  close(p[1]);
  // Nothing opens a descriptor after the two closes, so the number p[0] is still unused here.
  auto r = BorrowedFd::borrow_raw(p[0]).try_clone_to_owned();
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.unwrap_err().raw_os_error().unwrap(), EBADF);
}

TEST(OwnedFd, DebugForms) {
  int fd = dup(0);
  ASSERT_GE(fd, 0);
  OwnedFd owned = OwnedFd::from_raw_fd(fd);
  std::string n = std::to_string(fd);
  EXPECT_EQ(text(format("{:?}"_f, owned)), "OwnedFd { fd: " + n + " }");
  EXPECT_EQ(text(format("{:?}"_f, owned.as_fd())), "BorrowedFd { fd: " + n + " }");
  EXPECT_EQ(text(format("{:#?}"_f, owned)), "OwnedFd {\n    fd: " + n + ",\n}");
}

}  // namespace
