// A panic in a destructor while a panic unwinds aborts.
// test-options: -g
#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;

struct PanicsWhenDestroyed {
  ~PanicsWhenDestroyed() { quon::core::panicking::panic("in destructor", {}); }
};

int main() {
  (void)quon::std::panic::catch_unwind([] {
    PanicsWhenDestroyed guard;
    quon::core::panicking::panic("first", {});
  });
  return 0;
}
