// In-memory streams for the protocol tests, whose every call can be scripted:
// short counts, `Interrupted`, `WouldBlock`, errors, refusals or counts
// larger than the buffer, at chosen calls. They record what they were asked.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/io.hpp"

namespace streams {

using namespace quon::prelude;

namespace io = quon::std::io;
using quon::Slice;
using quon::u8;
using quon::usize;

inline std::string text(quon::Str s) { return std::string(s.as_chars(), s.len()); }
inline std::string text(const quon::String& s) { return text(s.as_str()); }
inline std::string text(Slice<const u8> b) {
  return std::string(reinterpret_cast<const char*>(b.as_ptr()), b.len());
}
inline std::string text(const quon::Vec<u8>& v) { return text(v.as_slice()); }
// A view of `s`, which must outlive it.
inline Slice<const u8> bytes(const std::string& s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size());
}
template <usize N>
Slice<const u8> bytes(const char (&literal)[N]) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(literal), N - 1);
}

// What one call does: move at most `limit` bytes, or fail with `kind`, or
// report `limit` bytes whatever the buffer (`Overcount`).
struct Step {
  enum Kind { Move, Fail, Overcount } kind = Move;
  usize limit = static_cast<usize>(-1);
  io::ErrorKind error = io::ErrorKind::Other;

  static Step up_to(usize n) { return {Move, n, {}}; }
  static Step fail(io::ErrorKind k) { return {Fail, 0, k}; }
  static Step interrupted() { return fail(io::ErrorKind::Interrupted); }
  static Step would_block() { return fail(io::ErrorKind::WouldBlock); }
  static Step claim(usize n) { return {Overcount, n, {}}; }
};

// Takes the next step of `script`, or moves everything once it is used up.
inline Step next_step(std::deque<Step>& script) {
  if (script.empty()) return Step{};
  Step s = script.front();
  script.pop_front();
  return s;
}
inline io::Error error_of(const Step& s) {
  // Interruptions come as operating-system errors, as a descriptor gives them.
  if (s.error == io::ErrorKind::Interrupted) return io::Error::from_raw_os_error(EINTR);
  return io::Error(s.error);
}

// Reads `data` through `read` only (the shared `read_buf` applies).
class ScriptedReader final : public io::Read {
 public:
  explicit ScriptedReader(std::string data, std::deque<Step> script = {})
      : data(std::move(data)), script(std::move(script)) {}

  io::Result<usize> read(Slice<u8> buf) override {
    requests.push_back(buf.len());
    Step s = next_step(script);
    if (s.kind == Step::Fail) return Err(error_of(s));
    if (s.kind == Step::Overcount) return Ok(s.limit);
    usize n = std::min({buf.len(), s.limit, data.size() - pos});
    if (n != 0) std::memcpy(buf.as_ptr(), data.data() + pos, n);
    pos += n;
    return Ok(n);
  }

  std::string data;
  usize pos = 0;
  std::deque<Step> script;
  std::vector<usize> requests;  // buffer length of each call
};

// Collects what it is given; every call (and its bytes) is recorded.
class ScriptedWriter final : public io::Write {
 public:
  explicit ScriptedWriter(std::deque<Step> script = {}, bool gathers = true)
      : script(std::move(script)), gathers(gathers) {}

  io::Result<usize> write(Slice<const u8> buf) override {
    calls.push_back(text(buf));
    Step s = next_step(script);
    if (s.kind == Step::Fail) return Err(error_of(s));
    if (s.kind == Step::Overcount) return Ok(s.limit);
    usize n = std::min(buf.len(), s.limit);
    written += text(buf.slice_to(n));
    if (mirror != nullptr) *mirror += text(buf.slice_to(n));
    return Ok(n);
  }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override {
    if (!gathers) return io::default_write_vectored(*this, bufs);
    std::string all;
    for (const io::IoSlice& b : bufs) all += text(b.as_slice());
    return write(bytes(all));
  }
  bool is_write_vectored() const override { return gathers; }
  io::Result<void> flush() override {
    ++flushes;
    return Ok();
  }

  std::deque<Step> script;
  bool gathers;
  std::string written;
  std::string* mirror = nullptr;   // also receives what is written, to outlive the writer
  std::vector<std::string> calls;  // the bytes offered to each write
  usize flushes = 0;
};

// Fills every buffer it is given with 0xAA but reports one byte; it fails if
// bytes it scribbled earlier were zeroed again before it sees them.
class Scribbler final : public io::Read {
 public:
  explicit Scribbler(usize calls) : left(calls) {}
  io::Result<usize> read(Slice<u8> buf) override {
    if (left == 0) return Ok(usize{0});
    --left;
    for (usize i = 0; i < seen_dirty && i < buf.len(); ++i)
      if (buf.as_ptr()[i] != 0xAA) rezeroed = true;
    std::memset(buf.as_ptr(), 0xAA, buf.len());
    seen_dirty = buf.len() - 1;  // what stays initialised past the byte reported
    return Ok(usize{1});
  }
  usize left;
  usize seen_dirty = 0;
  bool rezeroed = false;
};

}  // namespace streams
