/*
 * Compares the Darwin process accessors with what the running system says of the same process:
 * `environ`, `/proc/self/cmdline` and `/proc/self/exe`. The accessors for arguments and
 * environment return pointers to slots, so each is dereferenced once to reach the current value.
 */
#include "quon/std/sys/unix/darwin/crt_externs.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quon/std/sys/unix/darwin/dyld.hpp"

namespace darwin = quon::std::sys::unix::darwin;

namespace {

// The kernel's copy of the arguments the process started with.
std::vector<std::string> proc_cmdline() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t at = 0; at < all.size();) {
    // Each argument ends in a NUL, so "a\0b\0" yields "a" and then "b"; stepping to `end + 1`
    // keeps empty arguments too.
    size_t end = all.find('\0', at);
    args.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return args;
}

bool listed(char** env, const std::string& entry) {
  for (; *env != nullptr; ++env)
    if (entry == *env) return true;
  return false;
}

TEST(NSGetEnviron, FollowsTheArrayWhenSetenvMovesIt) {
  char*** environ_slot = darwin::_NSGetEnviron();
  EXPECT_EQ(*environ_slot, environ);
  // Enough new variables that the C library must grow the array.
  for (int i = 0; i < 200; ++i) {
    std::string key = "QUON_ENV_TEST_" + std::to_string(i);
    ASSERT_EQ(setenv(key.c_str(), "v", 1), 0);
  }
  // The slot is asked for again because growing may have replaced the array; a stored copy of the
  // old pointer would now differ from `environ`.
  EXPECT_EQ(*darwin::_NSGetEnviron(), environ);
  EXPECT_TRUE(listed(*darwin::_NSGetEnviron(), "QUON_ENV_TEST_199=v"));
  for (int i = 0; i < 200; ++i) unsetenv(("QUON_ENV_TEST_" + std::to_string(i)).c_str());
  EXPECT_FALSE(listed(*darwin::_NSGetEnviron(), "QUON_ENV_TEST_199=v"));
}

// A test program does not start through `lang_start`, yet sees its arguments.
TEST(NSGetArgv, HoldsTheArgumentsOfTheCRuntime) {
  std::vector<std::string> expected = proc_cmdline();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(*darwin::_NSGetArgc(), int(expected.size()));
  char** argv = *darwin::_NSGetArgv();
  ASSERT_NE(argv, nullptr);
  EXPECT_EQ(std::string(argv[0]), expected[0]);
}

TEST(NSGetExecutablePath, NamesThisProgram) {
  // A size of 0 makes the first call fail and report the room needed, NUL included.
  quon::u32 size = 0;
  EXPECT_EQ(darwin::_NSGetExecutablePath(nullptr, &size), -1);
  ASSERT_GT(size, 1u);
  std::string path(size, '?');
  // One byte short: if 20 are needed, offering 19 fails and `short_size` comes back as 20.
  quon::u32 short_size = size - 1;
  EXPECT_EQ(darwin::_NSGetExecutablePath(path.data(), &short_size), -1);  // no room for the NUL
  EXPECT_EQ(short_size, size);
  ASSERT_EQ(darwin::_NSGetExecutablePath(path.data(), &size), 0);
  EXPECT_EQ(path.back(), '\0');
  path.pop_back();
  char real[4096];
  ssize_t n = readlink("/proc/self/exe", real, sizeof real);
  ASSERT_GT(n, 0);
  // The reported path may run through links, so it is resolved before comparing. `realpath`
  // allocates the result, which must be freed.
  char* resolved = realpath(path.c_str(), nullptr);
  ASSERT_NE(resolved, nullptr);
  // `readlink` writes no NUL, so the length comes from `n`.
  EXPECT_EQ(std::string(resolved), std::string(real, n));
  free(resolved);
}

}  // namespace
