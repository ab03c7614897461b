// A failed allocation with no hook installed: the default hook's line on
// standard error, then abort.
#include "alloc_failing_allocator.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;

int main() {
  Vec<u8> warm_up;
  warm_up.push(1);
  failing::start();
  Vec<u8> v;
  v.reserve(1024);
  return 0;
}
