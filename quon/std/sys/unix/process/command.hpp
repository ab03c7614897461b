// The platform's `Command`: what a child is to be, kept as the C strings
// and arrays the system calls take, and how it is started.
//
//     Command cmd(OsStr("sh"));
//     cmd.arg(OsStr("-c"));
//     cmd.arg(OsStr("echo hi"));
//     auto [process, pipes] = QUON_TRY(cmd.spawn(Stdio::Kind::MakePipe, false));
//
// A text with a NUL is kept as "<string-with-nul>" and marks the command,
// so that starting it fails before any process is made.
#pragma once

#include <sys/types.h>

#include <utility>

#include "quon/alloc/boxed.hpp"
#include "quon/alloc/ffi/c_str.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/ffi/os_str.hpp"
#include "quon/std/process/exit_status.hpp"
#include "quon/std/sys/unix/fd.hpp"
#include "quon/std/sys/unix/pipe.hpp"
#include "quon/std/sys_common/process.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::process {

using core::ffi::CStr;
using fd::FileDesc;
using fd::RawFd;
using ffi::OsStr;
using pipe::AnonPipe;
using ::quon::alloc::boxed::Box;
using ::quon::alloc::boxed::BoxedSlice;
using ::quon::alloc::ffi::CString;
using std::process::ExitStatus;
using sys_common::process::CommandEnv;

enum class ProgramKind : u8 { PathLookup, Relative, Absolute };

QUON_EXPORT ProgramKind program_kind(Slice<const u8> program);

