// The library finds `getentropy` by name at run time, so a program's own
// definition stands in for the system's: it counts the calls and hands out
// the bytes 0, 1, 2, ... The keys are their little-endian reading, a
// thread's first RandomState uses them, and each later one steps k0.
#include <errno.h>
#include <stddef.h>
#include <stdio.h>

#include "quon/core/hash.hpp"
#include "quon/prelude.hpp"
#include "quon/std/collections.hpp"
#include "quon/std/sys/unix/rand.hpp"

using namespace quon::prelude;
namespace hash = quon::core::hash;
using quon::core::hash::sip::SipHasher13;

static int calls = 0;
static unsigned char next_byte = 0;

extern "C" int getentropy(void* buf, size_t len) {
  ++calls;
  printf("getentropy(%zu)\n", len);
  for (size_t i = 0; i < len; ++i) static_cast<unsigned char*>(buf)[i] = next_byte++;
  return 0;
}

static u64 sip13(u64 k0, u64 k1, u64 x) {
  SipHasher13 h = SipHasher13::new_with_keys(k0, k1);
  h.write_u64(x);
  return h.finish();
}

int main() {
  auto [k0, k1] = quon::std::sys::unix::rand::hashmap_random_keys();
  printf("k0 %016llx k1 %016llx\n", (unsigned long long)k0, (unsigned long long)k1);

  next_byte = 0;
  quon::std::collections::RandomState first, second;
  printf("first map keyed by the drawn keys: %d\n",
         hash::hash_one(first, u64{42}) == sip13(k0, k1, 42));
  printf("second map steps k0: %d\n", hash::hash_one(second, u64{42}) == sip13(k0 + 1, k1, 42));
  quon::std::collections::RandomState third;
  printf("calls %d\n", calls);  // one draw per thread: 1 for the keys above, 1 for the states
  (void)third;
  return 0;
}
