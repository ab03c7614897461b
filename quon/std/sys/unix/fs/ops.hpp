// Part of quon/std/sys/unix/fs.hpp.
//
// The one-call path operations and the whole-file helpers.
//
//     Path path = "/tmp/quon-example.txt";
//     QUON_TRY(fs::write(path, Str("hello").as_bytes()));
//     Vec<u8> back = QUON_TRY(fs::read(path));
//     bool there = QUON_TRY(fs::try_exists(path));  // an error other than "not found" stays an error
//
// Paths go to the C library as C strings (on the stack when short); an
// interior NUL fails with "file name contained an unexpected NUL byte"
// before any call.
#pragma once

#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/std/path.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/sys/unix/fs/file_attr.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

using path::Path;
using path::PathBuf;

// Follows a final symbolic link.
QUON_EXPORT io::Result<FileAttr> metadata(Path path);
// Describes a final symbolic link itself.
QUON_EXPORT io::Result<FileAttr> symlink_metadata(Path path);
// `true` when the path exists, `false` when it is not found; any other
// failure (`ENOTDIR`, `EACCES`) is returned.
QUON_EXPORT io::Result<bool> try_exists(Path path);

QUON_EXPORT io::Result<void> remove_file(Path path);
QUON_EXPORT io::Result<void> remove_dir(Path path);
QUON_EXPORT io::Result<void> rename(Path from, Path to);
// A new name `link` for `original`; a final symbolic link in `original` is
// not followed.
QUON_EXPORT io::Result<void> hard_link(Path original, Path link);
// A symbolic link at `link` pointing at `original`.
QUON_EXPORT io::Result<void> soft_link(Path original, Path link);
// The whole target, however long.
QUON_EXPORT io::Result<PathBuf> read_link(Path path);
QUON_EXPORT io::Result<PathBuf> canonicalize(Path path);
QUON_EXPORT io::Result<void> set_permissions(Path path, FilePermissions perm);
// An absent id leaves that owner unchanged; `lchown` changes a link itself.
QUON_EXPORT io::Result<void> chown(Path path, Option<u32> uid, Option<u32> gid);
QUON_EXPORT io::Result<void> lchown(Path path, Option<u32> uid, Option<u32> gid);
QUON_EXPORT io::Result<void> chroot(Path path);

// The whole file, in a buffer sized from its metadata; a size no buffer can
// hold fails with kind `OutOfMemory`.
QUON_EXPORT io::Result<Vec<u8>> read(Path path);
// The same, checked as UTF-8 ("stream did not contain valid UTF-8").
QUON_EXPORT io::Result<String> read_to_string(Path path);
// Creates or truncates the file and writes all of `contents`.
QUON_EXPORT io::Result<void> write(Path path, Slice<const u8> contents);

}  // namespace quon::std::sys::unix::fs

#pragma pop_macro("unix")
