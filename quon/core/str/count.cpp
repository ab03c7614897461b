#include "quon/core/str/count.hpp"

namespace quon::core::str::count {

usize count_chars(Str text) {
  usize n = 0;
  for (u8 b : text.as_bytes()) n += static_cast<i8>(b) >= -0x40;
  return n;
}

}  // namespace quon::core::str::count
