// A hook that panics: its panic runs the hook again, whose panic aborts.
#include <stdio.h>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;
namespace panic = quon::std::panic;

int main() {
  panic::set_hook([](const quon::core::panic::PanicInfo& info) {
    Str text = info.payload().downcast_ref<Str>().unwrap();
    fprintf(stderr, "hook saw '%.*s'\n", static_cast<int>(text.len()), text.as_chars());
    quon::core::panicking::panic("hook failed", {});
  });
  (void)panic::catch_unwind([] { quon::core::panicking::panic("boom", {}); });
  return 0;
}
