/*
 * Checks when io::BufWriter holds bytes back, when it passes them on, and what it keeps after a
 * failure. Writes collect in the buffer until they no longer fit, and those of at least the
 * capacity go to the inner writer after a flush. Scripted writers record each call and inject
 * short counts and errors, while Panicking stands for a writer that unwinds in the middle of a
 * flush. A writer ends by destruction, into_inner() or into_parts(), and these differ in whether
 * they write the rest and in who gets the error. LineWriter appears for its behaviour on
 * destruction.
 */
#include "quon/std/io/buffered/buf_writer.hpp"
#include "quon/std/io/buffered/line_writer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "quon/std/panic.hpp"
#include "std/io/streams.hpp"

using namespace quon::prelude;
using namespace streams;
using io::ErrorKind;

namespace {

std::string display(const io::Error& e) { return text(format("{}"_f, e)); }

// Accepts `good` calls of two bytes each, then panics.
struct Panicking final : io::Write {
  explicit Panicking(int good, std::string* out) : good(good), out(out) {}
  io::Result<usize> write(Slice<const u8> buf) override {
    // The count is lowered even on the call that panics, so it is -1 afterwards and a further call
    // would be accepted.
    if (good-- == 0) quon::core::panicking::panic("inner writer panicked", Location{});
    // Two bytes at a time make a longer flush take several calls, so a panic can fall between
    // them.
    usize n = std::min<usize>(buf.len(), 2);
    *out += text(buf.slice_to(n));
    return Ok(n);
  }
  io::Result<void> flush() override { return Ok(); }
  int good;
  std::string* out;
};

// Runs `f`, which must panic.
template <class F>
void expect_panic(F f) {
  // The empty hook keeps the expected panic from printing a report. It is taken off before the
  // check, whose failure would otherwise leave the function's cleanup in doubt.
  quon::std::panic::set_hook([](const quon::core::panic::PanicInfo&) {});
  bool panicked = quon::std::panic::catch_unwind(f).is_err();
  (void)quon::std::panic::take_hook();
  EXPECT_TRUE(panicked);
}

}  // namespace

template <>
struct quon::core::fmt::Debug<ScriptedWriter> {
  static Result fmt(const ScriptedWriter& w, Formatter& f) {
    return f.debug_struct_field1_finish("ScriptedWriter", "written", w.written.size());
  }
};

TEST(BufWriter, BuffersWritesStrictlySmallerThanTheSpareRoom) {
  // With a capacity of 4, "abc" leaves one byte of room. "d" fills it without a flush, and "e"
  // then finds none and pushes out "abcd".
  io::BufWriter<ScriptedWriter> w(4, ScriptedWriter());
  EXPECT_EQ(w.write(bytes("abc")).unwrap(), 3u);
  EXPECT_EQ(w.write(bytes("d")).unwrap(), 1u);  // exactly the spare room: the cold path appends
  EXPECT_EQ(text(w.buffer()), "abcd");
  EXPECT_TRUE(w.get_ref().calls.empty());
  EXPECT_EQ(w.write(bytes("e")).unwrap(), 1u);  // no room: flush first
  EXPECT_EQ(w.get_ref().calls, (std::vector<std::string>{"abcd"}));
  EXPECT_EQ(text(w.buffer()), "e");
}

TEST(BufWriter, WritesOfTheCapacityOrMoreGoStraightThrough) {
  // The first step serves the flush of "ab" and the second the direct write, of which "cde" is
  // taken. "fgh" is neither written nor buffered; the caller learns that from the count of 3.
  io::BufWriter<ScriptedWriter> w(4, ScriptedWriter({Step::up_to(10), Step::up_to(3)}));
  ASSERT_TRUE(w.write_all(bytes("ab")).is_ok());
  EXPECT_EQ(w.write(bytes("cdefgh")).unwrap(), 3u);  // flush, then one attempt directly
  EXPECT_EQ(w.get_ref().calls, (std::vector<std::string>{"ab", "cdefgh"}));
  EXPECT_TRUE(w.buffer().is_empty());
  ASSERT_TRUE(w.write_all(bytes("ijklmnop")).is_ok());  // the inner writer's own loop
  EXPECT_EQ(w.get_ref().written, "abcdeijklmnop");
  // The flag is raised around calls to the inner writer and must be down again once they return
  // normally.
  EXPECT_FALSE(w.panicked());
}

