/*
 * Tests the path of a panic from its entry point through the hook and the unwinding of C++ frames
 * to catch_unwind, which hands back the payload. The fixture installs a hook that records the
 * message and the panic count, and takes it away afterwards; a helper runs a closure inside a
 * boundary and returns what it panicked with. Hook and panic count are shared state, so the tests
 * check that the count returns to zero after a catch. Cases that must end the process run as death
 * tests in a child, matched by signal and by standard error.
 */
#include "quon/std/panic.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "quon/core/panicking.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace panic = quon::std::panic;
namespace panicking = quon::std::panicking;
namespace core_panicking = quon::core::panicking;
using panic::Payload;
using quon::core::panic::PanicInfo;

namespace {

std::string str(Str s) { return std::string(s.as_chars(), s.len()); }

// The text a payload carries, or "?" for other values.
std::string text(const Payload& p) {
  // Fixed messages travel as Str and formatted ones as String, so both types are tried before
  // giving up.
  if (auto s = p.downcast_ref<Str>(); s.is_some()) return str(s.unwrap());
  if (auto s = p.downcast_ref<String>(); s.is_some()) return str(s.unwrap().as_str());
  return "?";
}

// Runs f inside a boundary and gives the caller the payload. f has to panic; a normal return is
// recorded as a test failure.
template <class F>
Payload caught(F&& f) {
  auto r = panic::catch_unwind(std::forward<F>(f));
  EXPECT_TRUE(r.is_err());
  return std::move(r).unwrap_err();
}

[[noreturn]] void boom(Location loc = {}) { core_panicking::panic("boom", loc); }

// Records what each panic's hook saw, instead of printing it.
struct Seen {
  std::vector<std::string> infos;  // Display of the PanicInfo
  std::vector<usize> counts;       // the thread's panic count in the hook
};

class Panics : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook keeps a pointer into the fixture, so TearDown has to remove it before seen_ is
    // destroyed.
    Seen* seen = &seen_;
    panicking::set_hook([seen](const PanicInfo& info) {
      String s = format("{}"_f, info);
      seen->infos.push_back(str(s.as_str()));
      // The count is raised before the hook runs, so a first panic is recorded as 1.
      seen->counts.push_back(panicking::panic_count::get_count());
    });
  }
  void TearDown() override { (void)panicking::take_hook(); }
  Seen seen_;
};

// Appends its name to a log when destroyed.
struct Logged {
  std::vector<std::string>* log;
  const char* name;
  ~Logged() { log->push_back(name); }
};

}  // namespace

TEST_F(Panics, CatchUnwindReturnsTheValue) {
  EXPECT_EQ(panic::catch_unwind([] { return 7; }).unwrap(), 7);
  bool ran = false;
  EXPECT_TRUE(panic::catch_unwind([&] { ran = true; }).is_ok());
  EXPECT_TRUE(ran);
  String moved = panic::catch_unwind([] { return String::from("owned"); }).unwrap();
  EXPECT_EQ(str(moved.as_str()), "owned");
  // Returning normally does not run the hook.
  EXPECT_TRUE(seen_.infos.empty());
}

TEST_F(Panics, FixedMessageIsAStrPayload) {
  Payload p = caught([] { boom(); });
  EXPECT_TRUE(p.is<Str>());
  EXPECT_FALSE(p.is<String>());
  EXPECT_EQ(text(p), "boom");
}

TEST_F(Panics, FormattedMessageIsAStringPayload) {
  // The message has an argument, so it must be formatted into a new string, and the payload is a
  // String, not a Str.
  Payload p = caught([] { core_panicking::panic_fmt(format_args("x = {}"_f, 5), {}); });
  EXPECT_TRUE(p.is<String>());
  EXPECT_EQ(text(p), "x = 5");
}

namespace {
struct Counted {
  // A pointer, because Display receives the value as const and still has to count its calls.
  int* formatted;
};
}  // namespace
template <>
struct quon::core::fmt::Display<Counted> {
  static Result fmt(const Counted& c, Formatter& f) {
    *c.formatted += 1;
    return f.write_str("counted");
  }
};

