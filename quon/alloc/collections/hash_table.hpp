// `RawTable<T>`: the open-addressing table under `HashMap` and `HashSet`.
// This project's own design, in the family of the fastest C++ tables: one
// block holds a control byte per slot and the slots themselves; a lookup
// hashes once, starts at `hash & mask` and compares 16 control bytes at a
// time (SSE2) against the hash's top 7 bits, touching a slot only when they
// match, until a group holds an EMPTY byte. Groups are visited in
// triangular steps, which reach every group of a power-of-two table.
//
// The table knows neither keys nor hashing: callers pass the hash and an
// equality test, and a hasher for when it grows. Removal leaves DELETED
// where a probe may have passed, EMPTY where none can. Growth moves every
// element into a new block, of the same size when tombstones took the
// room. A hasher that panics while the table grows leaves it holding what
// was already moved; the rest is destroyed, each element once.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "quon/alloc/alloc.hpp"
#include "quon/alloc/collections/hash_table/group.hpp"
#include "quon/alloc/collections/try_reserve_error.hpp"
#include "quon/alloc/raw_vec.hpp"
#include "quon/config.hpp"
#include "quon/core/construct_at.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"

namespace quon::alloc::collections::hash_table {

// What a table of no slots reads: one group of EMPTY bytes, so lookups in
// a new table need no check and no allocation.
alignas(GROUP_WIDTH) inline constexpr u8 EMPTY_GROUP[GROUP_WIDTH] = {
    EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY,
    EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY};

// How many elements fit before the table must grow: 7/8 of the slots, or
// all but one in tables of fewer than 8.
constexpr usize bucket_mask_to_capacity(usize mask) { return mask < 8 ? mask : (mask + 1) / 8 * 7; }

// The number of slots (a power of two, at least 4) for `cap` elements;
// None when it would overflow.
constexpr Option<usize> capacity_to_buckets(usize cap) {
  if (cap < 8) return Some(cap < 4 ? usize{4} : usize{8});
  if (cap > (usize{1} << 60)) return None;
  usize adjusted = cap * 8 / 7;
  usize buckets = 1;
  while (buckets < adjusted) buckets <<= 1;
  return Some(buckets);
}

// Where the slots start in a block of `buckets` and how big it is.
struct TableLayout {
  usize slots_offset;
  core::alloc::Layout layout;
};
constexpr Option<TableLayout> table_layout(usize buckets, usize size, usize align) {
  usize block_align = align > GROUP_WIDTH ? align : GROUP_WIDTH;
  usize ctrl_len = buckets + GROUP_WIDTH;
  usize offset = (ctrl_len + align - 1) & ~(align - 1);
  if (size != 0 && buckets > (ISIZE_MAX - offset) / size) return None;
  usize total = offset + buckets * size;
  if (total > ISIZE_MAX - (block_align - 1)) return None;
  return Some(
      TableLayout{offset, core::alloc::Layout::from_size_align_unchecked(total, block_align)});
}

template <class T>
class RawTable {
 public:
  constexpr RawTable()
      : ctrl_(const_cast<u8*>(EMPTY_GROUP)),
        slots_(reinterpret_cast<T*>(alignof(T))),
        bucket_mask_(0),
        growth_left_(0),
        items_(0) {}

  static Result<RawTable, TryReserveError> try_with_capacity(usize cap) {
    if (cap == 0) return Ok(RawTable());
    Option<usize> buckets = capacity_to_buckets(cap);
    if (buckets.is_none()) return Err(TryReserveError(TryReserveErrorKind::capacity_overflow()));
    return allocate(buckets.unwrap_unchecked());
  }
  static RawTable with_capacity(usize cap) { return unwrap_reserve(try_with_capacity(cap)); }

  RawTable(RawTable&& other) : RawTable() { swap(other); }
  RawTable& operator=(RawTable&& other) {
    RawTable taken(::std::move(other));
    swap(taken);
    return *this;
  }
  RawTable(const RawTable&) = delete;
  RawTable& operator=(const RawTable&) = delete;
  ~RawTable() {
    drop_elements();
    free_block();
  }

