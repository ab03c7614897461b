/*
 * Checks the arithmetic, ordering, error reports and printed forms of the monotonic Instant and
 * the wall-clock SystemTime. Subtracting a later Instant gives zero, while a SystemTime reports
 * the gap as an error that carries its length. To make a wall-clock read fail on demand, the
 * program defines its own gettimeofday, which forwards to the real one unless fake_clock::failing
 * is set. That variable is shared by the whole program, so the one test that sets it clears it
 * again straight after the failing call.
 */
#include "quon/std/time.hpp"

#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/panic.hpp"

using namespace quon::prelude;
using quon::Duration;
using quon::std::time::Instant;
using quon::std::time::SystemTime;
using quon::std::time::SystemTimeError;
using quon::std::time::UNIX_EPOCH;

// The library's wall-clock reads land here; while `failing` they fail with
// that error number.
namespace fake_clock {
int failing = 0;
}

// With C linkage and the C library's name, this definition in the program is found before the
// library's own, so calls by that name arrive here.
extern "C" int gettimeofday(struct timeval* tv, void* tz) {
  using Fn = int (*)(struct timeval*, void*);
  // RTLD_NEXT looks past this definition to the next one; a plain lookup by name could find this
  // function again and recurse. The static keeps the result after the first call.
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "gettimeofday"));
  if (fake_clock::failing != 0) {
    // Follows the C convention of returning -1 with the reason in errno, which is where the caller
    // looks for it.
    errno = fake_clock::failing;
    return -1;
  }
  return real(tv, tz);
}

