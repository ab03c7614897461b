// The cleanup flushes standard output and leaves it unbuffered: what is
// printed afterwards is out at once, even if the process then ends without
// any further flush.
#include <unistd.h>

#include "quon/prelude.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;

static void run() {
  print("buffered "_f);
  quon::std::io::cleanup();
  print("unbuffered"_f);
  ::_exit(0);
}

QUON_MAIN(run)
