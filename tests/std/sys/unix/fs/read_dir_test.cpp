// Directory listings from a `readdir` that gives no types or fails midway,
// as some file systems do: this program's own `readdir` stands in front of
// the C library's for the listings it is armed for.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"
#include "std/fs/temp_dir.hpp"

using namespace quon::prelude;
using namespace fs_test;
namespace fs = quon::std::fs;
namespace io = quon::std::io;

namespace {

struct Faults {
  bool armed = false;
  bool hide_types = false;  // every record says `DT_UNKNOWN`
  int fail_after = -1;      // names (not "." or "..") given before one `EIO`
  int names = 0;
  int calls_after_failure = -1;
};
Faults faults;

bool is_dot(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

}  // namespace

extern "C" struct dirent* readdir(DIR* dir) {
  using Readdir = struct dirent* (*)(DIR*);
  static const Readdir real = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
  if (!faults.armed) return real(dir);
  if (faults.calls_after_failure >= 0) {
    ++faults.calls_after_failure;
  } else if (faults.names == faults.fail_after) {
    faults.calls_after_failure = 0;
    errno = EIO;
    return nullptr;
  }
  struct dirent* e = real(dir);
  if (e == nullptr) return nullptr;
  if (!is_dot(e->d_name)) ++faults.names;
  if (faults.hide_types) e->d_type = DT_UNKNOWN;
  return e;
}

namespace {

// Arms the faults for one test; always disarmed afterwards.
struct Armed {
  explicit Armed(Faults f) {
    faults = f;
    faults.armed = true;
  }
  ~Armed() { faults = Faults{}; }
};

TEST(ReadDirFaults, UnknownTypesAreLookedUpInTheOpenDirectory) {
  TempDir t;
  ASSERT_EQ(::mkdir((t / "d").c_str(), 0755), 0);
  spit(t / "d/file", "x");
  ASSERT_EQ(::mkdir((t / "d/sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("sub", (t / "d/link").c_str()), 0);
  ASSERT_EQ(::mkfifo((t / "d/fifo").c_str(), 0644), 0);

  std::map<std::string, fs::DirEntry> entries;
  {
    Armed a(Faults{.hide_types = true});
    for (io::Result<fs::DirEntry>& e : fs::read_dir(os(t / "d")).unwrap()) {
      fs::DirEntry entry = std::move(e).unwrap();
      entries.emplace(text(entry.file_name()), std::move(entry));
    }
    EXPECT_EQ(faults.names, 4);
  }
  // Moved away: a lookup by the listed path would find nothing.
  ASSERT_EQ(::rename((t / "d").c_str(), (t / "moved").c_str()), 0);
  ASSERT_EQ(entries.size(), 4u);
  for (auto& [name, entry] : entries) {
    struct stat st;
    ASSERT_EQ(::lstat((t / "moved/" + name).c_str(), &st), 0);
    io::Result<fs::FileType> type = entry.file_type();
    ASSERT_TRUE(type.is_ok()) << name << ": " << display(type.unwrap_err());
    EXPECT_EQ(type.unwrap(), fs::FileType(st.st_mode)) << name;
  }
  EXPECT_TRUE(entries.at("link").file_type().unwrap().is_symlink());
  EXPECT_TRUE(entries.at("sub").file_type().unwrap().is_dir());
}

TEST(ReadDirFaults, AStreamErrorIsYieldedOnceAndEndsTheListing) {
  for (int after : {0, 1}) {
    SCOPED_TRACE(after);
    TempDir t;
    for (const char* n : {"a", "b", "c"}) spit(t / n, "");
    fs::ReadDir list = fs::read_dir(os(t.root())).unwrap();
    Armed a(Faults{.fail_after = after});
    for (int i = 0; i < after; ++i) ASSERT_TRUE(list.next().unwrap().is_ok());
    Option<io::Result<fs::DirEntry>> failed = list.next();
    ASSERT_TRUE(failed.is_some());
    io::Result<fs::DirEntry> r = std::move(failed).unwrap();
    ASSERT_TRUE(r.is_err());
    io::Error e = std::move(r).unwrap_err();
    EXPECT_EQ(e.raw_os_error().unwrap_or(0), EIO);
    EXPECT_EQ(display(e), "Input/output error (os error 5)");
    // The stream still has names, but the listing asks for none.
    EXPECT_TRUE(list.next().is_none());
    EXPECT_TRUE(list.next().is_none());
    EXPECT_EQ(faults.calls_after_failure, 0);
  }
}

}  // namespace
