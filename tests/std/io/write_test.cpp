/*
 * Checks the write loops and the formatting bridge against a writer whose answers are scripted.
 * Each script entry decides one call, and once the script is used up the writer accepts
 * everything. `calls` shows what was offered each time and `written` what was taken, so together
 * they reveal retries and the point where a loop resumed.
 */
#include "quon/std/io/write.hpp"

#include <gtest/gtest.h>

#include <string>

#include "std/io/streams.hpp"

using namespace quon::prelude;
using namespace streams;
using io::ErrorKind;

namespace {

std::string display(const io::Error& e) { return text(format("{}"_f, e)); }

// Display fails by itself, without any I/O error.
struct Refuses {};

}  // namespace

// Writes nothing before failing, so the error can only come from the formatting side.
template <>
struct quon::core::fmt::Display<Refuses> {
  static Result fmt(const Refuses&, Formatter&) { return Err(Error{}); }
};

TEST(WriteAll, LoopsOverShortWritesAndInterruptions) {
  // One byte is taken, leaving "ello"; the interruption makes the loop offer "ello" again; two
  // more bytes leave "lo", which goes through with the script exhausted.
  ScriptedWriter w({Step::up_to(1), Step::interrupted(), Step::up_to(2)});
  ASSERT_TRUE(w.write_all(bytes("hello")).is_ok());
  EXPECT_EQ(w.written, "hello");
  EXPECT_EQ(w.calls, (std::vector<std::string>{"hello", "ello", "ello", "lo"}));
}

TEST(WriteAll, AWriterTakingNothingFailsWithWriteZero) {
  // After "he" the second call accepts 0 bytes. Trying again could go on forever, so the loop
  // gives up with an error.
  ScriptedWriter w({Step::up_to(2), Step::up_to(0)});
  io::Error e = w.write_all(bytes("hello")).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::WriteZero);
  EXPECT_EQ(display(e), "failed to write whole buffer");
  EXPECT_EQ(w.written, "he");

  ScriptedWriter failing({Step::would_block()});
  EXPECT_EQ(failing.write_all(bytes("x")).unwrap_err().kind(), ErrorKind::WouldBlock);
  // Claims 6 bytes of a 5-byte buffer; believing it would move the loop past the end. EXPECT_DEATH
  // runs the call in a child process, so the abort doesn't end the test run.
  ScriptedWriter liar({Step::claim(6)});
  EXPECT_DEATH((void)liar.write_all(bytes("hello")), "a writer reported writing 6 bytes of 5");
}

TEST(WriteAllVectored, SkipsEmptySlicesAndAdvancesPastPartialWrites) {
  ScriptedWriter w({Step::up_to(1), Step::interrupted(), Step::up_to(2)});
  io::IoSlice parts[] = {io::IoSlice(), io::IoSlice(bytes("ab")), io::IoSlice(),
                         io::IoSlice(bytes("cd"))};
  // The writer joins the slices of a call, so `calls` lists what remained each time. The final "d"
  // is a slice resumed in its middle.
  ASSERT_TRUE(w.write_all_vectored(parts).is_ok());
  EXPECT_EQ(w.written, "abcd");
  EXPECT_EQ(w.calls, (std::vector<std::string>{"abcd", "bcd", "bcd", "d"}));

  ScriptedWriter zero({Step::up_to(0)});
  io::IoSlice one[] = {io::IoSlice(bytes("x"))};
  EXPECT_EQ(display(zero.write_all_vectored(one).unwrap_err()), "failed to write whole buffer");
  ScriptedWriter liar({Step::claim(3)});
  io::IoSlice two[] = {io::IoSlice(bytes("x"))};
  EXPECT_DEATH((void)liar.write_all_vectored(two), "advancing io slices beyond their length");
}

TEST(WriteVectored, TheSharedFormWritesTheFirstNonEmptySlice) {
  // Without gathering, the call falls back to a single plain write. It skips the empty slice and
  // reports 2, not 4, leaving "cd" to the caller.
  ScriptedWriter w({}, /*gathers=*/false);
  io::IoSlice parts[] = {io::IoSlice(), io::IoSlice(bytes("ab")), io::IoSlice(bytes("cd"))};
  EXPECT_EQ(w.write_vectored(parts).unwrap(), 2u);
  EXPECT_EQ(w.written, "ab");
}

TEST(WriteFmt, FormatsThroughWriteAll) {
  ScriptedWriter w({Step::up_to(3)});
  // Width 4 puts two spaces before "ab", and é arrives as its two UTF-8 bytes.
  ASSERT_TRUE(io::write_fmt(w, "{}-{:>4}|{}"_f, 12, Str("ab"), Char(U'é')).is_ok());
  EXPECT_EQ(w.written, "12-  ab|\xC3\xA9");
}

TEST(WriteFmt, TheWritersErrorWinsOverTheFormattingError) {
  ScriptedWriter w({Step::up_to(1), Step::fail(ErrorKind::BrokenPipe)});
  // One byte is accepted and the next call fails, so 456 is never offered to the writer.
  io::Error e = io::write_fmt(w, "{}{}"_f, 123, 456).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(w.written, "1");
  EXPECT_EQ(w.calls.size(), 2u);  // formatting stopped at the error

  ScriptedWriter ok;
  // No write failed here, so there is no I/O error to report and a general one stands in. The "a"
  // already written isn't taken back.
  io::Error f = io::write_fmt(ok, "a{}b"_f, Refuses{}).unwrap_err();
  EXPECT_EQ(f.kind(), ErrorKind::Uncategorized);
  EXPECT_EQ(display(f), "formatter error");
  EXPECT_EQ(ok.written, "a");
}

TEST(VecWriter, AppendsEverythingAndGathersWithOneReservation) {
  Vec<u8> v = Vec<u8>::from(Str(">"));
  io::VecWriter w(v);
  EXPECT_EQ(w.write(bytes("ab")).unwrap(), 2u);
  std::string es(40, 'e');
  io::IoSlice parts[] = {io::IoSlice(bytes("cd")), io::IoSlice(), io::IoSlice(bytes(es))};
  // The empty slice adds nothing: 2 + 40 = 42 bytes, and with the 3 already there the vector holds
  // 45.
  EXPECT_EQ(w.write_vectored(parts).unwrap(), 42u);
  EXPECT_EQ(v.capacity(), 45u);  // exactly the total: reserved once, not grown per slice
  ASSERT_TRUE(io::write_fmt(w, "{}"_f, 7).is_ok());
  ASSERT_TRUE(w.flush().is_ok());
  EXPECT_TRUE(w.is_write_vectored());
  EXPECT_EQ(text(v), ">abcd" + std::string(40, 'e') + "7");
}
