#include "quon/std/sys_common/min_stack.hpp"

#include <stdlib.h>
#include <string.h>

#include "quon/core/num/parse.hpp"
#include "quon/core/str/converts.hpp"

namespace quon::std::sys_common {

constinit ::std::atomic<usize> MIN_STACK{0};

usize min_stack() {
  usize cached = MIN_STACK.load(::std::memory_order_relaxed);
  if (cached != 0) return cached - 1;
  usize amount = DEFAULT_MIN_STACK;
  // Through the C library until the environment module reads it (`env::var_os`).
  if (const char* value = ::getenv("QUON_MIN_STACK")) {
    auto bytes =
        Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(value), ::strlen(value));
    Result<Str, core::str::Utf8Error> text = core::str::from_utf8(bytes);
    if (text.is_ok()) {
      Result<u64, core::num::ParseIntError> parsed = core::num::parse<u64>(text.unwrap_unchecked());
      if (parsed.is_ok()) amount = parsed.unwrap_unchecked();
    }
  }
  // Racing threads compute the same value. A cache of 0 (the largest amount
  // wrapped) only means it is computed again.
  MIN_STACK.store(amount + 1, ::std::memory_order_relaxed);
  return amount;
}

}  // namespace quon::std::sys_common
