// The unbounded flavour: a linked list of blocks of `BLOCK_CAP` slots.
// Senders claim slots by moving the tail index, receivers by moving the
// head index; the sender of a block's last slot links the next block, and
// the reader of a block's last slot (or the last straggling reader) frees it.
//
// Indices count up by `1 << SHIFT`; each block spans `LAP` of them, the last
// a hop that never holds a message. Bit 0 is `MARK_BIT`: in the tail,
// disconnected; in the head, the head block is not the last block.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "quon/alloc/alloc.hpp"
#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/std/sync/mpmc/context.hpp"
#include "quon/std/sync/mpmc/error.hpp"
#include "quon/std/sync/mpmc/select.hpp"
#include "quon/std/sync/mpmc/utils.hpp"
#include "quon/std/sync/mpmc/waker.hpp"
#include "quon/std/time.hpp"

namespace quon::std::sync::mpmc::list {

// Slot states.
inline constexpr usize WRITE = 1;
inline constexpr usize READ = 2;
inline constexpr usize DESTROY = 4;

inline constexpr usize LAP = 32;
inline constexpr usize BLOCK_CAP = LAP - 1;
inline constexpr usize SHIFT = 1;
inline constexpr usize MARK_BIT = 1;

template <class T>
struct Slot {
  utils::Uninit<T> msg;
  ::std::atomic<usize> state{0};

  // Waits for the sender that claimed this slot to finish writing.
  void wait_write() const {
    Backoff backoff;
    while ((state.load(::std::memory_order_acquire) & WRITE) == 0) backoff.spin_heavy();
  }
};

template <class T>
struct Block {
  ::std::atomic<Block*> next{nullptr};
  Slot<T> slots[BLOCK_CAP];

  static Block* make() {
    constexpr auto layout = core::alloc::Layout::of<Block>();
    void* p = ::quon::alloc::alloc::alloc(layout);
    if (p == nullptr) ::quon::alloc::alloc::handle_alloc_error(layout);
    return ::new (p) Block;
  }
  static void free(Block* block) {
    block->~Block();
    ::quon::alloc::alloc::dealloc(block, core::alloc::Layout::of<Block>());
  }

  // Waits for the sender of this block's last slot to link the next block.
  Block* wait_next() const {
    Backoff backoff;
    for (;;) {
      Block* n = next.load(::std::memory_order_acquire);
      if (n != nullptr) return n;
      backoff.spin_heavy();
    }
  }

  // Frees `block` once slots `start` .. BLOCK_CAP - 2 are read. A slot whose
  // reader is still busy is marked `DESTROY`, and that reader carries on.
  // The last slot needs no mark: its reader is the one who started.
  static void destroy(Block* block, usize start) {
    for (usize i = start; i < BLOCK_CAP - 1; ++i) {
      Slot<T>& slot = block->slots[i];
      if ((slot.state.load(::std::memory_order_acquire) & READ) == 0 &&
          (slot.state.fetch_or(DESTROY, ::std::memory_order_acq_rel) & READ) == 0)
        return;
    }
    free(block);
  }
};

struct Position {
  ::std::atomic<usize> index{0};
  ::std::atomic<void*> block{nullptr};
};

template <class T>
class Channel {
  static_assert(::std::is_nothrow_move_constructible_v<T>,
                "a channel's message must move without throwing: a slot reserved for it would "
                "never be published");
  using Block = list::Block<T>;

 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // The messages still queued go with the channel, and so do the blocks.
  ~Channel() {
    usize head = head_.value.index.load(::std::memory_order_relaxed) & ~MARK_BIT;
    usize tail = tail_.value.index.load(::std::memory_order_relaxed) & ~MARK_BIT;
    Block* block = head_block();
    for (; head != tail; head += 1 << SHIFT) {
      usize offset = (head >> SHIFT) % LAP;
      if (offset < BLOCK_CAP) {
        block->slots[offset].msg.drop();
      } else {
        Block* next = block->next.load(::std::memory_order_relaxed);
        Block::free(block);
        block = next;
      }
    }
    if (block != nullptr) Block::free(block);
  }

  // Never waits: the channel has no bound.
  Result<void, TrySendError<T>> try_send(T msg) {
    return send(::std::move(msg), None).map_err([](SendTimeoutError<T> e) {
      return TrySendError<T>(TrySendError<T>::Disconnected, ::std::move(e).into_inner());
    });
  }
  Result<void, SendTimeoutError<T>> send(T msg, Option<time::Instant>) {
    Token token;
    start_send(token);
    if (token.list.block == nullptr)
      return Err(SendTimeoutError<T>(SendTimeoutError<T>::Disconnected, ::std::move(msg)));
    write(token, ::std::move(msg));
    return Ok();
  }

  Result<T, TryRecvError> try_recv() {
    Token token;
    if (!start_recv(token)) return Err(TryRecvError::Empty);
    if (token.list.block == nullptr) return Err(TryRecvError::Disconnected);
    return Ok(read(token));
  }

