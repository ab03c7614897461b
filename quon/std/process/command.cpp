/*
 * Starts the built command and either hands back the running child or waits for it, with unset
 * streams inherited or piped accordingly.
 */
#include "quon/std/process/command.hpp"

#include <sys/wait.h>

#include "quon/std/sys/unix/cvt.hpp"

namespace quon::std::process {

using Kind = sys::unix::process::Stdio::Kind;

io::Result<Child> Command::spawn() {
  auto [process, pipes] = QUON_TRY(inner_.spawn(Kind::Inherit, true));
  return Ok(Child(::std::move(process), ::std::move(pipes)));
}

io::Result<Output> Command::output() {
  auto [process, pipes] = QUON_TRY(inner_.spawn(Kind::MakePipe, false));
  return Child(::std::move(process), ::std::move(pipes)).wait_with_output();
}

io::Result<ExitStatus> Command::status() {
  auto [process, pipes] = QUON_TRY(inner_.spawn(Kind::Inherit, true));
  // No `Child` is built to close this end, and a child reading piped input would never see its
  // end.
  pipes.stdin = None;
  return process.wait();
}

}  // namespace quon::std::process
