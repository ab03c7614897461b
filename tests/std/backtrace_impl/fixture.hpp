// Small shared libraries built by g++ at test time in a fresh temporary
// directory: the same source with each kind of debug information.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace fixture {

// Three levels inlined into one exported function, and a namespaced one.
inline const char* SOURCE = R"(namespace fx {
static inline __attribute__((always_inline)) int level3(int x) {
  volatile int v = x;
  return v * 3 + 1;
}
static inline __attribute__((always_inline)) int level2(int x) {
  int r = level3(x + 1);
  return r ^ 5;
}
static inline __attribute__((always_inline)) int level1(int x) {
  int r = level2(x * 2);
  return r - 7;
}
__attribute__((noinline)) int twice(int x) { volatile int v = x; return v + v; }
}  // namespace fx
extern "C" __attribute__((noinline)) int fixture_entry(int x) {
  int r = fx::level1(x);
  return fx::twice(r) + 1;
}
)";

inline std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (status != 0) ADD_FAILURE() << command << " failed: " << status << "\n" << out;
  return out;
}

class Dir {
 public:
  Dir() {
    char name[] = "/tmp/quon-backtrace-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~Dir() { run("rm -rf '" + path_ + "'"); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct Variant {
  const char* name;
  const char* flags;  // for g++
  const char* after;  // shell commands run on $LIB afterwards, or ""
};

// Builds lib<name>.so from SOURCE; returns its path.
inline std::string build(const Dir& dir, const Variant& v) {
  std::string src = dir.file("fixture.cpp");
  if (access(src.c_str(), R_OK) != 0) {
    FILE* f = fopen(src.c_str(), "w");
    fputs(SOURCE, f);
    fclose(f);
  }
  std::string lib = dir.file(std::string("lib") + v.name + ".so");
  run("cd '" + dir.path() + "' && g++ -shared -fPIC -O2 " + v.flags + " fixture.cpp -o '" + lib +
      "' 2>&1");
  if (*v.after) run("cd '" + dir.path() + "' && LIB='" + lib + "' && " + v.after + " 2>&1");
  return lib;
}

}  // namespace fixture
