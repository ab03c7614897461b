// Captured backtraces and the printing of the calling thread's stack.
#include "quon/std/backtrace.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"
#include "quon/std/backtrace_impl/print.hpp"
#include "quon/std/sys_common/backtrace.hpp"

using namespace quon::prelude;
namespace bt = quon::std::backtrace;
namespace print = quon::std::backtrace_impl::print;
namespace sys_bt = quon::std::sys_common::backtrace;

namespace {

// The copy goes by length, not by terminator, so a NUL inside the text would not cut it short.
std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

// The slice borrows the characters, so the string must outlive it; the literals passed here do.
// strlen ends it at the first NUL.
Slice<const u8> bytes(const char* s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s), strlen(s));
}

// One row: printing file in the given style, with cwd as the current directory, must give shown.
struct PathCase {
  const char* file;
  const char* cwd;  // null: unknown
  print::PrintFmt style;
  const char* shown;
};

// output_filename writes to a Formatter, which a test gets only inside a Display implementation.
// This wrapper carries the case there through format.
struct PathPrinter {
  const PathCase* c;
};
}  // namespace

template <>
struct quon::core::fmt::Display<PathPrinter> {
  static Result fmt(const PathPrinter& p, Formatter& f) {
    Option<Slice<const u8>> cwd;
    // A null cwd stays None, which tells the printer that the directory is unknown rather than
    // empty.
    if (p.c->cwd != nullptr) cwd = Some(bytes(p.c->cwd));
    return print::output_filename(f, bytes(p.c->file), p.c->style, cwd);
  }
};

namespace {

TEST(OutputFilename, ShortPathsUnderTheCurrentDirectory) {
  using print::PrintFmt;
  // The short style swaps the directory for a dot: /src/app/lib/a.cpp under /src/app/ gives
  // ./lib/a.cpp, with or without the trailing slash on the directory. The full style leaves the
  // path whole even when it lies under cwd.
  const PathCase cases[] = {
      {"/src/app/main.cpp", "/src/app", PrintFmt::Short, "./main.cpp"},
      {"/src/app/lib/a.cpp", "/src/app/", PrintFmt::Short, "./lib/a.cpp"},
      {"/src/app/main.cpp", "/src/app", PrintFmt::Full, "/src/app/main.cpp"},
      {"/src/application/x.cpp", "/src/app", PrintFmt::Short,
       "/src/application/x.cpp"},  // whole components only
      {"/src/app/main.cpp", nullptr, PrintFmt::Short, "/src/app/main.cpp"},
      {"rel/main.cpp", "/src", PrintFmt::Short, "rel/main.cpp"},
      {"/src/app/b\xff.cpp", "/src/app", PrintFmt::Short,
       "/src/app/b\xef\xbf\xbd.cpp"},  // not UTF-8: lossy, whole
      {"/x/\xfe", "/y", PrintFmt::Full, "/x/\xef\xbf\xbd"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(text(format("{}"_f, PathPrinter{&c})), c.shown) << c.file;
}

TEST(OutputFilename, TheCurrentDirectoryIsTheProcesses) {
  char expected[4096];
  // getcwd returns null when the path does not fit, so the assertion must stop the test before the
  // unfilled buffer is read below.
  ASSERT_NE(::getcwd(expected, sizeof expected), nullptr);
  Option<Vec<u8>> dir = print::current_dir();
  ASSERT_TRUE(dir.is_some());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dir.unwrap().as_ptr()), dir.unwrap().len()),
            expected);
}

// A frame printed through the formatter directly: the exact layout of both styles.
struct FrameLayout {
  print::PrintFmt style;
};
}  // namespace

