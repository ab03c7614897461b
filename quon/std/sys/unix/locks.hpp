// `std::sys::unix::locks`: the primitives under the locks of `std::sync`.
#pragma once

#include "quon/std/sys/unix/locks/futex_condvar.hpp"
#include "quon/std/sys/unix/locks/futex_mutex.hpp"
#include "quon/std/sys/unix/locks/futex_rwlock.hpp"
