/*
 * Creates and tears down heap-allocated POSIX mutexes. `init` returns a ready mutex or, when a
 * call fails, frees the memory before reporting the error. `cancel_init` and `destroy` both end in
 * `free_mutex`, which only gives the memory back, so they destroy the POSIX object first.
 */
#include "quon/std/sys/unix/locks/pthread_mutex.hpp"

#include <memory>

#include "quon/alloc/alloc.hpp"
#include "quon/std/sys/unix/locks/cvt.hpp"

namespace quon::std::sys::unix::locks {

namespace {

using core::alloc::Layout;

constexpr Layout LAYOUT = Layout::of<AllocatedMutex>();

void free_mutex(AllocatedMutex* m) {
  ::std::destroy_at(m);
  alloc::alloc::dealloc(m, LAYOUT);
}

}  // namespace

AllocatedMutex* AllocatedMutex::init() {
  void* p = alloc::alloc::alloc(LAYOUT);
  if (p == nullptr) alloc::alloc::handle_alloc_error(LAYOUT);
  auto* m = ::new (p) AllocatedMutex{PTHREAD_MUTEX_INITIALIZER};
  auto check = [m](int r, Location loc) {
    if (r == 0) return;
    free_mutex(m);
    os_error_failed(r, loc);
  };

  // A normal mutex: relocking deadlocks rather than reporting or recursing.
  pthread_mutexattr_t attr;
  check(pthread_mutexattr_init(&attr), {});
  int settype = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_NORMAL);
  int init = settype == 0 ? pthread_mutex_init(&m->inner, &attr) : 0;
  (void)pthread_mutexattr_destroy(&attr);
  // Checked only after the attribute object is destroyed, so a failure does not leak it. A failed
  // settype skips the init and leaves `init` at 0.
  check(settype, {});
  check(init, {});
  return m;
}

void AllocatedMutex::cancel_init(AllocatedMutex* m) {
  (void)pthread_mutex_destroy(&m->inner);
  free_mutex(m);
}

void AllocatedMutex::destroy(AllocatedMutex* m) {
  // Destroying a locked POSIX mutex is undefined; leaking it is not.
  if (pthread_mutex_trylock(&m->inner) != 0) return;
  (void)pthread_mutex_unlock(&m->inner);
  (void)pthread_mutex_destroy(&m->inner);
  free_mutex(m);
}

}  // namespace quon::std::sys::unix::locks
