// `io::Seek`: streams with a position that can be moved.
//
//     void positions(io::Seek& file) {
//       io::Result<u64> end = file.seek(SeekFrom::End(0));   // the length
//       io::Result<u64> here = file.stream_position();
//     }
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/io/error.hpp"

namespace quon::std::io {

// Where a seek goes: an offset from the start, the end, or the current
// position.
class SeekFrom {
 public:
  enum class Tag : u8 { Start = 0, End = 1, Current = 2 };

  static constexpr SeekFrom Start(u64 offset) { return SeekFrom(Tag::Start, offset); }
  static constexpr SeekFrom End(i64 offset) { return SeekFrom(Tag::End, static_cast<u64>(offset)); }
  static constexpr SeekFrom Current(i64 offset) {
    return SeekFrom(Tag::Current, static_cast<u64>(offset));
  }

  constexpr Tag tag() const { return tag_; }
  // The offset of `Start`.
  constexpr u64 start_offset() const { return offset_; }
  // The offset of `End` or `Current`.
  constexpr i64 offset() const { return static_cast<i64>(offset_); }
  constexpr bool operator==(const SeekFrom&) const = default;

 private:
  constexpr SeekFrom(Tag tag, u64 offset) : tag_(tag), offset_(offset) {}
  Tag tag_;
  u64 offset_;
};

class Seek {
 public:
  // Moves the position: the new position from the start.
  virtual Result<u64> seek(SeekFrom pos) = 0;
  virtual Result<void> rewind() {
    QUON_TRY(seek(SeekFrom::Start(0)));
    return Ok();
  }
  virtual Result<u64> stream_position() { return seek(SeekFrom::Current(0)); }

 protected:
  Seek() = default;
  Seek(const Seek&) = default;
  Seek& operator=(const Seek&) = default;
  ~Seek() = default;
};

}  // namespace quon::std::io

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::io::SeekFrom> {
  static Result fmt(const ::quon::std::io::SeekFrom& s, Formatter& f) {
    using Tag = ::quon::std::io::SeekFrom::Tag;
    switch (s.tag()) {
      case Tag::Start: return f.debug_tuple_field1_finish("Start", s.start_offset());
      case Tag::End: return f.debug_tuple_field1_finish("End", s.offset());
      case Tag::Current: return f.debug_tuple_field1_finish("Current", s.offset());
    }
    __builtin_unreachable();
  }
};
}  // namespace quon::core::fmt
