// Standard output is a pipe whose reader is gone, with SIGPIPE ignored (the
// default of start-up): the write fails with EPIPE and the print panics with
// the error, which ends the program with status 101.
#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;

static void run() {
  println("nobody reads this"_f);
  eprintln("not reached"_f);
}

QUON_MAIN(run)
