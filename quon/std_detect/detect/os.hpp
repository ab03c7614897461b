// Detecting the features from the processor's identification (`cpuid`) and
// the operating system's extended-state register (`xgetbv`).
//
//     cache::Initializer set = os::detect_features(os::hardware());
//
// Detection is a pure function of what a `Cpu` answers, so that tests can
// play any processor.
#pragma once

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"
#include "quon/std_detect/detect/cache.hpp"

namespace quon::std_detect::detect::os {

struct CpuidResult {
  u32 eax, ebx, ecx, edx;
};

// A source of `cpuid` and `xgetbv` answers. No virtual destructor: it is
// used through a reference, never owned through one.
class Cpu {
 public:
  virtual CpuidResult cpuid(u32 leaf, u32 subleaf) const = 0;
  // Only called when `cpuid` leaf 1 reports XSAVE and OSXSAVE.
  virtual u64 xgetbv(u32 xcr) const = 0;

 protected:
  ~Cpu() = default;
};

// The processor the program runs on.
QUON_EXPORT const Cpu& hardware();

// The features `cpu` has and its operating system has enabled.
QUON_EXPORT cache::Initializer detect_features(const Cpu& cpu);

}  // namespace quon::std_detect::detect::os
