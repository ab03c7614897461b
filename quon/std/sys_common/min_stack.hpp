// The stack size of spawned threads that ask for none: `QUON_MIN_STACK`
// bytes when it holds a decimal number, else 2 MiB.
//
//     usize stack = sys_common::min_stack();
//
// The variable is read until the answer is cached; later changes are not seen.
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

namespace quon::std::sys_common {

inline constexpr usize DEFAULT_MIN_STACK = 0x200000;

// 0 until computed; afterwards the minimum stack plus 1.
extern QUON_EXPORT ::std::atomic<usize> MIN_STACK;

QUON_EXPORT usize min_stack();

}  // namespace quon::std::sys_common
