/*
 * Fetches file metadata with `statx`, falling back to `fstatat`, and converts either record into
 * the same `FileAttr`. The choice is kept in one process-wide flag: the first call to find `statx`
 * refused clears it, and later calls go directly to the fallback. Only the `statx` route can carry
 * a birth time, so `created` fails for attributes that came by the other. The rest builds the
 * nested debug forms out of small private records.
 */
#include "quon/std/sys/unix/fs/file_attr.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>

#include "quon/std/io/error/constants.hpp"
#include "quon/std/sys/unix/cvt.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

namespace {

// Cleared once `statx` turns out to be refused (an old kernel, a sandbox).
constinit ::std::atomic<bool> HAS_STATX{true};

Timespec from_statx(const struct statx_timestamp& t) { return Timespec::make(t.tv_sec, t.tv_nsec); }

// Every field named once, so nothing is zeroed first (a per-call cost).
FileAttr from_statx(const struct statx& s) {
  // `statx` splits device numbers into major and minor; `makedev` joins them so that they compare
  // equal to those from `stat`. The kernel sets `STATX_BTIME` in `stx_mask` only when it filled
  // the birth time; without that test a missing one would read as 1970.
  return FileAttr(FileAttr::Raw{
      .dev = ::makedev(s.stx_dev_major, s.stx_dev_minor),
      .ino = s.stx_ino,
      .nlink = s.stx_nlink,
      .rdev = ::makedev(s.stx_rdev_major, s.stx_rdev_minor),
      .mode = s.stx_mode,
      .uid = s.stx_uid,
      .gid = s.stx_gid,
      .size = static_cast<i64>(s.stx_size),
      .blksize = s.stx_blksize,
      .blocks = static_cast<i64>(s.stx_blocks),
      .atime = from_statx(s.stx_atime),
      .mtime = from_statx(s.stx_mtime),
      .ctime = from_statx(s.stx_ctime),
      .btime = s.stx_mask & STATX_BTIME ? Option<Timespec>(Some(from_statx(s.stx_btime))) : None,
  });
}

FileAttr from_stat(const struct stat& s) {
  // The default leaves `btime` absent, and it stays so because Linux's `struct stat` has no birth
  // time.
  FileAttr::Raw r;
  r.dev = s.st_dev;
  r.rdev = s.st_rdev;
  r.ino = s.st_ino;
  r.nlink = s.st_nlink;
  r.mode = s.st_mode;
  r.uid = s.st_uid;
  r.gid = s.st_gid;
  r.size = s.st_size;
  r.blksize = s.st_blksize;
  r.blocks = s.st_blocks;
  r.atime = Timespec::make(s.st_atim.tv_sec, s.st_atim.tv_nsec);
  r.mtime = Timespec::make(s.st_mtim.tv_sec, s.st_mtim.tv_nsec);
  r.ctime = Timespec::make(s.st_ctim.tv_sec, s.st_ctim.tv_nsec);
  return FileAttr(r);
}

// After `ENOSYS` or `EPERM`: whether `statx` itself is refused. A working
// `statx` asked about the empty path answers `ENOENT`, so a real `EPERM`
// stays an error.
bool statx_refused(int err) {
  // `ENOSYS` can only mean the call is missing, but `EPERM` may come from a sandbox filter or from
  // the file itself, so that one needs the probe below.
  if (err == ENOSYS) return true;
  if (err != EPERM) return false;
  struct statx probe;
  return ::statx(AT_FDCWD, "", 0, STATX_BASIC_STATS, &probe) == -1 && errno != ENOENT;
}

}  // namespace

io::Result<FileAttr> stat_at(i32 dirfd, const char* path, i32 flags) {
  // Relaxed order is enough: the flag guards no other data, and threads that race here at worst
  // each find the refusal and store the same `false`.
  if (QUON_LIKELY(HAS_STATX.load(::std::memory_order_relaxed))) {
    struct statx s;
    if (::statx(dirfd, path, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &s) ==
        0)
      return Ok(from_statx(s));
    // Saved at once, because the probe in `statx_refused` makes another system call that may
    // overwrite `errno`.
    const int err = errno;
    if (!statx_refused(err)) return Err(io::Error::from_raw_os_error(err));
    HAS_STATX.store(false, ::std::memory_order_relaxed);
  }
  // Reached with the flag already cleared or just cleared above, so the call that discovers the
  // refusal still gets its answer.
  struct stat s = {};
  QUON_TRY(cvt(::fstatat(dirfd, path, &s, flags)));
  return Ok(from_stat(s));
}

io::Result<SystemTime> FileAttr::created() const {
  // This test is what permits `unwrap_unchecked` below.
  if (raw_.btime.is_none())
    return Err(io::Error::from_static_message(io::error::constants::NO_CREATION_TIME));
  return Ok(SystemTime::from_inner(raw_.btime.unwrap_unchecked()));
}

}  // namespace quon::std::sys::unix::fs

namespace {
// The platform record inside a public Debug form: `Name { mode: 420 }`.
struct ModeRecord {
  // The inner name is a field so that one record serves both forms: `FileType` repeats its name,
  // while `Permissions` wraps `FilePermissions`. The mode prints in decimal with its type bits, so
  // a regular file with 0644 shows 32768 + 420 = 33188.
  quon::Str name;
  quon::u32 mode;
};
}  // namespace

namespace quon::core::fmt {

namespace fs = ::quon::std::sys::unix::fs;

template <>
struct Debug<ModeRecord> {
  static Result fmt(const ModeRecord& r, Formatter& f) {
    return f.debug_struct_field1_finish(r.name, "mode", r.mode);
  }
};

Result Debug<fs::FileType>::fmt(const fs::FileType& t, Formatter& f) {
  return f.debug_tuple_field1_finish("FileType", ModeRecord{"FileType", t.mode()});
}

Result Debug<fs::FilePermissions>::fmt(const fs::FilePermissions& p, Formatter& f) {
  return f.debug_tuple_field1_finish("Permissions", ModeRecord{"FilePermissions", p.mode()});
}

namespace {
// Borrows the times for the length of one `fmt` call, and as a separate type keeps the inner form
// from calling the outer one again.
struct TimesRecord {
  const fs::FileTimes* times;
};
}  // namespace

template <>
struct Debug<TimesRecord> {
  static Result fmt(const TimesRecord& r, Formatter& f) {
    return f.debug_struct_field2_finish("FileTimes", "accessed", r.times->accessed(), "modified",
                                        r.times->modified());
  }
};

Result Debug<fs::FileTimes>::fmt(const fs::FileTimes& t, Formatter& f) {
  return f.debug_tuple_field1_finish("FileTimes", TimesRecord{&t});
}

Result Debug<fs::FileAttr>::fmt(const fs::FileAttr& a, Formatter& f) {
  // The three times are printed as `Result` values, so a missing birth time shows up as an error
  // inside the output and does not stop the formatting. The open ending marks that fields such as
  // the size and owner are left out.
  return f.debug_struct("Metadata")
      .field("file_type", a.file_type())
      .field("is_dir", a.is_dir())
      .field("is_file", a.is_file())
      .field("permissions", a.permissions())
      .field("modified", a.modified())
      .field("accessed", a.accessed())
      .field("created", a.created())
      .finish_non_exhaustive();
}

}  // namespace quon::core::fmt

#pragma pop_macro("unix")
