// Taking paths apart, walking, comparing and joining them, against
// std::filesystem::path (joining also against a reserved string append).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "quon/prelude.hpp"
#include "quon/std/path.hpp"

using namespace quon::prelude;
using quon::std::ffi::OsStr;
using quon::std::path::Component;
using quon::std::path::Path;
using quon::std::path::PathBuf;

namespace {

// Times the same path operations on quon paths and on `std::filesystem::path`, using fixed strings
// as input. The splitting and walking cases build the path inside the timed loop, so the cost of
// making one counts; the comparing and joining cases build their inputs beforehand. Passing the
// inputs through `DoNotOptimize` in the loop keeps the compiler from computing a result once and
// reusing it.
const std::string FILE_PATH = "/usr/local/share/doc/quon/examples/tour/README.md";
// Two long paths that differ only in their last component.
const std::string LONG_LEFT =
    "/home/build/work/projects/quon/library/std/src/sys/unix/darwin/crt_externs.cpp";
// The first difference is 'c' against 'h', three bytes before the end, so a comparison has to get
// through the shared prefix, and left sorts before right.
const std::string LONG_RIGHT =
    "/home/build/work/projects/quon/library/std/src/sys/unix/darwin/crt_externs.hpp";
const std::string JOIN_BASE = "/var/lib/quon/cache/objects";
// Has no leading slash on purpose: joining an absolute path would replace the base instead of
// extending it.
const std::string JOIN_REL = "ab/cdef0123456789.o";

// The slice points straight into the buffer of `s`, so `s` must stay alive and unchanged; the
// callers pass namespace-scope constants.
Path view(const std::string& s) {
  return Path(OsStr::from_bytes(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size())));
}

void parts_quon(benchmark::State& state) {
  for (auto _ : state) {
    Path p = view(FILE_PATH);
    benchmark::DoNotOptimize(p);
    auto parent = p.parent();
    auto name = p.file_name();
    auto ext = p.extension();
    benchmark::DoNotOptimize(parent);
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(ext);
  }
}
BENCHMARK(parts_quon)->Name("parent_name_extension/quon");

void parts_std(benchmark::State& state) {
  for (auto _ : state) {
    // Constructing the path copies the text, and the three calls below each return a new path
    // object of their own.
    std::filesystem::path p(FILE_PATH);
    auto parent = p.parent_path();
    auto name = p.filename();
    auto ext = p.extension();
    benchmark::DoNotOptimize(parent);
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(ext);
  }
}
BENCHMARK(parts_std)->Name("parent_name_extension/std_filesystem");

void components_quon(benchmark::State& state) {
  for (auto _ : state) {
    Path p = view(FILE_PATH);
    benchmark::DoNotOptimize(p);
    usize bytes = 0;
    // Summing the lengths makes the loop use each component, so the walk cannot be dropped.
    for (Component c : p.components()) bytes += c.as_os_str().len();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(components_quon)->Name("components/quon");

void components_std(benchmark::State& state) {
  for (auto _ : state) {
    std::filesystem::path p(FILE_PATH);
    usize bytes = 0;
    // The root directory counts as an element here: "/", "usr", "local" and so on to "README.md"
    // add up to 42 bytes.
    for (const auto& c : p) bytes += c.native().size();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(components_std)->Name("components/std_filesystem");

void compare_quon(benchmark::State& state) {
  Path a = view(LONG_LEFT), b = view(LONG_RIGHT);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    bool less = a < b;
    benchmark::DoNotOptimize(less);
  }
}
BENCHMARK(compare_quon)->Name("compare_shared_prefix/quon");

void compare_std(benchmark::State& state) {
  std::filesystem::path a(LONG_LEFT), b(LONG_RIGHT);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    // The standard comparison goes element by element rather than over the raw text.
    bool less = a < b;
    benchmark::DoNotOptimize(less);
  }
}
BENCHMARK(compare_std)->Name("compare_shared_prefix/std_filesystem");

void join_quon(benchmark::State& state) {
  Path base = view(JOIN_BASE), rel = view(JOIN_REL);
  for (auto _ : state) {
    benchmark::DoNotOptimize(base);
    PathBuf joined = base.join(rel);
    benchmark::DoNotOptimize(joined.as_os_str().as_bytes().as_ptr());
  }
}
BENCHMARK(join_quon)->Name("join/quon");

void join_reserve_append(benchmark::State& state) {
  for (auto _ : state) {
    std::string joined;
    // Reserves 27 + 1 + 19 = 47 bytes up front, so the three appends need no regrowth. This is the
    // bare cost of a join, without looking at either part for separators.
    joined.reserve(JOIN_BASE.size() + 1 + JOIN_REL.size());
    joined.append(JOIN_BASE);
    joined.push_back('/');
    joined.append(JOIN_REL);
    benchmark::DoNotOptimize(joined.data());
  }
}
BENCHMARK(join_reserve_append)->Name("join/reserve_append");

void join_std(benchmark::State& state) {
  std::filesystem::path base(JOIN_BASE), rel(JOIN_REL);
  for (auto _ : state) {
    benchmark::DoNotOptimize(base);
    std::filesystem::path joined = base / rel;
    benchmark::DoNotOptimize(joined.native().data());
  }
}
BENCHMARK(join_std)->Name("join/std_filesystem");

}  // namespace
