// Part of quon/core/hash.hpp.
//
// SipHash, keyed with 128 bits: `SipHasher13` (1 compression round, 3
// finalisation rounds; the hash maps' default) and `SipHasher24` (2 and 4,
// the published reference). `SipHasher` is SipHash-2-4 under its plain name.
//
//     SipHasher13 h = SipHasher13::new_with_keys(1, 2);
//     h.write(Str("key").as_bytes());
//     u64 digest = h.finish();
//
// Integers are hashed as their little-endian bytes. Debug output shows the
// shape of the state, never the keys or the words derived from them.
#pragma once

#include <cstring>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::hash::sip {

struct Sip13Rounds {
  static constexpr int COMPRESSION = 1;
  static constexpr int FINALIZATION = 3;
};
struct Sip24Rounds {
  static constexpr int COMPRESSION = 2;
  static constexpr int FINALIZATION = 4;
};

// The four words, kept in the order v0, v2, v1, v3: the two halves of a
// round work on (v0, v1) and (v2, v3) side by side.
struct State {
  u64 v0, v2, v1, v3;

  QUON_INLINE void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }

 private:
  static constexpr u64 rotl(u64 x, int b) { return (x << b) | (x >> (64 - b)); }
};

template <class R>
class Hasher {
 public:
  static constexpr Hasher new_with_keys(u64 k0, u64 k1) { return Hasher(k0, k1); }

  QUON_INLINE void write(slice::Slice<const u8> bytes) {
    const u8* msg = bytes.as_ptr();
    usize len = bytes.len();
    length_ += len;
    usize taken = 0;
    if (ntail_ != 0) {
      usize needed = 8 - ntail_;
      usize fill = len < needed ? len : needed;
      tail_ |= load_le(msg, fill) << (8 * ntail_);
      if (len < needed) {
        ntail_ += len;
        return;
      }
      compress(tail_);
      taken = needed;
    }
    usize rest = len - taken;
    usize words_end = taken + (rest & ~usize{7});
    for (; taken < words_end; taken += 8) compress(load_le(msg + taken, 8));
    ntail_ = rest & 7;
    tail_ = load_le(msg + taken, ntail_);
  }

  QUON_INLINE void write_u8(u8 x) { short_write(x); }
  QUON_INLINE void write_u16(u16 x) { short_write(x); }
  QUON_INLINE void write_u32(u32 x) { short_write(x); }
  QUON_INLINE void write_u64(u64 x) { short_write(x); }
  QUON_INLINE void write_usize(usize x) { short_write(static_cast<u64>(x)); }
  void write_u128(u128 x) {
    u8 bytes[16];
    ::std::memcpy(bytes, &x, 16);
    write(bytes);
  }

  QUON_INLINE u64 finish() const {
    State s = state_;
    u64 b = (static_cast<u64>(length_ & 0xFF) << 56) | tail_;
    s.v3 ^= b;
    for (int i = 0; i < R::COMPRESSION; ++i) s.round();
    s.v0 ^= b;
    s.v2 ^= 0xFF;
    for (int i = 0; i < R::FINALIZATION; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  }

 private:
  friend struct fmt::Debug<Hasher>;

  constexpr Hasher(u64 k0, u64 k1)
      : k0_(k0),
        k1_(k1),
        length_(0),
        state_{k0 ^ 0x736f6d6570736575, k0 ^ 0x6c7967656e657261, k1 ^ 0x646f72616e646f6d,
               k1 ^ 0x7465646279746573},
        tail_(0),
        ntail_(0) {}

  QUON_INLINE void compress(u64 m) {
    state_.v3 ^= m;
    for (int i = 0; i < R::COMPRESSION; ++i) state_.round();
    state_.v0 ^= m;
  }

  // An integer of up to 8 bytes joins the tail; a full tail is compressed.
  template <class T>
  QUON_INLINE void short_write(T value) {
    constexpr usize size = sizeof(T);
    u64 x = value;
    length_ += size;
    usize needed = 8 - ntail_;
    tail_ |= x << (8 * ntail_);
    if (size < needed) {
      ntail_ += size;
      return;
    }
    compress(tail_);
    ntail_ = size - needed;
    tail_ = needed < 8 ? x >> (8 * needed) : 0;
  }

  // Up to 8 bytes at `p`, little-endian.
  QUON_INLINE static u64 load_le(const u8* p, usize n) {
    if (n == 8) {
      u64 x;
      ::std::memcpy(&x, p, 8);
      return x;
    }
    u64 out = 0;
    usize i = 0;
    if (n >= 4) {
      u32 x;
      ::std::memcpy(&x, p, 4);
      out = x;
      i = 4;
    }
    if (n - i >= 2) {
      u16 x;
      ::std::memcpy(&x, p + i, 2);
      out |= static_cast<u64>(x) << (8 * i);
      i += 2;
    }
    if (i < n) out |= static_cast<u64>(p[i]) << (8 * i);
    return out;
  }

  u64 k0_;
  u64 k1_;
  usize length_;  // bytes written so far
  State state_;
  u64 tail_;     // bytes not yet compressed, little-endian
  usize ntail_;  // how many bytes of `tail_` are valid, 0 to 7
  [[no_unique_address]] R marker_;
};

// A hasher that is another one under a new name: every call goes to `inner`.
template <class H>
class Forward {
 public:
  QUON_INLINE void write(slice::Slice<const u8> bytes) { inner.write(bytes); }
  QUON_INLINE void write_u8(u8 x) { inner.write_u8(x); }
  QUON_INLINE void write_u16(u16 x) { inner.write_u16(x); }
  QUON_INLINE void write_u32(u32 x) { inner.write_u32(x); }
  QUON_INLINE void write_u64(u64 x) { inner.write_u64(x); }
  QUON_INLINE void write_usize(usize x) { inner.write_usize(x); }
  void write_u128(u128 x) { inner.write_u128(x); }
  QUON_INLINE u64 finish() const { return inner.finish(); }

