// Part of quon/std/process.hpp.
//
// `Command`: a child process to start, built step by step.
//
//     Output out = QUON_TRY(Command::make("sh").arg("-c").arg("echo $A").env("A", "1").output());
//     // out.stdout == "1\n"
//     ExitStatus s = QUON_TRY(Command::make("true").status());
//     Child c = QUON_TRY(Command::make("sleep").arg("5").spawn());
//     format("{:?}"_f, Command::make("ls").current_dir("/tmp"));   // cd "/tmp" && "ls"
//
// Unset streams are inherited by `spawn` and `status`; `output` pipes
// standard output and error and gives the child no input. A text holding a
// NUL is accepted here and makes every way of starting the command fail with
// `InvalidInput` "nul byte found in provided data".
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/env.hpp"
#include "quon/std/ffi/os_str.hpp"
#include "quon/std/path/path.hpp"
#include "quon/std/process/child.hpp"
#include "quon/std/sys/unix/fs.hpp"
#include "quon/std/sys/unix/process/command.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::process {

using ffi::OsStr;
using sys_common::process::CommandEnvs;

// What a standard stream of a child is to be.
class Stdio {
 public:
  static Stdio inherit() { return Stdio(sys::unix::process::Stdio::inherit()); }
  static Stdio null() { return Stdio(sys::unix::process::Stdio::null()); }
  static Stdio piped() { return Stdio(sys::unix::process::Stdio::make_pipe()); }
  // The child gets the descriptor, which the command then owns.
  static Stdio from(sys::unix::fd::FileDesc fd) {
    return Stdio(sys::unix::process::Stdio::from_fd(::std::move(fd)));
  }
  // An open file: the child reads or writes it.
  static Stdio from(sys::unix::fs::File file) { return from(::std::move(file).into_inner()); }
  // Another child's pipe end, so that children are chained.
  static Stdio from(ChildStdin pipe) { return from(::std::move(pipe).into_inner().into_inner()); }
  static Stdio from(ChildStdout pipe) { return from(::std::move(pipe).into_inner().into_inner()); }
  static Stdio from(ChildStderr pipe) { return from(::std::move(pipe).into_inner().into_inner()); }

  bool makes_pipe() const { return inner_.kind() == sys::unix::process::Stdio::Kind::MakePipe; }
  sys::unix::process::Stdio into_inner() && { return ::std::move(inner_); }

 private:
  explicit Stdio(sys::unix::process::Stdio inner) : inner_(::std::move(inner)) {}

  sys::unix::process::Stdio inner_;
};

// The arguments after the program name.
class CommandArgs : public core::iter::RangeFor<CommandArgs, OsStr> {
 public:
  using Item = OsStr;
  CommandArgs(const sys::unix::process::CStringArray& argv, usize front, usize back)
      : argv_(&argv), front_(front), back_(back) {}
  Option<OsStr> next() {
    if (front_ == back_) return None;
    return Some(at(front_++));
  }
  Option<OsStr> next_back() {
    if (front_ == back_) return None;
    return Some(at(--back_));
  }
  usize len() const { return back_ - front_; }

 private:
  OsStr at(usize i) const { return OsStr::from_bytes((*argv_)[i].as_bytes()); }

  const sys::unix::process::CStringArray* argv_;
  usize front_, back_;
};

// Every text taken is an OS string, text, a path or a literal.
class Command {
 public:
  template <class P>
  static Command make(const P& program) {
    return Command(env::detail::as_os_str(program));
  }
  Command(Command&&) = default;
  Command& operator=(Command&&) = default;

