// Standard output and error in one pipe, and a panic that ends the program:
// the complete line is out before the report, the unfinished one only at the
// cleanup after it.
#include <unistd.h>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;

static void run() {
  ::dup2(1, 2);
  println("line before"_f);
  print("unfinished"_f);
  quon::core::panicking::panic("boom", {});
}

QUON_MAIN(run)
