// Starting a child: `posix_spawnp` when the settings allow it, otherwise
// `fork` and `execvp` with a close-on-exec pipe that carries a failure in
// the child back to the parent as 8 bytes: the errno, big-endian, then
// "NOEX".
#include <errno.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/std/io/error/constants.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/sys/unix/cvt.hpp"
#include "quon/std/sys/unix/darwin/crt_externs.hpp"
#include "quon/std/sys/unix/env.hpp"
#include "quon/std/sys/unix/init.hpp"
#include "quon/std/sys/unix/process/command.hpp"
#include "quon/std/sys_common/rtabort.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::process {

namespace {

constexpr u8 FOOTER[4] = {'N', 'O', 'E', 'X'};

// A `posix_spawn*` call's result: 0, or the error number itself.
io::Result<void> check(int r) {
  // These calls return the error instead of setting errno, so the -1 test used for plain system
  // calls would miss it.
  if (r != 0) return Err(io::Error::from_raw_os_error(r));
  return Ok();
}

// Destroys the spawn state on every way out.
struct SpawnState {
  posix_spawnattr_t attrs;
  posix_spawn_file_actions_t actions;
  // Each flag turns true only after its init call has succeeded, so an early return never destroys
  // an object that was not set up.
  bool have_attrs = false, have_actions = false;
  ~SpawnState() {
    if (have_actions) posix_spawn_file_actions_destroy(&actions);
    if (have_attrs) posix_spawnattr_destroy(&attrs);
  }
};

// True leaves the child's SIGPIPE action as inherited. Both start paths ask here, so they treat
// the signal alike.
bool sigpipe_left_alone() { return UNIX_SIGPIPE_ATTR_SPECIFIED.load(::std::memory_order_relaxed); }

}  // namespace

// Once a status is stored the child has been reaped and the kernel may give its pid to another
// process, so a signal sent then could hit a stranger.
io::Result<void> Process::kill() {
  if (status_.is_some())
    return Err(io::Error::from_static_message(io::error::constants::KILL_EXITED_PROCESS));
  QUON_TRY(cvt(::kill(pid_, SIGKILL)));
  return Ok();
}

// The first successful wait stores the status and later calls return the stored copy, because a
// reaped child cannot be waited for again.
io::Result<ExitStatus> Process::wait() {
  if (status_.is_some()) return Ok(status_.unwrap());
  int status = 0;
  QUON_TRY(cvt_r([&] { return ::waitpid(pid_, &status, 0); }));
  status_ = Some(ExitStatus::from_raw(status));
  return Ok(status_.unwrap());
}

io::Result<Option<ExitStatus>> Process::try_wait() {
  if (status_.is_some()) return Ok(status_);
  int status = 0;
  pid_t pid = QUON_TRY(cvt(::waitpid(pid_, &status, WNOHANG)));
  // With WNOHANG, 0 means the child is still running and `status` was not filled in. Nothing is
  // stored, so a later call asks the kernel again.
  if (pid == 0) return Ok(Option<ExitStatus>(None));
  status_ = Some(ExitStatus::from_raw(status));
  return Ok(status_);
}

bool Command::uses_posix_spawn() const {
  // User, group and closure settings need code that runs in the child before the exec, which only
  // the fork path offers.
  if (gid_.is_some() || uid_.is_some() || groups_.is_some() || !closures_.is_empty()) return false;
  // `posix_spawnp` searches the parent's PATH, not the one in the environment it is handed. The
  // fork path switches `environ` first, so `execvp` searches the child's PATH.
  if (env_.have_changed_path() && program_kind_ == ProgramKind::PathLookup) return false;
  // `do_exec` changes directory before `execvp`, so there a relative program is found from the new
  // directory.
  if (cwd_.is_some() && program_kind_ == ProgramKind::Relative) return false;
  return true;
}

