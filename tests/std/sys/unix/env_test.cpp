// The platform calls under `home_dir` and `current_exe` made to fail the
// way they can: this program defines `getpwuid_r`, `getauxval` and
// `readlink` itself, and the library's calls reach these definitions.
#include "quon/std/sys/unix/env.hpp"

#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace sys_env = quon::std::sys::unix::env;

namespace {
usize passwd_needs = 0;           // getpwuid_r answers ERANGE below this
std::vector<usize> passwd_sizes;  // the buffer sizes it was given
bool hide_exec_fn = false;        // getauxval(AT_EXECFN) answers 0
int readlink_errno = -1;          // readlink fails with this errno when >= 0

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
int getpwuid_r(uid_t uid, struct passwd* pwd, char* buf, size_t len, struct passwd** result) {
  passwd_sizes.push_back(len);
  if (len < passwd_needs) {
    *result = nullptr;
    return ERANGE;
  }
  using Fn = int (*)(uid_t, struct passwd*, char*, size_t, struct passwd**);
  static Fn next = real<Fn>("getpwuid_r");
  return next(uid, pwd, buf, len, result);
}
unsigned long getauxval(unsigned long type) {
  using Fn = unsigned long (*)(unsigned long);
  static Fn next = real<Fn>("getauxval");
  if (hide_exec_fn && type == AT_EXECFN) return 0;
  return next(type);
}
ssize_t readlink(const char* path, char* buf, size_t len) {
  using Fn = ssize_t (*)(const char*, char*, size_t);
  static Fn next = real<Fn>("readlink");
  if (readlink_errno >= 0) {
    errno = readlink_errno;
    return -1;
  }
  return next(path, buf, len);
}
}

namespace {

std::string shown(quon::core::fmt::Arguments args) {
  String s = format(args);
  return std::string(s.as_str().as_chars(), s.len());
}

TEST(HomeDir, GrowsTheBufferForALargeEntry) {
  const char* saved = ::getenv("HOME");
  std::string home = saved ? saved : "";
  ::unsetenv("HOME");
  struct passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  std::string expected = pw->pw_dir;

  passwd_needs = 100000;
  passwd_sizes.clear();
  auto dir = sys_env::home_dir();
  ASSERT_TRUE(dir.is_some());
  EXPECT_EQ(shown(format_args("{}"_f, dir.unwrap().as_path().display())), expected);
  ASSERT_GE(passwd_sizes.size(), 2u);
  for (usize i = 1; i < passwd_sizes.size(); ++i)
    EXPECT_GE(passwd_sizes[i], 2 * passwd_sizes[i - 1]);
  passwd_needs = 0;
  if (saved) ::setenv("HOME", home.c_str(), 1);
}

TEST(CurrentExe, FailureCarriesARealErrorCode) {
  hide_exec_fn = true;
  readlink_errno = EACCES;
  auto denied = sys_env::current_exe();
  readlink_errno = 0;  // failing without saying why
  auto silent = sys_env::current_exe();
  readlink_errno = -1;
  auto linked = sys_env::current_exe();
  hide_exec_fn = false;

  ASSERT_TRUE(denied.is_err());
  EXPECT_EQ(shown(format_args("{}"_f, denied.unwrap_err())), "Permission denied (os error 13)");
  ASSERT_TRUE(silent.is_err());
  EXPECT_EQ(shown(format_args("{}"_f, silent.unwrap_err())),
            "No such file or directory (os error 2)");
  // Without the auxiliary vector's entry, the link of /proc/self/exe.
  ASSERT_TRUE(linked.is_ok());
  char* expected = ::realpath("/proc/self/exe", nullptr);
  EXPECT_EQ(shown(format_args("{}"_f, linked.unwrap().as_path().display())), expected);
  ::free(expected);
}

}  // namespace