TEST(BufWriter, FlushKeepsExactlyTheUnwrittenBytes) {
  // The flush writes "ab", retries after the interruption, writes "c" and stops at the broken
  // pipe, leaving "def". The last step, a count of 0, serves flush_buf and becomes an error, since
  // retrying without progress could go on forever.
  io::BufWriter<ScriptedWriter> w(
      8, ScriptedWriter({Step::up_to(2), Step::interrupted(), Step::up_to(1),
                         Step::fail(ErrorKind::BrokenPipe), Step::up_to(0)}));
  ASSERT_TRUE(w.write_all(bytes("abcdef")).is_ok());
  EXPECT_EQ(w.flush().unwrap_err().kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(text(w.buffer()), "def");
  io::Error zero = w.flush_buf().unwrap_err();
  EXPECT_EQ(zero.kind(), ErrorKind::WriteZero);
  EXPECT_EQ(display(zero), "failed to write the buffered data");
  EXPECT_EQ(text(w.buffer()), "def");
  ASSERT_TRUE(w.flush().is_ok());
  EXPECT_EQ(w.get_ref().written, "abcdef");
  // The failed flush and flush_buf never reached the inner writer's flush; just the final call
  // did.
  EXPECT_EQ(w.get_ref().flushes, 1u);
}

TEST(BufWriter, DestructionFlushesAndDropsTheError) {
  std::string out;
  {
    io::BufWriter<ScriptedWriter> w(8, ScriptedWriter());
    // The writer is gone once the scope ends, so its output is copied to a string declared
    // outside.
    w.get_mut().mirror = &out;
    ASSERT_TRUE(w.write_all(bytes("kept")).is_ok());
  }
  EXPECT_EQ(out, "kept");
  {
    io::BufWriter<ScriptedWriter> w(8, ScriptedWriter({Step::fail(ErrorKind::Other)}));
    ASSERT_TRUE(w.write_all(bytes("lost")).is_ok());
  }  // the error goes nowhere, and nothing aborts
}

TEST(BufWriter, IntoInnerFlushesOrHandsBackTheWriterWithTheError) {
  io::BufWriter<ScriptedWriter> ok(8, ScriptedWriter());
  ASSERT_TRUE(ok.write_all(bytes("abc")).is_ok());
  ScriptedWriter inner = std::move(ok).into_inner().unwrap();
  EXPECT_EQ(inner.written, "abc");

  io::BufWriter<ScriptedWriter> bad(
      8, ScriptedWriter({Step::up_to(1), Step::fail(ErrorKind::StorageFull)}));
  ASSERT_TRUE(bad.write_all(bytes("abc")).is_ok());
  // One byte goes out before the error, so the returned writer holds "bc" and can be flushed
  // again. Display gives the error alone, Debug also the writer. Both are formatted before
  // into_inner() moves the writer out of e.
  auto e = std::move(bad).into_inner().unwrap_err();
  EXPECT_EQ(e.error().kind(), ErrorKind::StorageFull);
  EXPECT_EQ(text(format("{}"_f, e)), "no storage space");
  EXPECT_EQ(text(format("{:?}"_f, e)),
            "IntoInnerError(BufWriter { writer: ScriptedWriter { written: 1 }, buffer: 2/8 }, "
            "Kind(StorageFull))");
  io::BufWriter<ScriptedWriter> back = std::move(e).into_inner();
  EXPECT_EQ(text(back.buffer()), "bc");
  ASSERT_TRUE(back.flush().is_ok());
  EXPECT_EQ(back.get_ref().written, "abc");
}

TEST(BufWriter, IntoPartsWritesNothing) {
  io::BufWriter<ScriptedWriter> w(8, ScriptedWriter());
  ASSERT_TRUE(w.write_all(bytes("xy")).is_ok());
  auto parts = std::move(w).into_parts();
  EXPECT_TRUE(parts.inner.calls.empty());
  // The buffer comes as a result: Ok with the unwritten bytes here, an error when the inner writer
  // has panicked.
  Vec<u8> rest = std::move(parts.buffer).unwrap();
  EXPECT_EQ(text(rest), "xy");
}

TEST(BufWriter, APanicInTheInnerWriterLeavesTheRestAsWriterPanicked) {
  std::string out;
  io::BufWriter<Panicking> w(8, Panicking(1, &out));
  ASSERT_TRUE(w.write_all(bytes("abcdef")).is_ok());
  // The first inner call takes "ab" and the second panics. Without removing "ab" during unwinding,
  // the buffer would still offer bytes that were already written.
  expect_panic([&] { (void)w.flush_buf(); });
  EXPECT_TRUE(w.panicked());
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(text(w.buffer()), "cdef");  // the written part was removed while unwinding

  auto parts = std::move(w).into_parts();
  // The same bytes are handed back inside an error because a call that panicked may have written
  // part of them.
  io::WriterPanicked p = std::move(parts.buffer).unwrap_err();
  EXPECT_EQ(text(format("{}"_f, p)),
            "BufWriter inner writer panicked, what data remains unwritten is not known");
  EXPECT_EQ(text(p.description()),
            "BufWriter inner writer panicked, what data remains unwritten is not known");
  EXPECT_EQ(text(format("{:?}"_f, p)), "WriterPanicked { buffer: 4/8 }");
  EXPECT_EQ(text(std::move(p).into_inner()), "cdef");
}

TEST(BufWriter, DestructionAfterAPanicWritesNothingMore) {
  std::string out;
  {
    io::BufWriter<Panicking> w(8, Panicking(0, &out));
    ASSERT_TRUE(w.write_all(bytes("abc")).is_ok());
    expect_panic([&] { (void)w.flush(); });
    // With this allowance, a flush on destruction would succeed and show up in out.
    w.get_mut().good = 100;  // would accept now, but must not be asked
  }
  EXPECT_EQ(out, "");
}

TEST(BufWriter, GathersIntoTheBufferOrPassesTheSlicesOn) {
  io::BufWriter<ScriptedWriter> w(8, ScriptedWriter());
  // Four bytes in total are below the capacity and are copied. The next pair adds up to 8, the
  // full capacity, so it goes to the inner writer in one call once "abcd" is out.
  io::IoSlice small[] = {io::IoSlice(bytes("ab")), io::IoSlice(), io::IoSlice(bytes("cd"))};
  EXPECT_EQ(w.write_vectored(small).unwrap(), 4u);
  EXPECT_EQ(text(w.buffer()), "abcd");
  io::IoSlice big[] = {io::IoSlice(bytes("efgh")), io::IoSlice(bytes("ijkl"))};
  EXPECT_EQ(w.write_vectored(big).unwrap(), 8u);  // flush, then the slices directly
  EXPECT_EQ(w.get_ref().calls, (std::vector<std::string>{"abcd", "efghijkl"}));
  EXPECT_EQ(w.write_vectored(Slice<const io::IoSlice>()).unwrap(), 0u);
  EXPECT_TRUE(w.is_write_vectored());
}

TEST(BufWriter, WithoutGatheringTakesTheSlicesThatFit) {
  io::BufWriter<ScriptedWriter> w(8, ScriptedWriter({}, /*gathers=*/false));
  // "abc" and "defgh" fill the 8 bytes exactly and the empty slice is passed over. The count of 8
  // tells the caller to offer "i" again.
  io::IoSlice parts[] = {io::IoSlice(), io::IoSlice(bytes("abc")), io::IoSlice(bytes("defgh")),
                         io::IoSlice(bytes("i"))};
  EXPECT_EQ(w.write_vectored(parts).unwrap(), 8u);  // "i" no longer fits
  EXPECT_EQ(text(w.buffer()), "abcdefgh");
  std::string large(9, 'z');
  io::IoSlice one[] = {io::IoSlice(bytes(large))};
  EXPECT_EQ(w.write_vectored(one).unwrap(), 9u);  // flush, then directly
  EXPECT_EQ(w.get_ref().written, "abcdefgh" + large);
}

TEST(BufWriter, AWriterClaimingTooMuchPanics) {
  io::BufWriter<ScriptedWriter> w(8, ScriptedWriter({Step::claim(9)}));
  ASSERT_TRUE(w.write_all(bytes("abc")).is_ok());
  // The child process dies, while here the script and the three bytes are untouched. Taking the
  // writer apart afterwards avoids a flush on destruction, which would meet the same claim.
  EXPECT_DEATH((void)w.flush_buf(), "a writer reported writing 9 bytes of 3");
  (void)std::move(w).into_parts();
}

TEST(BufWriter, DebugShowsTheWriterAndTheBufferFill) {
  io::BufWriter<ScriptedWriter> w(16, ScriptedWriter());
  ASSERT_TRUE(w.write_all(bytes("abc")).is_ok());
  EXPECT_EQ(text(format("{:?}"_f, w)),
            "BufWriter { writer: ScriptedWriter { written: 0 }, buffer: 3/16 }");
}

TEST(BufWriter, APanicOfTheFlushOnDestructionUnwindsToTheCatcher) {
  std::string out;
  // The write merely fills the buffer; the inner writer is first called when w goes out of scope
  // inside the lambda, so the panic starts in a destructor.
  expect_panic([&] {
    io::BufWriter<Panicking> w(8, Panicking(0, &out));
    (void)w.write(bytes("abc")).unwrap();
  });  // not std::terminate: the destructor lets the panic through
  expect_panic([&] {
    // Without a newline the text waits here too, and destruction is what sends it.
    io::LineWriter<Panicking> w(Panicking(0, &out));
    (void)w.write(bytes("abc")).unwrap();
  });
  EXPECT_EQ(out, "");
}