template <>
struct quon::core::fmt::Display<FrameLayout> {
  // Prints three frames: one with two symbols, one with an address only, and one with a null
  // address. The first two live in blocks of their own, so each is gone before fmt.frame() is
  // called again. Both symbols of the first frame share index 0, and only the first of them shows
  // the number.
  static Result fmt(const FrameLayout& layout, Formatter& f) {
    // The directory is fixed at /w, so the expected text does not depend on where the tests run.
    // The callback ignores its first argument, hence the nullptr.
    print::PrintPath path{
        [](const void*, Formatter& out, Slice<const u8> file, print::PrintFmt style) {
          return print::output_filename(out, file, style, Some(bytes("/w")));
        },
        nullptr};
    print::BacktraceFmt fmt(f, layout.style, path);
    void* ip = reinterpret_cast<void*>(0x55d0c0c0a1b2);
    {
      print::BacktraceFrameFmt frame = fmt.frame();
      QUON_TRY(frame.print_raw_with_column(
          ip, Some(quon::std::backtrace_impl::symbolize::SymbolName(bytes("inner"))),
          Some(bytes("/w/a.cpp")), Some(u32{3}), Some(u32{5})));
      // The mangled name must come out as fx::outer(), while inner above is no mangled name and
      // prints as it is. Without a column the location ends after the line, as in ./b.cpp:9.
      QUON_TRY(frame.print_raw_with_column(
          ip, Some(quon::std::backtrace_impl::symbolize::SymbolName(bytes("_ZN2fx5outerEv"))),
          Some(bytes("/w/b.cpp")), Some(u32{9}), None));
    }
    {
      print::BacktraceFrameFmt unknown = fmt.frame();
      QUON_TRY(
          unknown.print_raw_with_column(reinterpret_cast<void*>(0x10), None, None, None, None));
    }
    // A null ip prints in the full style only.
    print::BacktraceFrameFmt null = fmt.frame();
    // A line number without a file name prints no location line.
    return null.print_raw_with_column(nullptr, None, None, Some(u32{1}), None);
  }
};

