// `Barrier`: a meeting point where a fixed number of threads wait for each
// other, reusable for any number of rounds.
//
//     constinit Barrier start(4);
//     // on each of four threads:
//     if (start.wait().is_leader()) println("all four arrived"_f);
//
// Exactly one thread of each round is its leader: the one that arrived last.
// `Barrier(0)` and `Barrier(1)` never block.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/sync/condvar.hpp"
#include "quon/std/sync/mutex.hpp"

namespace quon::std::sync {

class BarrierWaitResult {
 public:
  constexpr explicit BarrierWaitResult(bool is_leader) : is_leader_(is_leader) {}
  constexpr bool is_leader() const { return is_leader_; }

 private:
  bool is_leader_;
};

struct BarrierState {
  usize count;          // threads arrived in this round
  usize generation_id;  // the round, wrapping
};

class Barrier {
 public:
  constexpr explicit Barrier(usize num_threads)
      : lock_(BarrierState{0, 0}), cvar_(), num_threads_(num_threads) {}
  Barrier(const Barrier&) = delete;
  Barrier& operator=(const Barrier&) = delete;

  // Waits until `num_threads` threads (this one included) have called
  // `wait` in this round.
  QUON_EXPORT BarrierWaitResult wait() const;

 private:
  Mutex<BarrierState> lock_;
  Condvar cvar_;
  usize num_threads_;
};

}  // namespace quon::std::sync

namespace quon::core::fmt {
// Barrier { .. }
template <>
struct Debug<::quon::std::sync::Barrier> {
  static Result fmt(const ::quon::std::sync::Barrier&, Formatter& f) {
    return f.debug_struct("Barrier").finish_non_exhaustive();
  }
};
// BarrierWaitResult { is_leader: true }
template <>
struct Debug<::quon::std::sync::BarrierWaitResult> {
  static Result fmt(const ::quon::std::sync::BarrierWaitResult& r, Formatter& f) {
    return f.debug_struct_field1_finish("BarrierWaitResult", "is_leader", r.is_leader());
  }
};
}  // namespace quon::core::fmt
