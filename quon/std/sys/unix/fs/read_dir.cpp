/*
 * Lists a directory one record at a time. Opening puts the stream and the path it was opened by in
 * one shared block, and each entry takes its own count on that block, so a later metadata lookup
 * still has an open descriptor to resolve the name against. The file type comes from the record
 * when it names a known one, and costs a lookup of the name otherwise.
 */
#include "quon/std/sys/unix/fs/read_dir.hpp"

#include <fcntl.h>

#include "quon/std/sys/common/small_c_string.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fs {

namespace {

// The file-type bits a listing's `d_type` stands for; 0 when it does not say.
u32 mode_of_d_type(u8 type) {
  switch (type) {
    case DT_FIFO: return 0010000;
    case DT_CHR: return 0020000;
    case DT_DIR: return 0040000;
    case DT_BLK: return 0060000;
    case DT_REG: return 0100000;
    case DT_LNK: return 0120000;
    case DT_SOCK: return 0140000;
    default: return 0;
  }
}

}  // namespace

io::Result<ReadDir> read_dir(path::Path path) {
  Dir dir = QUON_TRY(common::small_c_string::run_path_with_cstr(
      path.as_os_str(), [](core::ffi::CStr p) { return Dir::open(p); }));
  path::PathBuf root = path::PathBuf::from(path);
  return Ok(ReadDir(
      alloc::sync::Arc<InnerReadDir>::make(InnerReadDir{::std::move(dir), ::std::move(root)})));
}

Option<io::Result<DirEntry>> ReadDir::next() {
  if (end_of_stream_) return None;
  // Only this handle advances the stream; entries only use its descriptor.
  io::Result<const dirent*> r = inner_->dirp.next();
  if (r.is_err()) {
    // Set before the error is handed out, so the next call returns `None` without reading the
    // failed stream again.
    end_of_stream_ = true;
    return Some(io::Result<DirEntry>(Err(::std::move(r).unwrap_err_unchecked())));
  }
  const dirent* e = r.unwrap_unchecked();
  if (e == nullptr) {
    end_of_stream_ = true;
    return None;
  }
  const usize len = __builtin_strlen(e->d_name);
  ffi::OsStr name = ffi::OsStr::from_bytes(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(e->d_name), len));
  return Some(io::Result<DirEntry>(
      Ok(DirEntry(inner_.clone(), e->d_ino, e->d_type, ffi::BoxedOsStr::from(name)))));
}

io::Result<FileAttr> DirEntry::metadata() const {
  return common::small_c_string::run_path_with_cstr(file_name_ref(), [this](core::ffi::CStr name) {
    return stat_at(dir_->dirp.fd(), name.as_ptr(), AT_SYMLINK_NOFOLLOW);
  });
}

io::Result<FileType> DirEntry::file_type() const {
  const u32 mode = mode_of_d_type(type_);
  // `DT_DIR` maps to 0040000 and is answered here; `DT_UNKNOWN` maps to 0 and goes on to
  // `metadata`, which fails if the name has since been removed.
  if (mode != 0) return Ok(FileType(mode));
  const FileAttr attr = QUON_TRY(metadata());
  return Ok(attr.file_type());
}

}  // namespace quon::std::sys::unix::fs

#pragma pop_macro("unix")
