#include "quon/prelude.hpp"
#include "quon/std/sys/unix/stdio.hpp"
using namespace quon::prelude;
int main() {
  auto out = quon::std::sys::unix::stdio::panic_output();
  (void)quon::core::fmt::write(out, "hello {}\n"_f, 42);
}
