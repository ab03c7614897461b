/*
 * Holds the out-of-line parts of descriptor ownership: the two panics for -1, duplication and
 * closing.
 */
#include "quon/std/os/fd/owned.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/std/sys/unix/cvt.hpp"

namespace quon::std::os::fd::owned {

void owned_fd_is_minus_one(Location loc) {
  const RawFd fd = -1;
  core::panicking::assert_failed(core::panicking::AssertKind::Ne, fd, fd, nullptr, loc);
}

void borrowed_fd_is_minus_one(Location loc) {
  core::panicking::assertion::failed<"fd != u32::MAX as RawFd">(loc);
}

// The copy is owned and closed separately, but shares the file offset and status flags with the
// original, so making one non-blocking affects both.
io::Result<OwnedFd> BorrowedFd::try_clone_to_owned() const {
  // From 3 up, so that a copy never becomes a standard stream by accident.
  RawFd fd = QUON_TRY(sys::unix::cvt(::fcntl(fd_, F_DUPFD_CLOEXEC, 3)));
  return Ok(OwnedFd::from_raw_fd(fd));
}

void OwnedFd::close(RawFd fd) { (void)::close(fd); }

}  // namespace quon::std::os::fd::owned
