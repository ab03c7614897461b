// Part of quon/std/sys/unix/fs.hpp.
//
// `Dir`: one open directory stream.
//
//     Dir d = QUON_TRY(Dir::open("/tmp"));
//     while (const dirent* e = QUON_TRY(d.next())) use(e);   // never "." or ".."
//
// Destroying it closes the stream; a failing `closedir` other than by
// `EINTR` panics ("unexpected error during closedir: " and the error).
#pragma once

#include <dirent.h>

#include <utility>

#include "quon/config.hpp"
#include "quon/core/ffi/c_str.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/os/fd.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

class Dir {
 public:
  QUON_EXPORT static io::Result<Dir> open(core::ffi::CStr path);
  // A stream over an open directory; it owns `fd` from then on, and on
  // failure `fd` is closed.
  QUON_EXPORT static io::Result<Dir> from_fd(std::os::fd::OwnedFd fd);
  Dir(Dir&& other) : dirp_(::std::exchange(other.dirp_, nullptr)) {}
  Dir& operator=(Dir&& other) {
    ::std::swap(dirp_, other.dirp_);
    return *this;
  }
  ~Dir() {
    if (dirp_ != nullptr) close(dirp_);
  }

  // The next entry other than "." and "..", null at the end. The record
  // stays valid until the next call.
  QUON_EXPORT io::Result<const dirent*> next() const;
  // The stream's descriptor, for calls relative to the directory.
  i32 fd() const { return ::dirfd(dirp_); }

 private:
  explicit Dir(DIR* dirp) : dirp_(dirp) {}
  QUON_EXPORT static void close(DIR* dirp);
  DIR* dirp_;
};

}  // namespace quon::std::sys::unix::fs

#pragma pop_macro("unix")
