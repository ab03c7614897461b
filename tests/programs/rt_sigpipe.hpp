// Started with standard output a pipe whose reader is gone, a program writes
// to it under a SIGPIPE mode: the write fails with EPIPE when SIGPIPE is
// ignored, and the signal kills the process when it is not.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include "quon/prelude.hpp"
#include "quon/std/rt.hpp"

using namespace quon::prelude;
namespace sigpipe = quon::std::rt::sigpipe;

namespace {
// `inherited`: the disposition the process starts with.
int run_with(int argc, char** argv, void (*inherited)(int), u8 mode) {
  signal(SIGPIPE, inherited);
  return quon::std::rt::lang_start(
      [] {
        fprintf(stderr, "specified: %s\n",
                quon::std::sys::unix::UNIX_SIGPIPE_ATTR_SPECIFIED.load() ? "true" : "false");
        ssize_t n = write(1, "x", 1);
        fprintf(stderr, "write: %s\n", n == -1 && errno == EPIPE ? "EPIPE" : "no error");
      },
      argc, argv, mode);
}
}  // namespace
