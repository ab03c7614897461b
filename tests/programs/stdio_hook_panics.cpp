// A hook that prints to standard output while the panicking thread holds
// its lock, then panics in the middle of a print itself: nothing deadlocks,
// the nested panic runs the hook once more and the process aborts.
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/rt/main.hpp"
#include "stdio_halfway.hpp"

using namespace quon::prelude;
namespace panicking = quon::std::panicking;

static void run() {
  panicking::set_hook([](const quon::core::panic::PanicInfo& info) {
    Str text = info.payload().downcast_ref<Str>().unwrap();
    if (panicking::panic_count::get_count() > 1) {
      println("nested hook: {}"_f, text);
      return;
    }
    println("hook: {}"_f, text);
    println("{}"_f, Halfway{true});
  });
  auto r = quon::std::panic::catch_unwind([] { println("c{}d"_f, Halfway{true}); });
  println("not reached"_f);
}

QUON_MAIN(run)
