// Part of quon/std/sys/unix/fs.hpp.
//
// `File`: an open file, owning one descriptor.
//
//     #include "quon/std/io.hpp"
//     File f = QUON_TRY(File::create("/tmp/quon-example.txt"));
//     QUON_TRY(f.write_all(Str("hello").as_bytes()));
//     QUON_TRY(f.sync_all());
//     const File& shared = f;          // reads, writes and seeks work here too
//     u64 end = QUON_TRY(shared.seek(io::SeekFrom::End(0)));
//     io::BufReader<FileRef> in(shared.by_ref());   // a shared file as a stream
//
// Reads and writes are single calls of at most `READ_LIMIT` bytes; the
// shared-reference forms share the file position, which the kernel orders.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/path.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/seek.hpp"
#include "quon/std/sys/common/small_c_string.hpp"
#include "quon/std/sys/unix/fd.hpp"
#include "quon/std/sys/unix/fs/file_attr.hpp"
#include "quon/std/sys/unix/fs/open_options.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

using fd::FileDesc;

class File;
class FileRef;

// The stream interfaces of `File` and `FileRef`, both served by the `const`
// calls of the file that `Self::shared()` names.
template <class Self>
class FileStreams : public io::Read, public io::Write, public io::Seek {
 public:
  io::Result<usize> read(Slice<u8> buf) override { return file().read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override {
    return file().read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<void> read_buf(io::BorrowedCursor cursor) override { return file().read_buf(cursor); }
  io::Result<usize> read_to_end(Vec<u8>& buf) override { return file().read_to_end(buf); }
  io::Result<usize> read_to_string(String& buf) override { return file().read_to_string(buf); }
  io::Result<usize> write(Slice<const u8> buf) override { return file().write(buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override {
    return file().write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  io::Result<void> flush() override { return Ok(); }
  io::Result<u64> seek(io::SeekFrom pos) override { return file().seek(pos); }

 protected:
  FileStreams() = default;
  FileStreams(const FileStreams&) = default;
  FileStreams& operator=(const FileStreams&) = default;
  ~FileStreams() = default;

 private:
  const File& file() const { return static_cast<const Self&>(*this).shared(); }
};

class File final : public FileStreams<File> {
 public:
  // The stream calls stay visible beside the `const` ones below.
  using FileStreams::read, FileStreams::read_vectored, FileStreams::read_buf,
      FileStreams::read_to_end, FileStreams::read_to_string, FileStreams::write,
      FileStreams::write_vectored, FileStreams::flush, FileStreams::seek;

  explicit File(FileDesc fd) : fd_(::std::move(fd)) {}
  // Takes ownership of `fd`. Panics on -1.
  static File from_raw_fd(fd::RawFd fd, Location loc = {}) {
    return File(FileDesc::from_raw_fd(fd, loc));
  }
  File(File&&) = default;
  File& operator=(File&&) = default;

  // Read-only.
  static io::Result<File> open(path::Path path) { return OpenOptions().read(true).open(path); }
  // Write-only, created or truncated.
  static io::Result<File> create(path::Path path) {
    return OpenOptions().write(true).create(true).truncate(true).open(path);
  }
  // Like `create`, but fails with `AlreadyExists` if the path exists.
  static io::Result<File> create_new(path::Path path) {
    return OpenOptions().read(true).write(true).create_new(true).open(path);
  }
  static OpenOptions options() { return OpenOptions(); }

  // `fsync` and `fdatasync`, retried on `EINTR`.
  QUON_EXPORT io::Result<void> sync_all() const;
  QUON_EXPORT io::Result<void> sync_data() const;
  // Cuts or extends with zeros. A size above the largest signed 64-bit value
  // fails with kind `InvalidInput` ("out of range integral type conversion
  // attempted") and changes nothing.
  QUON_EXPORT io::Result<void> set_len(u64 size) const;
  QUON_EXPORT io::Result<FileAttr> metadata() const;
  io::Result<File> try_clone() const {
    FileDesc copy = QUON_TRY(fd_.duplicate());
    return Ok(File(::std::move(copy)));
  }
  QUON_EXPORT io::Result<void> set_permissions(FilePermissions perm) const;
  QUON_EXPORT io::Result<void> set_times(const FileTimes& times) const;
  io::Result<void> set_modified(SystemTime t) const {
    return set_times(FileTimes().set_modified(t));
  }
  // An absent id leaves that owner unchanged.
  QUON_EXPORT io::Result<void> fchown(Option<u32> uid, Option<u32> gid) const;

  io::Result<usize> read(Slice<u8> buf) const { return fd::read(as_fd(), buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const {
    return fd::read_vectored(as_fd(), bufs);
  }
  io::Result<void> read_buf(io::BorrowedCursor cursor) const {
    return fd::read_buf(as_fd(), cursor);
  }
  // Reserves what is left of the file first.
  QUON_EXPORT io::Result<usize> read_to_end(Vec<u8>& buf) const;
  QUON_EXPORT io::Result<usize> read_to_string(String& buf) const;
  io::Result<usize> write(Slice<const u8> buf) const { return fd::write(as_fd(), buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const {
    return fd::write_vectored(as_fd(), bufs);
  }
  io::Result<void> flush() const { return Ok(); }
  QUON_EXPORT io::Result<u64> seek(io::SeekFrom pos) const;
  io::Result<usize> read_at(Slice<u8> buf, u64 offset) const {
    return fd::read_at(as_fd(), buf, offset);
  }
  io::Result<usize> write_at(Slice<const u8> buf, u64 offset) const {
    return fd::write_at(as_fd(), buf, offset);
  }

  // This file as an `io::Read`, `io::Write` and `io::Seek` value for code
  // that takes streams (`BufReader<FileRef>`, a `Read&`): the same calls as
  // the `const` members above, on the same descriptor and position.
  FileRef by_ref() const;

  fd::RawFd as_raw_fd() const { return fd_.as_raw_fd(); }
  fd::BorrowedFd as_fd() const { return fd_.as_fd(); }
  const FileDesc& as_inner() const { return fd_; }
  FileDesc into_inner() && { return ::std::move(fd_); }
  fd::RawFd into_raw_fd() && { return ::std::move(fd_).into_raw_fd(); }

 private:
  friend class FileStreams<File>;
  const File& shared() const { return *this; }
  FileDesc fd_;
};

// A shared `File` as a stream. Copies are views of the same file, which
// must outlive them.
class FileRef final : public FileStreams<FileRef> {
 public:
  explicit FileRef(const File& file) : file_(&file) {}

  const File& get_ref() const { return *file_; }

 private:
  friend class FileStreams<FileRef>;
  const File& shared() const { return *file_; }
  const File* file_;
};

inline FileRef File::by_ref() const { return FileRef(*this); }

inline io::Result<File> OpenOptions::open(path::Path path) const {
  return common::small_c_string::run_path_with_cstr(
      path.as_os_str(), [this](core::ffi::CStr p) { return open_c(p); });
}

}  // namespace quon::std::sys::unix::fs

namespace quon::core::fmt {
// "File { fd: 3, path: \"/tmp/a\", read: true, write: false }"; the path
// comes from /proc/self/fd and is left out when the descriptor names no file.
template <>
struct Debug<::quon::std::sys::unix::fs::File> {
  QUON_EXPORT static Result fmt(const ::quon::std::sys::unix::fs::File& file, Formatter& f);
};
// The file's own form.
template <>
struct Debug<::quon::std::sys::unix::fs::FileRef> {
  static Result fmt(const ::quon::std::sys::unix::fs::FileRef& r, Formatter& f) {
    return Debug<::quon::std::sys::unix::fs::File>::fmt(r.get_ref(), f);
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