namespace {

TEST(BacktraceFmt, FrameLayoutOfBothStyles) {
  EXPECT_EQ(text(format("{}"_f, FrameLayout{print::PrintFmt::Short})),
            "   0: inner\n"
            "             at ./a.cpp:3:5\n"
            "      fx::outer()\n"
            "             at ./b.cpp:9\n"
            "   1: <unknown>\n");
  // Addresses are right-aligned to 18 characters: the first has 14 and gets 4 spaces of padding,
  // 0x10 gets 14. Symbol and location lines are indented further by the same width to stay in
  // line.
  EXPECT_EQ(text(format("{}"_f, FrameLayout{print::PrintFmt::Full})),
            "   0:     0x55d0c0c0a1b2 - inner\n"
            "                               at /w/a.cpp:3:5\n"
            "                           fx::outer()\n"
            "                               at /w/b.cpp:9\n"
            "   1:               0x10 - <unknown>\n"
            "   2:                0x0 - <unknown>\n");
}

// Prints the stack from `depth` frames of recursion, as the panic entry does.
__attribute__((noinline)) std::string print_at_depth(int depth, sys_bt::PrintFmt style) {
  if (depth > 0) {
    // The result is held in a local and the empty asm follows the call, so the call cannot become
    // a tail call. With noinline, each level then keeps a stack frame of its own for the walk to
    // find.
    std::string s = print_at_depth(depth - 1, style);
    asm volatile("");
    return s;
  }
  struct Sink : quon::core::fmt::Write {
    std::string text;
    quon::core::fmt::Result write_str(Str s) override {
      text.append(s.as_chars(), s.len());
      return Ok();
    }
  } out;
  // Printing runs inside the marker function, so the short style can leave out the frames of the
  // walk itself and begin with the code that called the marker.
  sys_bt::__quon_end_short_backtrace([&] { EXPECT_TRUE(sys_bt::print(out, style).is_ok()); });
  return out.text;
}

// The numbered lines: a frame index right-aligned in four columns, then ": ".
usize count_frames(const std::string& s) {
  usize n = 0;
  for (usize at = 0; at < s.size(); at = s.find('\n', at) + 1) {
    // The first line is the "stack backtrace:" heading, never a frame.
    if (at == 0) continue;
    std::string head = s.substr(at, 6);
    // Index 7 gives three spaces and "7: ", index 100 gives " 100: ": both have a digit in column
    // 3 and the colon in column 4. Symbol and location lines without a number have a space in
    // column 3. The size check keeps a short last line from being read past its end.
    if (head.size() == 6 && head[3] >= '0' && head[3] <= '9' && head[4] == ':' && head[5] == ' ')
      ++n;
    // On a last line without a newline, find gives npos, and adding one would wrap to 0 and start
    // the scan again.
    if (s.find('\n', at) == std::string::npos) break;
  }
  return n;
}

TEST(Print, ShortStyleStopsAfterAHundredAndOneFrames) {
  std::string short_trace = print_at_depth(200, sys_bt::PrintFmt::Short);
  // rfind with position 0 can match only at the start, so this is a prefix test; the tests below
  // use it the same way.
  EXPECT_EQ(short_trace.rfind("stack backtrace:\n   0: ", 0), 0u) << short_trace;
  // 101 walked frames, of which the walk's own few above the marker are not shown.
  usize shown = count_frames(short_trace);
  EXPECT_LE(shown, 101u);
  // The lower bound shows that the limit, not a walk that broke off early, ended the trace.
  EXPECT_GT(shown, 90u);
  EXPECT_TRUE(short_trace.ends_with(
      "note: Some details are omitted, run with `QUON_BACKTRACE=full` for a verbose backtrace.\n"));
  std::string full_trace = print_at_depth(200, sys_bt::PrintFmt::Full);
  // The full style has no such limit, so at least the 200 levels of recursion must show.
  EXPECT_GT(count_frames(full_trace), 200u);
  EXPECT_TRUE(print_at_depth(10000, sys_bt::PrintFmt::Short).ends_with("backtrace.\n"));
}

TEST(Backtrace, DisabledForms) {
  bt::Backtrace disabled = bt::Backtrace::disabled();
  EXPECT_EQ(disabled.status(), bt::BacktraceStatus::Disabled);
  EXPECT_EQ(text(format("{}"_f, disabled)), "disabled backtrace");
  EXPECT_EQ(text(format("{:?}"_f, disabled)), "<disabled>");
  EXPECT_TRUE(disabled.frames().is_empty());
}

// Kept out of line and away from a tail call, so that it has a frame of its own, which the test
// expects as frame 0.
__attribute__((noinline)) bt::Backtrace capture_here() {
  bt::Backtrace b = bt::Backtrace::force_capture();
  asm volatile("");
  return b;
}

TEST(Backtrace, ForcedCaptureStartsAtItsCaller) {
  bt::Backtrace b = capture_here();
  ASSERT_EQ(b.status(), bt::BacktraceStatus::Captured);
  EXPECT_FALSE(b.frames().is_empty());
  std::string shown = text(format("{}"_f, b));
  EXPECT_EQ(shown.rfind("   0: (anonymous namespace)::capture_here()\n   1: ", 0), 0u) << shown;
  // The full style also keeps the capturing function itself, which the short one leaves out.
  std::string full = text(format("{:#}"_f, b));
  EXPECT_NE(full.find(" - quon::std::backtrace::Backtrace::force_capture()\n"), std::string::npos)
      << full;
  std::string debug = text(format("{:?}"_f, b));
  EXPECT_EQ(debug.rfind("Backtrace [{ fn: \"(anonymous namespace)::capture_here()\" }, { fn: ", 0),
            0u)
      << debug;
  // Resolved once: the frames stay as they are.
  EXPECT_EQ(text(format("{}"_f, b)), shown);
}

TEST(Backtrace, CaptureDecisionFromTheEnvironmentOnce) {
  // The style is a process-wide flag, so it is saved here and put back at the end for other death
  // tests.
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case in a fresh process
  struct Case {
    const char* lib;   // QUON_LIB_BACKTRACE, null: unset
    const char* main;  // QUON_BACKTRACE, null: unset
    bt::BacktraceStatus status;
  };
  const Case cases[] = {
      {nullptr, nullptr, bt::BacktraceStatus::Disabled},
      {"0", "1", bt::BacktraceStatus::Disabled},
      {nullptr, "1", bt::BacktraceStatus::Captured},
      {nullptr, "0", bt::BacktraceStatus::Disabled},
      {"1", "0", bt::BacktraceStatus::Captured},
      {nullptr, "full", bt::BacktraceStatus::Captured},
      {"\xff", "1", bt::BacktraceStatus::Captured},  // not UTF-8: the next variable decides
  };
  for (const Case& c : cases) {
    // The child captures, flips QUON_LIB_BACKTRACE to the opposite answer and captures again. It
    // exits with the first status as its code, or with 9 if the second differs, so 9 must not be
    // the value of a status. A fresh process is needed because the decision is kept once made.
    EXPECT_EXIT(
        {
          auto set = [](const char* name, const char* value) {
            if (value == nullptr)
              ::unsetenv(name);
            else
              ::setenv(name, value, 1);
          };
          set("QUON_LIB_BACKTRACE", c.lib);
          set("QUON_BACKTRACE", c.main);
          bt::BacktraceStatus first = bt::Backtrace::capture().status();
          set("QUON_LIB_BACKTRACE",
              first == bt::BacktraceStatus::Captured ? "0" : "1");  // read once
          ::_exit(bt::Backtrace::capture().status() == first ? static_cast<int>(first) : 9);
        },
        ::testing::ExitedWithCode(static_cast<int>(c.status)), "")
        << (c.lib ? c.lib : "unset") << " " << (c.main ? c.main : "unset");
  }
  GTEST_FLAG_SET(death_test_style, style.c_str());
}

}  // namespace
