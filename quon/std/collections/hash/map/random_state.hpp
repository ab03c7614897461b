// Part of quon/std/collections/hash/map.hpp.
//
// `RandomState`: the default hasher builder of the hash maps. Its two keys
// come from the operating system's randomness, once per thread, and each
// new value on the thread takes the next key pair, so no two maps hash
// alike and no outside input can be chosen to collide.
//
//     RandomState s;                        // fresh keys
//     u64 h = core::hash::hash_one(s, Str("key"));
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/hash.hpp"

namespace quon::std::collections::hash::map {

// SipHash-1-3: the hashers `RandomState` builds.
class DefaultHasher : public core::hash::sip::Forward<core::hash::sip::SipHasher13> {
 public:
  // Keys of zero: the same hashes in every run.
  static constexpr DefaultHasher make() {
    return DefaultHasher(core::hash::sip::SipHasher13::make());
  }

 private:
  friend class RandomState;
  constexpr explicit DefaultHasher(core::hash::sip::SipHasher13 h) : Forward(h) {}
};

class RandomState {
 public:
  // The calling thread's next key pair.
  QUON_EXPORT static RandomState make();
  RandomState() : RandomState(make()) {}

  QUON_INLINE DefaultHasher build_hasher() const {
    return DefaultHasher(core::hash::sip::SipHasher13::new_with_keys(k0_, k1_));
  }

 private:
  constexpr RandomState(u64 k0, u64 k1) : k0_(k0), k1_(k1) {}
  u64 k0_;
  u64 k1_;
};

}  // namespace quon::std::collections::hash::map

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::collections::hash::map::RandomState> {
  static Result fmt(const ::quon::std::collections::hash::map::RandomState&, Formatter& f) {
    return f.debug_struct("RandomState").finish_non_exhaustive();
  }
};
template <>
struct Debug<::quon::std::collections::hash::map::DefaultHasher> {
  static Result fmt(const ::quon::std::collections::hash::map::DefaultHasher& h, Formatter& f) {
    return f.debug_tuple_field1_finish("DefaultHasher", h.inner);
  }
};
}  // namespace quon::core::fmt
