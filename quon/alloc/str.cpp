#include "quon/alloc/str.hpp"

namespace quon::alloc::str {

void clone_into(Str source, String& target) {
  Vec<u8>& bytes = target.as_mut_vec();
  usize common = bytes.len() < source.len() ? bytes.len() : source.len();
  bytes.truncate(common);
  // A view of the target overlaps the prefix.
  __builtin_memmove(bytes.as_ptr(), source.as_ptr(), common);
  bytes.extend_from_slice(source.as_bytes().slice_from(common));
}

}  // namespace quon::alloc::str
