// Bytes to a NUL-terminated string for a C call: `run_with_cstr` against a
// `std::string` copy, for a short path (stack buffer) and a long one (heap).
#include <benchmark/benchmark.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/sys/common/small_c_string.hpp"

using namespace quon::prelude;
using quon::core::ffi::CStr;
using quon::std::sys::common::small_c_string::run_with_cstr;
namespace io = quon::std::io;

namespace {

const std::string SHORT_PATH = "/usr/local/share/quon/examples/tour/main.cpp";
const std::string LONG_PATH = [] {
  std::string p;
  while (p.size() < 500) p += "/deeply/nested/directory";
  return p;
}();

// Stands for the system call: reads the string.
[[gnu::noinline]] int consume(const char* s) {
  benchmark::DoNotOptimize(s);
  return s[0];
}

template <const std::string& PATH>
void to_cstr_quon(benchmark::State& state) {
  Slice<const u8> bytes =
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(PATH.data()), PATH.size());
  for (auto _ : state) {
    io::Result<int> r =
        run_with_cstr(bytes, [](CStr c) -> io::Result<int> { return Ok(consume(c.as_ptr())); });
    benchmark::DoNotOptimize(r);
  }
}

// The usual C++ way: an owned copy, checked for NUL, then `c_str()`.
template <const std::string& PATH>
void to_cstr_std_string(benchmark::State& state) {
  for (auto _ : state) {
    std::string copy(PATH.data(), PATH.size());
    int r = copy.find('\0') == std::string::npos ? consume(copy.c_str()) : -1;
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK(to_cstr_quon<SHORT_PATH>)->Name("to_cstr_short/quon");
BENCHMARK(to_cstr_std_string<SHORT_PATH>)->Name("to_cstr_short/std_string");
BENCHMARK(to_cstr_quon<LONG_PATH>)->Name("to_cstr_long/quon");
BENCHMARK(to_cstr_std_string<LONG_PATH>)->Name("to_cstr_long/std_string");

}  // namespace
