// Bytes placed against an inaccessible page, so that a read past the end (or
// before the start) of a span faults even without AddressSanitizer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

class GuardedMemory {
 public:
  GuardedMemory() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char*>(p);
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + 2 * page_, page_, PROT_NONE);
  }
  ~GuardedMemory() { munmap(base_, 3 * page_); }
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  // A copy of `bytes` ending where the guard page starts.
  const unsigned char* at_end(std::string_view bytes) {
    unsigned char* p = base_ + 2 * page_ - bytes.size();
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }
  // A copy of `bytes` starting right after the leading guard page.
  const unsigned char* at_start(std::string_view bytes) {
    unsigned char* p = base_ + page_;
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }

 private:
  size_t page_;
  unsigned char* base_;
};
