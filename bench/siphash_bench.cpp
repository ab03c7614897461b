// SipHash-2-4 against libsodium's crypto_shorthash (the same function) on
// messages of several lengths, and SipHash-1-3 on the 8-byte keys of maps.
#include <benchmark/benchmark.h>
#if QUON_BENCH_HAVE_SODIUM
#include <sodium.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "quon/core/hash.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::core::hash::sip::SipHasher13;
using quon::core::hash::sip::SipHasher24;

namespace {
// Times hashing of whole messages and of a single u64, with libsodium cases added when the build
// has it. Both libraries get the same key, as two integers on the quon side and as these bytes on
// the other. The message lengths are registered in a loop during static initialization, the u64
// cases through the usual macro.
const u8 KEY[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The bytes wrap modulo 256, so index 37 holds 259 - 256 = 3.
std::vector<u8> message(usize n) {
  std::vector<u8> m(n);
  for (usize i = 0; i < n; ++i) m[i] = static_cast<u8>(i * 7);
  return m;
}

void siphash24_quon(benchmark::State& state, usize n) {
  std::vector<u8> m = message(n);
  u64 k0, k1;
  // Loads in native byte order. On a little-endian machine `k0` becomes 0x0706050403020100, which
  // matches how SipHash reads its key bytes.
  std::memcpy(&k0, KEY, 8);
  std::memcpy(&k1, KEY + 8, 8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.data());
    // A new hasher is made per iteration because `write` adds to its state; key setup is therefore
    // timed, as it is within libsodium's one-shot call.
    SipHasher24 h = SipHasher24::new_with_keys(k0, k1);
    h.write(Slice<const u8>::from_raw_parts(m.data(), m.size()));
    benchmark::DoNotOptimize(h.finish());
  }
  state.SetBytesProcessed(state.iterations() * n);
}
#if QUON_BENCH_HAVE_SODIUM
void siphash24_libsodium(benchmark::State& state, usize n) {
  std::vector<u8> m = message(n);
  u8 out[8];
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.data());
    crypto_shorthash_siphash24(out, m.data(), m.size(), KEY);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * n);
}
#endif

// One u64 hashed as a map would, through the integer write.
void siphash13_u64_quon(benchmark::State& state) {
  u64 x = 12345;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    SipHasher13 h = SipHasher13::new_with_keys(0x0706050403020100, 0x0f0e0d0c0b0a0908);
    h.write_u64(x);
    benchmark::DoNotOptimize(h.finish());
  }
}
#if QUON_BENCH_HAVE_SODIUM
// The rival here is SipHash-2-4, which does two rounds per block and four at the end against one
// and three, so part of any gap comes from the algorithm.
void siphash13_u64_libsodium_siphash24(benchmark::State& state) {
  u64 x = 12345;
  u8 out[8];
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    crypto_shorthash_siphash24(out, reinterpret_cast<const u8*>(&x), 8, KEY);
    benchmark::DoNotOptimize(out);
  }
}
#endif
}  // namespace

// Named "siphash24_<bytes>/<who>" so that each length is its own case.
const bool registered = [] {
  // The extra argument `n` is handed on to the benchmark function after the state.
  for (usize n : {8, 16, 64, 1024}) {
    std::string name = "siphash24_" + std::to_string(n);
    benchmark::RegisterBenchmark((name + "/quon").c_str(), siphash24_quon, n);
#if QUON_BENCH_HAVE_SODIUM
    benchmark::RegisterBenchmark((name + "/libsodium").c_str(), siphash24_libsodium, n);
#endif
  }
  return true;
}();
BENCHMARK(siphash13_u64_quon)->Name("siphash13_u64/quon");
#if QUON_BENCH_HAVE_SODIUM
BENCHMARK(siphash13_u64_libsodium_siphash24)->Name("siphash13_u64/libsodium_siphash24");
#endif
