// A custom allocation-error hook sees the failed layout of a reallocation;
// when it returns, the process aborts.
#include "alloc_failing_allocator.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;

namespace {
void report(quon::core::alloc::Layout layout) {
  fprintf(stderr, "custom hook: %zu bytes, alignment %zu\n", layout.size(), layout.align());
}
}  // namespace

int main() {
  quon::std::alloc::set_alloc_error_hook(&report);
  Vec<u64> v;
  for (u64 i = 0; i < 64; ++i) v.push(i);  // 4, 8, 16, 32, 64 elements
  failing::start();
  v.push(64);  // reallocates 512 bytes to 1024
  return 0;
}
