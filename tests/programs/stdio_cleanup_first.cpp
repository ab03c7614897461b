// The cleanup before standard output was ever used makes it unbuffered from
// the start.
#include <unistd.h>

#include "quon/prelude.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;

static void run() {
  quon::std::io::cleanup();
  print("unbuffered"_f);
  ::_exit(0);
}

QUON_MAIN(run)
