// After always_abort() a panic prints one line and aborts without the hook.
#include <stdio.h>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;
namespace panic = quon::std::panic;

int main() {
  panic::set_hook([](const quon::core::panic::PanicInfo& info) {
    fprintf(stderr, "hook: %s\n", info.payload().downcast_ref<Str>().unwrap().as_chars());
  });
  (void)panic::catch_unwind([] { quon::core::panicking::panic("before", {}); });
  panic::always_abort();
  (void)panic::catch_unwind([] { quon::core::panicking::panic("after", {}); });
  return 0;
}
