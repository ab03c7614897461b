// Helpers for tests that run real children.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "quon/prelude.hpp"
#include "quon/std/process.hpp"

namespace process_fixtures {

using namespace quon::prelude;

inline std::string text(Slice<const u8> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.as_ptr()), bytes.len());
}

template <class T>
std::string debug(const T& v) {
  String s = quon::alloc::fmt::format("{:?}"_f, v);
  return text(s.as_bytes());
}
template <class T>
std::string display(const T& v) {
  String s = quon::alloc::fmt::format("{}"_f, v);
  return text(s.as_bytes());
}

inline quon::std::ffi::OsStr os(const std::string& s) {
  return quon::std::ffi::OsStr::from_bytes(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size()));
}

// A fresh directory, removed with what it holds.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/quon-process-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { (void)!system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

  // Writes `body` to `name` with the given mode; returns the file's path.
  std::string write(const std::string& name, const std::string& body, mode_t mode) const {
    std::string p = path_ + "/" + name;
    FILE* f = std::fopen(p.c_str(), "w");
    std::fputs(body.c_str(), f);
    std::fclose(f);
    chmod(p.c_str(), mode);
    return p;
  }

 private:
  std::string path_;
};

}  // namespace process_fixtures
