// `std_detect::detect`: which instruction-set extensions the processor and
// its operating system support, detected once per process.
//
//     void use_avx2();
//     using detect::arch::x86::Feature;
//     if (detect::check_for(Feature::avx2)) use_avx2();
//     for (auto [name, on] : detect::features()) println("{}: {}"_f, name, on);
#pragma once

#include <utility>

#include "quon/core/iter.hpp"
#include "quon/core/option.hpp"
#include "quon/std_detect/detect/arch/x86.hpp"
#include "quon/std_detect/detect/cache.hpp"

namespace quon::std_detect::detect {

// Whether `feature` is present: one relaxed load and a bit test once the
// cache is filled.
inline bool check_for(arch::x86::Feature feature) { return cache::test(static_cast<u32>(feature)); }

// Every feature in order, with whether it is present.
class Features : public core::iter::RangeFor<Features, ::std::pair<Str, bool>> {
 public:
  Option<::std::pair<Str, bool>> next() {
    if (next_ == arch::x86::FEATURE_COUNT) return None;
    auto feature = static_cast<arch::x86::Feature>(next_++);
    return Some(::std::pair<Str, bool>(arch::x86::to_str(feature), check_for(feature)));
  }

 private:
  u32 next_ = 0;
};

inline Features features() { return Features(); }

}  // namespace quon::std_detect::detect