  H inner;

 protected:
  constexpr explicit Forward(H h) : inner(h) {}
};

// `SipHasher13` and `SipHasher24`: their Debug form names the one field
// "hasher".
template <class R>
class Keyed : public Forward<Hasher<R>> {
 public:
  static constexpr Keyed make() { return Keyed(0, 0); }
  static constexpr Keyed new_with_keys(u64 k0, u64 k1) { return Keyed(k0, k1); }

 private:
  constexpr Keyed(u64 k0, u64 k1) : Forward<Hasher<R>>(Hasher<R>::new_with_keys(k0, k1)) {}
};

using SipHasher13 = Keyed<Sip13Rounds>;
using SipHasher24 = Keyed<Sip24Rounds>;

// SipHash-2-4 under its plain name.
class SipHasher : public Forward<SipHasher24> {
 public:
  static constexpr SipHasher make() { return SipHasher(SipHasher24::make()); }
  static constexpr SipHasher new_with_keys(u64 k0, u64 k1) {
    return SipHasher(SipHasher24::new_with_keys(k0, k1));
  }

 private:
  constexpr explicit SipHasher(SipHasher24 h) : Forward(h) {}
};

// What Debug prints in place of a key or a word derived from one.
struct Hidden {};

}  // namespace quon::core::hash::sip

namespace quon::core::fmt {
template <>
struct Debug<hash::sip::Hidden> {
  static Result fmt(hash::sip::Hidden, Formatter& f) { return f.write_str("<hidden>"); }
};
template <>
struct Debug<hash::sip::Sip13Rounds> {
  static Result fmt(hash::sip::Sip13Rounds, Formatter& f) { return f.write_str("Sip13Rounds"); }
};
template <>
struct Debug<hash::sip::Sip24Rounds> {
  static Result fmt(hash::sip::Sip24Rounds, Formatter& f) { return f.write_str("Sip24Rounds"); }
};
// The words derive from the keys, so only their names and order show.
template <>
struct Debug<hash::sip::State> {
  static Result fmt(const hash::sip::State&, Formatter& f) {
    hash::sip::Hidden h;
    return f.debug_struct("State")
        .field("v0", h)
        .field("v2", h)
        .field("v1", h)
        .field("v3", h)
        .finish();
  }
};
template <class R>
struct Debug<hash::sip::Hasher<R>> {
  static Result fmt(const hash::sip::Hasher<R>& s, Formatter& f) {
    hash::sip::Hidden h;
    return f.debug_struct("Hasher")
        .field("k0", h)
        .field("k1", h)
        .field("length", s.length_)
        .field("state", s.state_)
        .field("tail", s.tail_)
        .field("ntail", s.ntail_)
        .field("_marker", s.marker_)
        .finish();
  }
};
template <class R>
struct Debug<hash::sip::Keyed<R>> {
  static Result fmt(const hash::sip::Keyed<R>& s, Formatter& f) {
    constexpr bool sip13 = ::std::is_same_v<R, hash::sip::Sip13Rounds>;
    return f.debug_struct_field1_finish(sip13 ? "SipHasher13" : "SipHasher24", "hasher", s.inner);
  }
};
template <>
struct Debug<hash::sip::SipHasher> {
  static Result fmt(const hash::sip::SipHasher& s, Formatter& f) {
    return f.debug_tuple_field1_finish("SipHasher", s.inner);
  }
};
}  // namespace quon::core::fmt
