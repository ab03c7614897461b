// `Str::to_lowercase` and `Str::to_uppercase`, declared with `Str` in core
// and built here, where strings can allocate.
#include "quon/alloc/string.hpp"
#include "quon/core/str/iter.hpp"
#include "quon/core/unicode/unicode_data.hpp"

namespace quon::core::str {

namespace {

namespace data = unicode::unicode_data;

constexpr u64 lanes(u8 byte) { return 0x0101010101010101ull * byte; }

// Eight ASCII bytes at once: each lane's top bit after adding 0x80 - first
// says "at least first", after adding 0x7F - last says "beyond last"; the
// lanes never carry into each other since every byte is below 0x80.
template <u8 FIRST, u8 LAST>
constexpr u64 in_range(u64 bytes) {
  u64 at_least = bytes + lanes(0x80 - FIRST);
  u64 beyond = bytes + lanes(0x7F - LAST);
  return at_least & ~beyond & lanes(0x80);
}

struct Lower {
  static u64 ascii(u64 bytes) { return bytes | in_range<'A', 'Z'>(bytes) >> 2; }
  static data::conversions::Mapping map(Char c) { return data::conversions::to_lower(c); }
};
struct Upper {
  static u64 ascii(u64 bytes) { return bytes & ~(in_range<'a', 'z'>(bytes) >> 2); }
  static data::conversions::Mapping map(Char c) { return data::conversions::to_upper(c); }
};

// Whether the first character `step` yields that is not case-ignorable is
// cased; false when there is none.
template <class Step>
bool first_significant_is_cased(Step step) {
  for (Option<Char> c = step(); c.is_some(); c = step()) {
    Char ch = c.unwrap_unchecked();
    if (!data::case_ignorable::lookup(ch)) return data::cased::lookup(ch);
  }
  return false;
}

// Whether the capital sigma at `text[at, at + 2)` ends a word: a cased
// character before it and none after it, case-ignorable characters skipped
// on both sides.
bool ends_word(Str text, usize at) {
  iter::Chars before(text.slice_to(at));
  iter::Chars after(text.slice_from(at + 2));
  return first_significant_is_cased([&] { return before.next_back(); }) &&
         !first_significant_is_cased([&] { return after.next(); });
}

template <class Case>
::quon::alloc::string::String convert(Str text) {
  ::quon::alloc::string::String out = ::quon::alloc::string::String::with_capacity(text.len());
  Vec<u8>& bytes = out.as_mut_vec();
  const u8* src = text.as_ptr();
  usize n = text.len();
  usize i = 0;
  for (; n - i >= 16; i += 16) {
    u64 a, b;
    __builtin_memcpy(&a, src + i, 8);
    __builtin_memcpy(&b, src + i + 8, 8);
    if ((a | b) & lanes(0x80)) break;
    a = Case::ascii(a);
    b = Case::ascii(b);
    __builtin_memcpy(bytes.as_ptr() + i, &a, 8);
    __builtin_memcpy(bytes.as_ptr() + i + 8, &b, 8);
  }
  bytes.set_len(i);
  const u8* p = src + i;
  const u8* end = src + n;
  while (p != end) {
    const u8* at = p;
    Char c = Char::from_u32_unchecked(validations::next_code_point(p));
    if constexpr (::std::is_same_v<Case, Lower>) {
      if (c == Char(U'Σ')) {
        out.push(ends_word(text, static_cast<usize>(at - src)) ? Char(U'ς') : Char(U'σ'));
        continue;
      }
    }
    data::conversions::Mapping m = Case::map(c);
    out.push(m.chars[0]);
    if (m.chars[1].to_u32() != 0) {
      out.push(m.chars[1]);
      if (m.chars[2].to_u32() != 0) out.push(m.chars[2]);
    }
  }
  return out;
}

}  // namespace

::quon::alloc::string::String Str::to_lowercase() const { return convert<Lower>(*this); }
::quon::alloc::string::String Str::to_uppercase() const { return convert<Upper>(*this); }

}  // namespace quon::core::str
