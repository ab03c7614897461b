// `BorrowedBuf`: a byte buffer of which only a prefix may be initialised, for
// reading into memory that was never written; `BorrowedCursor`: the place
// where the next bytes go.
//
//     #include "quon/std/io/impls.hpp"
//     io::SliceReader reader(Str("data").as_bytes());
//     u8 storage[4096];                                   // not initialised
//     BorrowedBuf buf = BorrowedBuf::uninit(storage, sizeof storage);
//     io::Result<void> r = reader.read_buf(buf.unfilled());
//     Slice<const u8> got = buf.filled();
//
// Bytes [0, len()) hold data, [len(), init_len()) are initialised but hold
// none, and the rest must never be read. Readers that can fill uninitialised
// memory (descriptors) write through `as_mut_ptr` and then `advance`; others
// take `ensure_init`, which zeroes the rest once.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/std/io/write.hpp"

namespace quon::std::io {

class BorrowedCursor;

class BorrowedBuf {
 public:
  // Over `capacity` bytes at `ptr`, none known to be initialised.
  static BorrowedBuf uninit(u8* ptr, usize capacity) { return BorrowedBuf(ptr, capacity, 0); }
  // Over bytes that are all initialised.
  explicit BorrowedBuf(Slice<u8> bytes) : BorrowedBuf(bytes.as_ptr(), bytes.len(), bytes.len()) {}
  // Cursors point at the buffer, so it stays where it was made.
  BorrowedBuf(const BorrowedBuf&) = delete;
  BorrowedBuf& operator=(const BorrowedBuf&) = delete;

  usize capacity() const { return capacity_; }
  // The number of bytes filled.
  usize len() const { return filled_; }
  usize init_len() const { return init_; }
  Slice<const u8> filled() const { return Slice<const u8>::from_raw_parts(buf_, filled_); }
  Slice<u8> filled_mut() { return Slice<u8>::from_raw_parts(buf_, filled_); }
  // A cursor at the end of the filled part.
  inline BorrowedCursor unfilled();

  // Forgets the data; the initialised bytes stay known.
  BorrowedBuf& clear() {
    filled_ = 0;
    return *this;
  }
  // Safety: bytes [0, n) must be initialised.
  BorrowedBuf& set_init(usize n) {
    if (n > init_) init_ = n;
    return *this;
  }

 private:
  friend class BorrowedCursor;
  BorrowedBuf(u8* ptr, usize capacity, usize init)
      : buf_(ptr), capacity_(capacity), filled_(0), init_(init) {}

  u8* buf_;
  usize capacity_;
  usize filled_;
  usize init_;
};

// A write position into a `BorrowedBuf`. It also is a `Write` that appends.
class BorrowedCursor final : public Write {
 public:
  // A cursor over the same buffer, starting at its current end.
  BorrowedCursor reborrow() const { return BorrowedCursor(*buf_); }

  // The bytes still free.
  usize capacity() const { return buf_->capacity_ - buf_->filled_; }
  // The bytes written through this cursor (and its reborrows).
  usize written() const { return buf_->filled_ - start_; }
  usize start() const { return start_; }
  const BorrowedBuf& buf() const { return *buf_; }

  // The free bytes that are initialised.
  Slice<u8> init_mut() const {
    return Slice<u8>::from_raw_parts(end(), buf_->init_ - buf_->filled_);
  }
  // Where the free bytes start; they may be uninitialised.
  u8* as_mut_ptr() const { return end(); }
  // Zeroes the uninitialised free bytes, so that all free bytes are
  // initialised, and returns them.
  Slice<u8> ensure_init() {
    if (buf_->init_ < buf_->capacity_) {
      __builtin_memset(buf_->buf_ + buf_->init_, 0, buf_->capacity_ - buf_->init_);
      buf_->init_ = buf_->capacity_;
    }
    return Slice<u8>::from_raw_parts(end(), capacity());
  }
  // Counts `n` free bytes as filled. Safety: they must be initialised.
  // Panics: n > capacity() ("assertion failed: self.capacity() >= n").
  void advance(usize n) {
    if (n > capacity()) advance_past_capacity();
    buf_->filled_ += n;
    if (buf_->filled_ > buf_->init_) buf_->init_ = buf_->filled_;
  }
  // Safety: the first `n` free bytes must be initialised.
  void set_init(usize n) {
    if (buf_->filled_ + n > buf_->init_) buf_->init_ = buf_->filled_ + n;
  }
  // Copies `bytes` to the free space.
  // Panics: they do not fit ("assertion failed: self.capacity() >= buf.len()").
  void append(Slice<const u8> bytes) {
    if (bytes.len() > capacity()) append_past_capacity();
    if (!bytes.is_empty()) __builtin_memcpy(end(), bytes.as_ptr(), bytes.len());
    advance(bytes.len());
  }

  // `append`, as a `Write`: all or a panic.
  Result<usize> write(Slice<const u8> bytes) override {
    append(bytes);
    return Ok(bytes.len());
  }
  Result<void> flush() override { return Ok(); }

 private:
  friend class BorrowedBuf;
  explicit BorrowedCursor(BorrowedBuf& buf) : buf_(&buf), start_(buf.filled_) {}
  u8* end() const { return buf_->buf_ + buf_->filled_; }
  [[noreturn]] QUON_EXPORT static void advance_past_capacity();
  [[noreturn]] QUON_EXPORT static void append_past_capacity();

  BorrowedBuf* buf_;
  usize start_;
};

inline BorrowedCursor BorrowedBuf::unfilled() { return BorrowedCursor(*this); }

}  // namespace quon::std::io

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::io::BorrowedBuf> {
  static Result fmt(const ::quon::std::io::BorrowedBuf& b, Formatter& f) {
    return f.debug_struct_field3_finish("BorrowedBuf", "init", b.init_len(), "filled", b.len(),
                                        "capacity", b.capacity());
  }
};
template <>
struct Debug<::quon::std::io::BorrowedCursor> {
  static Result fmt(const ::quon::std::io::BorrowedCursor& c, Formatter& f) {
    return f.debug_struct_field2_finish("BorrowedCursor", "buf", c.buf(), "start", c.start());
  }
};
}  // namespace quon::core::fmt
