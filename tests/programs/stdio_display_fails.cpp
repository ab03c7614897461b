// A Display implementation that fails or panics in the middle of a print:
// what it wrote stays, the lock is free again, later prints work, from this
// thread and from others.
#include <thread>

#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/rt/main.hpp"
#include "stdio_halfway.hpp"

using namespace quon::prelude;
namespace panic = quon::std::panic;

static void run() {
  auto failed = panic::catch_unwind([] { println("a{}b"_f, Halfway{false}); });
  eprintln("first: {}"_f, message(std::move(failed).unwrap_err()));
  auto panicked = panic::catch_unwind([] { println("c{}d"_f, Halfway{true}); });
  eprintln("second: {}"_f, message(std::move(panicked).unwrap_err()));
  std::thread([] { println(" and a thread"_f); }).join();
  auto on_stderr = panic::catch_unwind([] { eprintln("e{}f"_f, Halfway{true}); });
  std::thread([] { eprintln(" and a thread"_f); }).join();
  println("main again"_f);
}

QUON_MAIN(run)
