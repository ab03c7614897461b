// How a program ends: run without arguments, it runs itself once per case
// and prints how each run ended. Each run leaves a line without its newline
// in standard output's buffer, which only the runtime cleanup writes out, and
// registers an `atexit` function that reports whether the cleanup has freed
// the main thread's alternate signal stack by then.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"
#include "quon/std/process.hpp"
#include "quon/std/rt.hpp"
#include "quon/std/sys/unix/stack_overflow.hpp"
#include "rt_fault_signals.hpp"

using namespace quon::prelude;
namespace process = quon::std::process;
namespace stack_overflow = quon::std::sys::unix::stack_overflow;

extern char** environ;

namespace {
void* main_altstack = nullptr;

void report_cleanup() {
  stack_t current;
  sigaltstack(nullptr, &current);
  // msync fails with ENOMEM on memory that is not mapped.
  bool unmapped = msync(main_altstack, sysconf(_SC_PAGESIZE), MS_ASYNC) == -1 && errno == ENOMEM;
  printf("\n  atexit: alternate stack %s\n",
         (current.ss_flags & SS_DISABLE) && unmapped ? "freed" : "still there");
}

[[noreturn]] void exit_from_depth(int depth, i32 code) {
  if (depth == 0) process::exit(code);
  exit_from_depth(depth - 1, code);
}

i32 child(Str mode, i32 code) {
  main_altstack = stack_overflow::MAIN_ALTSTACK.load();
  atexit(report_cleanup);
  print("  buffered, written once"_f);
  if (mode == "return") return code;
  if (mode == "exit") exit_from_depth(5, code);
  if (mode == "abort") process::abort();
  if (mode == "panic") quon::core::panicking::panic("boom", {});
  return 0;
}

int drive(char* self) {
  struct Case {
    const char* mode;
    const char* code;
  };
  const Case cases[] = {{"return", "0"},   {"return", "3"},  {"return", "255"},
                        {"return", "256"}, {"return", "-1"}, {"void", "0"},
                        {"exit", "7"},     {"panic", "0"},   {"abort", "0"}};
  for (const Case& c : cases) {
    printf("%s %s\n", c.mode, c.code);
    fflush(stdout);
    char* args[] = {self, const_cast<char*>(c.mode), const_cast<char*>(c.code), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, self, nullptr, nullptr, args, environ) != 0) return 1;
    int status;
    if (waitpid(pid, &status, 0) != pid) return 1;
    if (WIFEXITED(status)) printf("  exit status %d\n", WEXITSTATUS(status));
    if (WIFSIGNALED(status)) printf("  killed by %s\n", sigabbrev_np(WTERMSIG(status)));
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return drive(argv[0]);
  Str mode = Str::from_utf8_unchecked(argv[1], strlen(argv[1]));
  i32 code = atoi(argv[2]);
  if (mode == "void") {
    return quon::std::rt::lang_start([] { (void)child("void", 0); }, argc, argv);
  }
  return quon::std::rt::lang_start([=] { return child(mode, code); }, argc, argv);
}
