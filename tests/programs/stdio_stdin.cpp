// Reading standard input by lines, then at its end.
#include "quon/prelude.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;
namespace io = quon::std::io;

static void run() {
  {
    // The lines hold standard input until they are destroyed.
    auto lines = io::stdin().lines();
    for (auto line = lines.next(); line.is_some(); line = lines.next())
      println("line: {:?}"_f, line.unwrap_unchecked().unwrap());
  }
  String rest;
  println("then {} bytes, {} more"_f, io::stdin().read_line(rest).unwrap(),
          io::stdin().read_to_string(rest).unwrap());
}

QUON_MAIN(run)
