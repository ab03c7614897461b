// A thread-local value whose destructor panics when its thread ends: the
// panic is reported and the process ends there, before the thread's later
// values are destroyed.
#include <stdio.h>

#include <thread>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;

namespace {
struct Announces {
  const char* name;
  ~Announces() { fprintf(stderr, "%s dropped\n", name); }
};
struct PanicsOnDrop {
  ~PanicsOnDrop() noexcept(false) { quon::core::panicking::panic("dropped at thread exit", {}); }
};

QUON_THREAD_LOCAL(static, Announces, FIRST, Announces{"first"});
QUON_THREAD_LOCAL(static, PanicsOnDrop, BOMB, PanicsOnDrop());
QUON_THREAD_LOCAL(static, Announces, LAST, Announces{"last"});

void run() {
  std::thread([] {
    FIRST.with([](Announces&) {});
    BOMB.with([](PanicsOnDrop&) {});
    LAST.with([](Announces&) {});
  }).join();
  fprintf(stderr, "joined\n");
}
}  // namespace

QUON_MAIN(run)
