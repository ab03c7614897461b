#include "quon/std/sys/unix/darwin/pthread.hpp"

#include <string.h>

namespace quon::std::sys::unix::darwin {

namespace {

struct Stack {
  void* lowest;
  usize size;
};

// For the main thread the C library reads the stack's mapping and its limit.
Stack stack_of(pthread_t thread) {
  pthread_attr_t attr;
  if (::pthread_getattr_np(thread, &attr) != 0) return {nullptr, 0};
  Stack stack{nullptr, 0};
  size_t size = 0;
  if (::pthread_attr_getstack(&attr, &stack.lowest, &size) == 0) stack.size = size;
  (void)::pthread_attr_destroy(&attr);
  return stack;
}

}  // namespace

void* pthread_get_stackaddr_np(pthread_t thread) {
  Stack stack = stack_of(thread);
  if (stack.lowest == nullptr) return nullptr;
  return static_cast<char*>(stack.lowest) + stack.size;
}

usize pthread_get_stacksize_np(pthread_t thread) { return stack_of(thread).size; }

int pthread_setname_np(const char* name) {
  // Linux refuses names longer than 15 bytes where macOS cuts them.
  char kept[16] = {};
  ::strncpy(kept, name, sizeof kept - 1);
  return ::pthread_setname_np(::pthread_self(), kept);
}

}  // namespace quon::std::sys::unix::darwin
