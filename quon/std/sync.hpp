// `std::sync`: locks, condition variables, barriers, one-time
// initialisation and channels (`mpsc`, over the engine `mpmc`).
//
//     constinit Mutex<u64> hits(0);
//     *hits.lock().unwrap() += 1;
//     constinit OnceLock<String> name;
//     const String& n = name.get_or_init([] { return String::from("quon"); });
//
// Every lock and once-cell here can be a compile-time constant: nothing is
// allocated until first use.
#pragma once

#include "quon/std/sync/barrier.hpp"
#include "quon/std/sync/condvar.hpp"
#include "quon/std/sync/lazy_lock.hpp"
#include "quon/std/sync/mpmc.hpp"
#include "quon/std/sync/mpsc.hpp"
#include "quon/std/sync/mutex.hpp"
#include "quon/std/sync/once.hpp"
#include "quon/std/sync/once_lock.hpp"
#include "quon/std/sync/poison.hpp"
#include "quon/std/sync/remutex.hpp"
#include "quon/std/sync/rwlock.hpp"
