// Part of quon/std/sys/unix/fs.hpp.
//
// Operations on whole trees and files: removing a directory tree and
// copying one file.
//
//     QUON_TRY(fs::remove_dir_all("/tmp/old"));     // a symbolic link is removed, never followed
//     u64 n = QUON_TRY(fs::copy("/tmp/a", "/tmp/b"));  // the bytes copied
#pragma once

#include "quon/config.hpp"
#include "quon/std/path.hpp"
#include "quon/std/io/error.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

// Removes `path` and everything below it, working relative to open directory
// descriptors so that a directory swapped for a link mid-walk is never
// followed. A symbolic link at `path` is removed itself. Stops at the first
// error; what was removed stays removed.
QUON_EXPORT io::Result<void> remove_dir_all(path::Path path);

// Copies the contents of the regular file `from` (a link to one is followed)
// to `to`, created or truncated, and gives `to` the permissions of `from`.
// Fails with kind `InvalidInput`: "the source path is neither a regular file
// nor a symlink to a regular file"; "the source and destination are the same
// file" (nothing truncated).
QUON_EXPORT io::Result<u64> copy(path::Path from, path::Path to);

}  // namespace quon::std::sys::unix::fs

#pragma pop_macro("unix")
