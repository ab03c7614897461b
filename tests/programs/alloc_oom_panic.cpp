// A program that sets the should-panic byte by defining it: a failed
// allocation raises a panic instead of printing and aborting.
#include "alloc_failing_allocator.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;

extern "C" {
quon::u8 __quon_alloc_error_handler_should_panic = 1;
}

int main() {
  String s = String::from("warm");
  failing::start();
  s.reserve(1020);  // 4 + 1020 bytes
  return 0;
}
