/*
 * Checks that io::LineWriter passes text on up to the last newline and keeps the unfinished line
 * in its inner BufWriter. Anything already waiting goes out ahead of newer lines, which preserves
 * the order of the stream. The counts matter as much as the output: write() may take less than it
 * was given, and the bytes it counts are either written or buffered. Plain writes, write_all() and
 * vectored writes treat a short inner write differently, so each has its own tests. Most tests
 * look at three things, the inner calls, the text written and the text still buffered.
 */
#include "quon/std/io/buffered/line_writer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "std/io/streams.hpp"

using namespace quon::prelude;
using namespace streams;
using io::ErrorKind;
using Calls = std::vector<std::string>;

template <>
struct quon::core::fmt::Debug<ScriptedWriter> {
  static Result fmt(const ScriptedWriter&, Formatter& f) { return f.write_str("ScriptedWriter"); }
};

namespace {
std::string buffered(const io::LineWriter<ScriptedWriter>& w) {
  return text(w.buffered().buffer());
}
}  // namespace

TEST(LineWriter, APartialLineWaitsThenGoesOutBeforeTheLineThatEndsIt) {
  io::LineWriter<ScriptedWriter> w(1024, ScriptedWriter());
  EXPECT_EQ(w.write(bytes("abc")).unwrap(), 3u);
  EXPECT_TRUE(w.get_ref().calls.empty());
  // The waiting "abc" is flushed by itself and the new line follows as a direct write, which gives
  // two inner calls and not one joined "abcdef\n".
  EXPECT_EQ(w.write(bytes("def\n")).unwrap(), 4u);
  EXPECT_EQ(w.get_ref().calls, (Calls{"abc", "def\n"}));
  EXPECT_EQ(buffered(w), "");
}

TEST(LineWriter, KeepsOnlyTheTextAfterTheLastNewline) {
  io::LineWriter<ScriptedWriter> w(1024, ScriptedWriter());
  EXPECT_EQ(w.write(bytes("a\nb")).unwrap(), 3u);
  EXPECT_EQ(w.get_ref().calls, (Calls{"a\n"}));
  EXPECT_EQ(buffered(w), "b");
  EXPECT_EQ(w.write(bytes("c")).unwrap(), 1u);
  EXPECT_EQ(buffered(w), "bc");
  // A lone newline ends the line "bc" from two earlier writes, so that text is flushed first and
  // the newline sent after it.
  EXPECT_EQ(w.write(bytes("\n")).unwrap(), 1u);
  EXPECT_EQ(w.get_ref().calls, (Calls{"a\n", "bc", "\n"}));
  EXPECT_EQ(buffered(w), "");
}

TEST(LineWriter, UnwrittenLinesAreBufferedAndFlushedBeforeTheNextWrite) {
  io::LineWriter<ScriptedWriter> w(1024, ScriptedWriter({Step::up_to(3)}));
  EXPECT_EQ(w.write(bytes("ab\ncd\nef")).unwrap(),
            6u);  // 3 written, "cd\n" buffered; "ef" is not taken
  EXPECT_EQ(w.get_ref().written, "ab\n");
  EXPECT_EQ(buffered(w), "cd\n");
  // The buffer ends in a newline here, which marks a finished line whose writing fell short. It is
  // retried before "ef" is added, even though "ef" has no newline of its own.
  EXPECT_EQ(w.write(bytes("ef")).unwrap(), 2u);  // the waiting line goes out first
  EXPECT_EQ(w.get_ref().calls, (Calls{"ab\ncd\n", "cd\n"}));
  EXPECT_EQ(buffered(w), "ef");
}

TEST(LineWriter, AHugeUnwrittenPartBuffersOnlyOneCapacity) {
  std::string data(3000, 'x');
  data[2500] = '\n';
  io::LineWriter<ScriptedWriter> w(1024, ScriptedWriter({Step::up_to(100)}));
  // The lines take up 2501 bytes, of which 100 are written. The other 2401 exceed the buffer, so
  // the next 1024 are kept, although they hold no newline.
  EXPECT_EQ(w.write(bytes(data)).unwrap(), 100u + 1024u);
  EXPECT_EQ(buffered(w), data.substr(100, 1024));

  // With a newline inside that window the cut comes right after it.
  data[900] = '\n';
  io::LineWriter<ScriptedWriter> cut(1024, ScriptedWriter({Step::up_to(100)}));
  // The window starts at 100, so the newline at 900 is its byte 800, and 801 bytes are kept with
  // the newline included. Stopping there leaves a whole line in the buffer for the next write to
  // flush.
  EXPECT_EQ(cut.write(bytes(data)).unwrap(), 100u + 801u);
  EXPECT_EQ(buffered(cut), data.substr(100, 801));
}

