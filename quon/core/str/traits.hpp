// Conversions of text to other values: `parse_bool`. (The panic of slicing
// up to the largest index, `str_index_overflow_fail`, is declared with `Str`.)
//
//     Result<bool, ParseBoolError> b = core::str::parse_bool("true");   // Ok(true)
#pragma once

#include "quon/core/result.hpp"
#include "quon/core/str/error.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::traits {

// "true" or "false", exactly; anything else is a `ParseBoolError`.
inline Result<bool, ParseBoolError> parse_bool(Str text) {
  if (text == "true") return Ok(true);
  if (text == "false") return Ok(false);
  return Err(ParseBoolError());
}

}  // namespace quon::core::str::traits

namespace quon::core::str {
using traits::parse_bool;
}
