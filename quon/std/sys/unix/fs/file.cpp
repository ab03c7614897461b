/*
 * Works out the `open` flags from an `OpenOptions`, opens the descriptor and carries out the calls
 * made on it. `open_c` asks `access_mode` and `creation_mode` first, so a bad combination ends
 * before the system call, and the new descriptor goes straight into a `File` that owns it. The
 * whole-file reads reserve room from the file's size and position, then hand over to the generic
 * reading loop. The debug form of a file asks the kernel for its path and access mode and leaves
 * out what it cannot learn.
 */
#include "quon/std/sys/unix/fs/file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quon/core/num/error.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys/unix/fs/ops.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

namespace {

// `set_len`'s error for a size `off_t` cannot hold.
class TryFromIntErrorObject final : public core::error::Error {
 public:
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override {
    return core::fmt::Debug<core::num::TryFromIntError>::fmt(error_, f);
  }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override {
    return core::fmt::Display<core::num::TryFromIntError>::fmt(error_, f);
  }
  Str description() const override { return error_.description(); }

 private:
  core::num::TryFromIntError error_;
};

io::Error einval() { return io::Error::from_raw_os_error(EINVAL); }

// What is left to read: the size less the position, 0 when either is unknown.
usize remaining_size(fd::BorrowedFd fd) {
  // A size of 100 at position 30 leaves 70; a position at or past the end leaves 0. Pipes fail in
  // `lseek` and also give 0. The answer is only a hint for reserving, since the file may grow or
  // shrink before it is read.
  struct stat st;
  if (::fstat(fd.as_raw_fd(), &st) != 0) return 0;
  const off_t pos = ::lseek(fd.as_raw_fd(), 0, SEEK_CUR);
  if (pos < 0 || st.st_size <= pos) return 0;
  return static_cast<usize>(st.st_size - pos);
}

io::Result<void> reserve(Vec<u8>& buf, usize additional) {
  // `try_reserve` reports a failed allocation as a value, so a huge file size becomes an
  // `OutOfMemory` error for the caller.
  if (buf.try_reserve(additional).is_err()) return Err(io::Error(io::ErrorKind::OutOfMemory));
  return Ok();
}

}  // namespace

io::Result<i32> OpenOptions::access_mode() const {
  // `append_` is tested first because it implies writing: append alone and append with write both
  // give `O_WRONLY | O_APPEND`, and adding read gives `O_RDWR | O_APPEND`.
  if (append_) return Ok((read_ ? O_RDWR : O_WRONLY) | O_APPEND);
  if (read_ && write_) return Ok(O_RDWR);
  if (write_) return Ok(O_WRONLY);
  if (read_) return Ok(O_RDONLY);
  return Err(einval());
}

io::Result<i32> OpenOptions::creation_mode() const {
  // POSIX leaves `O_TRUNC` without write access undefined, so the combination is turned away here.
  if (!write_ && !append_ && (truncate_ || create_ || create_new_)) return Err(einval());
  if (append_ && truncate_ && !create_new_) return Err(einval());
  // `O_EXCL` makes the open fail if the name exists, so there is never old content to cut. That is
  // why `create_` and `truncate_` are ignored here, and why the check above lets append with
  // truncate through in this case.
  if (create_new_) return Ok(O_CREAT | O_EXCL);
  return Ok((create_ ? O_CREAT : 0) | (truncate_ ? O_TRUNC : 0));
}

io::Result<File> OpenOptions::open_c(core::ffi::CStr path) const {
  // `O_CLOEXEC` is set in the `open` itself, so no other thread can fork and exec between the open
  // and a later `fcntl`. The access bits are a number, not separate flags: a custom `O_WRONLY` (1)
  // mixed into `O_RDWR` (2) would give 3, hence the mask.
  const i32 flags = O_CLOEXEC | QUON_TRY(access_mode()) | QUON_TRY(creation_mode()) |
                    (custom_flags_ & ~O_ACCMODE);
  const int fd =
      QUON_TRY(cvt_r([&] { return ::open(path.as_ptr(), flags, static_cast<mode_t>(mode_)); }));
  // `from_raw_fd` panics on -1, which `cvt_r` has turned into an error by now.
  return Ok(File::from_raw_fd(fd));
}

io::Result<void> File::sync_all() const {
  QUON_TRY(cvt_r([&] { return ::fsync(as_raw_fd()); }));
  return Ok();
}

io::Result<void> File::sync_data() const {
  QUON_TRY(cvt_r([&] { return ::fdatasync(as_raw_fd()); }));
  return Ok();
}

io::Result<void> File::set_len(u64 size) const {
  // The check has to come before the cast below: 2^63 would become a negative `off_t`.
  if (size > static_cast<u64>(INT64_MAX))
    return Err(io::Error::make(io::ErrorKind::InvalidInput, TryFromIntErrorObject()));
  QUON_TRY(cvt_r([&] { return ::ftruncate(as_raw_fd(), static_cast<off_t>(size)); }));
  return Ok();
}

// Going through `stat_at` rather than `fstat` also brings the birth time where `statx` supplies
// it.
io::Result<FileAttr> File::metadata() const { return stat_at(as_raw_fd(), "", AT_EMPTY_PATH); }

io::Result<void> File::set_permissions(FilePermissions perm) const {
  QUON_TRY(cvt_r([&] { return ::fchmod(as_raw_fd(), static_cast<mode_t>(perm.mode())); }));
  return Ok();
}