TEST(LineWriter, WhenEveryLineWentOutTheTailIsBufferedAsFarAsItFits) {
  io::LineWriter<ScriptedWriter> w(4, ScriptedWriter());
  // "ab\n" goes out and four of the six bytes after it fit, so 3 + 4 = 7 are reported and "gh" is
  // left to the caller.
  EXPECT_EQ(w.write(bytes("ab\ncdefgh")).unwrap(), 7u);
  EXPECT_EQ(buffered(w), "cdef");
}

TEST(LineWriter, ErrorsAndRefusalsOfTheStreamAreReturned) {
  io::LineWriter<ScriptedWriter> zero(16, ScriptedWriter({Step::up_to(0)}));
  // When the inner writer takes nothing, buffering "cd" would put it ahead of the refused line.
  EXPECT_EQ(zero.write(bytes("ab\ncd")).unwrap(), 0u);
  EXPECT_EQ(buffered(zero), "");  // nothing buffered either

  io::LineWriter<ScriptedWriter> failing(16, ScriptedWriter({Step::fail(ErrorKind::BrokenPipe)}));
  EXPECT_EQ(failing.write(bytes("x")).unwrap(), 1u);
  // The error comes from the old "x", before "y\n" is touched. Nothing of the new text is taken,
  // so the caller can offer it again in full.
  EXPECT_EQ(failing.write(bytes("y\n")).unwrap_err().kind(),
            ErrorKind::BrokenPipe);  // flushing "x"
  EXPECT_EQ(buffered(failing), "x");

  io::LineWriter<ScriptedWriter> liar(16, ScriptedWriter({Step::claim(5)}));
  EXPECT_DEATH((void)liar.write(bytes("ab\n")), "a writer reported writing 5 bytes of 3");
}

TEST(LineWriter, WriteAllSendsTheLinesAndBuffersTheTail) {
  io::LineWriter<ScriptedWriter> w(1024, ScriptedWriter({Step::up_to(2)}));
  // The first inner call takes two bytes and the loop sends the rest of both lines before the tail
  // is buffered.
  ASSERT_TRUE(w.write_all(bytes("one\ntwo\nthr")).is_ok());  // empty buffer: straight to the stream
  EXPECT_EQ(w.get_ref().written, "one\ntwo\n");
  EXPECT_EQ(buffered(w), "thr");
  ASSERT_TRUE(w.write_all(bytes("ee\nfo")).is_ok());  // through the buffer, then flushed
  EXPECT_EQ(w.get_ref().written, "one\ntwo\nthree\n");
  EXPECT_EQ(buffered(w), "fo");
  // Formatting adds to the waiting "fo", and the newline at the end of the format sends the whole
  // line "four 4\n".
  ASSERT_TRUE(io::write_fmt(w, "ur {}\n"_f, 4).is_ok());
  EXPECT_EQ(w.get_ref().written, "one\ntwo\nthree\nfour 4\n");
}

TEST(LineWriter, WriteAllFlushesAWaitingLineFirst) {
  io::LineWriter<ScriptedWriter> w(1024, ScriptedWriter({Step::up_to(2)}));
  // Two bytes go out and "c\n" is buffered, yet all 4 count as taken.
  EXPECT_EQ(w.write(bytes("abc\n")).unwrap(), 4u);
  EXPECT_EQ(buffered(w), "c\n");
  ASSERT_TRUE(w.write_all(bytes("d")).is_ok());
  EXPECT_EQ(w.get_ref().written, "abc\n");
  EXPECT_EQ(buffered(w), "d");
}

TEST(LineWriter, VectoredWritesSendTheSlicesUpToTheLastNewline) {
  io::LineWriter<ScriptedWriter> w(4, ScriptedWriter());
  io::IoSlice parts[] = {
      io::IoSlice(bytes("a\nb")), io::IoSlice(bytes("c\n")), io::IoSlice(),
      io::IoSlice(bytes("de")),   io::IoSlice(bytes("fgh")), io::IoSlice(bytes("i"))};
  // The slices up to the last one with a newline hold 3 + 2 bytes and leave in one gathered call.
  // The buffer of 4 then takes 2 + 2 bytes from the slices after them.
  EXPECT_EQ(w.write_vectored(parts).unwrap(), 5u + 4u);  // "de" and "fg" fit; nothing of "i"
  EXPECT_EQ(w.get_ref().calls, (Calls{"a\nbc\n"}));
  EXPECT_EQ(buffered(w), "defg");

  io::IoSlice plain[] = {io::IoSlice(bytes("x"))};
  io::LineWriter<ScriptedWriter> none(4, ScriptedWriter());
  EXPECT_EQ(none.write_vectored(plain).unwrap(), 1u);
  EXPECT_EQ(buffered(none), "x");
}

