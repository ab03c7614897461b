#include "quon/std/backtrace_impl/symbolize/mmap.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quon/alloc/vec.hpp"

namespace quon::std::backtrace_impl::symbolize {

Option<Mmap> Mmap::open(Slice<const u8> path) {
  Vec<u8> c_path = Vec<u8>::with_capacity(path.len() + 1);
  c_path.extend_from_slice(path);
  c_path.push(0);
  if (::memchr(path.as_ptr(), 0, path.len()) != nullptr) return None;
  int fd = ::open(reinterpret_cast<const char*>(c_path.as_ptr()), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return None;
  struct stat st;
  void* ptr = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    ptr = ::mmap(nullptr, static_cast<usize>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (ptr == MAP_FAILED) return None;
  return Some(Mmap(ptr, static_cast<usize>(st.st_size)));
}

Mmap::~Mmap() {
  if (ptr_ != nullptr) ::munmap(ptr_, len_);
}

}  // namespace quon::std::backtrace_impl::symbolize
