// A program with its own `main` (not `lang_start`) finds its arguments through
// the C runtime's view, and sees a change made to the array afterwards.
#include <stdio.h>

#include "quon/std/sys/unix/darwin/crt_externs.hpp"

namespace darwin = quon::std::sys::unix::darwin;

static void show() {
  int argc = *darwin::_NSGetArgc();
  char** argv = *darwin::_NSGetArgv();
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) printf("[%s]", argv[i]);
  printf("\n");
}

int main(int argc, char** argv) {
  if (*darwin::_NSGetArgc() != argc || *darwin::_NSGetArgv() != argv) return 1;
  show();
  static char changed[] = "changed";
  argv[2] = changed;
  show();
  return 0;
}
