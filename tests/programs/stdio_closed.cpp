// A program that closes its standard input and output: prints succeed
// without effect and reads find the end of the stream. (Start-up reopens a
// descriptor that is closed from the start on /dev/null, so the program
// closes them itself.)
#include <unistd.h>

#include "quon/prelude.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;
namespace io = quon::std::io;

static void run() {
  ::close(0);
  ::close(1);
  for (int i = 0; i < 100; ++i) println("line {} of text that goes nowhere"_f, i);
  print("an unfinished line, dropped at exit"_f);
  if (io::stdout().flush().is_err()) eprintln("flush failed"_f);
  String line;
  io::Result<usize> n = io::stdin().read_line(line);
  eprintln("read {} bytes: {:?}"_f, n.unwrap(), line);
  Vec<u8> rest;
  eprintln("read {} more"_f, io::stdin().read_to_end(rest).unwrap());
}

QUON_MAIN(run)
