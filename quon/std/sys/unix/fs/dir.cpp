#include "quon/std/sys/unix/fs/dir.hpp"

#include <errno.h>

#include "quon/core/panicking.hpp"
#include "quon/std/sys/unix/os.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

io::Result<Dir> Dir::open(core::ffi::CStr path) {
  DIR* d = ::opendir(path.as_ptr());
  if (d == nullptr) return Err(io::Error::last_os_error());
  return Ok(Dir(d));
}

io::Result<Dir> Dir::from_fd(std::os::fd::OwnedFd fd) {
  DIR* d = ::fdopendir(fd.as_raw_fd());
  if (d == nullptr) return Err(io::Error::last_os_error());  // `fd` closes on the way out
  static_cast<void>(::std::move(fd).into_raw_fd());
  return Ok(Dir(d));
}

io::Result<const dirent*> Dir::next() const {
  for (;;) {
    // `readdir` returns null both at the end and on failure; only errno tells.
    errno = 0;
    const dirent* e = ::readdir(dirp_);
    if (e == nullptr) {
      if (errno != 0) return Err(io::Error::last_os_error());
      return Ok(static_cast<const dirent*>(nullptr));
    }
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    return Ok(e);
  }
}

void Dir::close(DIR* dirp) {
  if (::closedir(dirp) == 0) return;
  io::Error e = io::Error::last_os_error();
  if (e.kind() == io::ErrorKind::Interrupted) return;
  core::panicking::panic_fmt(format_args("unexpected error during closedir: {:?}"_f, e),
                             Location{});
}

}  // namespace quon::std::sys::unix::fs

#pragma pop_macro("unix")
