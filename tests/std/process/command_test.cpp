/*
 * Runs real child processes to check how a Command is described, started, fed, waited for and
 * reported on. Children can start through posix_spawn or through fork and exec; forked() forces
 * the second way, and tests that loop over `fork_path` expect the same outcome from both. On the
 * fork path a failure before exec comes back to the parent through a status pipe, whose record
 * format is tested too. Several tests ask the kernel with waitpid whether a child was reaped, so a
 * child left over from elsewhere would disturb them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <set>
#include <string>

#include "quon/prelude.hpp"
#include "quon/std/process.hpp"
#include "std/panics_caught.hpp"
#include "std/process/process_fixtures.hpp"

using namespace quon::prelude;
using namespace quon::std::process;
using process_fixtures::debug;
using process_fixtures::display;
using process_fixtures::os;
using process_fixtures::TempDir;
using process_fixtures::text;
namespace io = quon::std::io;
using io::ErrorKind;

namespace {

// The script goes to the shell as a single argument after -c. The text is not checked, so it must
// be valid UTF-8.
Command sh(const char* script) {
  Command c = Command::make("/bin/sh");
  c.arg("-c").arg(Str::from_utf8_unchecked(script, strlen(script)));
  return c;
}

// A command that takes the fork path, with nothing else changed.
Command forked(Command c) {
  // The closure must run in the child before exec, which posix_spawn has no means to do, so even
  // an empty one forces a fork.
  c.pre_exec([] { return io::Result<void>(Ok()); });
  return c;
}

TEST(CommandDebug, PlainForm) {
  Command c = Command::make("prog");
  c.arg("x").arg("y").env("A", "1").env_remove("B").current_dir("/tmp");
  // The plain form reads like a shell line: directory, variables, program, arguments. The removed
  // variable B is not shown.
  EXPECT_EQ(debug(c), R"(cd "/tmp" && A="1" "prog" "x" "y")");
  Command renamed = Command::make("/bin/ls");
  renamed.arg0("list").arg("-l\n");
  // When argument zero differs from the program, the program is put in brackets before it.
  EXPECT_EQ(debug(renamed), R"(["/bin/ls"] "list" "-l\n")");
}

TEST(CommandDebug, AlternateFormShowsOnlyWhatIsSet) {
  Command plain = Command::make("prog");
  plain.arg("x");
  // Settings that were never made are left out, and argument zero defaults to the program, so
  // "prog" appears twice.
  EXPECT_EQ(text(format("{:#?}"_f, plain).as_bytes()),
            "Command {\n    program: \"prog\",\n    args: [\n        \"prog\",\n        \"x\",\n   "
            " ],\n}");
  Command c = Command::make("p");
  u32 groups[] = {5, 6};
  c.env_clear()
      .env("A", "1")
      .current_dir("/d")
      .uid(1)
      .gid(2)
      .groups(Slice<const u32>(groups))
      .stdout(Stdio::null())
      .process_group(0);
  EXPECT_EQ(
      text(format("{:#?}"_f, c).as_bytes()),
      "Command {\n    program: \"p\",\n    args: [\n        \"p\",\n    ],\n"
      "    env: CommandEnv {\n        clear: true,\n        vars: {\n            \"A\": Some(\n"
      "                \"1\",\n            ),\n        },\n    },\n    cwd: \"/d\",\n    uid: 1,\n"
      "    gid: 2,\n    groups: [\n        5,\n        6,\n    ],\n    stdout: Null,\n    pgroup: "
      "0,\n}");
}

TEST(CommandDebug, InspectionAndSmallForms) {
  Command c = Command::make("prog");
  // The variables are set in the order Z, A, M but are listed sorted by name, and a removal is
  // listed as a name without a value.
  c.args(std::initializer_list<Str>{"a", "b", "c"}).env("Z", "2").env("A", "1").env_remove("M");
  EXPECT_EQ(text(c.get_program().as_bytes()), "prog");
  CommandArgs args = c.get_args();
  // The program itself is not counted among the arguments.
  EXPECT_EQ(args.len(), 3u);
  EXPECT_EQ(debug(args), R"(["a", "b", "c"])");
  EXPECT_EQ(text(args.next_back().unwrap().as_bytes()), "c");
  EXPECT_EQ(debug(c.get_envs()),
            R"(CommandEnvs { iter: [("A", Some("1")), ("M", None), ("Z", Some("2"))] })");
  EXPECT_TRUE(c.get_current_dir().is_none());
  c.current_dir("/tmp");
  EXPECT_EQ(text(c.get_current_dir().unwrap().as_os_str().as_bytes()), "/tmp");
  EXPECT_EQ(debug(Stdio::piped()), "Stdio { .. }");
  EXPECT_TRUE(Stdio::piped().makes_pipe());
  namespace sys = quon::std::sys::unix;
  // The FileDesc gets a duplicate of its own, numbered 3 or higher, so that standard input is not
  // handed over to it.
  int fd = fcntl(0, F_DUPFD_CLOEXEC, 3);
  EXPECT_EQ(debug(sys::process::Stdio::from_fd(sys::fd::FileDesc::from_raw_fd(fd))),
            "Fd(FileDesc(OwnedFd { fd: " + std::to_string(fd) + " }))");
  EXPECT_EQ(debug(sys::process::Stdio::make_pipe()), "MakePipe");
  EXPECT_EQ(debug(sys::process::Stdio::inherit()), "Inherit");
  EXPECT_FALSE(Stdio::null().makes_pipe());
  using quon::std::sys::unix::process::program_kind;
  using quon::std::sys::unix::process::ProgramKind;
  // A name without a slash is looked up in PATH; with a slash, the first character tells relative
  // from absolute.
  EXPECT_EQ(debug(program_kind(Str("ls").as_bytes())), "PathLookup");
  EXPECT_EQ(debug(program_kind(Str("./ls").as_bytes())), "Relative");
  EXPECT_EQ(debug(program_kind(Str("/bin/ls").as_bytes())), "Absolute");
}

TEST(CommandEnv, RemovalAfterClearForgetsTheName) {
  Command c = Command::make("p");
  // After a clear nothing is inherited, so there is nothing to hide from the child: removing B
  // drops its entry, and removing C records nothing. A went with the clear itself.
  c.env("A", "1").env_clear().env("B", "2").env_remove("B").env_remove("C");
  EXPECT_EQ(debug(c.get_envs()), "CommandEnvs { iter: [] }");
}

TEST(SpawnPath, ChosenFromTheSettings) {
  struct Case {
    const char* what;
    Command cmd;
    bool posix_spawn;
  };
  Case cases[] = {
      {"plain", Command::make("ls"), true},
      {"other variable", std::move(Command::make("ls").env("FOO", "1")), true},
      {"PATH changed", std::move(Command::make("ls").env("PATH", "/bin")), false},
      {"PATH changed, absolute", std::move(Command::make("/bin/ls").env("PATH", "/bin")), true},
      {"cleared", std::move(Command::make("ls").env_clear()), false},
      {"cwd, lookup", std::move(Command::make("ls").current_dir("/")), true},
      {"cwd, absolute", std::move(Command::make("/bin/ls").current_dir("/")), true},
      {"cwd, relative", std::move(Command::make("./ls").current_dir("/")), false},
      {"uid", std::move(Command::make("ls").uid(0)), false},
      {"gid", std::move(Command::make("ls").gid(0)), false},
      {"groups", std::move(Command::make("ls").groups({})), false},
      {"pre_exec", forked(Command::make("ls")), false},
      {"process group", std::move(Command::make("ls").process_group(0)), true},
  };
  // A changed PATH matters only when the program has to be looked up, and a new directory only
  // when the program is given relative to it. These cases fork, as do ids, groups and closures. An
  // empty group list still counts as set.
  for (Case& c : cases) EXPECT_EQ(c.cmd.as_inner().uses_posix_spawn(), c.posix_spawn) << c.what;
}

TEST(Output, CollectsBothStreamsAndTheStatus) {
  Output out = sh("echo out; echo err >&2; exit 3").output().unwrap();
  EXPECT_EQ(out.status.code().unwrap(), 3);
  EXPECT_EQ(text(out.stdout.as_slice()), "out\n");
  EXPECT_EQ(text(out.stderr.as_slice()), "err\n");
  // The raw wait status keeps the exit code in its second byte: 3 * 256 = 768.
  EXPECT_EQ(
      debug(out),
      R"(Output { status: ExitStatus(unix_wait_status(768)), stdout: "out\n", stderr: "err\n" })");
  // The shell's printf turns the octal escape 377 into the single byte 255. That is not UTF-8, so
  // the debug form falls back to a list of numbers.
  Output bytes = sh("printf '\\377'").output().unwrap();
  EXPECT_EQ(debug(bytes),
            R"(Output { status: ExitStatus(unix_wait_status(0)), stdout: [255], stderr: "" })");
}

// Far more than a pipe holds, on both streams at once: one `poll` loop
// drains both, so neither writer blocks for good.
TEST(Output, LargeOutputOnBothStreamsAndAnEarlyClose) {
  for (bool fork_path : {false, true}) {
    Command big =
        sh("head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2; head -c 100000 /dev/zero");
    // The first stream gets 300000 + 100000 bytes, with the second stream's 200000 written in
    // between, so reading one stream to its end before the other would hang.
    Output out = (fork_path ? forked(std::move(big)) : std::move(big)).output().unwrap();
    EXPECT_TRUE(out.status.success());
    EXPECT_EQ(out.stdout.len(), 400000u);
    EXPECT_EQ(out.stderr.len(), 200000u);
  }
  // The shell closes its first stream at once, and reading must go on for the second: 150000 bytes
  // plus the five of "done\n".
  Output closed = sh("exec >&-; head -c 150000 /dev/zero >&2; echo done >&2").output().unwrap();
  EXPECT_EQ(closed.stdout.len(), 0u);
  EXPECT_EQ(closed.stderr.len(), 150005u);
  // With one stream sent to null just one pipe is left to read, and the other result is empty.
  Output only_err = sh("echo e >&2").stdout(Stdio::null()).output().unwrap();
  EXPECT_EQ(text(only_err.stderr.as_slice()), "e\n");
  EXPECT_EQ(only_err.stdout.len(), 0u);
}

TEST(Output, StdinIsNullUnlessSet) {
  // Without arguments cat reads its standard input until it ends; an inherited terminal would keep
  // it waiting.
  Output out = Command::make("/bin/cat").output().unwrap();
  EXPECT_TRUE(out.status.success());
  EXPECT_EQ(out.stdout.len(), 0u);
}

// A read that fails (here a directory put in place of the pipe) is
// returned only after the child is reaped: no zombie is left.
TEST(Output, ReadErrorStillReapsTheChild) {
  // The two rounds cover reading from a single pipe and from two pipes together.
  for (bool both : {false, true}) {
    Command c = sh("exit 0");
    c.stdout(Stdio::piped());
    if (both) c.stderr(Stdio::piped());
    Child child = c.spawn().unwrap();
    int dir = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // dup3 puts the directory under the descriptor number that the child handle already holds, so
    // the next read through it fails with EISDIR.
    ASSERT_GE(dup3(dir, child.stdout.as_ref().unwrap().as_raw_fd(), O_CLOEXEC), 0);
    close(dir);
    // The id is kept because the handle is moved away by the wait below.
    pid_t pid = child.id();
    io::Error e = std::move(child).wait_with_output().unwrap_err();
    EXPECT_EQ(e.raw_os_error().unwrap(), EISDIR) << both;
    int status;
    // waitpid can find no such child any more, which shows that it was already reaped; a zombie
    // would have returned its id.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

TEST(Child, PipesInAndOut) {
  Child c = Command::make("/bin/cat").stdin(Stdio::piped()).stdout(Stdio::piped()).spawn().unwrap();
  EXPECT_EQ(debug(c),
            "Child { stdin: Some(ChildStdin { .. }), stdout: Some(ChildStdout { .. }), stderr: "
            "None, .. }");
  // The few bytes fit into the pipe, so this write does not need the child to read first.
  c.stdin.as_mut().unwrap().write_all(Str("hello\n").as_bytes()).unwrap();
  // The child ends only when its input does, so the wait has to close the input pipe before it
  // reads the output.
  Output out = std::move(c).wait_with_output().unwrap();
  EXPECT_TRUE(out.status.success());
  EXPECT_EQ(text(out.stdout.as_slice()), "hello\n");
}

TEST(Child, ChainsThroughAPipeEnd) {
  Child first = sh("printf 'b\\na\\n'").stdout(Stdio::piped()).spawn().unwrap();
  // The read end moves from the first child's handle into the second command, so the data passes
  // between the children without going through this process.
  Output sorted =
      Command::make("sort").stdin(Stdio::from(std::move(first.stdout).unwrap())).output().unwrap();
  EXPECT_EQ(text(sorted.stdout.as_slice()), "a\nb\n");
  // Only the pipe was given away; the first child still has to be waited for.
  EXPECT_TRUE(first.wait().unwrap().success());
}

TEST(Child, TryWaitThenWaitKeepTheStatus) {
  Child c = sh("read x; exit 4").stdin(Stdio::piped()).spawn().unwrap();
  // The shell is blocked in `read`, so it cannot have ended yet.
  EXPECT_TRUE(c.try_wait().unwrap().is_none());
  c.stdin = None;  // end of input lets the child finish
  Option<ExitStatus> st = None;
  // At most 10000 rounds with a pause of 1 ms each, about ten seconds, so a child that hangs fails
  // the test instead of stalling it.
  for (int i = 0; i < 10000 && st.is_none(); ++i) {
    st = c.try_wait().unwrap();
    if (st.is_none()) usleep(1000);
  }
  ASSERT_TRUE(st.is_some());
  EXPECT_EQ(st.unwrap().code().unwrap(), 4);
  // The kernel reports an exit once, so later calls must answer from the status kept in the
  // handle.
  EXPECT_EQ(c.try_wait().unwrap().unwrap(), st.unwrap());
  EXPECT_EQ(c.wait().unwrap(), st.unwrap());
}

TEST(Child, KillBeforeAndAfterWait) {
  Child running = Command::make("sleep").arg("30").spawn().unwrap();
  running.kill().unwrap();
  EXPECT_EQ(display(running.wait().unwrap()), "signal: 9 (SIGKILL)");
  // After the wait the kernel may give the process id to another process, so the call is refused
  // without sending a signal.
  io::Error e = running.kill().unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(display(e), "invalid argument: can't kill an exited process");
  // Ended but not reaped yet: the kill still reaches the zombie.
  Child done = Command::make("/bin/true").spawn().unwrap();
  siginfo_t info;
  // WNOWAIT waits for the exit but leaves the child to be reaped, which holds it in the zombie
  // state for the kill below.
  ASSERT_EQ(waitid(P_PID, done.id(), &info, WEXITED | WNOWAIT), 0);
  EXPECT_TRUE(done.kill().is_ok());
  EXPECT_TRUE(done.wait().unwrap().success());
}

// Every form of the status word, from real children.
TEST(ExitStatusOfChildren, EveryForm) {
  // The forms below differ in the bits of one status word: exit code, ending signal, stop and
  // continuation.
  EXPECT_EQ(display(sh("exit 42").status().unwrap()), "exit status: 42");
  Command segv = sh("kill -SEGV $$");
  segv.pre_exec([] {
    // A core size limit of 0 asks for no core dump, since a dump would set a further flag in the
    // status and change the text.
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    return io::Result<void>(Ok());
  });
  EXPECT_EQ(display(segv.status().unwrap()), "signal: 11 (SIGSEGV)");
  // The child waits for its input to end after it is continued, so its exit
  // cannot overtake the "continued" report.
  Child stopper = sh("kill -STOP $$; read x; exit 5").stdin(Stdio::piped()).spawn().unwrap();
  int raw = 0;
  // WUNTRACED makes waitpid report a stop as well; without it the call would wait for an end that
  // a stopped child cannot reach.
  ASSERT_EQ(waitpid(stopper.id(), &raw, WUNTRACED), pid_t(stopper.id()));
  EXPECT_EQ(display(ExitStatus::from_raw(raw)), "stopped (not terminated) by signal: 19 (SIGSTOP)");
  kill(stopper.id(), SIGCONT);
  // WCONTINUED reports the resumption while the child is still alive, blocked in `read`.
  ASSERT_EQ(waitpid(stopper.id(), &raw, WCONTINUED), pid_t(stopper.id()));
  EXPECT_EQ(display(ExitStatus::from_raw(raw)), "continued (WIFCONTINUED)");
  // Closing the pipe ends the `read`, and the shell goes on to its exit.
  stopper.stdin = None;
  EXPECT_EQ(stopper.wait().unwrap().code().unwrap(), 5);
}

TEST(Spawn, NulInAnyTextFailsTheSpawn) {
  // The explicit length keeps the bytes after the NUL; built from the literal alone, the string
  // would be just "a".
  const std::string nul("a\0b", 3);
  Command in_program = Command::make(os(nul));
  Command in_arg = std::move(Command::make("/bin/true").arg(os(nul)));
  Command in_key = std::move(Command::make("/bin/true").env(os(nul), OsStr("v")));
  Command in_value = std::move(Command::make("/bin/true").env(OsStr("K"), os(nul)));
  Command in_cwd = std::move(Command::make("/bin/true").current_dir(os(nul)));
  Command* all[] = {&in_program, &in_arg, &in_key, &in_value, &in_cwd};
  // The builder calls return no error, so the bad text is remembered and reported when the command
  // is run, whichever of the three ways is used.
  for (Command* c : all) {
    io::Error e = c->spawn().unwrap_err();
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(display(e), "nul byte found in provided data");
    EXPECT_EQ(display(c->output().unwrap_err()), "nul byte found in provided data");
    EXPECT_EQ(display(c->status().unwrap_err()), "nul byte found in provided data");
  }
  // The bad argument was replaced by a marker text, so the command can still be printed.
  EXPECT_EQ(debug(in_arg), R"("/bin/true" "<string-with-nul>")");
}

TEST(Groups, CountMustFitASignedInt) {
  using quon::std::sys::unix::process::groups_count_fits;
  // The limit is the largest 32-bit signed value: 0x7FFFFFFF passes and the next number does not.
  // The last row is the largest usize.
  const struct {
    usize count;
    bool fits;
  } cases[] = {{0, true},
               {65536, true},
               {0x7FFF'FFFF, true},
               {0x8000'0000, false},
               {0xFFFF'FFFF, false},
               {usize(-1), false}};
  for (const auto& c : cases) EXPECT_EQ(groups_count_fits(c.count), c.fits) << c.count;
}

// Whether this process may set supplementary groups: root in a user
// namespace may not. Asked of the kernel in a throwaway child.
bool may_set_groups() {
  // Groups are changed only in the forked child, so this process keeps its own. _exit ends the
  // child without running exit handlers or flushing buffers copied from the parent.
  pid_t pid = fork();
  if (pid == 0) {
    gid_t ids[] = {1234};
    _exit(setgroups(1, ids) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// 2^31 ids over address space that is reserved but never touched: the list
// is refused without being read, and nothing starts.
TEST(Groups, ListTooLongFailsBeforeAnythingStarts) {
  // One more than a signed int can hold. At four bytes each the ids span 8 GiB, so the mapping is
  // only reserved, and with PROT_NONE reading a single id would crash.
  const usize count = usize(1) << 31;
  void* reserved = mmap(nullptr, count * sizeof(u32), PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserved, MAP_FAILED);
  TempDir dir;
  // The script creates this file, so its absence later proves that no child ran.
  const std::string marker = dir.path() + "/ran";
  Command c = sh(("touch '" + marker + "'").c_str());
  c.groups(Slice<const u32>::from_raw_parts(static_cast<const u32*>(reserved), count));
  io::Error e = c.spawn().unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(display(e), "too many supplementary groups");
  EXPECT_EQ(display(c.output().unwrap_err()), "too many supplementary groups");
  EXPECT_EQ(display(c.status().unwrap_err()), "too many supplementary groups");
  // The check also comes before exec replaces this process; otherwise the call would not return
  // and the test program would be gone.
  EXPECT_EQ(display(c.exec()), "too many supplementary groups");
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
  munmap(reserved, count * sizeof(u32));

  // A list that fits replaces the refused one.
  c.groups({});
  // Even an empty list has to be installed in the child, which needs the same privilege, so the
  // run is tried only where that works.
  if (may_set_groups()) {
    EXPECT_TRUE(c.status().unwrap().success());
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);
  }
}

// Privileged, the list is what the child runs with; unprivileged, the
// kernel refuses it and `spawn` says so.
TEST(Groups, ReachTheChild) {
  u32 ids[] = {1234, 5678};
  Command c = sh("grep '^Groups:' /proc/self/status");
  c.groups(Slice<const u32>(ids));
  if (may_set_groups()) {
    Output out = c.output().unwrap();
    EXPECT_TRUE(out.status.success());
    // The kernel writes a space after each id, the last one included.
    EXPECT_EQ(text(out.stdout.as_slice()), "Groups:\t1234 5678 \n");
  } else {
    io::Error e = c.spawn().unwrap_err();
    EXPECT_EQ(e.kind(), ErrorKind::PermissionDenied);
    // The child's error number crosses the status pipe unchanged, so the caller sees the kernel's
    // own EPERM.
    EXPECT_EQ(e.raw_os_error().unwrap(), EPERM);
  }
}

TEST(Spawn, BadProgramsFailAlikeOnBothPaths) {
  TempDir dir;
  // Mode 0644 has no execute bit for anyone, so even root is refused.
  std::string plain_file = dir.write("data", "not a program\n", 0644);
  struct Case {
    std::string program;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"/nonexistent/program", ErrorKind::NotFound},
      {"no-such-program-anywhere", ErrorKind::NotFound},
      {dir.path(), ErrorKind::PermissionDenied},
      {plain_file, ErrorKind::PermissionDenied},
  };
  // The rows cover a missing path, a failed lookup, a directory and a file that may not be
  // executed; the first two give NotFound and the others PermissionDenied.
  for (const Case& c : cases) {
    for (bool fork_path : {false, true}) {
      Command cmd = Command::make(os(c.program));
      if (fork_path) cmd = forked(std::move(cmd));
      // This confirms that the round really takes the path it is meant to test.
      EXPECT_EQ(cmd.as_inner().uses_posix_spawn(), !fork_path);
      Result<Child, io::Error> r = cmd.spawn();
      ASSERT_TRUE(r.is_err()) << c.program;
      EXPECT_EQ(std::move(r).unwrap_err().kind(), c.kind) << c.program << " fork " << fork_path;
    }
  }
}

// A script without "#!" runs through /bin/sh on both paths.
TEST(Spawn, ScriptWithoutInterpreterLineRunsThroughTheShell) {
  TempDir dir;
  // The first line is plain shell text, which the kernel refuses to execute as a program. The
  // argument must still arrive as $1.
  std::string script = dir.write("tool", "echo ran \"$1\"\n", 0755);
  for (bool fork_path : {false, true}) {
    Command c = Command::make(os(script));
    c.arg("arg");
    if (fork_path) c = forked(std::move(c));
    Output out = c.output().unwrap();
    EXPECT_TRUE(out.status.success());
    EXPECT_EQ(text(out.stdout.as_slice()), "ran arg\n") << fork_path;
  }
}

TEST(Spawn, NewPathIsSearchedForTheProgram) {
  TempDir dir;
  dir.write("quon-test-tool", "#!/bin/sh\necho found\n", 0755);
  Command c = Command::make("quon-test-tool");
  // The tool exists only in this directory, so it is found only if the lookup uses the PATH meant
  // for the child and not that of this process.
  c.env("PATH", os(dir.path()));
  EXPECT_FALSE(c.as_inner().uses_posix_spawn());
  EXPECT_EQ(text(c.output().unwrap().stdout.as_slice()), "found\n");
  // Without a PATH the C library searches /bin:/usr/bin.
  Command cleared = Command::make("true");
  cleared.env_clear();
  EXPECT_TRUE(cleared.status().unwrap().success());
  Command removed = Command::make("true");
  removed.env_remove("PATH");
  EXPECT_TRUE(removed.status().unwrap().success());
  // The child's environment is exactly the sorted changes when cleared.
  Output env =
      Command::make("/usr/bin/env").env_clear().env("B", "2").env("A", "1").output().unwrap();
  // Exact equality also rules out inherited variables, and the order is by name although B was set
  // first.
  EXPECT_EQ(text(env.stdout.as_slice()), "A=1\nB=2\n");
}

TEST(Spawn, CurrentDirectoryOnBothPaths) {
  TempDir dir;
  dir.write("tool", "#!/bin/sh\npwd\n", 0755);
  // "./tool" must be resolved after the change of directory; taken from this process's own
  // directory it would not be found.
  Command relative = Command::make("./tool");
  relative.current_dir(os(dir.path()));
  EXPECT_FALSE(relative.as_inner().uses_posix_spawn());
  EXPECT_EQ(text(relative.output().unwrap().stdout.as_slice()), dir.path() + "\n");
  // A bare name does not depend on the directory, so this command can use posix_spawn and still
  // start in the new place.
  Command lookup = Command::make("pwd");
  lookup.current_dir(os(dir.path()));
  EXPECT_TRUE(lookup.as_inner().uses_posix_spawn());
  EXPECT_EQ(text(lookup.output().unwrap().stdout.as_slice()), dir.path() + "\n");
  Command missing = Command::make("pwd");
  // A missing directory gives the same error kind as a missing program, although `pwd` itself
  // exists.
  missing.current_dir("/nonexistent/dir");
  EXPECT_EQ(missing.spawn().unwrap_err().kind(), ErrorKind::NotFound);
}

TEST(Exec, ReplacesTheProcessOrReturnsTheError) {
  // A successful exec never returns, so the check runs it in a child of the test program. The
  // output goes to stderr because that is the stream this macro matches.
  EXPECT_EXIT((void)sh("echo \"$A\" >&2; exit 7").env("A", "replaced").exec(),
              ::testing::ExitedWithCode(7), "^replaced\n$");
  // A failed exec returns in this same process, so no death test is needed here.
  EXPECT_EQ(Command::make("/nonexistent/program").exec().kind(), ErrorKind::NotFound);
  EXPECT_EQ(display(Command::make("/bin/true").arg(os(std::string("\0", 1))).exec()),
            "nul byte found in provided data");
}

// The child writes `record` on the status pipe itself, then ends: the only
// write-only pipe it holds when no stream is piped.
Command writes_status_record(std::string record) {
  Command c = Command::make("/bin/true");
  // The record is captured by value, since the closure runs long after this function has returned.
  c.pre_exec([record]() -> io::Result<void> {
    // The search starts above the three standard streams and takes the first FIFO open for writing
    // only. Ending right after the write keeps the library from adding a record of its own.
    for (int fd = 3; fd < 1024; ++fd) {
      struct stat st;
      if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) &&
          (fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) {
        (void)!write(fd, record.data(), record.size());
        _exit(0);
      }
    }
    // Code 2 tells a failed search apart from a record that was written.
    _exit(2);
  });
  return c;
}

// The tests below raise panics on purpose, and this base installs a hook that prints nothing.
class StatusRecord : public panics_caught::Quiet {};

TEST_F(StatusRecord, ProtocolViolationsPanicAfterReaping) {
  // A full record has eight bytes, so three of them cannot be decoded.
  Command short_record = writes_status_record("abc");
  EXPECT_EQ(panics_caught::panic_message([&] { (void)short_record.status(); }),
            "short read on the CLOEXEC pipe");
  // The first four bytes are the error number and the last four must read NOEX. Here they read
  // NOPE, that is 78, 79, 80, 69 instead of 78, 79, 69, 88.
  Command bad_footer = writes_status_record(std::string("\0\0\0\1NOPE", 8));
  EXPECT_EQ(panics_caught::panic_message([&] { (void)bad_footer.status(); }),
            "assertion failed: `(left == right)`\n  left: `[78, 79, 80, 69]`,\n right: `[78, 79, "
            "69, 88]`: "
            "Validation on the CLOEXEC pipe failed: [0, 0, 0, 1, 78, 79, 80, 69]");
  int status;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);  // both children were reaped
  EXPECT_EQ(errno, ECHILD);
  // The number is stored with its high byte first: 0, 0, 0, 13 is error 13, which is EACCES.
  Command good = writes_status_record(std::string("\0\0\0\x0dNOEX", 8));
  EXPECT_EQ(good.spawn().unwrap_err().kind(), ErrorKind::PermissionDenied);  // errno 13
}

TEST(Spawn, ChildSeesThisProcessAsItsParent) {
  // The shell's PPID variable names the process that started it, so no helper process may stand
  // between the two.
  Output out = sh("echo $PPID").output().unwrap();
  EXPECT_EQ(text(out.stdout.as_slice()), std::to_string(id()) + "\n");
  EXPECT_EQ(parent_id(), u32(getppid()));
}

TEST(Spawn, Arg0AndProcessGroup) {
  // Given only -c and a script, the shell sets $0 to its argument zero, which makes the chosen
  // name visible.
  Output out = Command::make("/bin/sh").arg0("renamed").arg("-c").arg("echo $0").output().unwrap();
  EXPECT_EQ(text(out.stdout.as_slice()), "renamed\n");
  for (bool fork_path : {false, true}) {
    // The shell prints its group id and then its process id. Group 0 makes the child the leader of
    // a new group, so the two must be equal.
    Command c = sh("ps -o pgid= -p $$; ps -o pid= -p $$");
    c.process_group(0);
    if (fork_path) c = forked(std::move(c));
    std::string lines = text(c.output().unwrap().stdout.as_slice());
    size_t nl = lines.find('\n');
    ASSERT_NE(nl, std::string::npos);
    // std::stoi skips the spaces that ps uses to align its columns.
    EXPECT_EQ(std::stoi(lines.substr(0, nl)), std::stoi(lines.substr(nl + 1))) << fork_path;
  }
}

TEST(Spawn, PreExecErrorComesBack) {
  Command c = Command::make("/bin/true");
  // Returning an error stops the child before exec, and its error number becomes the result of the
  // spawn.
  c.pre_exec([] { return io::Result<void>(Err(io::Error::from_raw_os_error(EDOM))); });
  io::Error e = c.spawn().unwrap_err();
  EXPECT_EQ(e.raw_os_error().unwrap(), EDOM);
  Command custom = Command::make("/bin/true");
  // Only a number fits into the record. An error without an operating system code is sent as
  // EINVAL, and its text is lost.
  custom.pre_exec([] { return io::Result<void>(Err(io::Error::other("custom"))); });
  EXPECT_EQ(custom.spawn().unwrap_err().raw_os_error().unwrap(), EINVAL);
}

// A panic in the child aborts it there: the parent's frames never run twice.
TEST(Spawn, PanicInPreExecAbortsTheChild) {
  Command c = Command::make("/bin/true");
  c.stderr(Stdio::piped());
  c.pre_exec([]() -> io::Result<void> { quon::core::panicking::panic("in the child", {}); });
  Output out = c.output().unwrap();
  // The child ends by signal and not by exit code, and the panic message reaches the parent
  // through the piped stderr.
  EXPECT_EQ(out.status.signal().unwrap(), SIGABRT);
  EXPECT_NE(text(out.stderr.as_slice()).find("in the child"), std::string::npos);
}

// Run as a child with QUON_PROCESS_TEST_CHILD=list-fds, this program prints
// the descriptors it was started with, one per line in ascending order, and
// ends before any test runs.
const bool LISTED_FDS = [] {
  const char* mode = getenv("QUON_PROCESS_TEST_CHILD");
  if (mode == nullptr || strcmp(mode, "list-fds") != 0) return false;
  // The set sorts the numbers, since the directory may list them in another order.
  std::set<int> open;
  DIR* dir = opendir("/proc/self/fd");
  // The dot entries are skipped, and so is the descriptor that opendir itself uses, because the
  // child was not started with it.
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.' && atoi(e->d_name) != dirfd(dir)) open.insert(atoi(e->d_name));
  for (int fd : open) printf("%d\n", fd);
  // _exit does not flush stdio buffers, so without this line the listing could be lost.
  fflush(stdout);
  _exit(0);
}();

// What a child of this process may inherit: 0 to 2, and descriptors that
// the test's own parent left open without close-on-exec.
std::string inheritable_listing() {
  std::string out = "0\n1\n2\n";
  for (int fd = 3; fd < 1024; ++fd) {
    // F_GETFD fails with -1 on a number that is not open, so closed descriptors drop out here.
    int flags = fcntl(fd, F_GETFD);
    if (flags != -1 && !(flags & FD_CLOEXEC)) out += std::to_string(fd) + "\n";
  }
  return out;
}

std::string this_program() {
  char path[4096];
  // readlink does not end the text with a NUL, so the string is built from the returned length; a
  // failure gives an empty string.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return std::string(path, n > 0 ? size_t(n) : 0);
}

// Nothing the library holds open reaches the child.
TEST(Spawn, NoLibraryDescriptorLeaks) {
  EXPECT_FALSE(LISTED_FDS);
  // This child stays alive during the loop, so the parent's ends of its two pipes are open and
  // would show up in the listings if they leaked.
  Child holder =
      Command::make("/bin/cat").stdin(Stdio::piped()).stdout(Stdio::piped()).spawn().unwrap();
  for (bool fork_path : {false, true}) {
    Command c = Command::make(os(this_program()));
    c.env("QUON_PROCESS_TEST_CHILD", "list-fds").stdin(Stdio::null()).stderr(Stdio::piped());
    if (fork_path) c = forked(std::move(c));
    // The standard streams count as 0 to 2 whatever they are connected to; any further number must
    // have been inheritable before this library was used.
    EXPECT_EQ(text(c.output().unwrap().stdout.as_slice()), inheritable_listing()) << fork_path;
  }
  // Closing the input ends cat, which could otherwise not be waited for.
  holder.stdin = None;
  EXPECT_TRUE(holder.wait().unwrap().success());
}

TEST(Spawn, FileAsAStream) {
  TempDir dir;
  std::string in = dir.write("in", "from a file\n", 0644);
  quon::std::sys::unix::fs::OpenOptions read;
  read.read(true);
  // The file handle owns its descriptor and is moved into the command, which uses it directly as
  // the child's input without a pipe.
  quon::std::sys::unix::fs::File f = read.open_c(quon::CStr::from_ptr(in.c_str())).unwrap();
  Output out = Command::make("/bin/cat").stdin(Stdio::from(std::move(f))).output().unwrap();
  EXPECT_EQ(text(out.stdout.as_slice()), "from a file\n");
}

TEST(Spawn, CommandSpawnsAgainAndKeepsItsDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  Command c = sh("echo hi");
  // The command takes over the write end, so this test closes only the read end itself.
  c.stdout(Stdio::from(quon::std::sys::unix::fd::FileDesc::from_raw_fd(fds[1])));
  // Each run gives the child its own copy of the descriptor; if the first run used up the
  // original, the second could not write.
  EXPECT_TRUE(c.status().unwrap().success());
  EXPECT_TRUE(c.status().unwrap().success());
  { Command drop = std::move(c); }
  char buf[16];
  // Both runs have ended, so their two lines of three bytes each are already waiting in the pipe.
  EXPECT_EQ(read(fds[0], buf, sizeof buf), 6);
  EXPECT_EQ(std::string(buf, 6), "hi\nhi\n");
  // A read returns 0 only when no write end is left open anywhere; with one still open it would
  // block here.
  EXPECT_EQ(read(fds[0], buf, sizeof buf), 0);  // the command closed its end
  close(fds[0]);
}

}  // namespace
