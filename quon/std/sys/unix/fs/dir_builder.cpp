#include "quon/std/sys/unix/fs/dir_builder.hpp"

#include <sys/stat.h>

#include "quon/std/io/error/constants.hpp"
#include "quon/std/sys/common/small_c_string.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys/unix/fs/ops.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

using ffi::OsStr;

namespace {
// Errors count as "not a directory".
bool is_dir(OsStr path) {
  io::Result<FileAttr> m = metadata(path);
  return m.is_ok() && m.unwrap_unchecked().is_dir();
}
// The directory holding `path`: trailing separators dropped, then the last
// name; `None` for the root and the empty path.
Option<OsStr> parent(OsStr path) {
  Slice<const u8> b = path.as_bytes();
  usize end = b.len();
  while (end > 1 && b[end - 1] == '/') --end;
  if (end == 0 || (end == 1 && b[0] == '/')) return None;
  while (end > 0 && b[end - 1] != '/') --end;
  while (end > 1 && b[end - 1] == '/') --end;
  return Some(OsStr::from_bytes(b.slice(0, end)));
}

}  // namespace

io::Result<void> DirBuilder::create(OsStr path) const { return recursive_ ? create_dir_all(path) : mkdir(path); }

io::Result<void> DirBuilder::mkdir(OsStr path) const {
  return common::small_c_string::run_path_with_cstr(path, [this](core::ffi::CStr p) -> io::Result<void> {
    QUON_TRY(cvt(::mkdir(p.as_ptr(), static_cast<mode_t>(mode_))));
    return Ok();
  });
}

io::Result<void> DirBuilder::create_dir_all(OsStr path) const {
  if (path.is_empty()) return Ok();
  io::Result<void> made = mkdir(path);
  if (made.is_ok()) return Ok();
  if (made.unwrap_err_unchecked().kind() != io::ErrorKind::NotFound) {
    // Another creator may have won the race.
    if (is_dir(path)) return Ok();
    return made;
  }
  Option<OsStr> up = parent(path);
  if (up.is_none()) return Err(io::Error::from_static_message(io::error::constants::CREATE_DIR_ALL_FAILED));
  QUON_TRY(create_dir_all(up.unwrap_unchecked()));
  made = mkdir(path);
  if (made.is_err() && is_dir(path)) return Ok();
  return made;
}

}  // namespace quon::std::sys::unix::fs

namespace quon::core::fmt {

namespace {
struct ModeOnly {
  u32 mode;
};
}  // namespace

template <>
struct Debug<ModeOnly> {
  static Result fmt(const ModeOnly& m, Formatter& f) { return f.debug_struct_field1_finish("DirBuilder", "mode", m.mode); }
};

Result Debug<::quon::std::sys::unix::fs::DirBuilder>::fmt(const ::quon::std::sys::unix::fs::DirBuilder& b,
                                                          Formatter& f) {
  return f.debug_struct_field2_finish("DirBuilder", "inner", ModeOnly{b.get_mode()}, "recursive", b.is_recursive());
}

}  // namespace quon::core::fmt

#pragma pop_macro("unix")