// Whether `setgroups` can take a list of `count` ids: its count is a C `int`.
constexpr bool groups_count_fits(usize count) { return count <= usize(0x7FFF'FFFF); }

// What one standard stream of a child is to be.
class Stdio {
 public:
  enum class Kind : u8 { Inherit, Null, MakePipe, Fd };

  static Stdio inherit() { return Stdio(Kind::Inherit); }
  static Stdio null() { return Stdio(Kind::Null); }
  static Stdio make_pipe() { return Stdio(Kind::MakePipe); }
  static Stdio from_fd(FileDesc fd) {
    Stdio s(Kind::Fd);
    s.fd_ = Some(::std::move(fd));
    return s;
  }
  Stdio(Stdio&&) = default;
  Stdio& operator=(Stdio&&) = default;

  Kind kind() const { return kind_; }
  // The descriptor of `Fd`.
  const FileDesc& fd() const { return fd_.as_ref().unwrap(); }

 private:
  explicit Stdio(Kind kind) : kind_(kind) {}

  Kind kind_;
  Option<FileDesc> fd_;
};

// What one standard stream of a child is: inherited, a descriptor the
// parent keeps, or one made for this spawn.
class ChildStdio {
 public:
  static ChildStdio inherit() { return ChildStdio(-1, None); }
  static ChildStdio explicit_fd(RawFd fd) { return ChildStdio(fd, None); }
  static ChildStdio owned(FileDesc fd) {
    RawFd raw = fd.as_raw_fd();
    return ChildStdio(raw, Some(::std::move(fd)));
  }
  ChildStdio(ChildStdio&&) = default;
  ChildStdio& operator=(ChildStdio&&) = default;

  Option<RawFd> fd() const {
    if (raw_ < 0) return None;
    return Some(raw_);
  }

 private:
  ChildStdio(RawFd raw, Option<FileDesc> owned) : raw_(raw), owned_(::std::move(owned)) {}

  RawFd raw_;
  Option<FileDesc> owned_;
};

// The parent's ends of the pipes made for a spawn.
struct StdioPipes {
  Option<AnonPipe> stdin;
  Option<AnonPipe> stdout;
  Option<AnonPipe> stderr;
};

struct ChildPipes {
  ChildStdio stdin;
  ChildStdio stdout;
  ChildStdio stderr;
};

// Owned C strings and the null-ended array of pointers to them.
class CStringArray {
 public:
  CStringArray() { ptrs_.push(nullptr); }
  CStringArray(CStringArray&&) = default;
  CStringArray& operator=(CStringArray&&) = default;

  void push(CString item) {
    ptrs_[ptrs_.len() - 1] = item.as_c_str().as_ptr();
    items_.push(::std::move(item));
    ptrs_.push(nullptr);
  }
  // Replaces entry `i`, keeping its pointer in step.
  void set(usize i, CString item) {
    ptrs_[i] = item.as_c_str().as_ptr();
    items_[i] = ::std::move(item);
  }
  usize len() const { return items_.len(); }
  const CString& operator[](usize i) const { return items_[i]; }
  char* const* as_ptr() const { return const_cast<char* const*>(ptrs_.as_ptr()); }

 private:
  Vec<CString> items_;
  Vec<const char*> ptrs_;
};

// Code run in the child between `fork` and `exec`.
class PreExec {
 public:
  template <class F>
  static PreExec make(F f) {
    F* data = Box<F>::make(::std::move(f)).into_raw();
    return PreExec(
        data, [](void* p) -> io::Result<void> { return (*static_cast<F*>(p))(); },
        [](void* p) { (void)Box<F>::from_raw(static_cast<F*>(p)); });
  }
  PreExec(PreExec&& other) : data_(other.data_), call_(other.call_), drop_(other.drop_) {
    other.data_ = nullptr;
  }
  PreExec& operator=(PreExec&&) = delete;
  PreExec(const PreExec&) = delete;
  ~PreExec() {
    if (data_ != nullptr) drop_(data_);
  }

  io::Result<void> operator()() const { return call_(data_); }

 private:
  using Call = io::Result<void> (*)(void*);
  using Drop = void (*)(void*);
  PreExec(void* data, Call call, Drop drop) : data_(data), call_(call), drop_(drop) {}

  void* data_;
  Call call_;
  Drop drop_;
};

// A started child: its pid, and how it ended once that is known.
class Process {
 public:
  explicit Process(pid_t pid) : pid_(pid) {}

  pid_t id() const { return pid_; }
  // `SIGKILL`; refused once the child is known to have ended.
  QUON_EXPORT io::Result<void> kill();
  QUON_EXPORT io::Result<ExitStatus> wait();
  // The status if the child has ended, without blocking.
  QUON_EXPORT io::Result<Option<ExitStatus>> try_wait();

 private:
  pid_t pid_;
  Option<ExitStatus> status_;
};

class Command {
 public:
  QUON_EXPORT explicit Command(OsStr program);
  Command(Command&&) = default;
  Command& operator=(Command&&) = default;

  QUON_EXPORT void arg(OsStr arg);
  QUON_EXPORT void set_arg_0(OsStr arg);
  QUON_EXPORT void cwd(OsStr dir);
  CommandEnv& env_mut() { return env_; }
  void uid(u32 id) { uid_ = Some(id); }
  void gid(u32 id) { gid_ = Some(id); }
  // A list longer than `setgroups` can count is not copied: it fails the
  // next spawn instead.
  void groups(Slice<const u32> ids) {
    too_many_groups_ = !groups_count_fits(ids.len());
    if (too_many_groups_)
      groups_ = None;
    else
      groups_ = Some(BoxedSlice<u32>::from_slice(ids));
  }
  void pgroup(i32 pgroup) { pgroup_ = Some(pgroup); }
  void pre_exec(PreExec f) { closures_.push(::std::move(f)); }
  void stdin(Stdio s) { stdin_ = Some(::std::move(s)); }
  void stdout(Stdio s) { stdout_ = Some(::std::move(s)); }
  void stderr(Stdio s) { stderr_ = Some(::std::move(s)); }

  Slice<const u8> get_program() const { return program_.as_bytes(); }
  const CString& get_program_c() const { return program_; }
  // Every argument, `args[0]` first.
  const CStringArray& get_argv() const { return args_; }
  const CommandEnv& get_env() const { return env_; }
  const Option<CString>& get_cwd() const { return cwd_; }
  ProgramKind get_program_kind() const { return program_kind_; }
  bool saw_nul() const { return saw_nul_; }

  // Whether `spawn` can use `posix_spawnp`, rather than `fork` and `exec`.
  QUON_EXPORT bool uses_posix_spawn() const;

  // Starts the child; unset streams are `default_stdio`, except that an
  // unset stdin is `Null` unless `needs_stdin`.
  QUON_EXPORT io::Result<::std::pair<Process, StdioPipes>> spawn(Stdio::Kind default_stdio,
                                                                 bool needs_stdin);
  // Replaces this process with the program; returns only the error.
  QUON_EXPORT io::Error exec(Stdio::Kind default_stdio);

  // For the Debug forms.
  const Option<u32>& get_uid() const { return uid_; }
  const Option<u32>& get_gid() const { return gid_; }
  const Option<BoxedSlice<u32>>& get_groups() const { return groups_; }
  const Option<i32>& get_pgroup() const { return pgroup_; }
  const Option<Stdio>& get_stdin() const { return stdin_; }
  const Option<Stdio>& get_stdout() const { return stdout_; }
  const Option<Stdio>& get_stderr() const { return stderr_; }

 private:
  CString os2c(OsStr s);
  // The settings that make the command unstartable, checked before anything
  // is made.
  io::Result<void> check_startable() const;
  io::Result<::std::pair<StdioPipes, ChildPipes>> setup_io(Stdio::Kind default_stdio,
                                                           bool needs_stdin) const;
  Option<CStringArray> capture_env();
  io::Result<Option<Process>> posix_spawn(const ChildPipes& pipes,
                                          const Option<CStringArray>& envp) const;
  io::Result<Process> fork_exec(const ChildPipes& pipes, const Option<CStringArray>& envp) const;
  io::Error do_exec(const ChildPipes& pipes, const Option<CStringArray>& envp) const;

  CString program_;
  CStringArray args_;
  CommandEnv env_;
  ProgramKind program_kind_;
  Option<CString> cwd_;
  Option<u32> uid_;
  Option<u32> gid_;
  bool saw_nul_ = false;
  bool too_many_groups_ = false;
  Vec<PreExec> closures_;
  Option<BoxedSlice<u32>> groups_;
  Option<Stdio> stdin_;
  Option<Stdio> stdout_;
  Option<Stdio> stderr_;
  Option<i32> pgroup_;
};

}  // namespace quon::std::sys::unix::process

namespace quon::core::fmt {
// "PathLookup", "Relative", "Absolute"
template <>
struct Debug<::quon::std::sys::unix::process::ProgramKind> {
  QUON_EXPORT static Result fmt(::quon::std::sys::unix::process::ProgramKind k, Formatter& f);
};
// "Inherit", "Null", "MakePipe", "Fd(FileDesc(OwnedFd { fd: 3 }))"
template <>
struct Debug<::quon::std::sys::unix::process::Stdio> {
  QUON_EXPORT static Result fmt(const ::quon::std::sys::unix::process::Stdio& s, Formatter& f);
};
// `cd "/tmp" && A="1" "prog" "x" "y"`, or with `{:#?}` a struct of the
// settings made.
template <>
struct Debug<::quon::std::sys::unix::process::Command> {
  QUON_EXPORT static Result fmt(const ::quon::std::sys::unix::process::Command& c, Formatter& f);
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
