// Pieces every channel flavour uses: a value alone on its cache line, raw
// room for one message, and the bounded spinning that comes before blocking.
//
//     #include <atomic>
//     bool ready();  void block();
//     CachePadded<::std::atomic<usize>> head;     // no false sharing with tail
//     Backoff backoff;
//     while (!ready()) {
//       if (backoff.is_completed()) block(); else backoff.spin_light();
//     }
#pragma once

#include <new>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/construct_at.hpp"
#include "quon/core/primitive.hpp"

namespace quon::std::sync::mpmc::utils {

// 128 bytes: x86-64 prefetches cache lines in adjacent pairs, so two hot
// words 64 bytes apart still share traffic.
template <class T>
struct alignas(128) CachePadded {
  T value;
};

// A sequentially consistent fence, between a thread's own store and its
// later load of the other end. ThreadSanitizer does not model fences, and
// GCC warns at each one under it; nothing is published through these, so
// it misses no race by ignoring them.
QUON_INLINE void full_fence() {
#if defined(__SANITIZE_THREAD__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#endif
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
#if defined(__SANITIZE_THREAD__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

// Room for one message that the channel's own protocol says is present or
// absent; it never destroys what it holds by itself.
template <class T>
class Uninit {
 public:
  void write(T&& msg) { ::std::construct_at(get(), ::std::move(msg)); }
  // Moves the message out and leaves the room empty.
  T read() {
    T msg = ::std::move(*get());
    ::std::destroy_at(get());
    return msg;
  }
  void drop() { ::std::destroy_at(get()); }

 private:
  T* get() { return ::std::launder(reinterpret_cast<T*>(bytes_)); }
  alignas(T) unsigned char bytes_[sizeof(T)];
};

// Exponential spinning: each step spins longer, up to `SPIN_LIMIT` steps;
// past them the heavy form gives the processor away instead.
class Backoff {
 public:
  static constexpr u32 SPIN_LIMIT = 6;

  constexpr Backoff() = default;

  // Spins min(step, SPIN_LIMIT)² times, for a retry after a lost race.
  QUON_EXPORT void spin_light();
  // Spins step² times while within the limit, else yields the processor:
  // for waiting on another thread's progress.
  QUON_EXPORT void spin_heavy();
  // Spinning no longer pays: the caller should block.
  bool is_completed() const { return step_ > SPIN_LIMIT; }

 private:
  u32 step_ = 0;  // saturates just past the limit, so a long stall never wraps it
};

}  // namespace quon::std::sync::mpmc::utils

namespace quon::std::sync::mpmc {
using utils::Backoff;
using utils::CachePadded;
}  // namespace quon::std::sync::mpmc