namespace {

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

TEST(Instant, NeverGoesBackAndSaturatesAtZero) {
  Instant a = Instant::now();
  Instant b = Instant::now();
  EXPECT_LE(a, b);
  Instant later = b + Duration::from_secs(5);
  // `a` is at most `b` and `later` is five seconds after `b`, so the true difference is negative
  // and is cut to zero. The checked form returns None instead.
  EXPECT_EQ(a - later, Duration::ZERO);
  EXPECT_EQ(a.duration_since(later), Duration::ZERO);
  EXPECT_TRUE(a.checked_duration_since(later).is_none());
  EXPECT_EQ(later.duration_since(b), Duration::from_secs(5));
  EXPECT_EQ((later - Duration::from_secs(5)), b);
  // The hour is a generous limit, so a slow machine does not fail the test.
  EXPECT_LT(a.elapsed(), Duration::from_secs(3600));
  // `later` is still ahead of the clock as long as fewer than five seconds have passed since `b`.
  EXPECT_EQ(later.elapsed(), Duration::ZERO);

  Instant c = b;
  c += Duration::from_millis(3);
  c -= Duration::from_millis(1);
  EXPECT_EQ(c - b, Duration::from_millis(2));
}

TEST(InstantDeathTest, OverflowPanics) {
  Instant now = Instant::now();
  EXPECT_TRUE(now.checked_add(Duration::MAX).is_none());
  // A billion seconds is about 31.7 years, longer than the monotonic clock is expected to have
  // run, so the result would lie before its start.
  EXPECT_TRUE(now.checked_sub(Duration::from_secs(1'000'000'000)).is_none());
  EXPECT_DEATH((void)(now + Duration::MAX), "'overflow when adding duration to instant'");
  EXPECT_DEATH((void)(now - Duration::from_secs(1'000'000'000)),
               "'overflow when subtracting duration from instant'");
}

TEST(SystemTime, DurationSinceReportsTheGapEitherWay) {
  SystemTime now = SystemTime::now();
  SystemTime later = now + Duration::from_millis(1500);
  EXPECT_EQ(later.duration_since(now).unwrap(), Duration::from_millis(1500));
  SystemTimeError e = now.duration_since(later).unwrap_err();
  // The error holds the size of the gap without a sign, here 1.5 s, so a caller can still use it.
  EXPECT_EQ(e.duration(), Duration::from_millis(1500));
  EXPECT_TRUE(later.elapsed().is_err());
  // A floor for the real clock: a machine whose time is set near the epoch fails here.
  EXPECT_GT(now.duration_since(UNIX_EPOCH).unwrap(), Duration::from_secs(1'600'000'000));
  EXPECT_EQ(later - Duration::from_millis(1500), now);
}

TEST(SystemTime, AClockThatCannotBeReadPanicsWithTheIoError) {
  std::string report;
  // The hook keeps a reference to `report`, so it must be taken down before this test returns.
  quon::std::panic::set_hook(
      [&report](const quon::core::panic::PanicInfo& info) { report = text(format("{}"_f, info)); });
  // Set only around the one call, and cleared before any check, so that nothing else reads a
  // failing clock.
  fake_clock::failing = EINVAL;
  auto r = quon::std::panic::catch_unwind([] { return SystemTime::now(); });
  fake_clock::failing = 0;
  (void)quon::std::panic::take_hook();
  ASSERT_TRUE(r.is_err());
  quon::std::panic::Payload payload = std::move(r).unwrap_err();
  // The message is formatted from the error value, so the payload is a String and not the Str of a
  // literal panic.
  ASSERT_TRUE(payload.downcast_ref<String>().is_some());
  const std::string message =
      "called `Result::unwrap()` on an `Err` value: Os { code: 22, kind: InvalidInput, "
      "message: \"Invalid argument\" }";
  EXPECT_EQ(text(payload.downcast_ref<String>().unwrap()), message);
  // Reported from the clock's own line, not the caller's.
  const std::string prefix = "panicked at '" + message + "', quon/std/sys/unix/time.cpp:";
  // Only the part up to the colon is compared, so the line number in that file may change freely.
  EXPECT_EQ(report.substr(0, prefix.size()), prefix);
  // Confirms that the real clock is reachable again after the failure was cleared.
  EXPECT_GT(SystemTime::now().duration_since(UNIX_EPOCH).unwrap(), Duration::from_secs(1));
}

TEST(SystemTime, CheckedArithmeticAroundTheEpoch) {
  SystemTime before = UNIX_EPOCH.checked_sub(Duration::from_nanos(1)).unwrap();
  // The nanosecond part stays within 0 to 999999999, so times before the epoch borrow a second: -1
  // s + 0.999999999 s is -1 ns.
  EXPECT_EQ(before.tv_sec(), -1);
  EXPECT_EQ(before.tv_nsec(), 999'999'999u);
  EXPECT_EQ(UNIX_EPOCH.duration_since(before).unwrap(), Duration::from_nanos(1));
  EXPECT_TRUE(UNIX_EPOCH.checked_add(Duration::MAX).is_none());
  SystemTime t = UNIX_EPOCH;
  t += Duration::from_secs(10);
  t -= Duration::from_millis(500);
  // 10 s - 0.5 s = 9.5 s, so the subtraction has to borrow from the seconds.
  EXPECT_EQ(t.duration_since(UNIX_EPOCH).unwrap(), Duration::from_millis(9500));
  // The wall clock panics with the same text as Instant, including the word "instant".
  EXPECT_DEATH((void)(UNIX_EPOCH + Duration::MAX), "'overflow when adding duration to instant'");
  EXPECT_DEATH((void)(UNIX_EPOCH - Duration::MAX),
               "'overflow when subtracting duration from instant'");
}

TEST(Time, DebugAndDisplayForms) {
  SystemTime before = UNIX_EPOCH - Duration::from_nanos(1);
  EXPECT_EQ(text(format("{:?}"_f, before)), "SystemTime { tv_sec: -1, tv_nsec: 999999999 }");
  EXPECT_EQ(text(format("{:?}"_f, UNIX_EPOCH)), "SystemTime { tv_sec: 0, tv_nsec: 0 }");
  EXPECT_EQ(text(format("{:#?}"_f, UNIX_EPOCH)),
            "SystemTime {\n    tv_sec: 0,\n    tv_nsec: 0,\n}");
  SystemTimeError e =
      UNIX_EPOCH.duration_since(UNIX_EPOCH + Duration::from_millis(1500)).unwrap_err();
  EXPECT_EQ(text(format("{:?}"_f, e)), "SystemTimeError(1.5s)");
  EXPECT_EQ(text(format("{:#?}"_f, e)), "SystemTimeError(\n    1.5s,\n)");
  // The display text and description() are two different sentences, so both are pinned.
  EXPECT_EQ(text(format("{}"_f, e)), "second time provided was later than self");
  EXPECT_EQ(e.description(), Str("other time was not earlier than self"));
  Instant i = Instant::now();
  // The tick count differs on every run, so the expected text is built from the value itself.
  EXPECT_EQ(text(format("{:?}"_f, i)), "Instant { t: " + std::to_string(i.ticks()) + " }");
}

}  // namespace
