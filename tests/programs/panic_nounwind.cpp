// A panic that cannot unwind reports itself and aborts, even inside a boundary.
#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;

int main() {
  (void)quon::std::panic::catch_unwind(
      [] { quon::core::panicking::panic_nounwind_fmt(format_args("cannot unwind: {}"_f, 7), {}); });
  return 0;
}