  usize len() const { return items_; }
  usize capacity() const { return items_ + growth_left_; }
  usize buckets() const { return is_singleton() ? 0 : bucket_mask_ + 1; }

  T& at(usize index) const { return slots_[index]; }

  // The slot of an element with `hash` for which `eq(element)` holds.
  template <class Eq>
  QUON_INLINE Option<usize> find(u64 hash, Eq&& eq) const {
    u8 tag = h2(hash);
    usize pos = hash & bucket_mask_;
    usize stride = 0;
    while (true) {
      Group group = Group::load(ctrl_ + pos);
      for (BitMask m = group.match_byte(tag); m.any(); m = m.remove_lowest()) {
        usize index = (pos + m.lowest()) & bucket_mask_;
        if (QUON_LIKELY(eq(const_cast<const T&>(slots_[index])))) return Some(index);
      }
      if (QUON_LIKELY(group.match_empty().any())) return None;
      stride += GROUP_WIDTH;
      pos = (pos + stride) & bucket_mask_;
    }
  }

  // The slot of the matching element (`found`), or the slot where a new
  // one goes, with room reserved for it. `hasher(element)` rehashes when
  // the table grows.
  struct Probe {
    usize index;
    bool found;
  };
  template <class Eq, class H>
  QUON_INLINE Probe find_or_prepare_insert(u64 hash, Eq&& eq, H&& hasher) {
    Option<usize> hit = find(hash, eq);
    if (hit.is_some()) return Probe{hit.unwrap_unchecked(), true};
    usize index = find_insert_slot(hash);
    // A DELETED slot is reused for free; an EMPTY one uses up room.
    if (QUON_UNLIKELY(growth_left_ == 0 && ctrl_[index] == EMPTY)) {
      reserve(1, hasher);
      index = find_insert_slot(hash);
    }
    return Probe{index, false};
  }

  // Builds an element in the slot `find_or_prepare_insert` gave.
  template <class... A>
  QUON_INLINE T& insert_at(usize index, u64 hash, A&&... args) {
    ::std::construct_at(slots_ + index, ::std::forward<A>(args)...);
    growth_left_ -= ctrl_[index] == EMPTY;
    set_ctrl(index, h2(hash));
    ++items_;
    return slots_[index];
  }

  // Inserts an element known to be absent.
  template <class H>
  T& insert(u64 hash, T value, H&& hasher) {
    usize index = find_insert_slot(hash);
    if (QUON_UNLIKELY(growth_left_ == 0 && ctrl_[index] == EMPTY)) {
      reserve(1, hasher);
      index = find_insert_slot(hash);
    }
    return insert_at(index, hash, ::std::move(value));
  }

  // Moves the element out of its slot and frees the slot.
  T take(usize index) {
    T value(::std::move(slots_[index]));
    erase(index);
    return value;
  }
  // Destroys the element and frees the slot.
  void erase(usize index) {
    ::std::destroy_at(slots_ + index);
    erase_ctrl(index);
  }

  template <class H>
  Result<void, TryReserveError> try_reserve(usize additional, H&& hasher) {
    if (QUON_LIKELY(additional <= growth_left_)) return Ok();
    return reserve_rehash(additional, hasher);
  }
  template <class H>
  void reserve(usize additional, H&& hasher) {
    if (QUON_UNLIKELY(additional > growth_left_))
      unwrap_reserve(reserve_rehash(additional, hasher));
  }
  // Down to the smallest table that holds `min_cap` and every element.
  template <class H>
  void shrink_to(usize min_cap, H&& hasher) {
    usize cap = min_cap > items_ ? min_cap : items_;
    if (cap == 0) {
      RawTable empty;
      swap(empty);
      return;
    }
    Option<usize> buckets = capacity_to_buckets(cap);
    if (buckets.is_some() && buckets.unwrap_unchecked() < this->buckets())
      unwrap_reserve(resize(cap, hasher));
  }

  // Removes every element, keeping the block.
  void clear() {
    drop_elements();
    if (!is_singleton()) ::std::memset(ctrl_, EMPTY, bucket_mask_ + 1 + GROUP_WIDTH);
    items_ = 0;
    growth_left_ = bucket_mask_to_capacity(bucket_mask_);
  }

