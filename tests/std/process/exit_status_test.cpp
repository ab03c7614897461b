/*
 * Checks how raw Unix wait statuses are decoded, named and printed, and how an exit code ends a
 * process. The status tests build their values from plain integers with from_raw, so they need no
 * child process. A failing ExitStatus becomes an ExitStatusError through exit_ok, and into_status
 * leads back to an equal status. Expected values come either from literal tables or from the C
 * library's own macros and signal names.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/process.hpp"
#include "std/panics_caught.hpp"
#include "std/process/process_fixtures.hpp"

using namespace quon::prelude;
using quon::std::process::ExitCode;
using quon::std::process::ExitStatus;
using quon::std::process::ExitStatusError;
using quon::std::sys::unix::process::wait_status::signal_name;

using process_fixtures::debug;
using process_fixtures::display;

namespace {

struct DisplayCase {
  i32 raw;
  const char* text;
};

TEST(ExitStatus, DisplaysEveryForm) {
  // An exit code sits in the second byte, so 256 is code 1 and 0xFF00 is 255. For a kill, the low
  // seven bits are the signal and 0x80 marks a core dump: 0x86 is 0x80 plus 6. A low byte of 0x7F
  // means stopped, with the signal above it: 0x137F gives 0x13, or 19. Numbers without a name,
  // such as 126 and 33, print bare.
  const DisplayCase cases[] = {
      {0, "exit status: 0"},
      {256, "exit status: 1"},
      {0xFF00, "exit status: 255"},
      {9, "signal: 9 (SIGKILL)"},
      {0x86, "signal: 6 (SIGABRT) (core dumped)"},
      {0x7E, "signal: 126"},
      {0x137F, "stopped (not terminated) by signal: 19 (SIGSTOP)"},
      {0x117F, "stopped (not terminated) by signal: 17 (SIGCHLD)"},
      {0x217F, "stopped (not terminated) by signal: 33"},
      {0xFFFF, "continued (WIFCONTINUED)"},
  };
  for (const DisplayCase& c : cases)
    EXPECT_EQ(display(ExitStatus::from_raw(c.raw)), c.text) << c.raw;
}

// The decoders agree with the C library's macros on every low word.
TEST(ExitStatus, DecodesAsTheCLibraryMacros) {
  for (i32 s = 0; s <= 0xFFFF; ++s) {
    ExitStatus st = ExitStatus::from_raw(s);
    // Success needs the whole word to be zero, which is stricter than exiting with code 0: 0x80
    // satisfies WIFEXITED with exit status 0 but is no success.
    EXPECT_EQ(st.success(), s == 0);
    if (WIFEXITED(s)) {
      EXPECT_EQ(st.code().unwrap(), WEXITSTATUS(s)) << s;
    } else {
      EXPECT_TRUE(st.code().is_none()) << s;
    }
    EXPECT_EQ(st.signal().is_some(), WIFSIGNALED(s)) << s;
    // WTERMSIG and WCOREDUMP mean something only for a signalled status, so they are compared only
    // here.
    if (WIFSIGNALED(s)) {
      EXPECT_EQ(st.signal().unwrap(), WTERMSIG(s));
      EXPECT_EQ(st.core_dumped(), WCOREDUMP(s) != 0);
    }
    EXPECT_EQ(st.continued(), WIFCONTINUED(s)) << s;
    // The macro looks at the whole low byte; 0xFF there is also a stop here.
    if (WIFSTOPPED(s)) {
      EXPECT_EQ(st.stopped_signal().unwrap(), WSTOPSIG(s)) << s;
    }
  }
}

// Every name is the C library's abbreviation for the same number, except
// that SIGIO keeps its own name where the C library gives its alias SIGPOLL.
TEST(ExitStatus, SignalNamesFollowTheCLibrary) {
  for (i32 n = 1; n <= 31; ++n) {
    // The name carries its leading space and parentheses, so it can directly follow the number in
    // the displayed text.
    std::string expected = std::string(" (SIG") + (n == SIGIO ? "IO" : sigabbrev_np(n)) + ")";
    Str name = signal_name(n);
    EXPECT_EQ(std::string(name.as_chars(), name.len()), expected) << n;
  }
  // Numbers outside 1 to 31 give an empty name, negative ones included.
  EXPECT_EQ(signal_name(0).len(), 0u);
  EXPECT_EQ(signal_name(32).len(), 0u);
  EXPECT_EQ(signal_name(-1).len(), 0u);
}

TEST(ExitStatus, ErrorsAndCodes) {
  EXPECT_TRUE(ExitStatus::from_raw(0).exit_ok().is_ok());
  // 0x300 is 3 shifted left by eight bits, hence exit code 3.
  ExitStatusError e = ExitStatus::from_raw(0x300).exit_ok().unwrap_err();
  EXPECT_EQ(display(e), "process exited unsuccessfully: exit status: 3");
  EXPECT_EQ(e.code().unwrap(), 3);
  EXPECT_EQ(e.code_nonzero().unwrap().get(), 3);
  EXPECT_EQ(e.into_status(), ExitStatus::from_raw(0x300));
  ExitStatusError killed = ExitStatusError::from_raw(9);
  EXPECT_TRUE(killed.code().is_none());
  EXPECT_EQ(killed.signal().unwrap(), 9);
  EXPECT_EQ(display(killed), "process exited unsuccessfully: signal: 9 (SIGKILL)");
  // Exited with 0 yet not success: no non-zero code to give.
  EXPECT_TRUE(ExitStatusError::from_raw(0x80).code_nonzero().is_none());
  // The error's code() is also none here, although ExitStatus::code() gives 0 for the same raw
  // value.
  EXPECT_TRUE(ExitStatusError::from_raw(0x80).code().is_none());
}

TEST(ExitStatus, DebugForms) {
  EXPECT_EQ(debug(ExitStatus::from_raw(256)), "ExitStatus(unix_wait_status(256))");
  EXPECT_EQ(debug(ExitStatusError::from_raw(9)), "ExitStatusError(unix_wait_status(9))");
  EXPECT_EQ(debug(ExitCode::FAILURE), "ExitCode(unix_exit_status(1))");
  EXPECT_EQ(debug(ExitCode(200)), "ExitCode(unix_exit_status(200))");
  // The alternate form puts each nesting level on its own line, indented by four spaces, with
  // trailing commas.
  String pretty = format("{:#?}"_f, ExitStatus::from_raw(256));
  EXPECT_EQ(std::string(pretty.as_str().as_chars(), pretty.len()),
            "ExitStatus(\n    unix_wait_status(\n        256,\n    ),\n)");
}

class ExitStatusPanics : public panics_caught::Quiet {};

TEST_F(ExitStatusPanics, ZeroIsNoError) {
  EXPECT_EQ(panics_caught::panic_message([] { (void)ExitStatusError::from_raw(0); }),
            "<ExitStatusError as ExitStatusExt>::from_raw(0) but zero is not an error");
}

TEST(ExitCode, ExitsTheProcessWithItsCode) {
  // The exit happens in a death-test child, so the test runner itself survives.
  EXPECT_EXIT(ExitCode(7).exit_process(), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(ExitCode::SUCCESS.to_i32(), 0);
}

}  // namespace