TEST(LineWriter, VectoredPartialLinesBufferNothing) {
  io::LineWriter<ScriptedWriter> w(16, ScriptedWriter({Step::up_to(3)}));
  io::IoSlice parts[] = {io::IoSlice(bytes("ab\n")), io::IoSlice(bytes("c\n")),
                         io::IoSlice(bytes("d"))};
  // Unlike write(), the vectored form does not keep the rest of the lines: 3 of 5 bytes were
  // written, so 3 are reported, and "c\n" and "d" stay with the caller.
  EXPECT_EQ(w.write_vectored(parts).unwrap(), 3u);
  EXPECT_EQ(buffered(w), "");

  io::LineWriter<ScriptedWriter> waiting(16, ScriptedWriter({Step::up_to(2)}));
  EXPECT_EQ(waiting.write(bytes("ab\n")).unwrap(), 3u);  // "\n" waits in the buffer
  io::IoSlice tail[] = {io::IoSlice(bytes("cd"))};
  // The buffered "\n" completes the earlier line, so it must go out before "cd" is buffered.
  EXPECT_EQ(waiting.write_vectored(tail).unwrap(), 2u);
  EXPECT_EQ(waiting.get_ref().written, "ab\n");
  EXPECT_EQ(buffered(waiting), "cd");
}

TEST(LineWriter, AStreamThatCannotGatherGetsTheFirstNonEmptySlice) {
  io::LineWriter<ScriptedWriter> w(16, ScriptedWriter({}, /*gathers=*/false));
  io::IoSlice parts[] = {io::IoSlice(), io::IoSlice(bytes("a\nb")), io::IoSlice(bytes("c\n"))};
  // That slice is handled as a plain write would handle it: "a\n" is sent and "b" kept. The count
  // of 3 leaves "c\n" for another call.
  EXPECT_EQ(w.write_vectored(parts).unwrap(), 3u);
  EXPECT_EQ(w.get_ref().calls, (Calls{"a\n"}));
  EXPECT_EQ(buffered(w), "b");
}

TEST(LineWriter, CapacityZeroWritesEverythingThrough) {
  io::LineWriter<ScriptedWriter> w(0, ScriptedWriter());
  // There is no room to hold even one byte, so unfinished text goes straight out, as does the "c"
  // after the newline below.
  ASSERT_TRUE(w.write_all(bytes("a")).is_ok());
  ASSERT_TRUE(w.write_all(bytes("b\nc")).is_ok());
  EXPECT_EQ(w.get_ref().calls, (Calls{"a", "b\n", "c"}));
  EXPECT_EQ(w.buffered().capacity(), 0u);
}

TEST(LineWriter, FlushIntoInnerAndDebug) {
  io::LineWriter<ScriptedWriter> w{ScriptedWriter()};
  ASSERT_TRUE(w.write_all(bytes("ab")).is_ok());
  EXPECT_EQ(text(format("{:?}"_f, w)), "LineWriter { writer: ScriptedWriter, buffer: 2/1024, .. }");
  ASSERT_TRUE(w.flush().is_ok());
  EXPECT_EQ(w.get_ref().flushes, 1u);
  ASSERT_TRUE(w.write_all(bytes("cd")).is_ok());
  ScriptedWriter inner = std::move(w).into_inner().unwrap();
  EXPECT_EQ(inner.written, "abcd");

  io::LineWriter<ScriptedWriter> bad(8, ScriptedWriter({Step::fail(ErrorKind::Other)}));
  ASSERT_TRUE(bad.write_all(bytes("x")).is_ok());
  auto e = std::move(bad).into_inner().unwrap_err();
  EXPECT_EQ(e.error().kind(), ErrorKind::Other);
  // The failed flush hands back a whole LineWriter with its unwritten text, so nothing is lost to
  // the error.
  EXPECT_EQ(text(std::move(e).into_inner().buffered().buffer()), "x");
}

// The word test for short pieces against a plain scan from the end: every
// length up to past the cut-over, every placement of one or two newlines,
// with bytes around that differ from '\n' by one bit or by a borrow.
TEST(LineWriter, LastNewlineOfShortPiecesMatchesAPlainScan) {
  auto plain = [](const std::string& s) -> Option<usize> {
    // Counting from one past the index lets the unsigned counter stop at 0 without wrapping, and
    // an empty string skips the loop.
    for (usize i = s.size(); i > 0; --i)
      if (s[i - 1] == '\n') return Some(i - 1);
    return None;
  };
  // The newline is 0x0a: 0x0b differs in the lowest bit and 0x8a in the highest, while 0x09 lies
  // one below it.
  for (char filler : {'a', '\x0b', '\x09', '\x8a', '\x00', '\xff'}) {
    for (usize n = 0; n <= 20; ++n) {
      std::string s(n, filler);
      // Captures s by reference, so each call sees the newlines placed so far. A failed ASSERT
      // returns from this lambda alone and the loops go on.
      auto check = [&] {
        ASSERT_EQ(io::buffered::last_newline(bytes(s)), plain(s))
            << n << " bytes of " << int(filler);
      };
      check();
      for (usize i = 0; i < n; ++i) {
        s[i] = '\n';
        check();
        for (usize j = i + 1; j < n; ++j) {
          s[j] = '\n';
          check();
          // Putting the filler back keeps the number of newlines at one in the outer loop and two
          // in the inner.
          s[j] = filler;
        }
        s[i] = filler;
      }
    }
  }
}
