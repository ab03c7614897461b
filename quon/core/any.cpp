/*
 * Defines two type tags that are compared by address, so equal values don't clash.
 */
#include "quon/core/any.hpp"

namespace quon::core::any {
const u8 STR_TYPE_TAG = 0;
const u8 STRING_TYPE_TAG = 0;
}  // namespace quon::core::any
