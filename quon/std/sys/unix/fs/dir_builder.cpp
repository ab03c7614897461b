/*
 * Creates a single directory, or a directory together with its missing parents, giving each new
 * one the same `mode_`. The recursive path tries the full path first and climbs only when that
 * reports `NotFound`, then creates directories on the way back down. Directories made before a
 * later failure are left in place.
 */
#include "quon/std/sys/unix/fs/dir_builder.hpp"

#include <sys/stat.h>

#include "quon/std/io/error/constants.hpp"
#include "quon/std/sys/common/small_c_string.hpp"
#include "quon/std/sys/unix/cvt.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

using path::Path;

io::Result<void> DirBuilder::create(Path path) const {
  return recursive_ ? create_dir_all(path) : mkdir(path);
}

io::Result<void> DirBuilder::mkdir(Path path) const {
  return common::small_c_string::run_path_with_cstr(
      path.as_os_str(), [this](core::ffi::CStr p) -> io::Result<void> {
        // The process umask still removes bits from this mode.
        QUON_TRY(cvt(::mkdir(p.as_ptr(), static_cast<mode_t>(mode_))));
        return Ok();
      });
}

io::Result<void> DirBuilder::create_dir_all(Path path) const {
  // Ends the climb: `mkdir` on an empty path would itself fail with `NotFound`.
  if (path == Path()) return Ok();
  io::Result<void> made = mkdir(path);
  if (made.is_ok()) return Ok();
  if (made.unwrap_err_unchecked().kind() != io::ErrorKind::NotFound) {
    // Another creator may have won the race.
    if (path.is_dir()) return Ok();
    return made;
  }
  Option<Path> up = path.parent();
  if (up.is_none())
    return Err(io::Error::from_static_message(io::error::constants::CREATE_DIR_ALL_FAILED));
  // For "/a/b/c" with only "/a" present, this call makes "/a/b" and the `mkdir` below then makes
  // "c".
  QUON_TRY(create_dir_all(up.unwrap_unchecked()));
  made = mkdir(path);
  // Another creator may also have made it between the two attempts.
  if (made.is_err() && path.is_dir()) return Ok();
  return made;
}

}  // namespace quon::std::sys::unix::fs

namespace quon::core::fmt {

namespace {
// Exists to print the nested level: mode 0o777 shows as `DirBuilder { inner: DirBuilder { mode:
// 511 }, recursive: false }`.
struct ModeOnly {
  u32 mode;
};
}  // namespace

template <>
struct Debug<ModeOnly> {
  static Result fmt(const ModeOnly& m, Formatter& f) {
    return f.debug_struct_field1_finish("DirBuilder", "mode", m.mode);
  }
};

Result Debug<::quon::std::sys::unix::fs::DirBuilder>::fmt(
    const ::quon::std::sys::unix::fs::DirBuilder& b, Formatter& f) {
  return f.debug_struct_field2_finish("DirBuilder", "inner", ModeOnly{b.get_mode()}, "recursive",
                                      b.is_recursive());
}

}  // namespace quon::core::fmt

#pragma pop_macro("unix")
