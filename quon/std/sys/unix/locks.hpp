// `std::sys::unix::locks`: the lazily allocated POSIX primitives under the
// locks of `std::sync`.
#pragma once

#include "quon/std/sys/unix/locks/pthread_condvar.hpp"
#include "quon/std/sys/unix/locks/pthread_mutex.hpp"
#include "quon/std/sys/unix/locks/pthread_rwlock.hpp"
