// A main that takes the C arguments, string literals as format arguments, and
// a formatted panic that ends the program with status 101.
#include "quon/alloc/ffi/c_str.hpp"
#include "quon/core/panic/formatted.hpp"
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"
using namespace quon::prelude;

static i32 run(int argc, char** argv) {
  println("{} arguments; last {:?}"_f, argc, quon::CStr::from_ptr(argv[argc - 1]));
  println("[{:>6}] [{:<4}] {:?} [{:.2}]"_f, "ab", "é", "tab\there", "cut");
  char buffer[8] = {'o', 'k', '\0', 'x'};
  const char invalid[] = {'a', char(0xFF), 'b', '\0'};
  println("{} {} {:?}"_f, buffer, invalid, invalid);
  quon::panic("gave up after {} of {}"_f, 2, "three");
}
QUON_MAIN(run)
