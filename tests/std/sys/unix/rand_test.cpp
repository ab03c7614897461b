// test-labels: concurrency
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "quon/prelude.hpp"
#include "quon/std/sys/unix/rand.hpp"
#include "std/panics_caught.hpp"

using namespace quon::prelude;
namespace entropy = quon::std::sys::unix::rand;

namespace {

// A stand-in for `getentropy`: records each request and fills it with the
// request's number, or fails with `fail_errno`.
std::vector<usize> requests;
int fail_errno = 0;
int fake_getentropy(void* buf, size_t len) {
  requests.push_back(len);
  if (fail_errno != 0) {
    errno = fail_errno;
    return -1;
  }
  // The request is recorded before this fill, so the first call writes 1s, the second 2s, and each
  // byte tells which call produced it.
  std::memset(buf, static_cast<int>(requests.size()), len);
  return 0;
}

// The count includes `.`, `..` and the descriptor that `opendir` itself holds. That surplus is the
// same on each call, so only the difference between two counts means anything.
usize open_descriptors() {
  usize n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

class Rand : public panics_caught::Quiet {
 protected:
  void SetUp() override {
    Quiet::SetUp();
    // The fake's state is global. Requests left from an earlier test would shift both the recorded
    // sizes and the fill values, and a leftover errno would make the fake fail.
    requests.clear();
    fail_errno = 0;
  }
};

}  // namespace

TEST_F(Rand, GetentropyIsAskedForAtMost256BytesAtATime) {
  std::vector<u8> buf(600, 0);
  entropy::imp::fill_bytes_using(Some(&fake_getentropy),
                                 Slice<u8>::from_raw_parts(buf.data(), 600));
  EXPECT_EQ(requests, (std::vector<usize>{256, 256, 88}));
  // Bytes 0 to 255 must hold 1, bytes 256 to 511 hold 2 and bytes 512 to 599 hold 3, so the chunks
  // lie end to end with no gap or overlap.
  for (usize i = 0; i < 600; ++i) ASSERT_EQ(buf[i], i / 256 + 1) << i;

  requests.clear();
  entropy::imp::fill_bytes_using(Some(&fake_getentropy), Slice<u8>());
  EXPECT_TRUE(requests.empty());  // nothing asked for, no call
}

TEST_F(Rand, AGetentropyFailurePanicsWithItsErrno) {
  // `EIO` is 5 on Linux, which is the number the expected message ends with.
  fail_errno = EIO;
  u8 buf[4];
  EXPECT_EQ(panics_caught::panic_message(
                [&] { entropy::imp::fill_bytes_using(Some(&fake_getentropy), Slice<u8>(buf)); }),
            "unexpected getentropy error: 5");
}

TEST_F(Rand, WithoutGetentropyDevUrandomIsReadAndClosed) {
  // Taken before both fills, so a descriptor left open by either one shows up as a higher count
  // afterwards.
  usize before = open_descriptors();
  std::vector<u8> a(5000, 0), b(5000, 0);
  entropy::imp::fill_bytes_using(None, Slice<u8>::from_raw_parts(a.data(), a.size()));
  entropy::imp::fill_bytes_using(None, Slice<u8>::from_raw_parts(b.data(), b.size()));
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_NE(a, b);
  // Every byte value turns up in 5000 random bytes (a miss is ~1e-6).
  std::vector<bool> seen(256);
  for (u8 x : a) seen[x] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

TEST_F(Rand, KeysDifferFromCallToCall) {
  auto first = entropy::hashmap_random_keys();
  auto second = entropy::hashmap_random_keys();
  EXPECT_NE(first, second);
  // The two halves of a pair are drawn separately enough to differ; equal random 64-bit values
  // would turn up once in 2^64 draws.
  EXPECT_NE(first.first, first.second);
}

// Threads that draw at once all get whole, distinct key pairs (the lookup of
// `getentropy` races harmlessly).
TEST_F(Rand, ThreadsDrawAtOnce) {
  constexpr int THREADS = 4;
  std::pair<u64, u64> keys[THREADS];
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&keys, t] { keys[t] = entropy::hashmap_random_keys(); });
  for (auto& t : threads) t.join();
  // Starting `b` at `a + 1` compares each of the 6 pairs once and never a key pair with itself.
  for (int a = 0; a < THREADS; ++a)
    for (int b = a + 1; b < THREADS; ++b) EXPECT_NE(keys[a], keys[b]);
}
