// Part of quon/std/sys/unix/fs.hpp.
//
// What `stat` says about a file: `FileAttr` (the public `Metadata`), its
// `FileType` and `FilePermissions` (the public `Permissions`), and
// `FileTimes` to set.
//
//     #include "quon/std/sys/unix/fs/ops.hpp"
//     FileAttr a = QUON_TRY(fs::metadata("/tmp"));
//     if (a.is_file() && a.permissions().readonly()) use(a);
//     io::Result<SystemTime> born = a.created();   // `Unsupported` where the file system keeps none
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/sys/unix/time.hpp"
#include "quon/std/time.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

using std::time::SystemTime;
using time::Timespec;

inline constexpr u32 S_IFMT_BITS = 0170000;

// The file-type bits of a mode; two types are equal when those bits are.
class FileType {
 public:
  constexpr explicit FileType(u32 mode) : mode_(mode) {}
  constexpr bool is(u32 type_bits) const { return (mode_ & S_IFMT_BITS) == type_bits; }
  constexpr bool is_dir() const { return is(0040000); }
  constexpr bool is_file() const { return is(0100000); }
  constexpr bool is_symlink() const { return is(0120000); }
  constexpr bool is_block_device() const { return is(0060000); }
  constexpr bool is_char_device() const { return is(0020000); }
  constexpr bool is_fifo() const { return is(0010000); }
  constexpr bool is_socket() const { return is(0140000); }
  // The mode as it came, type bits included.
  constexpr u32 mode() const { return mode_; }
  constexpr bool operator==(const FileType& other) const {
    return (mode_ & S_IFMT_BITS) == (other.mode_ & S_IFMT_BITS);
  }

 private:
  u32 mode_;
};

// A mode as it came (type bits included); `readonly` looks at the write bits.
class FilePermissions {
 public:
  static constexpr FilePermissions from_mode(u32 mode) { return FilePermissions(mode); }
  constexpr bool readonly() const { return (mode_ & 0222) == 0; }
  // Clears all three write bits, or sets all three.
  constexpr void set_readonly(bool readonly) {
    mode_ = readonly ? mode_ & ~u32(0222) : mode_ | 0222;
  }
  constexpr u32 mode() const { return mode_; }
  constexpr void set_mode(u32 mode) { mode_ = mode; }
  constexpr bool operator==(const FilePermissions&) const = default;

 private:
  constexpr explicit FilePermissions(u32 mode) : mode_(mode) {}
  u32 mode_;
};

// The times `File::set_times` sets; an absent one is left as it is.
class FileTimes {
 public:
  constexpr FileTimes() = default;
  FileTimes& set_accessed(SystemTime t) {
    accessed_ = Some(t);
    return *this;
  }
  FileTimes& set_modified(SystemTime t) {
    modified_ = Some(t);
    return *this;
  }
  Option<SystemTime> accessed() const { return accessed_; }
  Option<SystemTime> modified() const { return modified_; }

 private:
  Option<SystemTime> accessed_;
  Option<SystemTime> modified_;
};

// One `statx` (or `fstatat`) record, with Linux's field widths.
class FileAttr {
 public:
  struct Raw {
    u64 dev = 0, ino = 0, nlink = 0, rdev = 0;
    u32 mode = 0, uid = 0, gid = 0;
    i64 size = 0, blksize = 0, blocks = 0;
    Timespec atime = Timespec::zero(), mtime = Timespec::zero(), ctime = Timespec::zero();
    // Absent where the file system or the call keeps no birth time.
    Option<Timespec> btime;
  };
  explicit FileAttr(const Raw& raw) : raw_(raw) {}

  FileType file_type() const { return FileType(raw_.mode); }
  bool is_dir() const { return file_type().is_dir(); }
  bool is_file() const { return file_type().is_file(); }
  bool is_symlink() const { return file_type().is_symlink(); }
  u64 len() const { return static_cast<u64>(raw_.size); }
  FilePermissions permissions() const { return FilePermissions::from_mode(raw_.mode); }
  io::Result<SystemTime> modified() const { return Ok(SystemTime::from_inner(raw_.mtime)); }
  io::Result<SystemTime> accessed() const { return Ok(SystemTime::from_inner(raw_.atime)); }
  // Fails with kind `Unsupported` when no birth time was recorded.
  QUON_EXPORT io::Result<SystemTime> created() const;

  // The raw fields.
  u64 dev() const { return raw_.dev; }
  u64 ino() const { return raw_.ino; }
  u32 mode() const { return raw_.mode; }
  u64 nlink() const { return raw_.nlink; }
  u32 uid() const { return raw_.uid; }
  u32 gid() const { return raw_.gid; }
  u64 rdev() const { return raw_.rdev; }
  i64 size() const { return raw_.size; }
  i64 atime() const { return raw_.atime.tv_sec(); }
  i64 atime_nsec() const { return raw_.atime.tv_nsec(); }
  i64 mtime() const { return raw_.mtime.tv_sec(); }
  i64 mtime_nsec() const { return raw_.mtime.tv_nsec(); }
  i64 ctime() const { return raw_.ctime.tv_sec(); }
  i64 ctime_nsec() const { return raw_.ctime.tv_nsec(); }
  i64 blksize() const { return raw_.blksize; }
  i64 blocks() const { return raw_.blocks; }
  const Raw& as_raw() const { return raw_; }

 private:
  Raw raw_;
};

// `statx` of `path` relative to `dirfd` with the `AT_*` `flags`
// (`AT_EMPTY_PATH` with "" for the descriptor itself), or `fstatat` where
// `statx` is refused.
QUON_EXPORT io::Result<FileAttr> stat_at(i32 dirfd, const char* path, i32 flags);

}  // namespace quon::std::sys::unix::fs

namespace quon::core::fmt {
// "FileType(FileType { mode: 33188 })"
template <>
struct Debug<::quon::std::sys::unix::fs::FileType> {
  QUON_EXPORT static Result fmt(const ::quon::std::sys::unix::fs::FileType& t, Formatter& f);
};
// "Permissions(FilePermissions { mode: 33188 })"
template <>
struct Debug<::quon::std::sys::unix::fs::FilePermissions> {
  QUON_EXPORT static Result fmt(const ::quon::std::sys::unix::fs::FilePermissions& p, Formatter& f);
};
// "FileTimes(FileTimes { accessed: None, modified: Some(SystemTime { .. }) })"
template <>
struct Debug<::quon::std::sys::unix::fs::FileTimes> {
  QUON_EXPORT static Result fmt(const ::quon::std::sys::unix::fs::FileTimes& t, Formatter& f);
};
// "Metadata { file_type: .., is_dir: .., is_file: .., permissions: ..,
// modified: Ok(..), accessed: Ok(..), created: Ok(..), .. }"
template <>
struct Debug<::quon::std::sys::unix::fs::FileAttr> {
  QUON_EXPORT static Result fmt(const ::quon::std::sys::unix::fs::FileAttr& a, Formatter& f);
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
