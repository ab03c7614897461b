// The buffered wrappers over streams that return random short counts,
// `Interrupted` and `WouldBlock`, driven by random operations: every byte
// arrives once, in order.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "quon/std/io/buffered.hpp"
#include "std/io/streams.hpp"

using namespace quon::prelude;
using namespace streams;
using io::ErrorKind;

namespace {

using Rng = std::mt19937_64;

// Both bounds are included, and lo must not exceed hi.
usize uniform(Rng& rng, usize lo, usize hi) {
  return std::uniform_int_distribution<usize>(lo, hi)(rng);
}
bool chance(Rng& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// Text of short lines over a small alphabet.
std::string random_text(Rng& rng, usize len) {
  static const char alphabet[] = "abc,;\n";
  std::string s;
  // sizeof also counts the terminating NUL: 7 for six letters, so the last valid index is 5, or
  // sizeof minus 2.
  for (usize i = 0; i < len; ++i) s += alphabet[uniform(rng, 0, sizeof alphabet - 2)];
  return s;
}

// Fails now and then, and otherwise moves a random number of bytes; half the
// time it reads into uninitialised memory itself, as a descriptor does.
class RandomReader final : public io::Read {
 public:
  RandomReader(std::string data, u64 seed)
      : data_(std::move(data)), rng_(seed), direct_(seed % 2 == 0) {}

  io::Result<usize> read(Slice<u8> buf) override {
    // Failing before any byte moves means an error loses nothing and the call can be repeated.
    QUON_TRY(maybe_fail());
    usize n = count(buf.len());
    // A count of 0 skips the copy, since memcpy requires valid pointers even for a length of 0.
    if (n != 0) std::memcpy(buf.as_ptr(), data_.data() + pos_, n);
    pos_ += n;
    return Ok(n);
  }
  io::Result<void> read_buf(io::BorrowedCursor cursor) override {
    // The default goes through read(), which makes its own failure check, so the one below is kept
    // for the direct path.
    if (!direct_) return io::default_read_buf(*this, cursor);
    QUON_TRY(maybe_fail());
    usize n = count(cursor.capacity());
    if (n != 0) std::memcpy(cursor.as_mut_ptr(), data_.data() + pos_, n);
    pos_ += n;
    // The bytes are stored before advance() declares them filled; the other order would expose
    // uninitialised memory.
    cursor.advance(n);
    return Ok();
  }

 private:
  io::Result<void> maybe_fail() {
    if (chance(rng_, 0.1)) return Err(io::Error::from_raw_os_error(EINTR));
    // Reached in the 90 % of calls that passed the first check, so about 4.5 % of all calls end
    // here.
    if (chance(rng_, 0.05)) return Err(io::Error(ErrorKind::WouldBlock));
    return Ok();
  }
  usize count(usize room) {
    usize n = std::min(room, data_.size() - pos_);
    // At least 1 while there is both room and data, because a count of 0 would be taken for the
    // end of the stream.
    return n == 0 ? 0 : uniform(rng_, 1, n);
  }

  std::string data_;
  usize pos_ = 0;
  Rng rng_;
  bool direct_;
};

// Takes a random prefix of what it is given, or fails now and then.
class RandomWriter final : public io::Write {
 public:
  explicit RandomWriter(u64 seed) : rng_(seed) {}

  io::Result<usize> write(Slice<const u8> buf) override {
    if (chance(rng_, 0.1)) return Err(io::Error::from_raw_os_error(EINTR));
    if (would_block && chance(rng_, 0.05)) return Err(io::Error(ErrorKind::WouldBlock));
    // A non-empty buffer always has at least one byte accepted, as a count of 0 would be reported
    // as a failed write.
    usize n = buf.is_empty() ? 0 : uniform(rng_, 1, buf.len());
    written += text(buf.slice_to(n));
    return Ok(n);
  }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override {
    // Joining the slices lets the random count stop inside any of them, not just at their edges.
    std::string all;
    for (const io::IoSlice& b : bufs) all += text(b.as_slice());
    return write(bytes(all));
  }
  bool is_write_vectored() const override { return true; }
  io::Result<void> flush() override { return Ok(); }

  std::string written;
  bool would_block = true;  // off while a whole-buffer write runs: it cannot be retried
 private:
  Rng rng_;
};

bool retryable(const io::Error& e) {
  return e.kind() == ErrorKind::Interrupted || e.kind() == ErrorKind::WouldBlock;
}

// Reads everything through random operations; bytes handed over before an
// error count as read.
std::string read_all(io::BufReader<RandomReader>& r, Rng& rng) {
  std::string got;
  // The bound turns a reader that never reaches its end into a failure instead of a hang.
  for (usize guard = 0; guard < 1000000; ++guard) {
    switch (uniform(rng, 0, 4)) {
      case 0: {
        // Lengths up to 100 against capacities of 1 to 64 give both buffered and direct reads. A
        // failed read adds nothing, and the loop simply tries again.
        std::string buf(uniform(rng, 0, 100), '\0');
        auto res = r.read(Slice<u8>::from_raw_parts(reinterpret_cast<u8*>(buf.data()), buf.size()));
        if (res.is_ok()) got += buf.substr(0, res.unwrap());
        break;
      }
      case 1: {
        std::string a(uniform(rng, 0, 10), '\0'), b(uniform(rng, 0, 60), '\0');
        io::IoSliceMut bufs[] = {
            io::IoSliceMut(Slice<u8>::from_raw_parts(reinterpret_cast<u8*>(a.data()), a.size())),
            io::IoSliceMut(Slice<u8>::from_raw_parts(reinterpret_cast<u8*>(b.data()), b.size()))};
        auto res = r.read_vectored(bufs);
        // The slices are filled in order, so the first n bytes of a + b are the ones read, also
        // when a was filled partly.
        if (res.is_ok()) got += (a + b).substr(0, res.unwrap());
        break;
      }
      case 2: {
        Vec<u8> out;
        // The result is ignored on purpose: an error can come after bytes have left the buffer,
        // and those are in out.
        auto res = r.read_until(chance(rng, 0.5) ? ',' : ';', out);
        got += text(out);
        break;
      }
      case 3: {
        String line;
        auto res = r.read_line(line);  // the text is ASCII, so whatever was read is kept
        got += text(line);
        break;
      }
      case 4: {
        auto res = r.fill_buf();
        if (res.is_err()) break;
        Slice<const u8> data = res.unwrap();
        // The loop ends here alone, because a count of 0 in the other cases may just mean an empty
        // destination or an error.
        if (data.is_empty()) return got;  // the end
        // May be less than what is buffered, or nothing, so that other operations start from a
        // partly used buffer.
        usize n = uniform(rng, 0, data.len());
        got += text(data.slice_to(n));
        r.consume(n);
        break;
      }
    }
  }
  ADD_FAILURE() << "no end of stream";
  return got;
}

// Writes `data` through random operations, then flushes.
template <class W>
void write_all_of(W& w, RandomWriter& inner, const std::string& data, Rng& rng, bool lines) {
  usize pos = 0;
  usize stalls = 0;
  while (pos < data.size()) {
    // Counts the turns of the loop, including those that make progress, and is never reset.
    ASSERT_LT(++stalls, 100000u);
    usize len = std::min(data.size() - pos, uniform(rng, 0, 80));
    Slice<const u8> chunk = bytes(data).slice(pos, pos + len);
    switch (uniform(rng, 0, 2)) {
      case 0: {
        auto res = w.write(chunk);
        // The count may be below len, and pos moves by just that much. On a retryable error it
        // stays, so the same bytes are offered again; had some been taken, they would appear twice
        // in the output.
        if (res.is_ok())
          pos += res.unwrap();
        else
          ASSERT_TRUE(retryable(res.unwrap_err()));
        break;
      }
      case 1: {
        // A cut at 0 or len makes one of the outer slices empty as well.
        usize cut = uniform(rng, 0, len);
        io::IoSlice parts[] = {io::IoSlice(chunk.slice_to(cut)), io::IoSlice(),
                               io::IoSlice(chunk.slice_from(cut))};
        auto res = w.write_vectored(parts);
        if (res.is_ok())
          pos += res.unwrap();
        else
          ASSERT_TRUE(retryable(res.unwrap_err()));
        break;
      }
      case 2: {
        // write_all() reports no count, so after an error pos could not be set. Interruptions stay
        // on, since the call must retry those itself.
        inner.would_block = false;
        ASSERT_TRUE(w.write_all(chunk).is_ok());
        inner.would_block = true;
        pos += len;
        // With "ab\ncd" written, pos is 5 and the last newline is at 2, so at least 3 bytes must
        // be out. The guard for pos 0 keeps the subtraction from wrapping.
        if (lines) {
          // Every complete line written so far has reached the stream.
          usize end = data.rfind('\n', pos == 0 ? 0 : pos - 1);
          if (end != std::string::npos && end < pos) {
            ASSERT_GE(inner.written.size(), end + 1);
          }
        }
        break;
      }
    }
  }
  // A failed flush keeps its unwritten bytes, so repeating it neither loses nor doubles them.
  for (usize tries = 0; w.flush().is_err(); ++tries) ASSERT_LT(tries, 100000u);
}

}  // namespace

TEST(RandomizedBuffering, BufReaderLosesAndRepeatsNothing) {
  // The fixed seed replays the same rounds on each run of a build, so a reported round can be
  // reproduced.
  Rng rng(1);
  for (int round = 0; round < 300; ++round) {
    std::string data = random_text(rng, uniform(rng, 0, 3000));
    io::BufReader<RandomReader> r(uniform(rng, 1, 64), RandomReader(data, rng()));
    ASSERT_EQ(read_all(r, rng), data) << "round " << round;
  }
}

TEST(RandomizedBuffering, BufWriterLosesAndRepeatsNothing) {
  Rng rng(2);
  for (int round = 0; round < 300; ++round) {
    std::string data = random_text(rng, uniform(rng, 0, 3000));
    // Capacities start at 0 here, which covers a writer that can hold nothing back.
    io::BufWriter<RandomWriter> w(uniform(rng, 0, 64), RandomWriter(rng()));
    // The second argument refers to the writer inside w, so its would_block can be switched while
    // w is in use.
    write_all_of(w, w.get_mut(), data, rng, false);
    ASSERT_TRUE(w.buffer().is_empty());
    ASSERT_EQ(w.get_ref().written, data) << "round " << round;
  }
}

TEST(RandomizedBuffering, LineWriterLosesAndRepeatsNothing) {
  Rng rng(3);
  for (int round = 0; round < 300; ++round) {
    std::string data = random_text(rng, uniform(rng, 0, 3000));
    io::LineWriter<RandomWriter> w(uniform(rng, 0, 64), RandomWriter(rng()));
    // The last argument turns on the check that finished lines have left the buffer after
    // write_all(), which a plain BufWriter does not promise.
    write_all_of(w, w.get_mut(), data, rng, true);
    ASSERT_TRUE(w.buffered().buffer().is_empty());
    ASSERT_EQ(w.get_ref().written, data) << "round " << round;
  }
}