io::Result<void> File::set_times(const FileTimes& times) const {
  auto to_timespec = [](Option<SystemTime> t) {
    // `UTIME_OMIT` in the nanoseconds tells the kernel to leave that time alone; the seconds
    // beside it are ignored.
    if (t.is_none()) return timespec{0, UTIME_OMIT};
    const Timespec s = t.unwrap_unchecked().as_inner();
    return timespec{static_cast<time_t>(s.tv_sec()), static_cast<long>(s.tv_nsec())};
  };
  // `futimens` fixes the order: access time first, then modification time.
  const timespec ts[2] = {to_timespec(times.accessed()), to_timespec(times.modified())};
  QUON_TRY(cvt(::futimens(as_raw_fd(), ts)));
  return Ok();
}

io::Result<void> File::fchown(Option<u32> uid, Option<u32> gid) const {
  // `UINT32_MAX` is -1 as an id, which `fchown` takes as "leave unchanged". Passing that number as
  // a present id therefore has the same effect as passing none.
  QUON_TRY(cvt(::fchown(as_raw_fd(), uid.unwrap_or(UINT32_MAX), gid.unwrap_or(UINT32_MAX))));
  return Ok();
}

io::Result<usize> File::read_to_end(Vec<u8>& buf) const {
  QUON_TRY(reserve(buf, remaining_size(as_fd())));
  FileDesc& desc = const_cast<FileDesc&>(fd_);  // reads change no state of the wrapper
  return io::default_read_to_end(desc, buf);
}

io::Result<usize> File::read_to_string(String& buf) const {
  // Only the capacity is changed through this view of the string's bytes; its text stays as it was
  // if the reservation fails.
  Vec<u8>& bytes = buf.as_mut_vec();
  QUON_TRY(reserve(bytes, remaining_size(as_fd())));
  FileDesc& desc = const_cast<FileDesc&>(fd_);
  return io::append_to_string(buf, [&](Vec<u8>& b) { return io::default_read_to_end(desc, b); });
}

io::Result<u64> File::seek(io::SeekFrom pos) const {
  int whence = SEEK_SET;
  // This offset counts only for a seek from the start; the next two lines replace it together with
  // `whence` for the other tags.
  off_t offset = static_cast<off_t>(pos.start_offset());
  if (pos.tag() == io::SeekFrom::Tag::End) whence = SEEK_END, offset = pos.offset();
  if (pos.tag() == io::SeekFrom::Tag::Current) whence = SEEK_CUR, offset = pos.offset();
  // `lseek` answers with the new position from the start whatever `whence` was: `End(-10)` on a
  // file of 100 bytes gives 90.
  const off_t r = QUON_TRY(cvt(::lseek(as_raw_fd(), offset, whence)));
  return Ok(static_cast<u64>(r));
}

}  // namespace quon::std::sys::unix::fs

namespace quon::core::fmt {

namespace fs = ::quon::std::sys::unix::fs;
namespace ffi = ::quon::std::ffi;

namespace {
// The inner record of the nested debug form. It needs a type of its own, since formatting the
// `OpenOptions` again from within its own form would never end.
struct OpenOptionsRecord {
  const fs::OpenOptions* o;
};
}  // namespace

template <>
struct Debug<OpenOptionsRecord> {
  static Result fmt(const OpenOptionsRecord& r, Formatter& f) {
    const fs::OpenOptions& o = *r.o;
    return f.debug_struct("OpenOptions")
        .field("read", o.get_read())
        .field("write", o.get_write())
        .field("append", o.get_append())
        .field("truncate", o.get_truncate())
        .field("create", o.get_create())
        .field("create_new", o.get_create_new())
        .field("custom_flags", o.get_custom_flags())
        .field("mode", o.get_mode())
        .finish();
  }
};

Result Debug<fs::OpenOptions>::fmt(const fs::OpenOptions& o, Formatter& f) {
  return f.debug_tuple_field1_finish("OpenOptions", OpenOptionsRecord{&o});
}

Result Debug<fs::File>::fmt(const fs::File& file, Formatter& f) {
  const int fd = file.as_raw_fd();
  builders::DebugStruct b = f.debug_struct("File");
  b.field("fd", fd);
  // The prefix takes 14 bytes, an `int` at most 11 and the terminator 1, so 26 of the 32 are
  // enough.
  char link[32];
  ::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ::quon::std::io::Result<fs::PathBuf> path =
      fs::read_link(ffi::OsStr::from_bytes(::quon::core::ffi::CStr::from_ptr(link).to_bytes()));
  // Pipes and sockets read as "pipe:[...]": only an absolute path names a file.
  if (path.is_ok()) {
    const fs::PathBuf& p = path.unwrap_unchecked();
    if (p.as_path().is_absolute()) b.field("path", p);
  }
  const int mode = ::fcntl(fd, F_GETFL);
  if (mode != -1) {
    // The access mode is compared as a whole after masking, because `O_RDONLY` is 0 on Linux and
    // cannot be tested as a bit. A value outside the three adds neither field.
    switch (mode & O_ACCMODE) {
      case O_RDONLY: b.field("read", true).field("write", false); break;
      case O_WRONLY: b.field("read", false).field("write", true); break;
      case O_RDWR: b.field("read", true).field("write", true); break;
      default: break;
    }
  }
  return b.finish();
}

}  // namespace quon::core::fmt

#pragma pop_macro("unix")
