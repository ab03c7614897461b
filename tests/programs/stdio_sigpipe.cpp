// Standard output is a pipe whose reader is gone, and the program asks for
// SIGPIPE's default action: the first complete line kills the process.
#include "quon/prelude.hpp"
#include "quon/std/rt.hpp"

using namespace quon::prelude;

int main(int argc, char** argv) {
  return quon::std::rt::lang_start(
      [] {
        print("buffered, "_f);
        println("then written"_f);
        eprintln("not reached"_f);
      },
      argc, argv, quon::std::rt::sigpipe::DFL);
}