TEST_F(Panics, MessageIsFormattedOnceForHookAndCatcher) {
  std::string in_hook;
  // Replaces the recording hook of the fixture; TearDown takes away whichever hook is installed.
  panicking::set_hook([&](const PanicInfo& info) {
    in_hook = str(info.payload().downcast_ref<String>().unwrap().as_str());
  });
  int formatted = 0;
  Payload p = caught([&] {
    Counted c{&formatted};
    core_panicking::panic_fmt(format_args("{}!"_f, c), {});
  });
  EXPECT_EQ(in_hook, "counted!");
  EXPECT_EQ(text(p), "counted!");
  // The hook reads the finished String from the payload, and the catcher receives that same text,
  // so Display runs once.
  EXPECT_EQ(formatted, 1);
}

TEST_F(Panics, PanicAnyCarriesTheValue) {
  Location here;
  Payload p = caught([&] { panic::panic_any(i32{42}, here); });
  EXPECT_EQ(p.downcast_ref<i32>().unwrap(), 42);
  // An i32 is neither of the two text types, so the helper falls back to "?".
  EXPECT_EQ(text(p), "?");
  Payload s = caught([] { panic::panic_any(Str("text")); });
  EXPECT_EQ(text(s), "text");
  // No message: a text payload stands in for it; other values are left out.
  ASSERT_EQ(seen_.infos.size(), 2u);
  EXPECT_EQ(seen_.infos[0], "panicked at " + str(format("{}"_f, here).as_str()));
  // The first 20 characters end just before the location, which would change with the line number
  // of the call.
  EXPECT_EQ(seen_.infos[1].substr(0, 20), "panicked at 'text', ");
}

TEST_F(Panics, PayloadDowncast) {
  Payload p = caught([] { panic::panic_any(String::from("owned")); });
  EXPECT_EQ(str(format("{:?}"_f, p).as_str()), "Any { .. }");
  // A failed downcast consumes the payload but returns it inside the error, so the next attempt
  // works on the same value.
  auto wrong = std::move(p).downcast<i32>();
  ASSERT_TRUE(wrong.is_err());
  auto right = std::move(wrong).unwrap_err().downcast<String>();
  ASSERT_TRUE(right.is_ok());
  EXPECT_EQ(str(std::move(right).unwrap()->as_str()), "owned");
}

namespace {
void inner(std::vector<std::string>& log) {
  Logged c{&log, "inner"};
  boom();
  // boom() does not return, so this object is never built and its name must be missing from the
  // log.
  Logged never{&log, "never"};
}
void outer(std::vector<std::string>& log) {
  Logged a{&log, "outer a"};
  { Logged b{&log, "scoped"}; }
  Logged b{&log, "outer b"};
  inner(log);
}
}  // namespace

TEST_F(Panics, DestructorsOfCppFramesRunInOrder) {
  std::vector<std::string> log;
  Payload p = caught([&] {
    Logged closure{&log, "closure"};
    outer(log);
  });
  EXPECT_EQ(text(p), "boom");
  // "scoped" comes first because its block ends before the panic. Unwinding then destroys the
  // innermost frame, next the locals of outer in reverse order of declaration, and last the
  // closure's own.
  EXPECT_EQ(log, (std::vector<std::string>{"scoped", "inner", "outer b", "outer a", "closure"}));
}

TEST_F(Panics, CppRethrowGoesOnToTheBoundary) {
  std::vector<std::string> log;
  Payload p = caught([&] {
    try {
      Logged a{&log, "in try"};
      boom();
    } catch (...) {
      log.push_back("caught");
      // The panic is still in progress inside the handler, although the try block's locals are
      // already gone.
      EXPECT_TRUE(panicking::panicking());
      // The rethrow is required: a handler that ends without it aborts the process, as
      // SwallowingAPanicInCppAborts shows.
      throw;
    }
  });
  EXPECT_EQ(text(p), "boom");
  EXPECT_EQ(log, (std::vector<std::string>{"in try", "caught"}));
  EXPECT_EQ(panicking::panic_count::get_count(), 0u);
}

