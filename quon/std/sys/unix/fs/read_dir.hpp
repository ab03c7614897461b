// Part of quon/std/sys/unix/fs.hpp.
//
// Listing a directory: `ReadDir` yields a `DirEntry` for each name but "."
// and "..".
//
//     ReadDir list = QUON_TRY(fs::read_dir("/tmp"));
//     for (io::Result<DirEntry>& e : list) {
//       DirEntry entry = QUON_TRY(::std::move(e));
//       if (QUON_TRY(entry.file_type()).is_dir()) use(entry);
//     }
//
// Entries keep the directory stream open through a shared count, so they
// outlive the `ReadDir` (and may move to other threads); the stream closes
// with the last of them. An error reading the stream is yielded once, and
// the listing ends after it.
#pragma once

#include <utility>

#include "quon/alloc/sync.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/iter.hpp"
#include "quon/std/ffi/os_str.hpp"
#include "quon/std/path.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/sys/unix/fs/dir.hpp"
#include "quon/std/sys/unix/fs/file_attr.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

struct InnerReadDir {
  Dir dirp;
  path::PathBuf root;  // as opened
};

class DirEntry {
 public:
  // The directory's path joined with the name.
  path::PathBuf path() const { return dir_->root.as_path().join(file_name_ref()); }
  ffi::OsString file_name() const { return ffi::OsString::from(file_name_ref()); }
  ffi::OsStr file_name_ref() const { return name_.as_os_str(); }
  u64 ino() const { return ino_; }
  // `fstatat` of the name in the open directory: a final link is not
  // followed, and a rename above the directory changes nothing.
  QUON_EXPORT io::Result<FileAttr> metadata() const;
  // From the listing's record when it says; from `metadata` otherwise.
  QUON_EXPORT io::Result<FileType> file_type() const;

 private:
  friend class ReadDir;
  DirEntry(::quon::alloc::sync::Arc<InnerReadDir> dir, u64 ino, u8 type, ffi::BoxedOsStr name)
      : dir_(::std::move(dir)), ino_(ino), type_(type), name_(::std::move(name)) {}

  ::quon::alloc::sync::Arc<InnerReadDir> dir_;
  u64 ino_;
  u8 type_;  // `d_type`
  ffi::BoxedOsStr name_;
};

class ReadDir : public core::iter::RangeFor<ReadDir, io::Result<DirEntry>> {
 public:
  explicit ReadDir(::quon::alloc::sync::Arc<InnerReadDir> inner) : inner_(::std::move(inner)) {}
  QUON_EXPORT Option<io::Result<DirEntry>> next();
  path::Path root() const { return inner_->root.as_path(); }

 private:
  ::quon::alloc::sync::Arc<InnerReadDir> inner_;
  bool end_of_stream_ = false;
};

QUON_EXPORT io::Result<ReadDir> read_dir(path::Path path);

}  // namespace quon::std::sys::unix::fs

namespace quon::core::fmt {
// "ReadDir(\"/tmp/dir\")"
template <>
struct Debug<::quon::std::sys::unix::fs::ReadDir> {
  static Result fmt(const ::quon::std::sys::unix::fs::ReadDir& d, Formatter& f) {
    return f.debug_tuple_field1_finish("ReadDir", d.root());
  }
};
// "DirEntry(\"/tmp/dir/name\")"
template <>
struct Debug<::quon::std::sys::unix::fs::DirEntry> {
  static Result fmt(const ::quon::std::sys::unix::fs::DirEntry& e, Formatter& f) {
    return f.debug_tuple_field1_finish("DirEntry", e.path());
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
