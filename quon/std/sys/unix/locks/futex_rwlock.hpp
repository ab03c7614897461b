// The system reader-writer lock under `std::sync::RwLock`: one futex word
// counting readers, with bits for sleeping readers and writers, and a second
// word that writers sleep on. Valid as an all-zero constant, it allocates
// nothing, and an uncontended read or write lock and unlock is one atomic each.
//
//     constinit locks::RwLock l;
//     l.read();  l.read();  l.read_unlock();  l.read_unlock();
//     l.write(); l.write_unlock();
//
// Writers are preferred: once a writer waits, new readers wait until every
// waiting writer has had the lock, so readers cannot starve a writer. A
// thread that already holds a read lock may read again past a waiting
// writer, since otherwise it would wait for a writer that waits for it. A
// thread that asks for the write lock while it holds the lock in either
// mode, or for a read lock while it holds the write lock, panics (a write
// under a read is noticed for the first eight read locks a thread holds at
// once). Each lock must be released by the thread that took it.
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::locks {

class RwLock;

// The read locks the calling thread holds, oldest first, so that a write
// asked for under one's own read lock panics instead of waiting forever, and
// a second read of a lock passes a waiting writer. Read locks beyond the
// capacity are only counted. Its address identifies the thread to the locks.
struct HeldReads {
  static constexpr u32 CAPACITY = 8;
  const RwLock* locks[CAPACITY];
  u32 len;
  u32 untracked;

  QUON_INLINE void add(const RwLock* l) {
    if (QUON_LIKELY(len < CAPACITY))
      locks[len++] = l;
    else
      ++untracked;
  }
  // Read locks are mostly released newest first.
  QUON_INLINE void remove(const RwLock* l) {
    if (QUON_LIKELY(len > 0 && locks[len - 1] == l))
      --len;
    else
      remove_slow(l);
  }
  QUON_EXPORT void remove_slow(const RwLock* l);
  // Removes every entry of `l`.
  QUON_EXPORT void forget(const RwLock* l);
  // Whether this thread holds a read lock of `l` for certain.
  QUON_EXPORT bool holds(const RwLock* l) const;
  // Whether it may: beyond the capacity, locks are not known by name.
  bool may_hold(const RwLock* l) const { return untracked > 0 || holds(l); }
};

// Initial-exec: the library is loaded at start-up, and programs reach this
// without a call.
extern QUON_EXPORT constinit thread_local HeldReads HELD_READS [[gnu::tls_model("initial-exec")]];

class RwLock {
 public:
  constexpr RwLock() = default;
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;
  // A read lock left held (its guard leaked) is forgotten by this thread, so
  // that a new lock at the same address is not taken for it.
  ~RwLock() {
    u32 s = state_.load(::std::memory_order_relaxed);
    if (QUON_UNLIKELY(!is_unlocked(s) && !is_write_locked(s))) HELD_READS.forget(this);
  }

  // Panics: "rwlock read lock would result in deadlock" when this thread
  // holds the write lock; "rwlock maximum reader count exceeded".
  void read() const {
    u32 s = state_.load(::std::memory_order_relaxed);
    if (!QUON_LIKELY(is_read_lockable(s) &&
                     state_.compare_exchange_weak(s, s + READ_LOCKED, ::std::memory_order_acquire,
                                                  ::std::memory_order_relaxed)))
      read_contended();
    HELD_READS.add(this);
  }
  // False when a writer holds the lock or waits for it (unless this thread
  // holds a read lock already), or the reader count is at its limit.
  QUON_EXPORT bool try_read() const;
  // The calling thread must hold a read lock.
  void read_unlock() const {
    HELD_READS.remove(this);
    // Sequentially consistent, as the unlock below (the same instruction on
    // x86-64): the wake-up's count of waiting writers must not miss one.
    u32 s = state_.fetch_sub(READ_LOCKED, ::std::memory_order_seq_cst) - READ_LOCKED;
    // The last reader out hands over to whoever waits.
    if (QUON_UNLIKELY(is_unlocked(s) && s != 0)) wake_writer_or_readers(s);
  }

  // Panics: "rwlock write lock would result in deadlock" when this thread
  // holds the lock in either mode.
  void write() const {
    u32 unlocked = 0;
    if (!QUON_LIKELY(state_.compare_exchange_weak(
            unlocked, WRITE_LOCKED, ::std::memory_order_acquire, ::std::memory_order_relaxed)))
      write_contended();
    writer_.store(me(), ::std::memory_order_relaxed);
  }
  // False when the lock is held in either mode.
  QUON_EXPORT bool try_write() const;
  // The calling thread must hold the write lock.
  void write_unlock() const {
    writer_.store(0, ::std::memory_order_relaxed);
    u32 s = state_.fetch_sub(WRITE_LOCKED, ::std::memory_order_seq_cst) - WRITE_LOCKED;
    // What is left are the waiting bits.
    if (QUON_UNLIKELY(s != 0)) wake_writer_or_readers(s);
  }

 private:
  friend struct RwLockState;  // tests put a lock into states too costly to reach

  // Bits 0 to 29 count the readers; all of them set means write-locked.
  static constexpr u32 MASK = (u32(1) << 30) - 1;
  static constexpr u32 READ_LOCKED = 1;
  static constexpr u32 WRITE_LOCKED = MASK;
  static constexpr u32 MAX_READERS = MASK - 1;
  static constexpr u32 READERS_WAITING = u32(1) << 30;
  static constexpr u32 WRITERS_WAITING = u32(1) << 31;

  static constexpr bool is_unlocked(u32 s) { return (s & MASK) == 0; }
  static constexpr bool is_write_locked(u32 s) { return (s & MASK) == WRITE_LOCKED; }
  static constexpr bool has_readers_waiting(u32 s) { return (s & READERS_WAITING) != 0; }
  static constexpr bool has_writers_waiting(u32 s) { return (s & WRITERS_WAITING) != 0; }
  static constexpr bool has_waiters(u32 s) {
    return (s & (READERS_WAITING | WRITERS_WAITING)) != 0;
  }
  // Readable at once by a thread holding no read lock of it: no writer holds
  // it, none waits (writers go first), and the count has room.
  static constexpr bool is_read_lockable(u32 s) {
    return (s & MASK) < MAX_READERS && !has_waiters(s);
  }
  // The calling thread's identity for `writer_`; never 0.
  static usize me() { return reinterpret_cast<usize>(&HELD_READS); }

  QUON_EXPORT void read_contended() const;
  QUON_EXPORT void write_contended() const;
  // `s`: the state just after an unlock that left the lock free with
  // threads waiting. Wakes one writer, or else every reader.
  QUON_EXPORT void wake_writer_or_readers(u32 s) const;
  // Whether this thread may take a read lock in state `s` now.
  bool may_read(u32 s) const;
  // Panics when this thread's own hold stands in the way in state `s`.
  void check_read_deadlock(u32 s) const;
  void check_write_deadlock(u32 s) const;

  mutable ::std::atomic<u32> state_{0};
  // Writers that found the lock taken and have not had it since. The
  // writers' bit stays set until the last of them has had it, so that no
  // reader slips in while one is being woken.
  mutable ::std::atomic<u32> writers_waiting_{0};
  // Bumped for every writer woken, so that one about to sleep does not.
  mutable ::std::atomic<u32> writer_notify_{0};
  // The writer's `me()` while it holds the lock, else 0. Relaxed: only the
  // writer can ever see its own identity here.
  mutable ::std::atomic<usize> writer_{0};
};

}  // namespace quon::std::sys::unix::locks

#pragma pop_macro("unix")
