// A main function whose panic payload panics again when destroyed: the
// runtime cannot finish, and aborts.
#include <utility>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;

namespace {
struct Bomb {
  bool armed = true;
  Bomb() = default;
  Bomb(Bomb&& other) : armed(std::exchange(other.armed, false)) {}
  ~Bomb() noexcept(false) {
    if (armed) quon::core::panicking::panic("the payload's destructor", {});
  }
};

// Raised without the hook, so the one report is the destructor's.
void run() { quon::std::panic::resume_unwind(quon::std::panic::Payload::make(Bomb{})); }
}  // namespace

QUON_MAIN(run)
