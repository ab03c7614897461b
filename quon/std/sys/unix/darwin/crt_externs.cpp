#include "quon/std/sys/unix/darwin/crt_externs.hpp"

#include <unistd.h>

namespace quon::std::sys::unix::darwin {

namespace {

int ARGC = 0;
char** ARGV = nullptr;

// The C library calls the initialisers of every object it loads, shared ones
// included, with the arguments `main` will get.
void capture_arguments(int argc, char** argv, char**) {
  ARGC = argc;
  ARGV = argv;
}

[[gnu::used,
  gnu::section(".init_array")]] void (*const capture_arguments_entry)(int, char**,
                                                                      char**) = &capture_arguments;

}  // namespace

char*** _NSGetEnviron() { return &environ; }
int* _NSGetArgc() { return &ARGC; }
char*** _NSGetArgv() { return &ARGV; }

}  // namespace quon::std::sys::unix::darwin
