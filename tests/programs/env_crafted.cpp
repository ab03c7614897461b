// The environment and arguments as the C runtime hands them over: run
// without arguments, the program runs itself with a crafted environment
// (an entry whose key starts with '=', one without '=', a value that is not
// UTF-8) and arguments, one of them not UTF-8, and ends as that run ends.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/env.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;
namespace env = quon::std::env;

static i32 parent() {
  quon::std::path::PathBuf program = env::current_exe().unwrap();
  Slice<const u8> exe = program.as_path().as_bytes();
  std::string path(reinterpret_cast<const char*>(exe.as_ptr()), exe.len());
  char* argv[] = {path.data(), const_cast<char*>("child"), const_cast<char*>("caf\xC3\xA9"),
                  const_cast<char*>("\xFF"), nullptr};
  char* envp[] = {const_cast<char*>("=X=1"),  const_cast<char*>("NOEQUALS"), const_cast<char*>(""),
                  const_cast<char*>("K=v=w"), const_cast<char*>("BAD=\xFF"), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    execve(argv[0], argv, envp);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

static void child() {
  for (const auto& [key, value] : env::vars_os()) println("{:?}={:?}"_f, key, value);
  env::ArgsOs args = env::args_os();
  (void)args.next();  // the program's path
  println("{:?}"_f, args);
  println("var_os(\"=X\"): {:?}"_f, env::var_os("=X"));
  println("var(\"BAD\"): {:?}"_f, env::var("BAD"));
  env::Args text = env::args();
  (void)text.next();
  for (const String& arg : text) println("{}"_f, arg);
}

static i32 run() {
  if (env::args_os().len() == 1) return parent();
  child();
  return 0;
}
QUON_MAIN(run)