  template <class A>
  Command& arg(const A& a) {
    return (inner_.arg(env::detail::as_os_str(a)), *this);
  }
  // Each item of `items` as an argument.
  template <class R>
  Command& args(const R& items) {
    for (const auto& a : items) arg(a);
    return *this;
  }
  template <class K, class V>
  Command& env(const K& key, const V& value) {
    return (inner_.env_mut().set(env::detail::as_os_str(key), env::detail::as_os_str(value)),
            *this);
  }
  // Each (name, value) pair of `vars`.
  template <class R>
  Command& envs(const R& vars) {
    for (const auto& [k, v] : vars) env(k, v);
    return *this;
  }
  template <class K>
  Command& env_remove(const K& key) {
    return (inner_.env_mut().remove(env::detail::as_os_str(key)), *this);
  }
  // The child starts with no variables but those set afterwards.
  Command& env_clear() { return (inner_.env_mut().clear(), *this); }
  Command& current_dir(path::Path dir) { return (inner_.cwd(dir.as_os_str()), *this); }
  Command& stdin(Stdio s) { return (inner_.stdin(::std::move(s).into_inner()), *this); }
  Command& stdout(Stdio s) { return (inner_.stdout(::std::move(s).into_inner()), *this); }
  Command& stderr(Stdio s) { return (inner_.stderr(::std::move(s).into_inner()), *this); }

  // Unix settings; any of the first four, or a changed `PATH` for a program
  // found by lookup, makes the spawn use `fork` and `exec`.
  Command& uid(u32 id) { return (inner_.uid(id), *this); }
  Command& gid(u32 id) { return (inner_.gid(id), *this); }
  // More than 2^31 - 1 ids fail the next spawn with "too many
  // supplementary groups".
  Command& groups(Slice<const u32> ids) { return (inner_.groups(ids), *this); }
  // `f()` runs in the child after the streams and settings are in place and
  // before the program is loaded; an error it returns fails the spawn. It
  // runs after `fork` in a copy of this process with one thread: it must
  // not take locks another thread may have held, and a panic in it aborts
  // the child.
  template <class F>
  Command& pre_exec(F f) {
    return (inner_.pre_exec(sys::unix::process::PreExec::make(::std::move(f))), *this);
  }
  Command& process_group(i32 pgroup) { return (inner_.pgroup(pgroup), *this); }
  // The child's `argv[0]`; the program is still found by its name.
  template <class A>
  Command& arg0(const A& a) {
    return (inner_.set_arg_0(env::detail::as_os_str(a)), *this);
  }

  QUON_EXPORT io::Result<Child> spawn();
  QUON_EXPORT io::Result<Output> output();
  QUON_EXPORT io::Result<ExitStatus> status();
  // Replaces this process with the program; returns only the error.
  io::Error exec() { return inner_.exec(sys::unix::process::Stdio::Kind::Inherit); }

  OsStr get_program() const { return OsStr::from_bytes(inner_.get_program()); }
  CommandArgs get_args() const {
    return CommandArgs(inner_.get_argv(), 1, inner_.get_argv().len());
  }
  CommandEnvs get_envs() const { return inner_.get_env().iter(); }
  Option<path::Path> get_current_dir() const {
    if (inner_.get_cwd().is_none()) return None;
    return Some(path::Path(OsStr::from_bytes(inner_.get_cwd().as_ref().unwrap().as_bytes())));
  }

  const sys::unix::process::Command& as_inner() const { return inner_; }

 private:
  explicit Command(OsStr program) : inner_(program) {}

  sys::unix::process::Command inner_;
};

}  // namespace quon::std::process

namespace quon::core::fmt {
// "Stdio { .. }"
template <>
struct Debug<::quon::std::process::Stdio> {
  static Result fmt(const ::quon::std::process::Stdio&, Formatter& f) {
    return f.debug_struct("Stdio").finish_non_exhaustive();
  }
};
template <>
struct Debug<::quon::std::process::Command> {
  static Result fmt(const ::quon::std::process::Command& c, Formatter& f) {
    return Debug<::quon::std::sys::unix::process::Command>::fmt(c.as_inner(), f);
  }
};
// `["x", "y"]`
template <>
struct Debug<::quon::std::process::CommandArgs> {
  static Result fmt(const ::quon::std::process::CommandArgs& a, Formatter& f) {
    ::quon::std::process::CommandArgs rest = a;
    ::quon::core::fmt::builders::DebugList list = f.debug_list();
    for (::quon::std::ffi::OsStr arg : rest) list.entry(arg);
    return list.finish();
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
