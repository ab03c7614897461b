// Helpers for the formatting tests: text conversions and a sink that records
// every call it receives.
#pragma once

#include <string>
#include <vector>

#include "quon/prelude.hpp"

namespace fmt_test {

using namespace quon::prelude;
namespace fmt = quon::core::fmt;

inline std::string str(Str s) { return std::string(s.as_chars(), s.len()); }
inline std::string str(const String& s) { return str(s.as_str()); }

inline std::string utf8(Char c) {
  u8 buf[4];
  return std::string(reinterpret_cast<const char*>(buf), c.encode_utf8_raw(buf));
}

// Records each call as "s:<text>" (write_str) or "c:<char>" (write_char) and
// refuses the call numbered `fail_at` (counting from 0), and every later one.
struct Recorder final : fmt::Write {
  std::vector<std::string> calls;
  std::string out;
  usize fail_at = static_cast<usize>(-1);

  fmt::Result write_str(Str s) override { return record("s:", str(s)); }
  fmt::Result write_char(Char c) override { return record("c:", utf8(c)); }

 private:
  fmt::Result record(const char* kind, std::string text) {
    if (calls.size() >= fail_at) return Err(fmt::Error{});
    calls.push_back(kind + text);
    out += text;
    return Ok();
  }
};

using Calls = std::vector<std::string>;

}  // namespace fmt_test