TEST_F(Panics, ResumeUnwindRaisesTheSamePayloadWithoutTheHook) {
  const void* first = nullptr;
  Payload p = caught([&] {
    Payload inner = caught([] { core_panicking::panic_fmt(format_args("n = {}"_f, 3), {}); });
    // Keeps the address of the text inside the payload, to prove later that the outer boundary
    // receives the same object and not a copy.
    first = &inner.downcast_ref<String>().unwrap();
    EXPECT_FALSE(panicking::panicking());
    panic::resume_unwind(std::move(inner));
  });
  EXPECT_EQ(&p.downcast_ref<String>().unwrap(), first);
  EXPECT_EQ(text(p), "n = 3");
  // One entry, from the original panic: resuming it does not run the hook a second time.
  EXPECT_EQ(seen_.infos.size(), 1u);
  EXPECT_EQ(panicking::panic_count::get_count(), 0u);
}

TEST_F(Panics, CountsAcrossNestedPanics) {
  std::vector<usize> in_destructor;
  struct Probe {
    std::vector<usize>* out;
    // Reads the count while the second panic unwinds this frame.
    ~Probe() { out->push_back(panicking::panic_count::get_count()); }
  };
  Payload p = caught([&] {
    Probe probe{&in_destructor};
    Payload first = caught([] { boom(); });
    EXPECT_EQ(panicking::panic_count::get_count(), 0u);
    EXPECT_FALSE(panicking::panicking());
    core_panicking::panic("second", {});
  });
  EXPECT_EQ(text(p), "second");
  // 1 and not 2: catching the first panic had already brought the count back to 0.
  EXPECT_EQ(in_destructor, std::vector<usize>{1});
  // After a caught panic the next one is a first panic again.
  EXPECT_EQ(seen_.counts, (std::vector<usize>{1, 1}));
  EXPECT_EQ(panicking::panic_count::get_count(), 0u);
  EXPECT_EQ(panicking::panic_count::GLOBAL_PANIC_COUNT.load(), 0u);
  EXPECT_TRUE(panicking::panic_count::count_is_zero());
}

TEST_F(Panics, TakeHookReturnsTheInstalledHook) {
  Payload p = caught([] { boom(); });
  panicking::Hook hook = panicking::take_hook();
  // Pieces without arguments make a message that needs no formatting.
  const Str pieces[] = {"direct"};
  auto args = quon::core::fmt::Arguments::new_const(pieces);
  Location loc;
  // Calling the hook by hand adds a second record without any panic; the first came from boom().
  hook(PanicInfo(&args, &loc, true));
  EXPECT_EQ(seen_.infos.size(), 2u);
  EXPECT_EQ(seen_.infos[1].substr(0, 22), "panicked at 'direct', ");
}

namespace {
// The default hook's report of a panic with the text `message`, on standard error.
std::string default_report(const panicking::Hook& hook, Str message, const Location& loc) {
  // There are no message arguments, so the report has to take its text from the payload. Both the
  // message and the location are passed by reference and have to outlive the hook call.
  PanicInfo info(nullptr, &loc, true);
  info.set_payload(quon::core::any::AnyRef::of(message));
  ::testing::internal::CaptureStderr();
  hook(info);
  return ::testing::internal::GetCapturedStderr();
}
}  // namespace

TEST(DefaultHook, ReportAndBacktraceStyles) {
  panicking::Hook hook = panicking::take_hook();  // none set: the default hook
  Location loc = Location::internal_constructor("src/main.q", 10, 2, 5);
  // Called directly, outside the panic entry's marker: the short style shows
  // no frame, the full one every frame from the walk itself down.
  panic::set_backtrace_style(panic::BacktraceStyle::Short);
  EXPECT_EQ(
      default_report(hook, "boom", loc),
      "thread '<unnamed>' panicked at 'boom', src/main.q:2:5\nstack backtrace:\n"
      "note: Some details are omitted, run with `QUON_BACKTRACE=full` for a verbose backtrace.\n");
  panic::set_backtrace_style(panic::BacktraceStyle::Full);
  std::string full = default_report(hook, "x = 5", loc);
  std::string head =
      "thread '<unnamed>' panicked at 'x = 5', src/main.q:2:5\nstack backtrace:\n   0:     0x";
  // Just the start is compared, since the addresses of the frames differ from run to run.
  EXPECT_EQ(full.substr(0, head.size()), head);
  EXPECT_NE(full.find("quon::std::panicking::default_hook("), std::string::npos) << full;
}

