// Starting children against the raw C calls: `/bin/true` spawned and
// reaped through `posix_spawnp` and through `fork` + `execvp`, 100 MiB read
// from a child's pipe by `output()` against a plain read loop, and a spawn
// from a parent holding 1 GiB of touched memory, where `posix_spawnp` stays
// flat and `fork` pays for copying the page tables.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/process.hpp"

using namespace quon::prelude;
using namespace quon::std::process;
namespace io = quon::std::io;

// Times starting and reaping child processes through `Command` and through direct system calls.
// Each iteration waits for its child, so the figures cover the child's whole life and no zombies
// pile up. The cases use wall-clock time because the parent spends much of it blocked. The 1 GiB
// block stays allocated once made, so the cases that need it are registered last.
extern char** environ;

namespace {

// The exec family needs the closing null pointer. The cast is there because its signature takes
// non-const strings, though it does not write to them.
char* const TRUE_ARGV[] = {const_cast<char*>("/bin/true"), nullptr};

void raw_posix_spawn_wait(const char* const* argv, int stdout_fd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  pid_t pid;
  // `posix_spawnp` returns the error number itself rather than setting errno, so nonzero means no
  // child was started.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
    ::abort();
  posix_spawn_file_actions_destroy(&actions);
  int status;
  waitpid(pid, &status, 0);
  benchmark::DoNotOptimize(status);
}

void raw_fork_exec_wait() {
  pid_t pid = fork();
  if (pid == 0) {
    execvp(TRUE_ARGV[0], TRUE_ARGV);
    // `_exit` ends a child whose exec failed without running the parent's exit handlers or
    // flushing its copied stdio buffers; 127 is the shell's code for a command not found.
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0);
  benchmark::DoNotOptimize(status);
}

// The hook does nothing, but it has to run in the child between fork and exec. `posix_spawn` has
// no place for that, so setting it selects the fork path.
Command forked(Command c) {
  c.pre_exec([] { return io::Result<void>(Ok()); });
  return c;
}

void spawn_posix_quon(benchmark::State& state) {
  Command c = Command::make("/bin/true");
  for (auto _ : state) benchmark::DoNotOptimize(c.status().unwrap());
}
BENCHMARK(spawn_posix_quon)->Name("spawn_wait_posix_spawn/quon")->UseRealTime();

void spawn_posix_raw(benchmark::State& state) {
  for (auto _ : state) raw_posix_spawn_wait(TRUE_ARGV);
}
BENCHMARK(spawn_posix_raw)->Name("spawn_wait_posix_spawn/raw")->UseRealTime();

void spawn_fork_quon(benchmark::State& state) {
  Command c = forked(Command::make("/bin/true"));
  for (auto _ : state) benchmark::DoNotOptimize(c.status().unwrap());
}
BENCHMARK(spawn_fork_quon)->Name("spawn_wait_fork/quon")->UseRealTime();

void spawn_fork_raw(benchmark::State& state) {
  for (auto _ : state) raw_fork_exec_wait();
}
BENCHMARK(spawn_fork_raw)->Name("spawn_wait_fork/raw")->UseRealTime();

// 104857600 is 100 * 1024 * 1024, the same count that `output_quon` passes and both cases check.
constexpr const char* HUNDRED_MIB[] = {"head", "-c", "104857600", "/dev/zero", nullptr};

void output_quon(benchmark::State& state) {
  Command c = Command::make("head");
  c.args(std::initializer_list<Str>{"-c", "104857600", "/dev/zero"});
  for (auto _ : state) {
    Output out = c.output().unwrap();
    if (out.stdout.len() != 104857600) ::abort();
  }
  state.SetBytesProcessed(state.iterations() * 104857600);
}
BENCHMARK(output_quon)->Name("output_100MiB/quon")->UseRealTime()->Unit(benchmark::kMillisecond);

// One pipe read to its end into a growing buffer, as a program would by hand.
void output_raw(benchmark::State& state) {
  for (auto _ : state) {
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the program the child runs; the copy that
    // `dup2` puts on descriptor 1 does not inherit the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) ::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    pid_t pid;
    if (posix_spawnp(&pid, HUNDRED_MIB[0], &actions, nullptr, const_cast<char* const*>(HUNDRED_MIB),
                     environ) != 0)
      ::abort();
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading, or `read` would never report end of file.
    close(fds[1]);
    std::vector<char> buf;
    size_t len = 0;
    for (;;) {
      // Keeps at least 32 KiB free for each read. An empty buffer needs its own case, since
      // doubling 0 stays 0; from 32 KiB, twelve doublings reach the 128 MiB that holds the output.
      if (buf.size() - len < 32 * 1024) buf.resize(buf.empty() ? 32 * 1024 : buf.size() * 2);
      ssize_t n = read(fds[0], buf.data() + len, buf.size() - len);
      if (n <= 0) break;
      len += size_t(n);
    }
    close(fds[0]);
    int status;
    // Waiting comes after the read loop: a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    if (len != 104857600) ::abort();
  }
  state.SetBytesProcessed(state.iterations() * 104857600);
}
BENCHMARK(output_raw)->Name("output_100MiB/raw")->UseRealTime()->Unit(benchmark::kMillisecond);

// 1 GiB written once, so every page is mapped when the child is made.
char* big_parent() {
  // The static initializer runs once, so both big-parent cases share one block. They call this
  // before their loops to keep the filling out of the timing.
  static char* memory = [] {
    const size_t size = size_t(1) << 30;
    char* p = static_cast<char*>(malloc(size));
    memset(p, 1, size);
    return p;
  }();
  return memory;
}

void big_parent_posix(benchmark::State& state) {
  benchmark::DoNotOptimize(big_parent());
  Command c = Command::make("/bin/true");
  for (auto _ : state) benchmark::DoNotOptimize(c.status().unwrap());
}
BENCHMARK(big_parent_posix)->Name("spawn_1GiB_parent/quon")->UseRealTime();

// With 4 KiB pages, 1 GiB means 262144 page-table entries for fork to deal with on each spawn.
void big_parent_fork(benchmark::State& state) {
  benchmark::DoNotOptimize(big_parent());
  Command c = forked(Command::make("/bin/true"));
  for (auto _ : state) benchmark::DoNotOptimize(c.status().unwrap());
}
BENCHMARK(big_parent_fork)->Name("spawn_1GiB_parent/fork")->UseRealTime();

}  // namespace
