// A read-only private mapping of a whole file, unmapped when destroyed.
#pragma once

#include <utility>

#include "quon/core/slice/slice.hpp"
#include "quon/std/backtrace_impl/symbolize/bytes.hpp"

namespace quon::std::backtrace_impl::symbolize {

class Mmap {
 public:
  // The file at `path` mapped whole; `None` when it cannot be opened,
  // is empty or cannot be mapped.
  QUON_EXPORT static Option<Mmap> open(Slice<const u8> path);

  Mmap(Mmap&& other) : ptr_(other.ptr_), len_(other.len_) { other.ptr_ = nullptr; }
  Mmap& operator=(Mmap&& other) {
    ::std::swap(ptr_, other.ptr_);
    ::std::swap(len_, other.len_);
    return *this;
  }
  QUON_EXPORT ~Mmap();

  Bytes bytes() const { return Bytes{static_cast<const u8*>(ptr_), len_}; }

 private:
  Mmap(void* ptr, usize len) : ptr_(ptr), len_(len) {}
  void* ptr_;
  usize len_;
};

}  // namespace quon::std::backtrace_impl::symbolize
