// Part of quon/std/sys/unix/fs.hpp.
//
// `OpenOptions`: how `File` opens a path.
//
//     #include "quon/std/sys/unix/fs/file.hpp"
//     File f = QUON_TRY(OpenOptions().write(true).create_new(true).mode(0600).open("/tmp/new"));
//
// Combinations that cannot be opened fail with `EINVAL` (kind `InvalidInput`)
// before any call: no access at all; `truncate`, `create` or `create_new`
// without `write` or `append`; `append` with `truncate` unless `create_new`.
#pragma once

#include "quon/config.hpp"
#include "quon/core/ffi/c_str.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/path.hpp"
#include "quon/std/io/error.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

class File;

class OpenOptions {
 public:
  OpenOptions() = default;

  OpenOptions& read(bool on) { return set(read_, on); }
  OpenOptions& write(bool on) { return set(write_, on); }
  OpenOptions& append(bool on) { return set(append_, on); }
  OpenOptions& truncate(bool on) { return set(truncate_, on); }
  OpenOptions& create(bool on) { return set(create_, on); }
  OpenOptions& create_new(bool on) { return set(create_new_, on); }
  // Extra `open` flags; the access bits among them are ignored.
  OpenOptions& custom_flags(i32 flags) {
    custom_flags_ = flags;
    return *this;
  }
  // The permission bits of a created file (before the umask).
  OpenOptions& mode(u32 mode) {
    mode_ = mode;
    return *this;
  }

  inline io::Result<File> open(path::Path path) const;
  QUON_EXPORT io::Result<File> open_c(core::ffi::CStr path) const;

  // The access and creation parts of the `open` flags, or `EINVAL`.
  QUON_EXPORT io::Result<i32> access_mode() const;
  QUON_EXPORT io::Result<i32> creation_mode() const;

  bool get_read() const { return read_; }
  bool get_write() const { return write_; }
  bool get_append() const { return append_; }
  bool get_truncate() const { return truncate_; }
  bool get_create() const { return create_; }
  bool get_create_new() const { return create_new_; }
  i32 get_custom_flags() const { return custom_flags_; }
  u32 get_mode() const { return mode_; }

 private:
  OpenOptions& set(bool& flag, bool on) {
    flag = on;
    return *this;
  }

  bool read_ = false, write_ = false, append_ = false;
  bool truncate_ = false, create_ = false, create_new_ = false;
  i32 custom_flags_ = 0;
  u32 mode_ = 0666;
};

}  // namespace quon::std::sys::unix::fs

namespace quon::core::fmt {
// "OpenOptions(OpenOptions { read: true, write: false, append: false,
// truncate: false, create: false, create_new: false, custom_flags: 0, mode: 438 })"
template <>
struct Debug<::quon::std::sys::unix::fs::OpenOptions> {
  QUON_EXPORT static Result fmt(const ::quon::std::sys::unix::fs::OpenOptions& o, Formatter& f);
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
