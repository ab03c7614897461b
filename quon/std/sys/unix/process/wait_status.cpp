/*
 * Gives the name of a signal number, with a leading space and parentheses so it can follow a
 * printed number directly. The list of pairs is turned at compile time into a table indexed by
 * number, so `signal_name` needs only a range check and one array read.
 */
#include "quon/std/sys/unix/process/wait_status.hpp"

#include <signal.h>

namespace quon::std::sys::unix::process::wait_status {

namespace {

struct Named {
  int number;
  Str name;
};

// By the C library's numbers, so the table follows the platform.
constexpr Named SIGNALS[] = {
    {SIGHUP, " (SIGHUP)"},       {SIGINT, " (SIGINT)"},       {SIGQUIT, " (SIGQUIT)"},
    {SIGILL, " (SIGILL)"},       {SIGTRAP, " (SIGTRAP)"},     {SIGABRT, " (SIGABRT)"},
    {SIGBUS, " (SIGBUS)"},       {SIGFPE, " (SIGFPE)"},       {SIGKILL, " (SIGKILL)"},
    {SIGUSR1, " (SIGUSR1)"},     {SIGSEGV, " (SIGSEGV)"},     {SIGUSR2, " (SIGUSR2)"},
    {SIGPIPE, " (SIGPIPE)"},     {SIGALRM, " (SIGALRM)"},     {SIGTERM, " (SIGTERM)"},
    {SIGSTKFLT, " (SIGSTKFLT)"}, {SIGCHLD, " (SIGCHLD)"},     {SIGCONT, " (SIGCONT)"},
    {SIGSTOP, " (SIGSTOP)"},     {SIGTSTP, " (SIGTSTP)"},     {SIGTTIN, " (SIGTTIN)"},
    {SIGTTOU, " (SIGTTOU)"},     {SIGURG, " (SIGURG)"},       {SIGXCPU, " (SIGXCPU)"},
    {SIGXFSZ, " (SIGXFSZ)"},     {SIGVTALRM, " (SIGVTALRM)"}, {SIGPROF, " (SIGPROF)"},
    {SIGWINCH, " (SIGWINCH)"},   {SIGIO, " (SIGIO)"},         {SIGPWR, " (SIGPWR)"},
    {SIGSYS, " (SIGSYS)"},
};

constexpr auto NAMES = [] {
  struct Table {
    Str names[32];
  } t{};
  // Numbers the list lacks, 0 among them, keep the default `Str`. A number above 31 would index
  // past the array and stop the compilation.
  for (const Named& s : SIGNALS) t.names[s.number] = s.name;
  return t;
}();

}  // namespace

Str signal_name(i32 signal) {
  // Keeps the index inside the 32 slots, negative numbers included.
  if (signal < 1 || signal > 31) return Str("");
  return NAMES.names[signal];
}

}  // namespace quon::std::sys::unix::process::wait_status
