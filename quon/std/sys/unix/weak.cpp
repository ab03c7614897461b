/*
 * Resolves a C symbol at run time and caches the outcome for later callers.
 */
#include "quon/std/sys/unix/weak.hpp"

#include <dlfcn.h>

namespace quon::std::sys::unix::weak {

usize dlsym_weak_initialize(const char* name, usize len, ::std::atomic<usize>& slot) {
  usize addr = 0;
  // The first NUL must be the last byte; `dlsym` would otherwise look up a truncated name.
  if (len != 0 && __builtin_memchr(name, 0, len) == name + len - 1)
    addr = reinterpret_cast<usize>(::dlsym(RTLD_DEFAULT, name));
  slot.store(addr, ::std::memory_order_release);
  return addr;
}

}  // namespace quon::std::sys::unix::weak
