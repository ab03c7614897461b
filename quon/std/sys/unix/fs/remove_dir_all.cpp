#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "quon/std/sys/common/small_c_string.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys/unix/fs/dir.hpp"
#include "quon/std/sys/unix/fs/ops.hpp"
#include "quon/std/sys/unix/fs/tree.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

namespace {

io::Result<void> unlink_at(i32 dir, const char* name, int flags) {
  QUON_TRY(cvt(::unlinkat(dir, name, flags)));
  return Ok();
}

// Removes `name` below `parent` (or the working directory at the top).
io::Result<void> remove_dir_all_recursive(Option<i32> parent, const char* name) {
  const i32 at = parent.unwrap_or(AT_FDCWD);
  io::Result<int> opened =
      cvt_r([&] { return ::openat(at, name, O_CLOEXEC | O_RDONLY | O_NOFOLLOW | O_DIRECTORY); });
  if (opened.is_err()) {
    io::Error e = ::std::move(opened).unwrap_err();
    const i32 code = e.raw_os_error().unwrap_or(0);
    // Not a directory, or a link: an entry to unlink, unless it is the top.
    if (parent.is_some() && (code == ENOTDIR || code == ELOOP)) return unlink_at(at, name, 0);
    return Err(::std::move(e));
  }
  Dir dir = QUON_TRY(
      Dir::from_fd(std::os::fd::OwnedFd::from_raw_fd(::std::move(opened).unwrap_unchecked())));
  while (const dirent* e = QUON_TRY(dir.next())) {
    if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) {
      QUON_TRY(remove_dir_all_recursive(Some(dir.fd()), e->d_name));
    } else {
      QUON_TRY(unlink_at(dir.fd(), e->d_name, 0));
    }
  }
  { Dir closing = ::std::move(dir); }
  return unlink_at(at, name, AT_REMOVEDIR);
}

}  // namespace

io::Result<void> remove_dir_all(path::Path path) {
  const FileAttr attr = QUON_TRY(symlink_metadata(path));
  if (attr.is_symlink()) return remove_file(path);
  return common::small_c_string::run_path_with_cstr(path.as_os_str(), [](core::ffi::CStr p) {
    return remove_dir_all_recursive(None, p.as_ptr());
  });
}

}  // namespace quon::std::sys::unix::fs

#pragma pop_macro("unix")
