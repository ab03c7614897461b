/*
 * Collects a child's settings as C strings, turns its stream choices into descriptors, builds its
 * environment array and prints the command for debugging. The setters return no error: a text with
 * a NUL is swapped for a placeholder and recorded in `saw_nul_`, which environment capture sets as
 * well. `setup_io` splits each stream into the end the child uses and the end the parent keeps.
 * The Debug code reads the stored settings through the getters and changes nothing.
 */
#include "quon/std/sys/unix/process/command.hpp"

#include <fcntl.h>

#include "quon/core/str/lossy.hpp"
#include "quon/std/sys/unix/fs.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::process {

using ffi::OsString;
using sys_common::process::BTreeMap;

// A slash anywhere rules out a path search: "/bin/ls" is Absolute, "bin/ls" and "./ls" are
// Relative, "ls" is PathLookup. An empty name also gives PathLookup.
ProgramKind program_kind(Slice<const u8> program) {
  if (!program.is_empty() && program[0] == '/') return ProgramKind::Absolute;
  if (__builtin_memchr(program.as_ptr(), '/', program.len()) != nullptr)
    return ProgramKind::Relative;
  return ProgramKind::PathLookup;
}

// The placeholder keeps later arguments at their positions. The flag is only ever set here, so
// replacing the offending text afterwards does not clear it.
CString Command::os2c(OsStr s) {
  Result<CString, alloc::ffi::NulError> c = CString::make(s.as_bytes());
  if (c.is_ok()) return ::std::move(c).unwrap();
  saw_nul_ = true;
  return CString::make(Str("<string-with-nul>")).unwrap();
}

Command::Command(OsStr program) : program_kind_(process::program_kind(program.as_bytes())) {
  // This stays in the body: `saw_nul_` is initialized after `program_`, so a flag raised from the
  // initializer list would be overwritten with false.
  program_ = os2c(program);
  // Entry 0 exists from here on, which `set_arg_0` and the Debug form rely on.
  args_.push(program_.clone());
}

void Command::arg(OsStr arg) { args_.push(os2c(arg)); }

// Changes only what the child sees as its own name; `program_` still says what to run.
void Command::set_arg_0(OsStr arg) { args_.set(0, os2c(arg)); }

void Command::cwd(OsStr dir) { cwd_ = Some(os2c(dir)); }

namespace {

// The child's side of one stream (`set`, else `fallback`, never `Fd`), and
// the parent's end when a pipe is made.
io::Result<::std::pair<ChildStdio, Option<AnonPipe>>> to_child_stdio(const Option<Stdio>& set,
                                                                     Stdio::Kind fallback,
                                                                     bool readable) {
  using Pair = ::std::pair<ChildStdio, Option<AnonPipe>>;
  switch (set.is_some() ? set.as_ref().unwrap().kind() : fallback) {
    case Stdio::Kind::Inherit: return Ok(Pair(ChildStdio::inherit(), None));
    case Stdio::Kind::Fd: {
      const FileDesc& fd = set.as_ref().unwrap().fd();
      // A copy keeps the `dup2`s of the child from overwriting one another.
      if (fd.as_raw_fd() <= 2) return Ok(Pair(ChildStdio::owned(QUON_TRY(fd.duplicate())), None));
      // Only the number is handed on. The `Stdio` in `set` stays the owner, so it must outlive the
      // returned `ChildStdio`.
      return Ok(Pair(ChildStdio::explicit_fd(fd.as_raw_fd()), None));
    }
    case Stdio::Kind::MakePipe: {
      pipe::Pipe p = QUON_TRY(pipe::anon_pipe());
      // `readable` is the child's view: for stdin the child gets the read end and the parent the
      // write end; for stdout and stderr it is the reverse.
      if (readable)
        return Ok(
            Pair(ChildStdio::owned(::std::move(p.read).into_inner()), Some(::std::move(p.write))));
      return Ok(
          Pair(ChildStdio::owned(::std::move(p.write).into_inner()), Some(::std::move(p.read))));
    }
    case Stdio::Kind::Null: {
      fs::OpenOptions opts;
      opts.read(readable).write(!readable);
      fs::File f =
          QUON_TRY(opts.open_c(CStr::from_bytes_with_nul_unchecked(Str("/dev/null\0").as_bytes())));
      // If the parent runs with a standard stream closed, the open may return 0 to 2, where a
      // `dup2` in the child could overwrite it.
      return Ok(Pair(ChildStdio::owned(QUON_TRY(pipe::above_standard(::std::move(f).into_inner()))),
                     None));
    }
  }
  __builtin_unreachable();
}

}  // namespace

io::Result<::std::pair<StdioPipes, ChildPipes>> Command::setup_io(Stdio::Kind default_stdio,
                                                                  bool needs_stdin) const {
  // A stream set explicitly wins over both `default_stdio` and `needs_stdin`. If a later stream
  // fails, the ends made for earlier ones are closed as these locals go out of scope.
  auto [in_child, in_parent] =
      QUON_TRY(to_child_stdio(stdin_, needs_stdin ? default_stdio : Stdio::Kind::Null, true));
  auto [out_child, out_parent] = QUON_TRY(to_child_stdio(stdout_, default_stdio, false));
  auto [err_child, err_parent] = QUON_TRY(to_child_stdio(stderr_, default_stdio, false));
  return Ok(::std::pair(
      StdioPipes{::std::move(in_parent), ::std::move(out_parent), ::std::move(err_parent)},
      ChildPipes{::std::move(in_child), ::std::move(out_child), ::std::move(err_child)}));
}

