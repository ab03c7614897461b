// `std::thread`: spawning and joining threads, scoped threads, thread
// handles and ids, the current thread, sleeping, parking and thread-local
// storage.
//
//     JoinHandle<u32> h = std::thread::spawn([] { return 7u; });
//     u32 seven = ::std::move(h).join().unwrap();
//     Thread me = std::thread::current();
//     std::thread::sleep(Duration::from_millis(1));
//     QUON_THREAD_LOCAL(static, RefCell<u32>, COUNT, RefCell<u32>(0));
#pragma once

#include "quon/std/thread/available_parallelism.hpp"
#include "quon/std/thread/builder.hpp"
#include "quon/std/thread/id.hpp"
#include "quon/std/thread/local.hpp"
#include "quon/std/thread/park.hpp"
#include "quon/std/thread/scoped.hpp"
#include "quon/std/thread/sleep.hpp"
#include "quon/std/thread/thread.hpp"
