// Files against the C library's calls and the C++ library's streams and
// `std::filesystem`: metadata, reading a small file whole, copying a large
// file, listing a large directory and removing a tree of many files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"

using namespace quon::prelude;
namespace fs = quon::std::fs;
using quon::std::ffi::OsStr;

namespace {

// Pairs each quon file operation with a C or C++ library call that does the same work on the same
// kind of fixture. Fixtures live under one scratch directory: single files come from `make_file`,
// the wide directory is built once and shared, and the tree is rebuilt for each pass because the
// pass deletes it. Fixtures are made before the timed loop or while timing is paused. This helper
// hands the bytes of a `std::string` path, without its terminator, to the quon calls.
OsStr os(const std::string& s) {
  return OsStr::from_bytes(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size()));
}

// One scratch directory for the whole run.
const std::string& scratch() {
  // A function-local static runs its initializer once, on the first call, so later calls get the
  // same directory.
  static const std::string dir = [] {
    // `mkdtemp` writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quon_fs_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    std::atexit([] { std::filesystem::remove_all(scratch()); });
    return std::string(pattern);
  }();
  return dir;
}

// Builds the whole content in memory first, so the 1 GiB file needs a 1 GiB string while it is
// made. `O_TRUNC` lets two cases use the same name: the second one starts the file again from
// empty.
std::string make_file(const std::string& name, size_t size) {
  const std::string path = scratch() + "/" + name;
  std::string data(size, 'q');
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A single `write` may take only part of the data, so each turn goes on from the bytes already
  // taken. A size of zero makes no call.
  for (size_t done = 0; done < size;)
    done += static_cast<size_t>(write(fd, data.data() + done, size - done));
  close(fd);
  return path;
}

void metadata_quon(benchmark::State& state) {
  const std::string path = make_file("meta", 10);
  for (auto _ : state) benchmark::DoNotOptimize(fs::metadata(os(path)).unwrap().len());
}
void metadata_statx(benchmark::State& state) {
  const std::string path = make_file("meta", 10);
  for (auto _ : state) {
    struct statx sx;
    // `STATX_BTIME` asks for the creation time on top of the basic fields. The path is absolute,
    // so `AT_FDCWD` has no effect on where it is looked up.
    statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx);
    benchmark::DoNotOptimize(sx.stx_size);
  }
}
BENCHMARK(metadata_quon)->Name("metadata/quon");
BENCHMARK(metadata_statx)->Name("metadata/statx");

void read_4k_quon(benchmark::State& state) {
  const std::string path = make_file("small", 4096);
  for (auto _ : state) benchmark::DoNotOptimize(fs::read(os(path)).unwrap().len());
}
void read_4k_libc(benchmark::State& state) {
  const std::string path = make_file("small", 4096);
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    fstat(fd, &st);
    // Sized from `fstat`, so the 4096 bytes can arrive in one read with no regrowth.
    char* buf = static_cast<char*>(malloc(static_cast<size_t>(st.st_size)));
    ssize_t n = read(fd, buf, static_cast<size_t>(st.st_size));
    // The end, as a reader that does not trust the size must check.
    char probe;
    // At the end of the file this returns 0, so `n` stays at 4096.
    n += read(fd, &probe, 1);
    close(fd);
    benchmark::DoNotOptimize(n);
    free(buf);
  }
}
void read_4k_ifstream(benchmark::State& state) {
  const std::string path = make_file("small", 4096);
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    // Braces matter here: with parentheses the line could be parsed as a function declaration.
    std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    benchmark::DoNotOptimize(s.size());
  }
}
BENCHMARK(read_4k_quon)->Name("read_4k/quon");
BENCHMARK(read_4k_libc)->Name("read_4k/libc");
BENCHMARK(read_4k_ifstream)->Name("read_4k/ifstream");

constexpr size_t GIB = size_t(1) << 30;

void copy_1g_quon(benchmark::State& state) {
  const std::string from = make_file("big", GIB), to = scratch() + "/big_copy";
  for (auto _ : state) benchmark::DoNotOptimize(fs::copy(os(from), os(to)).unwrap());
}
void copy_1g_filesystem(benchmark::State& state) {
  // The copy is still there on the next pass, so `overwrite_existing` is needed; without it
  // `copy_file` would throw once the target exists.
  const std::string from = make_file("big", GIB), to = scratch() + "/big_copy";
  for (auto _ : state)
    benchmark::DoNotOptimize(
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing));
}
// The fixed count limits the case to four copies, 4 GiB in all, instead of letting the library
// choose.
BENCHMARK(copy_1g_quon)->Name("copy_1g/quon")->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(copy_1g_filesystem)
    ->Name("copy_1g/filesystem")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// A directory of 10,000 files, listed with each entry's type.
const std::string& wide_dir() {
  static const std::string dir = [] {
    const std::string d = scratch() + "/wide";
    mkdir(d.c_str(), 0755);
    // The files stay empty, since only their names and types are read.
    for (int i = 0; i < 10'000; ++i)
      close(open((d + "/entry" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    return d;
  }();
  return dir;
}

void list_10k_quon(benchmark::State& state) {
  const std::string& dir = wide_dir();
  for (auto _ : state) {
    // Adding the type test as 0 or 1 forces the type of each entry to be asked for; the total is
    // 10,000, as the directory holds nothing but regular files.
    usize files = 0;
    for (quon::std::io::Result<fs::DirEntry>& r : fs::read_dir(os(dir)).unwrap())
      files += std::move(r).unwrap().file_type().unwrap().is_file();
    benchmark::DoNotOptimize(files);
  }
}
void list_10k_filesystem(benchmark::State& state) {
  const std::string& dir = wide_dir();
  for (auto _ : state) {
    usize files = 0;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(dir))
      files += e.is_regular_file();
    benchmark::DoNotOptimize(files);
  }
}
BENCHMARK(list_10k_quon)->Name("list_10k/quon")->Unit(benchmark::kMillisecond);
BENCHMARK(list_10k_filesystem)->Name("list_10k/filesystem")->Unit(benchmark::kMillisecond);

// A tree of 10,000 files in 100 directories.
std::string make_tree() {
  // Not cached in a static as the wide directory is, because each caller removes what it gets. It
  // makes 100 × 100 files in 100 directories under one root, 10,101 entries in all.
  const std::string root = scratch() + "/tree";
  mkdir(root.c_str(), 0755);
  for (int d = 0; d < 100; ++d) {
    const std::string dir = root + "/d" + std::to_string(d);
    mkdir(dir.c_str(), 0755);
    for (int f = 0; f < 100; ++f)
      close(open((dir + "/f" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  }
  return root;
}

void remove_tree_quon(benchmark::State& state) {
  for (auto _ : state) {
    // Building the tree takes many system calls of its own, so the clock is stopped until it is
    // ready.
    state.PauseTiming();
    const std::string root = make_tree();
    state.ResumeTiming();
    if (fs::remove_dir_all(os(root)).is_err()) state.SkipWithError("remove_dir_all failed");
  }
}
void remove_tree_filesystem(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string root = make_tree();
    state.ResumeTiming();
    // Returns the number of entries removed, and this overload reports failure by throwing.
    benchmark::DoNotOptimize(std::filesystem::remove_all(root));
  }
}
// Five passes also means that five trees are built, untimed, for this case.
BENCHMARK(remove_tree_quon)
    ->Name("remove_dir_all_10k/quon")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(remove_tree_filesystem)
    ->Name("remove_dir_all_10k/filesystem")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
