/*
 * Looks up C functions by name at run time and checks that repeated lookups of a present or a
 * missing name agree.
 */
#include "quon/std/sys/unix/weak.hpp"

#include <gtest/gtest.h>
#include <stddef.h>
#include <unistd.h>

using quon::std::sys::unix::weak::DlsymWeak;

namespace {

constinit DlsymWeak<pid_t()> present("getpid");
constinit DlsymWeak<int(void*, size_t)> missing("quon_no_such_function_anywhere");
// A plain C string lookup would stop at the inner nul and find `getpid`, so the whole array has to
// be examined.
constinit DlsymWeak<pid_t()> interior_nul("getpid\0x");

TEST(DlsymWeak, FindsAPresentFunctionOnce) {
  auto f = present.get();
  ASSERT_TRUE(f.is_some());
  EXPECT_EQ(f.unwrap()(), getpid());
  EXPECT_EQ(present.get().unwrap(), f.unwrap());
}

TEST(DlsymWeak, AMissingFunctionStaysMissing) {
  EXPECT_TRUE(missing.get().is_none());
  EXPECT_TRUE(missing.get().is_none());
}

TEST(DlsymWeak, ANameWithAnInteriorNulIsMissing) { EXPECT_TRUE(interior_nul.get().is_none()); }

}  // namespace