TEST(DefaultHook, NamesPayloadsThatAreNotText) {
  panic::set_backtrace_style(panic::BacktraceStyle::Full);
  Location loc = Location::internal_constructor("a.q", 3, 1, 1);
  PanicInfo info(nullptr, &loc, true);
  info.set_payload(quon::core::any::AnyRef::of(i32{1}));
  ::testing::internal::CaptureStderr();
  panicking::default_hook(info);
  // An i32 has no text to show, so the report prints a fixed name for it. The 78 characters stop
  // right after the first frame number, before its address.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().substr(0, 78),
            "thread '<unnamed>' panicked at 'Box<dyn Any>', a.q:1:1\nstack backtrace:\n   0: ");
  String s = String::from("owned text");
  // The same info is used again with an owned String, which the report must recognise as text,
  // too.
  info.set_payload(quon::core::any::AnyRef::of(s));
  ::testing::internal::CaptureStderr();
  panicking::default_hook(info);
  EXPECT_EQ(::testing::internal::GetCapturedStderr().substr(0, 76),
            "thread '<unnamed>' panicked at 'owned text', a.q:1:1\nstack backtrace:\n   0: ");
}

TEST(BacktraceStyle, FromTheEnvironmentOnce) {
  // The death test style is a setting of the whole test program, so it is saved here and restored
  // after the loop.
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case in a fresh process
  struct Case {
    const char* value;  // null: unset
    panic::BacktraceStyle style;
  };
  // Unset and "0" turn backtraces off and exactly "full" gives the long form. Other values give
  // the short one, and case matters: "FULL" is Short.
  const Case cases[] = {
      {nullptr, panic::BacktraceStyle::Off},  {"full", panic::BacktraceStyle::Full},
      {"0", panic::BacktraceStyle::Off},      {"1", panic::BacktraceStyle::Short},
      {"", panic::BacktraceStyle::Short},     {"yes", panic::BacktraceStyle::Short},
      {"FULL", panic::BacktraceStyle::Short},
  };
  for (const Case& c : cases) {
    // The child reports its result through the exit code: the style as a number, or 9 if the
    // second reading differs from the first. The variable is changed between the readings, so
    // equal results show that the first one was kept.
    EXPECT_EXIT(
        {
          if (c.value == nullptr) {
            ::unsetenv("QUON_BACKTRACE");
          } else {
            ::setenv("QUON_BACKTRACE", c.value, 1);
          }
          panic::BacktraceStyle first = panic::get_backtrace_style();
          ::setenv("QUON_BACKTRACE", "full", 1);  // read once: no effect now
          ::_exit(first == panic::get_backtrace_style() ? static_cast<int>(first) : 9);
        },
        ::testing::ExitedWithCode(static_cast<int>(c.style)), "")
        << (c.value ? c.value : "unset");
  }
  GTEST_FLAG_SET(death_test_style, style.c_str());
  // An explicit setting overrides whatever this process had already worked out from the
  // environment.
  panic::set_backtrace_style(panic::BacktraceStyle::Off);
  EXPECT_EQ(panic::get_backtrace_style(), panic::BacktraceStyle::Off);
  EXPECT_EQ(str(format("{:?} {:?} {:?}"_f, panic::BacktraceStyle::Short,
                       panic::BacktraceStyle::Full, panic::BacktraceStyle::Off)
                    .as_str()),
            "Short Full Off");
}