// `None` is not a failure: it tells `spawn` to go on with `fork_exec`. An error is final, and no
// second attempt follows it.
io::Result<Option<Process>> Command::posix_spawn(const ChildPipes& pipes,
                                                 const Option<CStringArray>& envp) const {
  if (!uses_posix_spawn()) return Ok(Option<Process>(None));
  SpawnState st;
  QUON_TRY(check(posix_spawnattr_init(&st.attrs)));
  st.have_attrs = true;
  QUON_TRY(check(posix_spawn_file_actions_init(&st.actions)));
  st.have_actions = true;

  const ChildStdio* streams[3] = {&pipes.stdin, &pipes.stdout, &pipes.stderr};
  for (int target = 0; target < 3; ++target) {
    Option<RawFd> fd = streams[target]->fd();
    // A stream without a descriptor gets no action, so the child keeps the parent's descriptor of
    // that number.
    if (fd.is_some())
      QUON_TRY(check(posix_spawn_file_actions_adddup2(&st.actions, fd.unwrap(), target)));
  }
  if (cwd_.is_some())
    QUON_TRY(check(posix_spawn_file_actions_addchdir_np(
        &st.actions, cwd_.as_ref().unwrap().as_c_str().as_ptr())));

  // The attribute setters only store values; the spawn call heeds each one only if its flag bit is
  // set. The bits are gathered here and written once at the end.
  short flags = 0;
  if (pgroup_.is_some()) {
    QUON_TRY(check(posix_spawnattr_setpgroup(&st.attrs, pgroup_.unwrap())));
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  // An ignored signal stays ignored across an exec, so without this reset a child of a process
  // that ignores SIGPIPE would ignore it too.
  if (!sigpipe_left_alone()) {
    sigset_t set;
    QUON_TRY(cvt(sigemptyset(&set)));
    QUON_TRY(cvt(sigaddset(&set, SIGPIPE)));
    QUON_TRY(check(posix_spawnattr_setsigdefault(&st.attrs, &set)));
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  QUON_TRY(check(posix_spawnattr_setflags(&st.attrs, flags)));

  pid_t pid = 0;
  int r;
  {
    // Held while the environment pointer is read and used, so a writer that takes the same lock
    // cannot change the array during the spawn.
    env::EnvReadGuard lock = env::env_read_lock();
    char* const* env = envp.is_some() ? envp.as_ref().unwrap().as_ptr() : *darwin::_NSGetEnviron();
    r = posix_spawnp(&pid, program_.as_c_str().as_ptr(), &st.actions, &st.attrs, args_.as_ptr(),
                     env);
  }
  // A file without "#!" that `execvp` would run through the shell: let the
  // fork path run it, so both paths treat it alike.
  if (r == ENOEXEC) return Ok(Option<Process>(None));
  QUON_TRY(check(r));
  return Ok(Some(Process(pid)));
}

// Runs in the forked child or, for `exec`, in the calling process itself. It returns only on
// failure, since a successful `execvp` replaces the program. The first step that fails ends the
// sequence, and the steps already done stay in effect.
io::Error Command::do_exec(const ChildPipes& pipes, const Option<CStringArray>& envp) const {
  const ChildStdio* streams[3] = {&pipes.stdin, &pipes.stdout, &pipes.stderr};
  for (int target = 0; target < 3; ++target) {
    Option<RawFd> fd = streams[target]->fd();
    if (fd.is_none()) continue;
    // The copy made on a new number does not carry the close-on-exec flag, so it stays open in the
    // new program.
    io::Result<int> r = cvt_r([&] { return ::dup2(fd.unwrap(), target); });
    if (r.is_err()) return ::std::move(r).unwrap_err();
  }
  auto fail = [](int r) -> bool { return r == -1; };
  // Groups come first, then the group id, then the user id: after `setuid` to an ordinary user the
  // process may no longer change the other two.
  if (groups_.is_some()) {
    Slice<const u32> g = groups_.as_ref().unwrap().as_slice();
    if (fail(::setgroups(g.len(), reinterpret_cast<const gid_t*>(g.as_ptr()))))
      return io::Error::last_os_error();
  }
  if (gid_.is_some() && fail(::setgid(gid_.unwrap()))) return io::Error::last_os_error();
  if (uid_.is_some()) {
    // Supplementary groups of root would otherwise outlive the change of user.
    if (::getuid() == 0 && groups_.is_none() && fail(::setgroups(0, nullptr)))
      return io::Error::last_os_error();
    if (fail(::setuid(uid_.unwrap()))) return io::Error::last_os_error();
  }
  // Coming after the user change, this is checked against the new user's permissions.
  if (cwd_.is_some() && fail(::chdir(cwd_.as_ref().unwrap().as_c_str().as_ptr())))
    return io::Error::last_os_error();
  // The first 0 names the calling process. A group of 0 makes it the leader of a new group
  // numbered by its own pid.
  if (pgroup_.is_some() && fail(::setpgid(0, pgroup_.unwrap()))) return io::Error::last_os_error();
  if (!sigpipe_left_alone() && ::signal(SIGPIPE, SIG_DFL) == SIG_ERR)
    return io::Error::last_os_error();
  // The closures run after the ids, directory and signal are in place but before `environ` is
  // switched. An error from one prevents the exec.
  for (const PreExec& f : closures_) {
    io::Result<void> r = f();
    if (r.is_err()) return ::std::move(r).unwrap_err();
  }
  // `execvp` takes no environment argument and reads both the variables and PATH through
  // `environ`, so the pointer itself is swapped.
  char*** environ = darwin::_NSGetEnviron();
  char** saved = *environ;
  if (envp.is_some()) *environ = const_cast<char**>(envp.as_ref().unwrap().as_ptr());
  ::execvp(program_.as_c_str().as_ptr(), args_.as_ptr());
  // The errno is taken before anything can overwrite it. Then `environ` is put back, because after
  // a failed `exec` the process lives on, while `envp` belongs to the caller and goes away with
  // it.
  io::Error e = io::Error::last_os_error();
  *environ = saved;
  return e;
}

// The outcome travels through the pipe: a successful exec closes the child's write end and the
// parent reads end-of-file, while a failed one sends the 8-byte record first.
io::Result<Process> Command::fork_exec(const ChildPipes& pipes,
                                       const Option<CStringArray>& envp) const {
  pipe::Pipe status = QUON_TRY(pipe::anon_pipe());
  pid_t pid;
  {
    env::EnvReadGuard lock = env::env_read_lock();
    pid = ::fork();
    if (pid == 0) {
      // The child: a panic must not unwind into the parent's frames, and the
      // lock, a copy, is never released here.
      panicking::panic_count::set_always_abort();
      ::close(::std::move(status.read).into_inner().into_raw_fd());
      io::Error e = do_exec(pipes, envp);
      // An error without an errno, such as one a closure made up, reaches the parent as EINVAL.
      i32 code = e.raw_os_error().unwrap_or(EINVAL);
      // For errno 2 the record is 0, 0, 0, 2, 'N', 'O', 'E', 'X'.
      u8 bytes[8] = {u8(u32(code) >> 24), u8(u32(code) >> 16), u8(u32(code) >> 8), u8(code),
                     FOOTER[0],           FOOTER[1],           FOOTER[2],          FOOTER[3]};
      // A pipe write this small is atomic, so the parent sees the whole record or none of it.
      if (::write(status.write.fd().as_raw_fd(), bytes, 8) != 8)
        sys_common::rtabort(core::panicking::assertion::message<"output.write(&bytes).is_ok()">());
      ::_exit(1);
    }
  }
  if (pid == -1) return Err(io::Error::last_os_error());
  { pipe::AnonPipe drop_write = ::std::move(status.write); }

  Process p(pid);
  auto reap = [&p] {
    if (p.wait().is_err()) core::panicking::panic("wait() should either return Ok or panic", {});
  };
  u8 bytes[8] = {};
  // The parent has closed its own write end by now; while that stayed open, the read could never
  // report end-of-file.
  for (;;) {
    io::Result<usize> r = status.read.read(Slice<u8>::from_raw_parts(bytes, 8));
    if (r.is_err()) {
      io::Error e = ::std::move(r).unwrap_err();
      if (e.kind() == io::ErrorKind::Interrupted) continue;
      reap();
      core::panicking::panic_fmt(format_args("the CLOEXEC pipe failed: {:?}"_f, e), {});
    }
    usize n = r.unwrap();
    // No bytes means the write end closed without a record, which is how a successful exec looks.
    if (n == 0) return Ok(::std::move(p));
    if (n != 8) {
      reap();
      core::panicking::panic("short read on the CLOEXEC pipe", {});
    }
    Slice<const u8> footer = Slice<const u8>::from_raw_parts(bytes + 4, 4);
    Slice<const u8> expected = Slice<const u8>::from_raw_parts(FOOTER, 4);
    if (footer != expected) {
      reap();  // as on the other broken-record paths: no zombie is left
      Slice<const u8> all = Slice<const u8>::from_raw_parts(bytes, 8);
      auto held = format_args("Validation on the CLOEXEC pipe failed: {:?}"_f,
                              all);  // keeps the arguments alive
      core::fmt::Arguments msg = held;
      core::panicking::assert_failed(core::panicking::AssertKind::Eq, footer, expected, &msg,
                                     Location{});
    }
    // Undoes the child's big-endian split: 0, 0, 0, 2 gives 2. The bytes are widened to unsigned
    // first, so shifting the top one by 24 cannot overflow a signed int.
    i32 code = i32(u32(bytes[0]) << 24 | u32(bytes[1]) << 16 | u32(bytes[2]) << 8 | u32(bytes[3]));
    // The child exits right after writing, so its status is collected and dropped; the caller gets
    // the errno instead.
    reap();
    return Err(io::Error::from_raw_os_error(code));
  }
}

io::Result<void> Command::check_startable() const {
  // A C string ends at its first NUL, so such data would reach the child cut short.
  if (saw_nul_) return Err(io::Error::from_static_message(io::error::constants::NUL_IN_SPAWN_DATA));
  if (too_many_groups_)
    return Err(io::Error::from_static_message(io::error::constants::TOO_MANY_GROUPS));
  return Ok();
}

// `envp` stays alive here across both attempts, as each passes on pointers into it. A refused
// command returns before any stdio is set up.
io::Result<::std::pair<Process, StdioPipes>> Command::spawn(Stdio::Kind default_stdio,
                                                            bool needs_stdin) {
  Option<CStringArray> envp = capture_env();
  QUON_TRY(check_startable());
  auto [ours, theirs] = QUON_TRY(setup_io(default_stdio, needs_stdin));
  Option<Process> spawned = QUON_TRY(posix_spawn(theirs, envp));
  if (spawned.is_some()) return Ok(::std::pair(::std::move(spawned).unwrap(), ::std::move(ours)));
  Process p = QUON_TRY(fork_exec(theirs, envp));
  return Ok(::std::pair(::std::move(p), ::std::move(ours)));
}

// No child is made. If this returns, the descriptors, ids, directory and signal action that
// `do_exec` changed remain changed in the calling process.
io::Error Command::exec(Stdio::Kind default_stdio) {
  Option<CStringArray> envp = capture_env();
  io::Result<void> startable = check_startable();
  if (startable.is_err()) return ::std::move(startable).unwrap_err_unchecked();
  io::Result<::std::pair<StdioPipes, ChildPipes>> io = setup_io(default_stdio, true);
  if (io.is_err()) return ::std::move(io).unwrap_err_unchecked();
  ::std::pair<StdioPipes, ChildPipes> pipes = ::std::move(io).unwrap_unchecked();
  env::EnvReadGuard lock = env::env_read_lock();
  return do_exec(pipes.second, envp);
}

}  // namespace quon::std::sys::unix::process

#pragma pop_macro("unix")
