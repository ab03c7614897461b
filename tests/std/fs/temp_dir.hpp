// A fresh directory under /tmp (or another base) for one test, removed with
// everything in it when the test ends; and the small conversions and error
// views the file tests share.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"

namespace fs_test {

using quon::Slice;
using quon::u8;
using quon::std::ffi::OsStr;

inline OsStr os(const std::string& s) {
  return OsStr::from_bytes(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size()));
}
inline Slice<const u8> bytes(const std::string& s) { return os(s).as_bytes(); }
inline std::string text(Slice<const u8> b) {
  return std::string(reinterpret_cast<const char*>(b.as_ptr()), b.len());
}
inline std::string text(OsStr s) { return text(s.as_bytes()); }
inline std::string text(const quon::std::path::PathBuf& p) { return text(p.as_os_str()); }

// The contents of a file, read with the C library.
inline std::string slurp(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<missing>";
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}
inline void spit(const std::string& path, const std::string& contents, mode_t mode = 0644) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
  ::close(fd);
}
// A value's Debug form; an error's Display form and OS code (0 when it has none).
inline std::string debug(const auto& v) {
  using quon::core::fmt::literals::operator""_f;
  return text(quon::format("{:?}"_f, v).as_bytes());
}
inline std::string display(const quon::std::io::Error& e) {
  using quon::core::fmt::literals::operator""_f;
  return text(quon::format("{}"_f, e).as_bytes());
}
inline quon::i32 code(const quon::std::io::Error& e) { return e.raw_os_error().unwrap_or(0); }

inline bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The number of open descriptors of this process.
inline int open_descriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
    --n;  // the listing's own
  }
  return n;
}

class TempDir {
 public:
  explicit TempDir(const char* base = "/tmp") {
    std::string pattern = std::string(base) + "/quon_fs_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ::abort();
    root_ = pattern;
  }
  ~TempDir() {
    ::chmod(root_.c_str(), 0700);
    ::nftw(
        root_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& root() const { return root_; }
  std::string operator/(const std::string& rel) const { return root_ + "/" + rel; }

 private:
  std::string root_;
};

}  // namespace fs_test
