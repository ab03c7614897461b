// `OwnedFd` owns a descriptor and closes it when destroyed; `BorrowedFd`
// names one that something else owns.
//
//     #include <fcntl.h>
//     OwnedFd fd = OwnedFd::from_raw_fd(::open("/dev/null", O_RDONLY));   // after checking for -1
//     BorrowedFd b = fd.as_fd();
//     io::Result<OwnedFd> copy = b.try_clone_to_owned();  // close-on-exec, never 0 to 2
//     String shown = format("{:?}"_f, b);                 // "BorrowedFd { fd: 3 }"
//     RawFd n = ::std::move(fd).into_raw_fd();            // no longer closed by us
//
// Converting from a raw number panics on -1. A moved-from `OwnedFd` holds -1
// and closes nothing.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/os/fd/raw.hpp"

namespace quon::std::os::fd::owned {

class OwnedFd;

// Panics: "assertion failed: `(left != right)`" naming -1 on both sides.
[[noreturn]] QUON_EXPORT void owned_fd_is_minus_one(Location loc);
// Panics: "assertion failed: fd != u32::MAX as RawFd".
[[noreturn]] QUON_EXPORT void borrowed_fd_is_minus_one(Location loc);

class BorrowedFd {
 public:
  // Safety: `fd` must stay open while the view is used.
  static constexpr BorrowedFd borrow_raw(RawFd fd, Location loc = {}) {
    if (fd == -1) borrowed_fd_is_minus_one(loc);
    return BorrowedFd(fd);
  }

  constexpr RawFd as_raw_fd() const { return fd_; }
  // A new descriptor for the same file: close-on-exec, numbered 3 or above.
  QUON_EXPORT io::Result<OwnedFd> try_clone_to_owned() const;

 private:
  constexpr explicit BorrowedFd(RawFd fd) : fd_(fd) {}
  RawFd fd_;
};

class OwnedFd {
 public:
  // Takes ownership of `fd`. Safety: `fd` is open and owned by nothing else.
  static OwnedFd from_raw_fd(RawFd fd, Location loc = {}) {
    if (fd == -1) owned_fd_is_minus_one(loc);
    return OwnedFd(fd);
  }

  OwnedFd(OwnedFd&& other) : fd_(::std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) {
    if (this != &other) {
      OwnedFd old(::std::move(*this));
      fd_ = ::std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~OwnedFd() {
    if (fd_ != -1) close(fd_);
  }

  RawFd as_raw_fd() const { return fd_; }
  BorrowedFd as_fd(Location loc = {}) const { return BorrowedFd::borrow_raw(fd_, loc); }
  // Gives up ownership: the descriptor stays open.
  RawFd into_raw_fd() && { return ::std::exchange(fd_, -1); }
  io::Result<OwnedFd> try_clone() const { return as_fd().try_clone_to_owned(); }

 private:
  explicit OwnedFd(RawFd fd) : fd_(fd) {}
  // `close`, its result ignored: the descriptor is gone either way.
  QUON_EXPORT static void close(RawFd fd);
  RawFd fd_;
};

}  // namespace quon::std::os::fd::owned

namespace quon::std::os::fd {
using owned::BorrowedFd;
using owned::OwnedFd;
}  // namespace quon::std::os::fd

namespace quon::core::fmt {
// "OwnedFd { fd: 3 }"
template <>
struct Debug<::quon::std::os::fd::OwnedFd> {
  static Result fmt(const ::quon::std::os::fd::OwnedFd& fd, Formatter& f) {
    return f.debug_struct_field1_finish("OwnedFd", "fd", fd.as_raw_fd());
  }
};
// "BorrowedFd { fd: 3 }"
template <>
struct Debug<::quon::std::os::fd::BorrowedFd> {
  static Result fmt(const ::quon::std::os::fd::BorrowedFd& fd, Formatter& f) {
    return f.debug_struct_field1_finish("BorrowedFd", "fd", fd.as_raw_fd());
  }
};
}  // namespace quon::core::fmt
