// A thread that is handed its own join handle and joins itself panics with
// the system's error. (A whole program: the thread can never be joined after.)
#include <atomic>
#include <utility>

#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/sync/mutex.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace thread = quon::std::thread;

namespace {
using Handle = thread::JoinHandle<void>;
quon::std::sync::Mutex<Option<Handle>> slot{Option<Handle>()};
std::atomic<bool> done{false};

void run() {
  Handle h = thread::Builder::make()
                 .name(String::from("selfish"))
                 .spawn([] {
                   Option<Handle> mine = None;
                   while (mine.is_none()) mine = slot.lock().unwrap()->take();
                   auto joined = quon::std::panic::catch_unwind(
                       [&] { std::move(mine).unwrap().join().unwrap(); });
                   println("the join panicked: {}"_f, joined.is_err());
                   done.store(true);
                 })
                 .unwrap();
  *slot.lock().unwrap() = Some(std::move(h));
  while (!done.load()) thread::yield_now();
}
}  // namespace

QUON_MAIN(run)
