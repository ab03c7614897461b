// Splitting bytes into runs of valid UTF-8 and the invalid sequences between
// them, the basis of lossy decoding (one U+FFFD per invalid sequence).
//
//     const u8 bytes[] = {0x61, 0xFF, 0x62};
//     String out;
//     for (Utf8Chunk chunk : Utf8Chunks(bytes)) {
//       out.push_str(chunk.valid());
//       if (!chunk.invalid().is_empty()) out.push(U'\uFFFD');
//     }
//     String shown = format("{:?}"_f, Utf8Chunks(bytes).debug());   // "a\xFFb"
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/iter.hpp"
#include "quon/core/option.hpp"
#include "quon/core/slice/memchr.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::lossy {

// A run of valid text and the invalid sequence (0 to 3 bytes) that ends it.
// Only the last chunk of an input can have an empty invalid part.
class Utf8Chunk {
 public:
  constexpr Utf8Chunk(Str valid, Slice<const u8> invalid) : valid_(valid), invalid_(invalid) {}

  constexpr Str valid() const { return valid_; }
  // The lead byte and the continuation bytes that matched before the
  // sequence failed; empty when the input ended with valid text.
  constexpr Slice<const u8> invalid() const { return invalid_; }

  constexpr bool operator==(const Utf8Chunk& other) const {
    return valid_ == other.valid_ && invalid_ == other.invalid_;
  }

 private:
  Str valid_;
  Slice<const u8> invalid_;
};

// Bytes shown as a quoted text: valid characters escaped as in the Debug form
// of text (both quotes escaped), each invalid byte as "\xFF".
struct Debug {
  Slice<const u8> bytes;
};

// Writes `bytes` in the quoted form of `Debug`.
QUON_EXPORT fmt::Result debug_fmt(Slice<const u8> bytes, fmt::Formatter& f);

// Writes `bytes` as text with one U+FFFD per invalid sequence; the width and
// precision of `f` apply to the last valid run, as they would to any text.
QUON_EXPORT fmt::Result display_fmt(Slice<const u8> bytes, fmt::Formatter& f);

// The chunks of a byte span, front to back; an empty span has none.
// Range-for: `for (Utf8Chunk c : Utf8Chunks(bytes))`.
class Utf8Chunks : public core::iter::RangeFor<Utf8Chunks, Utf8Chunk> {
 public:
  explicit constexpr Utf8Chunks(Slice<const u8> bytes) : source_(bytes) {}

  // The next chunk, or `None` once the bytes are used up.
  QUON_EXPORT Option<Utf8Chunk> next();

  // The bytes not yet examined.
  constexpr Slice<const u8> source() const { return source_; }
  // Those bytes, to be shown in the quoted form.
  constexpr Debug debug() const { return Debug{source_}; }

 private:
  Slice<const u8> source_;
};

}  // namespace quon::core::str::lossy

namespace quon::core::str {
using lossy::Utf8Chunk;
using lossy::Utf8Chunks;
}  // namespace quon::core::str

namespace quon::core::fmt {
template <>
struct Debug<str::lossy::Debug> {
  static Result fmt(const str::lossy::Debug& d, Formatter& f) {
    return str::lossy::debug_fmt(d.bytes, f);
  }
};

// A string literal, or any `char` array, is the text before its first NUL
// (a literal's terminator), shown like unchecked bytes: `println("{}"_f, "ab")`.
template <usize N>
struct Display<char[N]> {
  static Result fmt(const char (&text)[N], Formatter& f) {
    return str::lossy::display_fmt(c_text(text), f);
  }
  static Slice<const u8> c_text(const char (&text)[N]) {
    auto all = Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(text), N);
    return all.slice(0, slice::memchr::memchr(0, all).unwrap_or(N));
  }
};
template <usize N>
struct Debug<char[N]> {
  static Result fmt(const char (&text)[N], Formatter& f) {
    return str::lossy::debug_fmt(Display<char[N]>::c_text(text), f);
  }
};
template <>
struct Debug<str::Utf8Chunk> {
  static Result fmt(const str::Utf8Chunk& c, Formatter& f) {
    return f.debug_struct_field2_finish("Utf8Chunk", "valid", c.valid(), "invalid", c.invalid());
  }
};
template <>
struct Debug<str::Utf8Chunks> {
  static Result fmt(const str::Utf8Chunks& c, Formatter& f) {
    return f.debug_struct_field1_finish("Utf8Chunks", "source", c.debug());
  }
};
}  // namespace quon::core::fmt
