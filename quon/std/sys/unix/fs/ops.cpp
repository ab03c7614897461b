/*
 * Performs file system operations named by path. The path is first made into a C string, the
 * system call runs inside the callback that receives it, and a failure comes back as an
 * `io::Error`. Operations that amount to one call share `path_call` or `two_path_call`; those with
 * a result to build have callbacks of their own. Reading and writing whole files goes through a
 * local `File`, which owns the descriptor until the function returns.
 */
#include "quon/std/sys/unix/fs/ops.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quon/std/sys/common/small_c_string.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys/unix/fs/file.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

using common::small_c_string::run_path_with_cstr;
using core::ffi::CStr;

namespace {

// `call(path)` turned into a `Result<void>` through `cvt`.
template <class F>
io::Result<void> path_call(Path path, F&& call) {
  return run_path_with_cstr(path.as_os_str(), [&](CStr p) -> io::Result<void> {
    // `QUON_TRY` returns from the lambda, not from `path_call`; the lambda's result is then passed
    // on.
    QUON_TRY(cvt(call(p.as_ptr())));
    return Ok();
  });
}

template <class F>
io::Result<void> two_path_call(Path from, Path to, F&& call) {
  // The conversions are nested so that both C strings exist at the moment of the call.
  return run_path_with_cstr(from.as_os_str(), [&](CStr f) {
    return run_path_with_cstr(to.as_os_str(), [&](CStr t) -> io::Result<void> {
      QUON_TRY(cvt(call(f.as_ptr(), t.as_ptr())));
      return Ok();
    });
  });
}

}  // namespace

io::Result<FileAttr> metadata(Path path) {
  // Without flags a symbolic link is followed, so a link whose target is gone gives `NotFound`.
  return run_path_with_cstr(path.as_os_str(),
                            [](CStr p) { return stat_at(AT_FDCWD, p.as_ptr(), 0); });
}

io::Result<FileAttr> symlink_metadata(Path path) {
  return run_path_with_cstr(
      path.as_os_str(), [](CStr p) { return stat_at(AT_FDCWD, p.as_ptr(), AT_SYMLINK_NOFOLLOW); });
}

io::Result<bool> try_exists(Path path) {
  io::Result<FileAttr> m = metadata(path);
  // Built on `metadata`, so a dangling link counts as absent. Only `NotFound` means `false`; a
  // directory that may not be searched, for example, stays an error because the answer is unknown.
  if (m.is_ok()) return Ok(true);
  io::Error e = ::std::move(m).unwrap_err();
  if (e.kind() == io::ErrorKind::NotFound) return Ok(false);
  return Err(::std::move(e));
}

io::Result<void> remove_file(Path path) { return path_call(path, ::unlink); }

io::Result<void> remove_dir(Path path) { return path_call(path, ::rmdir); }

io::Result<void> rename(Path from, Path to) { return two_path_call(from, to, ::rename); }

io::Result<void> hard_link(Path original, Path link) {
  return two_path_call(original, link, [](const char* o, const char* l) {
    // With flags 0 `linkat` does not follow `original`: if that is a symbolic link, the new name
    // refers to the link itself.
    return ::linkat(AT_FDCWD, o, AT_FDCWD, l, 0);
  });
}

io::Result<void> soft_link(Path original, Path link) {
  // `original` is stored in the link as given. It need not exist, and a relative one is resolved
  // from the directory of the link.
  return two_path_call(original, link, ::symlink);
}

