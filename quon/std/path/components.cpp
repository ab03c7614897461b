/*
 * Splits a path's bytes into components on demand from either end, and compares and prints paths
 * through that same walk. The iterator is a shrinking window, `ptr_` and `len_`, with a state for
 * each end: `next` moves the window's start forward, while `next_back` only shortens it. Body
 * pieces from both ends go through `parse_single_component`, which drops empty ones and `.`, so a
 * root or a leading `.` comes from the `StartDir` state instead. Equality and ordering try raw
 * bytes first and walk components when those do not decide.
 */
#include "quon/std/path/components.hpp"

#include <string.h>

#include "quon/std/path/path.hpp"

namespace quon::std::path {

namespace {

// Components are short: finding their ends in place, eight bytes at a time,
// beats a call into the C library.
// 0x80 in each byte of `w` that is '/', exactly (no carries between bytes).
u64 separator_bytes(u64 w) {
  constexpr u64 LOW7 = 0x7F7F7F7F7F7F7F7F;
  u64 x = w ^ 0x2F2F2F2F2F2F2F2F;
  // A '/' byte is 0 after the xor, and 0 + 0x7F leaves bit 7 clear, so the inversion gives 0x80.
  // For '.', 0x2E ^ 0x2F = 1 and 1 + 0x7F = 0x80, which inverts to 0. The largest sum is 0xFE, so
  // nothing carries; or-ing `x` covers bytes whose own bit 7 is set.
  return ~(((x & LOW7) + LOW7) | x | LOW7);
}
const u8* find_sep(const u8* p, usize n) {
  usize i = 0;
  for (; i + 8 <= n; i += 8) {
    u64 w;
    __builtin_memcpy(&w, p + i, 8);
    // With a little-endian load the lowest set bit belongs to the earliest '/': for byte 2 it is
    // bit 23, and 23 / 8 = 2.
    if (u64 found = separator_bytes(w)) return p + i + __builtin_ctzll(found) / 8;
  }
  for (; i < n; ++i) {
    if (p[i] == '/') return p + i;
  }
  return nullptr;
}
const u8* rfind_sep(const u8* p, usize n) {
  for (; n >= 8; n -= 8) {
    u64 w;
    __builtin_memcpy(&w, p + n - 8, 8);
    if (u64 found = separator_bytes(w)) return p + n - 8 + (63 - __builtin_clzll(found)) / 8;
  }
  // Fewer than eight bytes remain, at the front of the range; `n` is already decremented when the
  // body uses it as an index.
  while (n-- > 0) {
    if (p[n] == '/') return p + n;
  }
  return nullptr;
}

OsStr view(const u8* ptr, usize len) {
  return OsStr::from_bytes(Slice<const u8>::from_raw_parts(ptr, len));
}

// What one component's bytes stand for: nothing for an empty one (between
// repeated separators) or `.`.
Option<Component> parse_single_component(const u8* ptr, usize len) {
  if (len == 0) return None;
  if (ptr[0] == '.') {
    if (len == 1) return None;
    if (len == 2 && ptr[1] == '.') return Some(Component::parent_dir());
  }
  return Some(Component::normal(view(ptr, len)));
}

// The first index below `n` at which `a` and `b` differ, or `n`. Eight bytes
// at a time: long paths usually share a long prefix.
usize first_difference(const u8* a, const u8* b, usize n) {
  usize i = 0;
  for (; i + 8 <= n; i += 8) {
    u64 x, y;
    __builtin_memcpy(&x, a + i, 8);
    __builtin_memcpy(&y, b + i, 8);
    if (x != y) return i + usize(__builtin_ctzll(x ^ y) / 8);
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

bool Components::include_cur_dir() const {
  if (has_physical_root_) return false;
  // Only a whole `.` counts: "." and "./a" qualify, ".a" and ".." do not.
  return len_ != 0 && ptr_[0] == '.' && (len_ == 1 || ptr_[1] == '/');
}

usize Components::len_before_body() const {
  // Once the front is past `StartDir`, the root or leading `.` has left the window, and every
  // remaining byte is body.
  if (front_ > State::StartDir) return 0;
  return usize(has_physical_root_) + usize(include_cur_dir());
}

// Inlined: iteration and comparison spend their time here.
QUON_INLINE Components::Parsed Components::parse_next_component() const {
  const u8* sep = find_sep(ptr_, len_);
  // The size includes the separator so that the caller steps over it: "tmp/x" gives "tmp" with
  // size 4.
  usize len = sep ? usize(sep - ptr_) : len_;
  return {len + usize(sep != nullptr), parse_single_component(ptr_, len)};
}

QUON_INLINE Components::Parsed Components::parse_next_component_back() const {
  // Leaving the root or leading `.` out of the search keeps it for `StartDir`. In "/a/b" the body
  // is "a/b", so "b" is returned with size 2 and "/a" remains; next "a" has size 1 and "/"
  // remains.
  usize start = len_before_body();
  const u8* body = ptr_ + start;
  const u8* sep = rfind_sep(body, len_ - start);
  const u8* comp = sep ? sep + 1 : body;
  usize len = usize(ptr_ + len_ - comp);
  return {len + usize(sep != nullptr), parse_single_component(comp, len)};
}

void Components::trim_left() {
  while (len_ != 0) {
    Parsed p = parse_next_component();
    if (p.component.is_some()) return;
    ptr_ += p.size;
    len_ -= p.size;
  }
}

void Components::trim_right() {
  while (len_ > len_before_body()) {
    Parsed p = parse_next_component_back();
    if (p.component.is_some()) return;
    len_ -= p.size;
  }
}

Option<Component> Components::next() {
  while (!finished()) {
    switch (front_) {
      case State::Prefix: front_ = State::StartDir; break;
      case State::StartDir:
        front_ = State::Body;
        if (has_physical_root_) {
          ++ptr_;
          --len_;
          return Some(Component::root_dir());
        }
        if (include_cur_dir()) {
          ++ptr_;
          --len_;
          return Some(Component::cur_dir());
        }
        break;
      case State::Body: {
        if (len_ == 0) {
          // An empty body ends the walk; repeated or trailing separators never get this far as
          // components, since each is consumed as an empty piece below.
          front_ = State::Done;
          break;
        }
        Parsed p = parse_next_component();
        ptr_ += p.size;
        len_ -= p.size;
        if (p.component.is_some()) return p.component;
        break;
      }
      case State::Done: break;
    }
  }
  return None;
}

Option<Component> Components::next_back() {
  while (!finished()) {
    switch (back_) {
      case State::Body: {
        if (len_ <= len_before_body()) {
          back_ = State::StartDir;
          break;
        }
        Parsed p = parse_next_component_back();
        len_ -= p.size;
        if (p.component.is_some()) return p.component;
        break;
      }
      case State::StartDir:
        back_ = State::Prefix;
        if (has_physical_root_) {
          // The body is used up, so the root is the window's last byte and shortening the window
          // removes it.
          --len_;
          return Some(Component::root_dir());
        }
        if (include_cur_dir()) {
          --len_;
          return Some(Component::cur_dir());
        }
        break;
      case State::Prefix: back_ = State::Done; return None;
      case State::Done: break;
    }
  }
  return None;
}

Path Components::as_path() const {
  Components rest = *this;
  // Trimming matters because the result is parsed afresh: after "a" is taken from "a//b" the
  // window is "/b", which would read as rooted. Before `Body`, the leading bytes still carry
  // meaning and stay.
  if (rest.front_ == State::Body) rest.trim_left();
  if (rest.back_ == State::Body) rest.trim_right();
  return Path(view(rest.ptr_, rest.len_));
}

bool Components::operator==(const Components& other) const {
  // Same bytes in the same states: equal without parsing.
  if (len_ == other.len_ && front_ == other.front_ && back_ == State::Body &&
      other.back_ == State::Body && (len_ == 0 || ::memcmp(ptr_, other.ptr_, len_) == 0)) {
    return true;
  }
  // From the back, where paths that differ usually differ first.
  Components a = *this, b = other;
  for (;;) {
    Option<Component> x = a.next_back(), y = b.next_back();
    // Equal only if both run out together.
    if (x.is_none() || y.is_none()) return x.is_none() && y.is_none();
    if (!(x.unwrap_unchecked() == y.unwrap_unchecked())) return false;
  }
}

::std::weak_ordering compare_components(Components left, Components right) {
  // Skip the bytes both share, up to the start of the first component in
  // which they differ: comparing parsed components there gives the same
  // order.
  if (left.front_ == right.front_) {
    usize shorter = left.len_ < right.len_ ? left.len_ : right.len_;
    usize diff = first_difference(left.ptr_, right.ptr_, shorter);
    if (diff == shorter && left.len_ == right.len_) return ::std::weak_ordering::equivalent;
    // In "/usr/lib" and "/usr/local" the first six bytes match and the last shared '/' is at 4, so
    // parsing resumes at "lib" and "local".
    if (const u8* sep = rfind_sep(left.ptr_, diff)) {
      usize start = usize(sep - left.ptr_) + 1;
      left.ptr_ += start;
      left.len_ -= start;
      right.ptr_ += start;
      right.len_ -= start;
      // Past a separator a `.` means nothing, and `Body` makes the parser drop it rather than
      // report a `CurDir`.
      left.front_ = right.front_ = State::Body;
      // Most often the components holding the difference are two names,
      // and they decide.
      Components::Parsed a = left.parse_next_component(), b = right.parse_next_component();
      // Parsing here does not advance either side, so an undecided pair, such as "/b" against "b"
      // from "a//b" and "a/b", is walked again in full below.
      if (a.component.is_some() && b.component.is_some()) {
        const Component &x = a.component.unwrap_unchecked(), &y = b.component.unwrap_unchecked();
        if (x.tag() == Component::Tag::Normal && y.tag() == Component::Tag::Normal) {
          if (auto c = x.as_os_str() <=> y.as_os_str(); c != 0) return c;
        }
      }
    }
  }
  for (;;) {
    Option<Component> x = left.next(), y = right.next();
    // A path that runs out first is less, so "a" sorts before "a/b".
    if (x.is_none())
      return y.is_none() ? ::std::weak_ordering::equivalent : ::std::weak_ordering::less;
    if (y.is_none()) return ::std::weak_ordering::greater;
    if (auto c = x.unwrap_unchecked() <=> y.unwrap_unchecked(); c != 0) return c;
  }
}

}  // namespace quon::std::path

namespace quon::core::fmt {

Result Debug<::quon::std::path::Components>::fmt(const ::quon::std::path::Components& c,
                                                 Formatter& f) {
  ::quon::std::path::Path rest = c.as_path();
  // The closure holds its own `rest` and starts a new walk on each call, so formatting does not
  // advance `c`.
  return f.debug_tuple_field1_finish("Components", from_fn([rest](Formatter& g) {
                                       DebugList list = g.debug_list();
                                       for (::quon::std::path::Component part : rest.components())
                                         list.entry(part);
                                       return list.finish();
                                     }));
}

Result Debug<::quon::std::path::Iter>::fmt(const ::quon::std::path::Iter& i, Formatter& f) {
  ::quon::std::path::Path rest = i.as_path();
  return f.debug_tuple_field1_finish("Iter", from_fn([rest](Formatter& g) {
                                       DebugList list = g.debug_list();
                                       for (::quon::std::ffi::OsStr part : rest.iter())
                                         list.entry(part);
                                       return list.finish();
                                     }));
}

}  // namespace quon::core::fmt
