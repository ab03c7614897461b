// A thread's panic that nobody joined is destroyed with the result cell; a
// payload whose destructor panics there has nowhere to go.
#include <utility>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace thread = quon::std::thread;

namespace {
struct Bomb {
  bool armed = true;
  Bomb() = default;
  Bomb(Bomb&& other) : armed(std::exchange(other.armed, false)) {}
  ~Bomb() noexcept(false) {
    if (armed) quon::core::panicking::panic("the payload's destructor", {});
  }
};

void run() {
  thread::JoinHandle<void> h = thread::spawn([] {
    // Raised without the hook, so the one report is the destructor's.
    quon::std::panic::resume_unwind(quon::std::panic::Payload::make(Bomb()));
  });
  while (!h.is_finished()) thread::yield_now();
  println("finished"_f);
  // Dropped unjoined: the cell, and the value in it, go with the last holder.
  { thread::JoinHandle<void> gone = std::move(h); }
  println("not reached"_f);
}
}  // namespace

QUON_MAIN(run)
