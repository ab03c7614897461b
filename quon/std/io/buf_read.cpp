/*
 * Runs the shared delimiter loop through the virtual `fill_buf` and `consume`.
 */
#include "quon/std/io/buf_read.hpp"

namespace quon::std::io {

Result<usize> read_until(BufRead& r, u8 delim, Vec<u8>& buf) {
  return read_until_with(r, delim, buf);
}

}  // namespace quon::std::io
