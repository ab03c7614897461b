#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "quon/std/io/error/constants.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys/unix/fs/file.hpp"
#include "quon/std/sys/unix/fs/tree.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

namespace {

// Cleared once `copy_file_range` turns out not to exist.
constinit ::std::atomic<bool> HAS_COPY_FILE_RANGE{true};

// Errors after which a slower way may still work.
bool try_next_way(int err) {
  return err == ENOSYS || err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == EPERM ||
         err == EBADF;
}

io::Error constant(const io::error::SimpleMessage& m) { return io::Error::from_static_message(m); }

// Opens the source without blocking (a FIFO with no writer would wait for
// one), checks that it is a regular file, then makes it blocking again.
io::Result<File> open_from(path::Path from, struct stat& st) {
  File src = QUON_TRY(OpenOptions().read(true).custom_flags(O_NONBLOCK).open(from));
  QUON_TRY(cvt(::fstat(src.as_raw_fd(), &st)));
  if (!S_ISREG(st.st_mode)) return Err(constant(io::error::constants::COPY_SOURCE_NOT_FILE));
  QUON_TRY(src.as_inner().set_nonblocking(false));
  return Ok(::std::move(src));
}

// `copy_file_range` until the end: `None` when nothing was copied this way
// and the plain loop should do it all.
io::Result<Option<u64>> copy_file_range_all(const File& src, const File& dst,
                                            const struct stat& src_st) {
  if (!HAS_COPY_FILE_RANGE.load(::std::memory_order_relaxed)) return Ok(Option<u64>(None));
  u64 total = 0;
  for (;;) {
    const ssize_t n =
        ::copy_file_range(src.as_raw_fd(), nullptr, dst.as_raw_fd(), nullptr, 1 << 30, 0);
    if (n > 0) {
      total += static_cast<u64>(n);
      continue;
    }
    if (n == 0) {
      // Files that report size 0 (procfs) may still have contents to read.
      if (total == 0 && src_st.st_size == 0) return Ok(Option<u64>(None));
      return Ok(Option<u64>(Some(total)));
    }
    const int err = errno;
    if (err == EINTR) continue;
    if (err == ENOSYS) HAS_COPY_FILE_RANGE.store(false, ::std::memory_order_relaxed);
    // Positions moved with what was copied, so the loop carries on from there.
    if (total == 0 && try_next_way(err)) return Ok(Option<u64>(None));
    return Err(io::Error::from_raw_os_error(err));
  }
}

io::Result<u64> read_write_all(const File& src, File& dst) {
  u8 buf[64 * 1024];
  const Slice<u8> whole = Slice<u8>::from_raw_parts(buf, sizeof buf);
  u64 total = 0;
  for (;;) {
    io::Result<usize> r = src.read(whole);
    if (r.is_err()) {
      if (r.unwrap_err_unchecked().kind() == io::ErrorKind::Interrupted) continue;
      return Err(::std::move(r).unwrap_err_unchecked());
    }
    const usize n = r.unwrap_unchecked();
    if (n == 0) return Ok(total);
    QUON_TRY(static_cast<io::Write&>(dst).write_all(whole.slice(0, n)));
    total += n;
  }
}

}  // namespace

io::Result<u64> copy(path::Path from, path::Path to) {
  struct stat src_st;
  File src = QUON_TRY(open_from(from, src_st));
  // Not truncated yet: the destination may be the source under another name.
  File dst = QUON_TRY(OpenOptions().write(true).create(true).mode(src_st.st_mode).open(to));
  struct stat dst_st;
  QUON_TRY(cvt(::fstat(dst.as_raw_fd(), &dst_st)));
  const bool regular = S_ISREG(dst_st.st_mode);
  if (regular) {
    if (dst_st.st_dev == src_st.st_dev && dst_st.st_ino == src_st.st_ino)
      return Err(constant(io::error::constants::COPY_ONTO_ITSELF));
    QUON_TRY(dst.set_len(0));
  }
  auto finish = [&](u64 copied) -> io::Result<u64> {
    // After the data: writing cleared any set-id bits the mode gave.
    if (regular) QUON_TRY(dst.set_permissions(FilePermissions::from_mode(src_st.st_mode)));
    return Ok(copied);
  };

  if (regular && ::ioctl(dst.as_raw_fd(), FICLONE, src.as_raw_fd()) == 0)
    return finish(static_cast<u64>(src_st.st_size));
  const Option<u64> ranged = QUON_TRY(copy_file_range_all(src, dst, src_st));
  if (ranged.is_some()) return finish(ranged.unwrap_unchecked());
  return finish(QUON_TRY(read_write_all(src, dst)));
}

}  // namespace quon::std::sys::unix::fs

#pragma pop_macro("unix")