  // Keeps the elements for which `keep(element)` holds.
  template <class F>
  void retain(F&& keep) {
    Iter it = iter();
    for (Option<usize> i = it.next(); i.is_some(); i = it.next()) {
      usize index = i.unwrap_unchecked();
      if (!keep(slots_[index])) erase(index);
    }
  }

  // A copy, slot for slot; `copy(element)` makes each new element.
  template <class C>
  RawTable clone_with(C&& copy) const {
    if (is_singleton()) return RawTable();
    RawTable out = unwrap_reserve(allocate(bucket_mask_ + 1));
    // Only what is built is marked full, so a copy that panics leaves
    // `out` able to destroy exactly those.
    Iter it = iter();
    for (Option<usize> i = it.next(); i.is_some(); i = it.next()) {
      usize index = i.unwrap_unchecked();
      ::std::construct_at(out.slots_ + index, copy(const_cast<const T&>(slots_[index])));
      out.set_ctrl(index, ctrl_[index]);
      ++out.items_;
    }
    // Tombstones too: a probe must still pass where it passed before.
    ::std::memcpy(out.ctrl_, ctrl_, bucket_mask_ + 1 + GROUP_WIDTH);
    out.growth_left_ = growth_left_;
    return out;
  }

  // The full slots, in table order: indices for `at`.
  class Iter {
   public:
    QUON_INLINE Option<usize> next() {
      if (items_left_ == 0) return None;
      while (!current_.any()) {
        group_ += GROUP_WIDTH;
        base_ += GROUP_WIDTH;
        current_ = Group::load(group_).match_full();
      }
      usize index = base_ + current_.lowest();
      current_ = current_.remove_lowest();
      --items_left_;
      return Some(index);
    }
    usize len() const { return items_left_; }

   private:
    friend class RawTable;
    Iter(const u8* ctrl, usize items)
        : group_(ctrl), base_(0), current_(Group::load(ctrl).match_full()), items_left_(items) {}
    const u8* group_;
    usize base_;
    BitMask current_;
    usize items_left_;
  };
  Iter iter() const { return Iter(ctrl_, items_); }

  void swap(RawTable& other) {
    ::std::swap(ctrl_, other.ctrl_);
    ::std::swap(slots_, other.slots_);
    ::std::swap(bucket_mask_, other.bucket_mask_);
    ::std::swap(growth_left_, other.growth_left_);
    ::std::swap(items_, other.items_);
  }

 private:
  bool is_singleton() const { return bucket_mask_ == 0; }

  static Result<RawTable, TryReserveError> allocate(usize buckets) {
    Option<TableLayout> layout = table_layout(buckets, sizeof(T), alignof(T));
    if (layout.is_none()) return Err(TryReserveError(TryReserveErrorKind::capacity_overflow()));
    TableLayout l = layout.unwrap_unchecked();
    u8* block = alloc::alloc(l.layout);
    if (block == nullptr) return Err(TryReserveError(TryReserveErrorKind::alloc_error(l.layout)));
    ::std::memset(block, EMPTY, buckets + GROUP_WIDTH);
    RawTable t;
    t.ctrl_ = block;
    t.slots_ = reinterpret_cast<T*>(block + l.slots_offset);
    t.bucket_mask_ = buckets - 1;
    t.growth_left_ = bucket_mask_to_capacity(buckets - 1);
    return Ok(::std::move(t));
  }

  template <class R>
  static auto unwrap_reserve(Result<R, TryReserveError> r) {
    if (QUON_UNLIKELY(r.is_err()))
      raw_vec::handle_reserve_error(::std::move(r).unwrap_err_unchecked());
    if constexpr (!::std::is_void_v<R>) return ::std::move(r).unwrap_unchecked();
  }

  void free_block() {
    if (is_singleton()) return;
    TableLayout l = table_layout(bucket_mask_ + 1, sizeof(T), alignof(T)).unwrap_unchecked();
    alloc::dealloc(ctrl_, l.layout);
  }

