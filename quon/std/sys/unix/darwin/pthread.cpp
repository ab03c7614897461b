#include "quon/std/sys/unix/darwin/pthread.hpp"

#include <string.h>

namespace quon::std::sys::unix::darwin {

int pthread_setname_np(const char* name) {
  // Linux refuses names longer than 15 bytes where macOS cuts them.
  char kept[16] = {};
  ::strncpy(kept, name, sizeof kept - 1);
  return ::pthread_setname_np(::pthread_self(), kept);
}

}  // namespace quon::std::sys::unix::darwin
