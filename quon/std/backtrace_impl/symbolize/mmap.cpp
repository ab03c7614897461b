/*
 * Maps a whole regular file read-only and unmaps it on destruction.
 */
#include "quon/std/backtrace_impl/symbolize/mmap.hpp"

#include <sys/mman.h>

#include "quon/std/fs.hpp"

namespace quon::std::backtrace_impl::symbolize {

Option<Mmap> Mmap::open(Slice<const u8> path) {
  io::Result<fs::File> file = fs::File::open(ffi::OsStr::from_bytes(path));
  if (file.is_err()) return None;
  const fs::File& opened = file.unwrap_unchecked();
  io::Result<fs::Metadata> meta = opened.metadata();
  // `mmap` refuses a zero length, and the length mapped comes from this metadata, so anything but
  // a non-empty regular file stops here.
  if (meta.is_err() || !meta.unwrap_unchecked().is_file() || meta.unwrap_unchecked().len() == 0)
    return None;
  const auto len = static_cast<usize>(meta.unwrap_unchecked().len());
  // The mapping outlives the descriptor, which closes with `file`.
  void* ptr = ::mmap(nullptr, len, PROT_READ, MAP_PRIVATE, opened.as_raw_fd(), 0);
  if (ptr == MAP_FAILED) return None;
  return Some(Mmap(ptr, len));
}

Mmap::~Mmap() {
  // A moved-from mapping holds null and has nothing to release.
  if (ptr_ != nullptr) ::munmap(ptr_, len_);
}

}  // namespace quon::std::backtrace_impl::symbolize