TEST_F(Panics, EntryPointMessages) {
  using quon::core::panicking::AssertKind;
  struct Case {
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*raise)();
    const char* message;
  };
  const Case cases[] = {
      {[] { core_panicking::panic_bounds_check(5, 3, {}); },
       "index out of bounds: the len is 3 but the index is 5"},
      {[] { core_panicking::panic_display("shown", {}); }, "shown"},
      {[] { core_panicking::const_panic_fmt(format_args("literal"_f), {}); }, "literal"},
      {[] { core_panicking::assert_failed(AssertKind::Eq, 1, 2, nullptr, {}); },
       "assertion failed: `(left == right)`\n  left: `1`,\n right: `2`"},
      {[] {
         // assert_failed takes the extra message by address. Passing it through a reference
         // parameter gives it a name whose address can be taken, and the temporary lives until the
         // whole call expression ends, which covers the panic.
         [](const quon::core::fmt::Arguments& why) {
           core_panicking::assert_failed(AssertKind::Ne, usize{3}, usize{3}, &why, {});
         }(format_args("sizes differ by {}"_f, 1));
       },
       "assertion failed: `(left != right)`\n  left: `3`,\n right: `3`: sizes differ by 1"},
      {[] { core_panicking::assert_matches_failed(7, "0..=5", nullptr, {}); },
       "assertion failed: `(left matches right)`\n  left: `7`,\n right: `0..=5`"},
      {[] { (void)Option<i32>().unwrap({}); }, "called `Option::unwrap()` on a `None` value"},
      {[] { (void)Slice<const u8>().slice(2, 1); }, "slice index starts at 2 but ends at 1"},
  };
  // The cases mix fixed and formatted messages; text() accepts either payload type.
  for (const Case& c : cases) EXPECT_EQ(text(caught(c.raise)), c.message);
  EXPECT_EQ(
      str(format("{:?} {:?} {:?}"_f, AssertKind::Eq, AssertKind::Ne, AssertKind::Match).as_str()),
      "Eq Ne Match");
}

TEST_F(Panics, OnUnwindCleansUpAndLetsThePanicGoOn) {
  std::vector<std::string> log;
  usize count_in_cleanup = 0;
  // A normal return passes the value through and skips the cleanup, so the log stays empty.
  EXPECT_EQ(panicking::on_unwind([] { return 3; }, [&] { log.push_back("cleanup"); }), 3);
  EXPECT_TRUE(log.empty());

  Payload p = caught([&] {
    panicking::on_unwind(
        [&] {
          Logged inner{&log, "body"};
          panic::panic_any(String::from("in body"));
        },
        [&] {
          count_in_cleanup = panicking::panic_count::get_count();
          log.push_back("cleanup");
        });
  });
  EXPECT_EQ(text(p), "in body");
  // The body's locals are destroyed before the cleanup runs, as the cleanup belongs to the frame
  // outside it.
  EXPECT_EQ(log, (std::vector<std::string>{"body", "cleanup"}));
  EXPECT_EQ(count_in_cleanup, 1u);  // still panicking: guards see it
  // Letting the panic go on after the cleanup does not report it again.
  EXPECT_EQ(seen_.infos.size(), 1u);
  EXPECT_EQ(panicking::panic_count::get_count(), 0u);
}

TEST_F(Panics, OnUnwindPassesCppExceptionsThrough) {
  std::vector<std::string> log;
  int thrown = 0;
  try {
    // The cleanup also runs for an ordinary C++ exception, which then goes on to the catch below
    // with its value and is never counted as a panic.
    panicking::on_unwind([] { throw 42; }, [&] { log.push_back("cleanup"); });
  } catch (int n) {
    thrown = n;
  }
  EXPECT_EQ(thrown, 42);
  EXPECT_EQ(log, std::vector<std::string>{"cleanup"});
  EXPECT_FALSE(panicking::panicking());
}

