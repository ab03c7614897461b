/*
 * Pins the memory layout and the failure behaviour of the unwinding runtime. Exception objects are
 * built by hand, without a throw, and handed straight to the runtime's entry points. Paths that
 * end in abort run as death tests in a child process, so the parent can check both the signal and
 * the stderr text.
 */
#include "quon/unwinding/exception.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <cstring>
#include <string>

#include "quon/prelude.hpp"
#include "quon/unwinding/unwind.hpp"

using namespace quon::prelude;
using quon::unwinding::Exception;

TEST(Exception, ClassAndLayout) {
  u8 bytes[8];
  std::memcpy(bytes, &quon::unwinding::EXCEPTION_CLASS, 8);
  // Stored in native order; most significant first it reads "KVX\0QUON".
  const char expected[8] = {'N', 'O', 'U', 'Q', '\0', 'X', 'V', 'K'};
  EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
  EXPECT_EQ(sizeof(Exception), 56u);
  // The header takes 32 bytes, the canary pointer 8 (32 to 40) and the cause the last 16 (40 to
  // 56).
  EXPECT_EQ(offsetof(Exception, canary), 32u);
  EXPECT_EQ(offsetof(Exception, cause), 40u);
}

TEST(ReasonCode, Debug) {
  std::string names;
  for (int code = 0; code <= 9; ++code) {
    String s = format("{:?} "_f, static_cast<_Unwind_Reason_Code>(code));
    // The explicit length means the copy needs no terminating NUL.
    names += std::string(s.as_str().as_chars(), s.len());
  }
  EXPECT_EQ(names,
            "_URC_NO_REASON _URC_FOREIGN_EXCEPTION_CAUGHT _URC_FATAL_PHASE2_ERROR "
            "_URC_FATAL_PHASE1_ERROR _URC_NORMAL_STOP _URC_END_OF_STACK _URC_HANDLER_FOUND "
            "_URC_INSTALL_CONTEXT _URC_CONTINUE_UNWIND _URC_FAILURE ");
}

TEST(Personality, RefusesOtherVersions) {
  // Exception and context are null, so the version must be rejected before either is read.
  EXPECT_EQ(quon_eh_personality(2, _UA_SEARCH_PHASE, 0, nullptr, nullptr), _URC_FATAL_PHASE1_ERROR);
}

namespace {
void report_cleanup(_Unwind_Reason_Code code, _Unwind_Exception*) {
  fprintf(stderr, "own cleanup, reason %d\n", static_cast<int>(code));
}
}  // namespace

TEST(PanicCleanupDeathTest, ForeignExceptionGoesToItsOwnCleanup) {
  // On the stack: freeing it with anything but its own cleanup would crash.
  alignas(16) Exception foreign{0x54455354'54455354, &report_cleanup, 0, 0, nullptr, {}};
  // Reason 1 is _URC_FOREIGN_EXCEPTION_CAUGHT; the anchored pattern also requires the cleanup to
  // run before the fatal line.
  EXPECT_EXIT((void)__quon_panic_cleanup(&foreign), ::testing::KilledBySignal(SIGABRT),
              "^own cleanup, reason 1\n"
              "fatal runtime error: Quon cannot catch foreign exceptions\n$");
}

TEST(PanicCleanupDeathTest, PanicOfAnotherLibraryCopyIsForeign) {
  // Only this variable's address matters: the class matches, so the canary pointer alone marks the
  // panic as foreign.
  const u8 other_canary = 0;
  alignas(16)
      Exception other{quon::unwinding::EXCEPTION_CLASS, &report_cleanup, 0, 0, &other_canary, {}};
  // The leading ^ makes the test fail if report_cleanup prints first.
  EXPECT_EXIT((void)__quon_panic_cleanup(&other), ::testing::KilledBySignal(SIGABRT),
              "^fatal runtime error: Quon cannot catch foreign exceptions\n$");
}

TEST(PanicCleanupDeathTest, FatalLines) {
  EXPECT_EXIT(__quon_drop_panic(), ::testing::KilledBySignal(SIGABRT),
              "^fatal runtime error: Quon panics must be rethrown\n$");
  EXPECT_EXIT(__quon_foreign_exception(), ::testing::KilledBySignal(SIGABRT),
              "^fatal runtime error: Quon cannot catch foreign exceptions\n$");
}
