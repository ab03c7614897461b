// The default hook's report of caught and uncaught panics.
#include <stdio.h>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;
namespace panic = quon::std::panic;
namespace panicking = quon::core::panicking;

static void show(const panic::Payload& p) {
  Str text =
      p.is<Str>() ? p.downcast_ref<Str>().unwrap() : p.downcast_ref<String>().unwrap().as_str();
  printf("caught '%.*s'\n", static_cast<int>(text.len()), text.as_chars());
}

int main() {
  auto first = panic::catch_unwind([] { panicking::panic_fmt(format_args("x = {}"_f, 5), {}); });
  show(std::move(first).unwrap_err());
  // Caught panics are over: this one is a first panic again, not one during unwinding.
  auto second = panic::catch_unwind([] { panicking::panic("second", {}); });
  show(std::move(second).unwrap_err());
  fflush(stdout);
  panicking::panic("uncaught", {});
}