  void drop_elements() {
    if constexpr (!::std::is_trivially_destructible_v<T>) {
      Iter it = iter();
      for (Option<usize> i = it.next(); i.is_some(); i = it.next())
        ::std::destroy_at(slots_ + i.unwrap_unchecked());
    }
  }

  // The first EMPTY or DELETED slot on `hash`'s probe sequence.
  QUON_INLINE usize find_insert_slot(u64 hash) const {
    usize pos = hash & bucket_mask_;
    usize stride = 0;
    while (true) {
      BitMask m = Group::load(ctrl_ + pos).match_empty_or_deleted();
      if (QUON_LIKELY(m.any())) {
        usize index = (pos + m.lowest()) & bucket_mask_;
        // In a table smaller than a group, the match may be one of the
        // EMPTY bytes past its end, standing for a full slot: the real
        // free slot is then in the first group.
        if (QUON_UNLIKELY(is_full(ctrl_[index])))
          index = Group::load(ctrl_).match_empty_or_deleted().lowest();
        return index;
      }
      stride += GROUP_WIDTH;
      pos = (pos + stride) & bucket_mask_;
    }
  }

  // Sets a control byte and its mirror past the end, which lets a group
  // read at any position wrap around.
  QUON_INLINE void set_ctrl(usize index, u8 ctrl) {
    ctrl_[index] = ctrl;
    ctrl_[((index - GROUP_WIDTH) & bucket_mask_) + GROUP_WIDTH] = ctrl;
  }

  // EMPTY when no group-wide window around the slot is without an EMPTY
  // byte (so no probe ever went past it), DELETED otherwise.
  void erase_ctrl(usize index) {
    usize before = (index - GROUP_WIDTH) & bucket_mask_;
    BitMask empty_before = Group::load(ctrl_ + before).match_empty();
    BitMask empty_after = Group::load(ctrl_ + index).match_empty();
    if (empty_before.leading_zeros() + empty_after.trailing_zeros() >= GROUP_WIDTH) {
      set_ctrl(index, DELETED);
    } else {
      set_ctrl(index, EMPTY);
      ++growth_left_;
    }
    --items_;
  }

  template <class H>
  QUON_NOINLINE Result<void, TryReserveError> reserve_rehash(usize additional, H& hasher) {
    if (additional > ~usize{0} - items_)
      return Err(TryReserveError(TryReserveErrorKind::capacity_overflow()));
    usize needed = items_ + additional;
    usize full_capacity = bucket_mask_to_capacity(bucket_mask_);
    // Mostly tombstones: clean up at the same size rather than grow.
    if (needed <= full_capacity / 2) return resize(full_capacity, hasher);
    return resize(needed > full_capacity + 1 ? needed : full_capacity + 1, hasher);
  }

  template <class H>
  Result<void, TryReserveError> resize(usize capacity, H& hasher) {
    Result<RawTable, TryReserveError> fresh = try_with_capacity(capacity);
    if (fresh.is_err()) return Err(::std::move(fresh).unwrap_err_unchecked());
    // `old` destroys whatever it still holds, should a hash panic.
    RawTable old = ::std::exchange(*this, ::std::move(fresh).unwrap_unchecked());
    Iter it = old.iter();
    for (Option<usize> i = it.next(); i.is_some(); i = it.next()) {
      usize from = i.unwrap_unchecked();
      T& item = old.slots_[from];
      u64 hash = hasher(const_cast<const T&>(item));
      usize to = find_insert_slot(hash);
      ::std::construct_at(slots_ + to, ::std::move(item));
      ::std::destroy_at(&item);
      old.set_ctrl(from, EMPTY);
      --old.items_;
      set_ctrl(to, h2(hash));
      ++items_;
      --growth_left_;
    }
    return Ok();
  }

  u8* ctrl_;           // bucket_mask_ + 1 + GROUP_WIDTH control bytes
  T* slots_;           // bucket_mask_ + 1 slots
  usize bucket_mask_;  // slots - 1; 0 for the table of no slots
  usize growth_left_;  // insertions into EMPTY slots before growing
  usize items_;
};

}  // namespace quon::alloc::collections::hash_table
