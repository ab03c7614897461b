#include "quon/std/sys/unix/darwin/tlv.hpp"

#include "quon/std/sys_common/rtabort.hpp"

// The C library's per-thread exit list: the functions run at thread exit,
// and for the main thread in `exit`, newest first. `dso` keeps the library
// loaded while functions of it are pending.
extern "C" int __cxa_thread_atexit_impl(void (*func)(void*), void* arg, void* dso);
extern "C" void* __dso_handle;

namespace quon::std::sys::unix::darwin {

void _tlv_atexit(void (*func)(void*), void* arg) {
  if (__cxa_thread_atexit_impl(func, arg, &__dso_handle) != 0) {
    // Only allocation fails; destructors that cannot run would be lost.
    sys_common::rtabort("out of memory registering a thread exit function");
  }
}

}  // namespace quon::std::sys::unix::darwin