  // Waits while the channel is empty, until `deadline` if there is one.
  Result<T, RecvTimeoutError> recv(Option<time::Instant> deadline) {
    Token token;
    // A message may have arrived, or the senders gone, since the last try.
    if (!waker::start_blocking<&Backoff::spin_heavy>(
            receivers_, token, deadline, [&] { return start_recv(token); },
            [&] { return !is_empty() || is_disconnected(); }))
      return Err(RecvTimeoutError::Timeout);
    if (token.list.block == nullptr) return Err(RecvTimeoutError::Disconnected);
    return Ok(read(token));
  }

  usize len() const {
    for (;;) {
      usize tail = tail_.value.index.load(::std::memory_order_seq_cst);
      usize head = head_.value.index.load(::std::memory_order_seq_cst);
      if (tail_.value.index.load(::std::memory_order_seq_cst) != tail) continue;
      tail &= ~((usize{1} << SHIFT) - 1);
      head &= ~((usize{1} << SHIFT) - 1);
      // An index on a hop counts as the next block's first.
      if (((tail >> SHIFT) & (LAP - 1)) == LAP - 1) tail += 1 << SHIFT;
      if (((head >> SHIFT) & (LAP - 1)) == LAP - 1) head += 1 << SHIFT;
      // Rotate both so that head falls into the first block.
      usize lap = (head >> SHIFT) / LAP;
      tail -= (lap * LAP) << SHIFT;
      head -= (lap * LAP) << SHIFT;
      tail >>= SHIFT;
      head >>= SHIFT;
      // Minus the hops between them.
      return tail - head - tail / LAP;
    }
  }
  Option<usize> capacity() const { return None; }
  bool is_empty() const {
    usize head = head_.value.index.load(::std::memory_order_seq_cst);
    usize tail = tail_.value.index.load(::std::memory_order_seq_cst);
    return head >> SHIFT == tail >> SHIFT;
  }
  bool is_full() const { return false; }
  bool is_disconnected() const {
    return (tail_.value.index.load(::std::memory_order_seq_cst) & MARK_BIT) != 0;
  }

  // The last sender left: wakes the blocked receivers. True for the call
  // that marked the channel.
  bool disconnect_senders() {
    usize tail = tail_.value.index.fetch_or(MARK_BIT, ::std::memory_order_seq_cst);
    if ((tail & MARK_BIT) != 0) return false;
    receivers_.disconnect();
    return true;
  }
  // The last receiver left: nobody will read the queued messages, so they
  // go now. True for the call that marked the channel.
  bool disconnect_receivers() {
    usize tail = tail_.value.index.fetch_or(MARK_BIT, ::std::memory_order_seq_cst);
    if ((tail & MARK_BIT) != 0) return false;
    discard_all_messages();
    return true;
  }

 private:
  Block* head_block() const {
    return static_cast<Block*>(head_.value.block.load(::std::memory_order_acquire));
  }

  // Claims the next slot (a null block in the token: disconnected).
  void start_send(Token& token) {
    Backoff backoff;
    usize tail = tail_.value.index.load(::std::memory_order_acquire);
    auto* block = static_cast<Block*>(tail_.value.block.load(::std::memory_order_acquire));
    // Made ahead of need, so that other senders wait on the hop as briefly
    // as possible; freed if unused.
    struct Spare {
      Block* block = nullptr;
      ~Spare() {
        if (block != nullptr) Block::free(block);
      }
    } spare;
    auto reload = [&] {
      tail = tail_.value.index.load(::std::memory_order_acquire);
      block = static_cast<Block*>(tail_.value.block.load(::std::memory_order_acquire));
    };
    for (;;) {
      if ((tail & MARK_BIT) != 0) {
        token.list = {};
        return;
      }
      usize offset = (tail >> SHIFT) % LAP;
      if (offset == BLOCK_CAP) {
        // Another sender is linking the next block.
        backoff.spin_heavy();
        reload();
        continue;
      }
      if (offset + 1 == BLOCK_CAP && spare.block == nullptr) spare.block = Block::make();
      if (block == nullptr) {
        // The first message: install the first block.
        Block* first = Block::make();
        void* expected = nullptr;
        if (tail_.value.block.compare_exchange_strong(expected, first, ::std::memory_order_release,
                                                      ::std::memory_order_relaxed)) {
          head_.value.block.store(first, ::std::memory_order_release);
          block = first;
        } else {
          if (spare.block == nullptr)
            spare.block = first;
          else
            Block::free(first);
          reload();
          continue;
        }
      }
      usize new_tail = tail + (1 << SHIFT);
      if (tail_.value.index.compare_exchange_weak(tail, new_tail, ::std::memory_order_seq_cst,
                                                  ::std::memory_order_acquire)) {
        if (offset + 1 == BLOCK_CAP) {
          Block* next = ::std::exchange(spare.block, nullptr);
          tail_.value.block.store(next, ::std::memory_order_release);
          tail_.value.index.fetch_add(1 << SHIFT, ::std::memory_order_release);
          block->next.store(next, ::std::memory_order_release);
        }
        token.list.block = reinterpret_cast<const u8*>(block);
        token.list.offset = offset;
        return;
      }
      backoff.spin_light();
      reload();
    }
  }