TEST(PanicDeathTest, UncaughtPanicReportsAndAborts) {
  // There is no boundary above the call, so the panic cannot start unwinding; the hook has already
  // printed its report by then. The note line is optional in the pattern because it depends on the
  // backtrace setting.
  EXPECT_EXIT(boom(), ::testing::KilledBySignal(SIGABRT),
              "thread '<unnamed>' panicked at 'boom', tests/std/panic_test\\.cpp:[0-9]+:[0-9]+\n"
              "(note: .*\n)?"
              "fatal runtime error: failed to initiate panic, error 5\n");
}

TEST(PanicDeathTest, UncaughtPanicOutsideACppCatchToo) {
  // A C++ catch with no boundary of ours above it does not get the panic.
  EXPECT_EXIT(
      {
        try {
          // If the handler did get the panic, the child would exit with 3 instead of being killed
          // by SIGABRT, and the test would fail.
          boom();
        } catch (...) {
          ::_exit(3);
        }
      },
      ::testing::KilledBySignal(SIGABRT), "failed to initiate panic, error 5\n");
}

TEST(PanicDeathTest, SwallowingAPanicInCppAborts) {
  // Here a boundary exists, so the handler does receive the panic. Leaving the handler without a
  // rethrow destroys the exception, and that ends the process.
  EXPECT_EXIT((void)panic::catch_unwind([] {
                try {
                  boom();
                } catch (...) {}
              }),
              ::testing::KilledBySignal(SIGABRT),
              "panicked at 'boom'.*\nfatal runtime error: Quon panics must be rethrown\n");
}

namespace {
struct Thrown {
  // Writes a line when destroyed, which shows that the boundary disposes of the foreign exception
  // before it aborts.
  ~Thrown() { fputs("thrown object destroyed\n", stderr); }
};
}  // namespace

TEST(PanicDeathTest, CppExceptionAtTheBoundaryAborts) {
  // The pattern is anchored at both ends: no panic report may appear, since a foreign exception
  // does not go through the hook.
  EXPECT_EXIT((void)panic::catch_unwind([] { throw Thrown(); }), ::testing::KilledBySignal(SIGABRT),
              "^thrown object destroyed\n"
              "fatal runtime error: Quon cannot catch foreign exceptions\n$");
}

TEST(PanicDeathTest, NonUnwindingPanicAborts) {
  // The hook still reports the message, but no unwinding starts, so the surrounding boundary gets
  // nothing to catch.
  EXPECT_EXIT((void)panic::catch_unwind([] { core_panicking::panic_nounwind("stop"); }),
              ::testing::KilledBySignal(SIGABRT),
              "panicked at 'stop', quon/core/panicking\\.cpp:1:1\n"
              "(note: .*\n)?thread caused non-unwinding panic\\. aborting\\.\n$");
}

TEST(PanicDeathTest, HookCannotBeChangedWhilePanicking) {
  EXPECT_EXIT(
      {
        panicking::set_hook([](const PanicInfo& info) {
          Option<const Str&> text = info.payload().downcast_ref<Str>();
          // The test for "boom" keeps the hook from calling itself without end. set_hook panics,
          // which runs this hook again with another text, and that second call goes to the default
          // hook. The report of "boom" itself is never printed, because set_hook does not return.
          if (text.is_some() && text.unwrap() == "boom") {
            panicking::set_hook([](const PanicInfo&) {});
          }
          panicking::default_hook(info);
        });
        (void)panic::catch_unwind([] { boom(); });
      },
      ::testing::KilledBySignal(SIGABRT),
      "panicked at 'cannot modify the panic hook from a panicking thread'.*\n"
      "stack backtrace:\n.*\nthread panicked while panicking\\. aborting\\.\n$");
}

TEST(PanicDeathTest, PanicInOnUnwindCleanupAborts) {
  // The first panic is still counted while the cleanup runs, so the one raised there is a second
  // panic at the same time. Both messages are reported before the process aborts, and the boundary
  // catches neither.
  EXPECT_EXIT((void)panic::catch_unwind([] {
                panicking::on_unwind([] { boom(); },
                                     [] { core_panicking::panic("in cleanup", {}); });
              }),
              ::testing::KilledBySignal(SIGABRT),
              "'boom'.*'in cleanup'.*thread panicked while panicking\\. aborting\\.\n$");
}
