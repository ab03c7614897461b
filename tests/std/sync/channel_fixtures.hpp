// Shared pieces of the channel tests: a message that counts its live
// copies, the flavours by name, and thread counts that suit the machine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "quon/prelude.hpp"
#include "quon/std/sync/mpmc.hpp"

namespace channel_test {

using namespace quon::prelude;

// Counts live instances, so tests see exactly when messages are dropped.
struct Tracked {
  static inline std::atomic<int> live{0};
  int value;
  explicit Tracked(int v) : value(v) { live.fetch_add(1); }
  Tracked(Tracked&& other) noexcept : value(other.value) { live.fetch_add(1); }
  Tracked& operator=(Tracked&&) = delete;
  ~Tracked() { live.fetch_sub(1); }
};

enum class Flavor { Array, List, Zero };

inline std::string flavor_name(const ::testing::TestParamInfo<Flavor>& info) {
  switch (info.param) {
    case Flavor::Array: return "Array";
    case Flavor::List: return "List";
    case Flavor::Zero: break;
  }
  return "Zero";
}

// A channel of the flavour: bounded ones hold `cap` messages.
template <class T>
std::pair<quon::std::sync::mpmc::Sender<T>, quon::std::sync::mpmc::Receiver<T>> make(
    Flavor f, usize cap = 4) {
  switch (f) {
    case Flavor::Array: return quon::std::sync::mpmc::sync_channel<T>(cap);
    case Flavor::List: return quon::std::sync::mpmc::channel<T>();
    case Flavor::Zero: break;
  }
  return quon::std::sync::mpmc::sync_channel<T>(0);
}

// Threads per side: enough to contend, few enough for a 2-core machine.
inline unsigned threads_per_side() {
  return std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u);
}

}  // namespace channel_test
