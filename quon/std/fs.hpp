// `std::fs`: files, directories and their metadata.
//
//     path::Path dir = "/tmp/quon-example", file = "/tmp/quon-example/a.txt";
//     QUON_TRY(fs::create_dir_all(dir));
//     QUON_TRY(fs::write(file, Str("hello").as_bytes()));
//     fs::ReadDir list = QUON_TRY(fs::read_dir(dir));
//     for (io::Result<fs::DirEntry>& e : list) use(e);
//     u64 copied = QUON_TRY(fs::copy(file, path::Path("/tmp/quon-example/b.txt")));
//     QUON_TRY(fs::remove_dir_all(dir));
//
// Every call that takes a path hands it to the C library as a C string; an
// interior NUL fails with "file name contained an unexpected NUL byte"
// before any call. Every descriptor opened is close-on-exec.
#pragma once

#include "quon/std/sys/unix/fs.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::fs {

using sys::unix::fs::DirBuilder;
using sys::unix::fs::DirEntry;
using sys::unix::fs::File;
using sys::unix::fs::FileRef;
using sys::unix::fs::FileTimes;
using sys::unix::fs::FileType;
using sys::unix::fs::OpenOptions;
using sys::unix::fs::ReadDir;
using Metadata = sys::unix::fs::FileAttr;
using Permissions = sys::unix::fs::FilePermissions;

using sys::unix::fs::canonicalize;
using sys::unix::fs::chown;
using sys::unix::fs::chroot;
using sys::unix::fs::copy;
using sys::unix::fs::create_dir;
using sys::unix::fs::create_dir_all;
using sys::unix::fs::hard_link;
using sys::unix::fs::lchown;
using sys::unix::fs::metadata;
using sys::unix::fs::read;
using sys::unix::fs::read_dir;
using sys::unix::fs::read_link;
using sys::unix::fs::read_to_string;
using sys::unix::fs::remove_dir;
using sys::unix::fs::remove_dir_all;
using sys::unix::fs::remove_file;
using sys::unix::fs::rename;
using sys::unix::fs::set_permissions;
using sys::unix::fs::soft_link;
using sys::unix::fs::symlink_metadata;
using sys::unix::fs::try_exists;
using sys::unix::fs::write;
// The Unix name of `soft_link`.
inline io::Result<void> symlink(path::Path original, path::Path link) {
  return soft_link(original, link);
}

}  // namespace quon::std::fs

#pragma pop_macro("unix")