io::Result<PathBuf> read_link(Path path) {
  return run_path_with_cstr(path.as_os_str(), [](CStr p) -> io::Result<PathBuf> {
    Vec<u8> buf = Vec<u8>::with_capacity(256);
    for (;;) {
      const usize cap = buf.capacity();
      // `readlink` adds no terminator and cuts a long name without an error, so the count is the
      // only clue. With a capacity of 256, a count of 255 is complete, while 256 could be either
      // and is asked again.
      const ssize_t n =
          QUON_TRY(cvt(::readlink(p.as_ptr(), reinterpret_cast<char*>(buf.as_ptr()), cap)));
      buf.set_len(static_cast<usize>(n));
      // A full buffer may hold a cut name: grow and ask again.
      if (static_cast<usize>(n) < cap) {
        buf.shrink_to_fit();
        return Ok(PathBuf::from(ffi::OsString::from_vec(::std::move(buf))));
      }
      // The length equals the capacity here, so reserving one more byte must grow the buffer.
      // Without the `set_len` above, the vector would still count as empty and the loop would
      // repeat with the same size.
      buf.reserve(1);
    }
  });
}

io::Result<PathBuf> canonicalize(Path path) {
  return run_path_with_cstr(path.as_os_str(), [](CStr p) -> io::Result<PathBuf> {
    // Given a null buffer, `realpath` allocates the result with `malloc`, so it has to go back
    // through `free`.
    char* r = ::realpath(p.as_ptr(), nullptr);
    if (r == nullptr) return Err(io::Error::last_os_error());
    // The name must be copied into `out` before `free` releases it.
    PathBuf out = PathBuf::from(Path(ffi::OsStr::from_bytes(CStr::from_ptr(r).to_bytes())));
    ::free(r);
    return Ok(::std::move(out));
  });
}

io::Result<void> set_permissions(Path path, FilePermissions perm) {
  return run_path_with_cstr(path.as_os_str(), [&](CStr p) -> io::Result<void> {
    // `chmod` follows symbolic links. The mode may still hold type bits from `metadata`; Linux
    // ignores them here.
    QUON_TRY(cvt_r([&] { return ::chmod(p.as_ptr(), static_cast<mode_t>(perm.mode())); }));
    return Ok();
  });
}

io::Result<void> chown(Path path, Option<u32> uid, Option<u32> gid) {
  return path_call(path, [&](const char* p) {
    // `UINT32_MAX` is the -1 that leaves an id unchanged. This call follows a symbolic link,
    // whereas `lchown` below changes the link itself.
    return ::chown(p, uid.unwrap_or(UINT32_MAX), gid.unwrap_or(UINT32_MAX));
  });
}

io::Result<void> lchown(Path path, Option<u32> uid, Option<u32> gid) {
  return path_call(path, [&](const char* p) {
    return ::lchown(p, uid.unwrap_or(UINT32_MAX), gid.unwrap_or(UINT32_MAX));
  });
}

// The call leaves the working directory as it was, so relative paths still start there.
io::Result<void> chroot(Path path) { return path_call(path, ::chroot); }

io::Result<Vec<u8>> read(Path path) {
  File f = QUON_TRY(File::open(path));
  struct stat st;
  // Only a first guess at the room needed: many files under `/proc` report size 0 yet have
  // content, and a failed `fstat` also counts as 0 and does not end the read.
  const usize size =
      ::fstat(f.as_raw_fd(), &st) == 0 && st.st_size > 0 ? static_cast<usize>(st.st_size) : 0;
  Vec<u8> bytes;
  if (bytes.try_reserve_exact(size).is_err()) return Err(io::Error(io::ErrorKind::OutOfMemory));
  FileDesc& desc = const_cast<FileDesc&>(f.as_inner());
  QUON_TRY(io::default_read_to_end(desc, bytes));
  return Ok(::std::move(bytes));
}

io::Result<String> read_to_string(Path path) {
  File f = QUON_TRY(File::open(path));
  String text;
  // On an error the local `text` is dropped, so the caller gets no partial content.
  QUON_TRY(f.read_to_string(text));
  return Ok(::std::move(text));
}

io::Result<void> write(Path path, Slice<const u8> contents) {
  // `create` empties an existing file before anything is written, so a failed write leaves it
  // empty or partly written. Nothing is synced to disk here.
  File f = QUON_TRY(File::create(path));
  return f.write_all(contents);
}

}  // namespace quon::std::sys::unix::fs

#pragma pop_macro("unix")
