// For the programs that overflow a stack on purpose.
#pragma once

#include "quon/prelude.hpp"

// Recursing without end is the point of these programs.
#pragma GCC diagnostic ignored "-Winfinite-recursion"

namespace {
// Each frame's array keeps the recursion from turning into a loop.
quon::core::primitive::u64 descend(quon::core::primitive::u64 depth) {
  volatile quon::core::primitive::u8 frame[256];
  frame[depth % sizeof frame] = static_cast<quon::core::primitive::u8>(depth);
  return descend(depth + 1) + frame[0];
}
}  // namespace
