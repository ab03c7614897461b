// A program of another project using the library: its own code compiles as
// it would without the library (a dropped `std::vector::empty()` is only a
// warning), and a panic raised in the library's headers names the header by
// its path under the include directory.
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/rt/main.hpp"
using namespace quon::prelude;

static i32 run() {
  ::std::vector<int> own;
  own.empty();  // [[nodiscard]] in the C++ library: a warning, not an error
  Vec<i32> v;
  v.push(1);
  println("consumer: {} element"_f, v.len());
  auto caught = quon::std::panic::catch_unwind([&] { v.swap_remove(5); });
  return caught.is_err() ? 0 : 1;
}
QUON_MAIN(run)
