// Part of quon/std/sys/unix/fs.hpp.
//
// `DirBuilder`: how directories are made.
//
//     QUON_TRY(DirBuilder().recursive(true).mode(0700).create("a/b/c"));
//     QUON_TRY(fs::create_dir_all("a/b/c"));   // the same with mode 0777
//
// Recursive creation makes every missing parent and succeeds when the
// directory exists, even when another process makes it meanwhile.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/path.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

class DirBuilder {
 public:
  DirBuilder() = default;
  DirBuilder& recursive(bool on) {
    recursive_ = on;
    return *this;
  }
  // The permission bits of new directories (before the umask).
  DirBuilder& mode(u32 mode) {
    mode_ = mode;
    return *this;
  }
  QUON_EXPORT io::Result<void> create(path::Path path) const;

  u32 get_mode() const { return mode_; }
  bool is_recursive() const { return recursive_; }

 private:
  io::Result<void> mkdir(path::Path path) const;
  io::Result<void> create_dir_all(path::Path path) const;

  u32 mode_ = 0777;
  bool recursive_ = false;
};

inline io::Result<void> create_dir(path::Path path) { return DirBuilder().create(path); }
inline io::Result<void> create_dir_all(path::Path path) {
  return DirBuilder().recursive(true).create(path);
}

}  // namespace quon::std::sys::unix::fs

namespace quon::core::fmt {
// "DirBuilder { inner: DirBuilder { mode: 511 }, recursive: false }"
template <>
struct Debug<::quon::std::sys::unix::fs::DirBuilder> {
  QUON_EXPORT static Result fmt(const ::quon::std::sys::unix::fs::DirBuilder& b, Formatter& f);
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
