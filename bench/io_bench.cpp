// Buffered I/O against the C and C++ libraries: reading lines from memory
// (BufReader::read_line against std::getline on an istringstream), many small
// writes to /dev/null through an 8 KiB buffer (BufWriter against fwrite and a
// buffered std::ofstream), and many short lines through a line buffer
// (LineWriter against a line-buffered FILE).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "quon/prelude.hpp"
#include "quon/std/io.hpp"

using namespace quon::prelude;
namespace io = quon::std::io;

namespace {

// Moves the same bytes through quon's buffered readers and writers and through their C and C++
// counterparts, with buffer sizes, chunk and line shared as constants. The read cases walk one
// generated text and check nothing but the line count. The write cases send to /dev/null, so what
// is timed is the buffering and the system calls, not a disk. `FdWriter` is the unbuffered bottom
// layer under the quon writers.
constexpr usize BUF = 8192;

// About 4 MB of lines of 0 to 80 characters.
const std::string& text() {
  // The fixed seed gives the same text in every run, and the static shares it between the read
  // cases.
  static const std::string t = [] {
    std::string s;
    u64 x = 42;
    while (s.size() < (4u << 20)) {
      x = x * 6364136223846793005u + 1442695040888963407u;
      // The shifts take high bits of the generator, since the low bits of this kind of generator
      // repeat after short periods. `% 81` gives a length of 0 to 80.
      s.append((x >> 33) % 81, 'a' + (x >> 40) % 26);
      s += '\n';
    }
    return s;
  }();
  return t;
}
usize line_count() {
  // The text ends in a newline, so counting newlines gives the number of lines.
  usize n = 0;
  for (char c : text()) n += c == '\n';
  return n;
}

void read_line_quon(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    io::BufReader<io::SliceReader> r(BUF, io::SliceReader(Slice<const u8>::from_raw_parts(
                                              reinterpret_cast<const u8*>(t.data()), t.size())));
    String line;
    usize lines = 0;
    for (;;) {
      line.clear();
      // Zero is taken as the end of input. The text has blank lines, so a blank line must count at
      // least its newline, or the pass would stop at the first one.
      if (r.read_line(line).unwrap() == 0) break;
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * t.size());
  state.SetItemsProcessed(state.iterations() * line_count());
}
void read_line_getline(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    // The stream makes its own copy of the text, and that copy is part of the timed pass.
    std::istringstream in(t);
    std::string line;
    usize lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * t.size());
  state.SetItemsProcessed(state.iterations() * line_count());
}

// A raw descriptor writer, as the standard streams and files will be.
class FdWriter final : public io::Write {
 public:
  // Keeps only the number: there is no destructor, so whoever opened the descriptor closes it.
  explicit FdWriter(int fd) : fd_(fd) {}
  io::Result<usize> write(Slice<const u8> buf) override {
    ssize_t n = ::write(fd_, buf.as_ptr(), buf.len());
    // Tested before the cast, since -1 as an unsigned count would look like a huge write. The
    // count returned may be less than `buf.len()`, and sending the rest is left to the caller.
    if (n < 0) return Err(io::Error::last_os_error());
    return Ok(static_cast<usize>(n));
  }
  // Nothing is held back here, so there is nothing to flush.
  io::Result<void> flush() override { return Ok(); }

 private:
  int fd_;
};

// 65,536 writes of 16 bytes are 1 MiB per pass, or 128 fills of the 8 KiB buffer.
constexpr usize WRITES = 1 << 16;
// The array has a 17th byte, the terminator, so the cases pass 16 explicitly and not `sizeof`.
constexpr char CHUNK[] = "0123456789abcdef";  // 16 bytes per write

void small_writes_quon(benchmark::State& state) {
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto chunk = Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(CHUNK), 16);
  for (auto _ : state) {
    io::BufWriter<FdWriter> w(BUF, FdWriter(fd));
    for (usize i = 0; i < WRITES; ++i) (void)w.write_all(chunk);
    (void)w.flush();
  }
  ::close(fd);
  state.SetBytesProcessed(state.iterations() * WRITES * 16);
}
void small_writes_fwrite(benchmark::State& state) {
  // `setvbuf` has to come before any other operation on the stream; the null pointer leaves the
  // allocation to the library.
  FILE* f = ::fopen("/dev/null", "we");
  ::setvbuf(f, nullptr, _IOFBF, BUF);
  for (auto _ : state) {
    for (usize i = 0; i < WRITES; ++i) ::fwrite(CHUNK, 1, 16, f);
    ::fflush(f);
  }
  ::fclose(f);
  state.SetBytesProcessed(state.iterations() * WRITES * 16);
}
void small_writes_ostream(benchmark::State& state) {
  static char buffer[BUF];
  std::ofstream out;
  // Set before `open`, because libstdc++ ignores a buffer given to a file that is already open.
  out.rdbuf()->pubsetbuf(buffer, BUF);
  out.open("/dev/null", std::ios::binary);
  for (auto _ : state) {
    for (usize i = 0; i < WRITES; ++i) out.write(CHUNK, 16);
    out.flush();
  }
  state.SetBytesProcessed(state.iterations() * WRITES * 16);
}

// 16,384 lines per pass, each handed over in one call.
constexpr usize LINES = 1 << 14;
constexpr char LINE[] = "short line\n";  // 11 bytes

void short_lines_quon(benchmark::State& state) {
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto line = Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(LINE), 11);
  for (auto _ : state) {
    io::LineWriter<FdWriter> w(1024, FdWriter(fd));
    // Each write ends in a newline, so no partial line is left over when the loop ends.
    for (usize i = 0; i < LINES; ++i) (void)w.write_all(line);
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations() * LINES);
}
void short_lines_fwrite(benchmark::State& state) {
  FILE* f = ::fopen("/dev/null", "we");
  ::setvbuf(f, nullptr, _IOLBF, 1024);
  for (auto _ : state) {
    // In line-buffered mode the newline pushes each line out, so this loop needs no `fflush`.
    for (usize i = 0; i < LINES; ++i) ::fwrite(LINE, 1, 11, f);
  }
  ::fclose(f);
  state.SetItemsProcessed(state.iterations() * LINES);
}

}  // namespace

// The part before the slash is the same for peers, so their results can be read side by side.
BENCHMARK(read_line_quon)->Name("read_line/quon");
BENCHMARK(read_line_getline)->Name("read_line/getline");
BENCHMARK(small_writes_quon)->Name("small_writes/quon");
BENCHMARK(small_writes_fwrite)->Name("small_writes/fwrite");
BENCHMARK(small_writes_ostream)->Name("small_writes/ostream");
BENCHMARK(short_lines_quon)->Name("short_lines/quon");
BENCHMARK(short_lines_fwrite)->Name("short_lines/fwrite");
