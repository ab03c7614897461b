// Stack capture against glibc's backtrace(3) at the same depth; the first
// resolution of a short backtrace as a whole process against addr2line and
// llvm-symbolizer on the same addresses; warm resolution per frame.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/backtrace.hpp"
#include "quon/std/backtrace_impl/symbolize.hpp"
#include "quon/std/panicking.hpp"
#include "quon/core/panicking.hpp"

using namespace quon::prelude;
namespace bt = quon::std::backtrace;
namespace symbolize = quon::std::backtrace_impl::symbolize;

// posix_spawnp takes the child's environment as an argument; handing it this array makes each
// child inherit the bench's own.
extern char** environ;

namespace {

constexpr int DEPTH = 32;

// Recurses until `depth` is 0 and runs `f` in the innermost call, so DEPTH = 32 puts 33 at_depth
// frames below the caller. noinline keeps each of them a real frame for the unwinders to walk.
template <class F>
[[gnu::noinline]] void at_depth(int depth, F&& f) {
  if (depth > 0) {
    at_depth(depth - 1, f);
    benchmark::ClobberMemory();  // no tail call
  } else {
    f();
  }
}

void capture_quon(benchmark::State& state) {
  // The whole timing loop runs inside the innermost call, so the recursion is paid once and is not
  // part of the measured time.
  at_depth(DEPTH, [&] {
    for (auto _ : state) {
      bt::Backtrace b = bt::Backtrace::force_capture();
      benchmark::DoNotOptimize(b);
    }
  });
}
void capture_glibc(benchmark::State& state) {
  at_depth(DEPTH, [&] {
    // Room for 256 entries, well past the 33 at_depth frames, so the frames above them (caller and
    // harness) can be recorded too.
    void* frames[256];
    for (auto _ : state) benchmark::DoNotOptimize(backtrace(frames, 256));
  });
}
BENCHMARK(capture_quon)->Name("capture/quon");
BENCHMARK(capture_glibc)->Name("capture/glibc");

// Return addresses inside libquon.so, as a short panic backtrace has them.
std::vector<void*> library_frames() {
  std::vector<void*> frames;
  bt::Backtrace b = bt::Backtrace::force_capture();
  Dl_info self;
  // The address of a function known to be in the library yields the library's load base; a
  // captured frame is kept only if dladdr reports that same base, which drops frames of the bench
  // executable and of libc.
  dladdr(reinterpret_cast<void*>(&bt::Backtrace::force_capture), &self);
  for (const bt::BacktraceFrame& f : b.frames()) {
    Dl_info info;
    if (dladdr(f.frame.ip(), &info) != 0 && info.dli_fbase == self.dli_fbase)
      frames.push_back(f.frame.ip());
  }
  // A panic's frames in the library: hook, panic entry, formatting.
  for (void* fn : {reinterpret_cast<void*>(&quon::std::panicking::default_hook),
                   reinterpret_cast<void*>(&quon::core::panicking::panic_fmt)})
    frames.push_back(static_cast<char*>(fn) + 16);
  return frames;
}

void resolve_warm(benchmark::State& state) {
  std::vector<void*> frames = library_frames();
  // Counting gives the callback a visible effect. It does not enter the reported rate, which
  // counts addresses, however many symbols each one yields.
  usize symbols = 0;
  for (auto _ : state) {
    for (void* ip : frames)
      symbolize::resolve_address(ip, [&](const symbolize::Symbol&) { ++symbols; });
  }
  benchmark::DoNotOptimize(symbols);
  state.SetItemsProcessed(state.iterations() * frames.size());  // items/s: frames per second
}
BENCHMARK(resolve_warm)->Name("resolve_warm_per_frame/quon");

// Runs a command found through PATH and returns its exit code, or -1 if it could not be started or
// did not exit normally, so callers need only compare with 0. `args` is a copy because argv wants
// mutable char pointers; they point into those strings, which must stay unchanged until the spawn
// returns.
int spawn_and_wait(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The argument array has to end in a null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 of the child goes to /dev/null, so the symbolized text does not mix with the
  // benchmark report; stderr stays connected.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  // posix_spawnp returns the error number itself, so `rc` decides whether `pid` is valid and there
  // is a child to wait for.
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  return rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct FirstResolution {
  std::string library;
  std::vector<std::string> svmas;  // hex, as the tools take them
};

FirstResolution first_resolution_input() {
  FirstResolution in;
  Dl_info self;
  dladdr(reinterpret_cast<void*>(&bt::Backtrace::force_capture), &self);
  in.library = self.dli_fname;
  char buf[32];
  for (void* ip : library_frames()) {
    // Offsets from the load base stay meaningful in another process, where the library may be
    // mapped elsewhere: base 0x7f0000000000 and address 0x7f0000001234 give "0x1234". The longest
    // text, "0x", 16 digits and the terminator, takes 19 of the 32 bytes.
    snprintf(buf, sizeof buf, "0x%zx",
             static_cast<size_t>(static_cast<char*>(ip) - static_cast<char*>(self.dli_fbase)));
    in.svmas.push_back(buf);
  }
  return in;
}

void first_quon(benchmark::State& state) {
  FirstResolution in = first_resolution_input();
  // The child is this same executable, sent to resolve_child by the flag. Each iteration thus pays
  // for process start and for a symbolizer that has resolved nothing yet, as the two tools do.
  std::vector<std::string> args = {"/proc/self/exe", "--resolve"};
  args.insert(args.end(), in.svmas.begin(), in.svmas.end());
  for (auto _ : state)
    if (spawn_and_wait(args) != 0) state.SkipWithError("child failed");
}
void first_addr2line(benchmark::State& state) {
  FirstResolution in = first_resolution_input();
  std::vector<std::string> args = {"addr2line", "-f", "-i", "-C", "-e", in.library};
  args.insert(args.end(), in.svmas.begin(), in.svmas.end());
  for (auto _ : state)
    if (spawn_and_wait(args) != 0) state.SkipWithError("addr2line failed");
}
void first_llvm(benchmark::State& state) {
  FirstResolution in = first_resolution_input();
  std::vector<std::string> args = {"llvm-symbolizer", "--inlines", "--obj=" + in.library};
  args.insert(args.end(), in.svmas.begin(), in.svmas.end());
  for (auto _ : state)
    if (spawn_and_wait(args) != 0) state.SkipWithError("llvm-symbolizer failed");
}
BENCHMARK(first_quon)->Name("first_resolution_process/quon")->Unit(benchmark::kMillisecond);
BENCHMARK(first_addr2line)
    ->Name("first_resolution_process/addr2line")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(first_llvm)
    ->Name("first_resolution_process/llvm-symbolizer")
    ->Unit(benchmark::kMillisecond);

// The child of first_quon: resolves library offsets and prints them.
int resolve_child(int argc, char** argv) {
  Dl_info self;
  dladdr(reinterpret_cast<void*>(&bt::Backtrace::force_capture), &self);
  // Arguments 0 and 1 are the program and "--resolve"; offsets start at 2.
  for (int i = 2; i < argc; ++i) {
    // Turns an offset back into an address by adding this process's own load base. strtoull in
    // base 16 accepts the "0x" prefix.
    void* ip = static_cast<char*>(self.dli_fbase) + strtoull(argv[i], nullptr, 16);
    symbolize::resolve_address(ip, [](const symbolize::Symbol& s) {
      String line = s.name().is_some() ? format("{}\n"_f, s.name().unwrap()) : String::from("??\n");
      fwrite(line.as_str().as_chars(), 1, line.len(), stdout);
    });
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the benchmark library sees the arguments, so a child only resolves and exits
  // instead of parsing flags and running benchmarks of its own.
  if (argc > 1 && strcmp(argv[1], "--resolve") == 0) return resolve_child(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
