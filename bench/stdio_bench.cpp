// `println` of a short formatted line against the C library's `printf` and
// {fmt}'s `fmt::print`, with descriptor 1 sent to /dev/null or to a file
// while each benchmark runs.
//
// Our standard output is line-buffered whatever it is connected to, so each
// line is one `write`; the C library buffers a stream that is not a terminal
// fully, so `printf` and `fmt::print` write once per 4096 bytes. The
// `printf_linebuf` peer is `fprintf` on a line-buffered stream, the same
// rule as ours. `unfinished` prints without a newline: the formatting and
// locking alone, since neither side writes until its buffer fills.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/io/stdio.hpp"

#ifdef QUON_BENCH_HAVE_FMT
#include <fmt/core.h>
#endif

using namespace quon::prelude;

namespace {

// Descriptor 1 on /dev/null or a fresh file until destroyed; what the
// benchmark left in a buffer is flushed there, not on the terminal.
class Redirect {
 public:
  explicit Redirect(bool to_file) : saved_(::dup(1)) {
    ::fflush(stdout);
    int fd = to_file ? ::open("/tmp/quon_stdio_bench.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                              0600)
                     : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(fd, 1);
    ::close(fd);
  }
  ~Redirect() {
    ::fflush(stdout);
    quon::std::io::stdout().flush().unwrap();
    ::dup2(saved_, 1);
    ::close(saved_);
    ::unlink("/tmp/quon_stdio_bench.txt");
  }

 private:
  int saved_;
};

const char* const NAME = "request";
const Str QUON_NAME = "request";

void quon_line(benchmark::State& state, bool to_file) {
  Redirect r(to_file);
  usize i = 0;
  for (auto _ : state) {
    println("{} {} took {} us"_f, i, QUON_NAME, i * 3);
    ++i;
  }
}

void printf_line(benchmark::State& state, bool to_file) {
  Redirect r(to_file);
  usize i = 0;
  for (auto _ : state) {
    printf("%zu %s took %zu us\n", i, NAME, i * 3);
    ++i;
  }
}

void printf_linebuf_line(benchmark::State& state, bool to_file) {
  Redirect r(to_file);
  FILE* out = ::fdopen(::dup(1), "w");
  ::setvbuf(out, nullptr, _IOLBF, BUFSIZ);
  usize i = 0;
  for (auto _ : state) {
    fprintf(out, "%zu %s took %zu us\n", i, NAME, i * 3);
    ++i;
  }
  ::fclose(out);
}

#ifdef QUON_BENCH_HAVE_FMT
void fmt_line(benchmark::State& state, bool to_file) {
  Redirect r(to_file);
  usize i = 0;
  for (auto _ : state) {
    fmt::print("{} {} took {} us\n", i, NAME, i * 3);
    ++i;
  }
}
#endif

void quon_unfinished(benchmark::State& state) {
  Redirect r(false);
  usize i = 0;
  for (auto _ : state) {
    print("{} {} took {} us; "_f, i, QUON_NAME, i * 3);
    ++i;
  }
}

void printf_unfinished(benchmark::State& state) {
  Redirect r(false);
  usize i = 0;
  for (auto _ : state) {
    printf("%zu %s took %zu us; ", i, NAME, i * 3);
    ++i;
  }
}

}  // namespace

// Registered by hand: the names must be exactly "<case>/<who>".
const bool REGISTERED = [] {
  for (bool to_file : {false, true}) {
    const char* where = to_file ? "file" : "devnull";
    auto name = [where](const char* who) { return std::string(where) + "/" + who; };
    benchmark::RegisterBenchmark(name("quon").c_str(), quon_line, to_file);
    benchmark::RegisterBenchmark(name("printf").c_str(), printf_line, to_file);
    benchmark::RegisterBenchmark(name("printf_linebuf").c_str(), printf_linebuf_line, to_file);
#ifdef QUON_BENCH_HAVE_FMT
    benchmark::RegisterBenchmark(name("fmt").c_str(), fmt_line, to_file);
#endif
  }
  benchmark::RegisterBenchmark("unfinished/quon", quon_unfinished);
  benchmark::RegisterBenchmark("unfinished/printf", printf_unfinished);
  return true;
}();
