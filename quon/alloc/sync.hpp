// `alloc::sync`: `Arc<T>`, one `T` on the heap shared by handles on any
// thread, freed with the last of them; and the block layout it uses.
//
//     Arc<String> shared = Arc<String>::make(String::from("config"));
//     Arc<String> other = shared.clone();   // same value, count 2
//     usize n = other->len();               // shared (const) access
//     struct Node { Node* next; u32 value; };
//     core::alloc::Layout block = sync::arcinner_layout_for_value_layout(core::alloc::Layout::of<Node>());
//
// Handles give shared (const) access, so `T` does its own locking; `get_mut`
// gives a unique handle's value for writing. A moved-from `Arc` holds nothing
// and may only be destroyed or assigned to.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "quon/alloc/alloc.hpp"
#include "quon/config.hpp"
#include "quon/core/alloc/layout.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"

namespace quon::alloc::sync {

// The layout of two atomic machine-word counters (strong, then weak)
// followed by a value of `value` layout, padded to its alignment.
// Panics: the size overflows ("called `Result::unwrap()` on an `Err` value: LayoutError").
QUON_EXPORT core::alloc::Layout arcinner_layout_for_value_layout(core::alloc::Layout value);

// More handles than a signed word counts: wrapping would free the value
// while handles remain, so the process aborts instead.
[[noreturn]] QUON_EXPORT void abort_on_count_overflow();

template <class T>
class Arc {
 public:
  // A new `T` built from `args`, with one handle. Allocation failure goes to
  // the allocation-error handler.
  template <class... A>
  static Arc make(A&&... args) {
    const core::alloc::Layout layout = block_layout();
    void* p = alloc::alloc(layout);
    if (p == nullptr) alloc::handle_alloc_error(layout);
    return Arc(::new (p) Block(::std::forward<A>(args)...));
  }

  Arc(Arc&& other) noexcept : block_(::std::exchange(other.block_, nullptr)) {}
  Arc& operator=(Arc&& other) {
    if (this != &other) {
      release();
      block_ = ::std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  Arc(const Arc&) = delete;
  Arc& operator=(const Arc&) = delete;
  ~Arc() { release(); }

  // Another handle to the same value.
  Arc clone() const {
    // Relaxed: a new handle is made from an existing one, which keeps the
    // value alive meanwhile.
    if (QUON_UNLIKELY(block_->strong.fetch_add(1, ::std::memory_order_relaxed) > ISIZE_MAX))
      abort_on_count_overflow();
    return Arc(block_);
  }

  const T& operator*() const { return block_->value; }
  const T* operator->() const { return &block_->value; }

  // The value for writing when this is its only handle, else `None`.
  Option<T&> get_mut() {
    // Acquire: what other handles did before letting go happens before our writes.
    if (block_->strong.load(::std::memory_order_acquire) != 1) return None;
    return Option<T&>(block_->value);
  }

  // Whether both handles share one value.
  static bool ptr_eq(const Arc& a, const Arc& b) { return a.block_ == b.block_; }
  // The number of handles; another thread may change it at any time.
  usize strong_count() const { return block_->strong.load(::std::memory_order_relaxed); }

 private:
  struct Block {
    template <class... A>
    explicit Block(A&&... args) : value(::std::forward<A>(args)...) {}
    ::std::atomic<usize> strong{1};
    // The one weak reference that all strong handles hold together; there
    // are no weak handles, but the block keeps the shared layout.
    ::std::atomic<usize> weak{1};
    T value;
  };

  static core::alloc::Layout block_layout() {
    return arcinner_layout_for_value_layout(core::alloc::Layout::of<T>());
  }

  explicit Arc(Block* block) : block_(block) {}
  void release() {
    // Acquire-release: the last handle sees everything the others did with
    // the value (a release decrement and an acquire fence would do, but
    // ThreadSanitizer does not model fences; on x86-64 it is the same instruction).
    if (block_ != nullptr && block_->strong.fetch_sub(1, ::std::memory_order_acq_rel) == 1) {
      block_->~Block();
      alloc::dealloc(block_, block_layout());
    }
    block_ = nullptr;
  }

  Block* block_;  // null only once moved from
};

}  // namespace quon::alloc::sync

namespace quon {
using alloc::sync::Arc;
}

namespace quon::core::fmt {
// A shared value formats as the value itself.
template <class T>
  requires Implements<Display, T>
struct Display<::quon::alloc::sync::Arc<T>> {
  static Result fmt(const ::quon::alloc::sync::Arc<T>& a, Formatter& f) {
    return Display<T>::fmt(*a, f);
  }
};
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::alloc::sync::Arc<T>> {
  static Result fmt(const ::quon::alloc::sync::Arc<T>& a, Formatter& f) {
    return Debug<T>::fmt(*a, f);
  }
};
}  // namespace quon::core::fmt