  void write(Token& token, T&& msg) {
    auto* block = reinterpret_cast<Block*>(const_cast<u8*>(token.list.block));
    Slot<T>& slot = block->slots[token.list.offset];
    slot.msg.write(::std::move(msg));
    slot.state.fetch_or(WRITE, ::std::memory_order_release);
    receivers_.notify();
  }

  // Claims the next message (a null block in the token: disconnected and
  // empty); false when the channel is empty.
  bool start_recv(Token& token) {
    Backoff backoff;
    usize head = head_.value.index.load(::std::memory_order_acquire);
    Block* block = head_block();
    auto reload = [&] {
      head = head_.value.index.load(::std::memory_order_acquire);
      block = head_block();
    };
    for (;;) {
      usize offset = (head >> SHIFT) % LAP;
      if (offset == BLOCK_CAP) {
        // Another receiver is moving the head to the next block.
        backoff.spin_heavy();
        reload();
        continue;
      }
      usize new_head = head + (1 << SHIFT);
      if ((new_head & MARK_BIT) == 0) {
        // The head block may be the last: look at the tail.
        utils::full_fence();
        usize tail = tail_.value.index.load(::std::memory_order_relaxed);
        if (head >> SHIFT == tail >> SHIFT) {
          if ((tail & MARK_BIT) == 0) return false;
          token.list = {};
          return true;
        }
        if ((head >> SHIFT) / LAP != (tail >> SHIFT) / LAP) new_head |= MARK_BIT;
      }
      if (block == nullptr) {
        // The first message's sender is still installing the first block.
        backoff.spin_heavy();
        reload();
        continue;
      }
      if (head_.value.index.compare_exchange_weak(head, new_head, ::std::memory_order_seq_cst,
                                                  ::std::memory_order_acquire)) {
        if (offset + 1 == BLOCK_CAP) {
          Block* next = block->wait_next();
          usize next_index = (new_head & ~MARK_BIT) + (1 << SHIFT);
          if (next->next.load(::std::memory_order_relaxed) != nullptr) next_index |= MARK_BIT;
          head_.value.block.store(next, ::std::memory_order_release);
          head_.value.index.store(next_index, ::std::memory_order_release);
        }
        token.list.block = reinterpret_cast<const u8*>(block);
        token.list.offset = offset;
        return true;
      }
      backoff.spin_light();
      reload();
    }
  }

  T read(Token& token) {
    auto* block = reinterpret_cast<Block*>(const_cast<u8*>(token.list.block));
    usize offset = token.list.offset;
    Slot<T>& slot = block->slots[offset];
    slot.wait_write();
    T msg = slot.msg.read();
    // The block's last reader frees it: the reader of its last slot, or a
    // slower reader of an earlier slot that the destruction waited for.
    if (offset + 1 == BLOCK_CAP)
      Block::destroy(block, 0);
    else if ((slot.state.fetch_or(READ, ::std::memory_order_acq_rel) & DESTROY) != 0)
      Block::destroy(block, offset + 1);
    return msg;
  }

  // Drops every queued message and frees the blocks, after the last
  // receiver marked the tail.
  void discard_all_messages() {
    Backoff backoff;
    usize tail = tail_.value.index.load(::std::memory_order_acquire);
    // A sender on the hop still links the next block; its messages must be
    // found there.
    while ((tail >> SHIFT) % LAP == BLOCK_CAP) {
      backoff.spin_heavy();
      tail = tail_.value.index.load(::std::memory_order_acquire);
    }
    usize head = head_.value.index.load(::std::memory_order_acquire);
    // Taken by exchange: a first sender may still be about to store its
    // block here, and the channel's destructor frees what comes late.
    auto take_head_block = [&] {
      return static_cast<Block*>(head_.value.block.exchange(nullptr, ::std::memory_order_acq_rel));
    };
    Block* block = take_head_block();
    // Messages exist, so the first block does, or is just being installed.
    if (head >> SHIFT != tail >> SHIFT) {
      while (block == nullptr) {
        backoff.spin_heavy();
        block = take_head_block();
      }
    }
    for (; head >> SHIFT != tail >> SHIFT; head += 1 << SHIFT) {
      usize offset = (head >> SHIFT) % LAP;
      if (offset < BLOCK_CAP) {
        Slot<T>& slot = block->slots[offset];
        slot.wait_write();
        slot.msg.drop();
      } else {
        Block* next = block->wait_next();
        Block::free(block);
        block = next;
      }
    }
    if (block != nullptr) Block::free(block);
    head_.value.index.store(head & ~MARK_BIT, ::std::memory_order_release);
  }

  CachePadded<Position> head_;
  CachePadded<Position> tail_;
  SyncWaker receivers_;
};

}  // namespace quon::std::sync::mpmc::list