// None means the environment was not changed, which differs from an empty array: that one stands
// for an environment with no variables.
Option<CStringArray> Command::capture_env() {
  Option<BTreeMap<OsString, OsString>> vars = env_.capture_if_changed();
  if (vars.is_none()) return None;
  CStringArray envp;
  for (auto [key, value] : vars.as_ref().unwrap().iter()) {
    Vec<u8> entry = Vec<u8>::from_slice(key.as_bytes());
    // Room for '=' and the closing NUL: key "A" with value "1" reserves 3 bytes beyond the key,
    // for "=1" and the NUL.
    entry.reserve_exact(value.len() + 2);
    entry.push('=');
    entry.extend_from_slice(value.as_bytes());
    Result<CString, alloc::ffi::NulError> c = CString::make(::std::move(entry));
    if (c.is_err()) {
      // The entry is left out and the loop goes on, so `saw_nul_` has its final value only after
      // this function returns.
      saw_nul_ = true;
      continue;
    }
    envp.push(::std::move(c).unwrap());
  }
  return Some(::std::move(envp));
}

}  // namespace quon::std::sys::unix::process

namespace quon::core::fmt {

using namespace ::quon::std::sys::unix::process;

Result Debug<ProgramKind>::fmt(ProgramKind k, Formatter& f) {
  switch (k) {
    case ProgramKind::PathLookup: return f.write_str("PathLookup");
    case ProgramKind::Relative: return f.write_str("Relative");
    case ProgramKind::Absolute: return f.write_str("Absolute");
  }
  __builtin_unreachable();
}

Result Debug<Stdio>::fmt(const Stdio& s, Formatter& f) {
  switch (s.kind()) {
    case Stdio::Kind::Inherit: return f.write_str("Inherit");
    case Stdio::Kind::Null: return f.write_str("Null");
    case Stdio::Kind::MakePipe: return f.write_str("MakePipe");
    // `fd()` unwraps the descriptor, so it may be called for this kind alone.
    case Stdio::Kind::Fd: return f.debug_tuple_field1_finish("Fd", s.fd());
  }
  __builtin_unreachable();
}

namespace {

// Every argument, `args[0]` first.
auto argument_list(const CStringArray& argv) {
  // The closure holds a reference and runs only when the field is formatted, so `argv` must still
  // be alive then.
  return from_fn([&argv](Formatter& f) {
    builders::DebugList list = f.debug_list();
    for (usize i = 0; i < argv.len(); ++i) list.entry(argv[i]);
    return list.finish();
  });
}

// Program and arguments are always shown; the other fields appear only when they were set or, for
// the environment, changed.
Result fmt_alternate(const Command& c, Formatter& f) {
  builders::DebugStruct s = f.debug_struct("Command");
  s.field("program", c.get_program_c()).field("args", argument_list(c.get_argv()));
  if (!c.get_env().is_unchanged()) s.field("env", c.get_env());
  if (c.get_cwd().is_some()) s.field("cwd", c.get_cwd().as_ref().unwrap());
  if (c.get_uid().is_some()) s.field("uid", c.get_uid().unwrap());
  if (c.get_gid().is_some()) s.field("gid", c.get_gid().unwrap());
  if (c.get_groups().is_some()) s.field("groups", c.get_groups().as_ref().unwrap().as_slice());
  if (c.get_stdin().is_some()) s.field("stdin", c.get_stdin().as_ref().unwrap());
  if (c.get_stdout().is_some()) s.field("stdout", c.get_stdout().as_ref().unwrap());
  if (c.get_stderr().is_some()) s.field("stderr", c.get_stderr().as_ref().unwrap());
  if (c.get_pgroup().is_some()) s.field("pgroup", c.get_pgroup().unwrap());
  return s.finish();
}

}  // namespace

Result Debug<Command>::fmt(const Command& c, Formatter& f) {
  if (f.alternate()) return fmt_alternate(c, f);
  if (c.get_cwd().is_some())
    QUON_TRY(f.write_fmt(format_args("cd {:?} && "_f, c.get_cwd().as_ref().unwrap())));
  for (auto [key, value] : c.get_env().iter()) {
    // A variable without a value has nothing to show as an assignment, so the one-line form omits
    // it.
    if (value.is_none()) continue;
    QUON_TRY(f.write_fmt(format_args("{}={:?} "_f, key.to_string_lossy(), value.unwrap())));
  }
  const CStringArray& argv = c.get_argv();
  // The program is shown apart only when argument 0 differs from it: "sh" with argument 0 set to
  // "-sh" prints `["sh"] "-sh"`.
  if (c.get_program() != argv[0].as_bytes())
    QUON_TRY(f.write_fmt(format_args("[{:?}] "_f, c.get_program_c())));
  QUON_TRY(Debug<CString>::fmt(argv[0], f));
  for (usize i = 1; i < argv.len(); ++i) QUON_TRY(f.write_fmt(format_args(" {:?}"_f, argv[i])));
  return Ok();
}

}  // namespace quon::core::fmt

#pragma pop_macro("unix")
