// Two threads panic at once: each backtrace is printed whole, never
// interleaved with the other's.
// test-options: -g
#include <atomic>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/thread.hpp"

using namespace quon::prelude;
namespace thread = quon::std::thread;

std::atomic<int> ready{0};

__attribute__((noinline)) void boom() {
  ready.fetch_add(1);
  while (ready.load() < 2) {}
  quon::core::panicking::panic("boom", {});
}

int main() {
  thread::JoinHandle<void> a = thread::spawn([] { boom(); });
  thread::JoinHandle<void> b = thread::spawn([] { boom(); });
  bool both_panicked = std::move(a).join().is_err() && std::move(b).join().is_err();
  return both_panicked ? 0 : 1;
}
