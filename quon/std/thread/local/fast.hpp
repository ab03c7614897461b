// The storage behind thread-local keys: one per thread, in static
// thread-local memory, constant-initialised and trivially destructible, so
// the C++ runtime registers nothing; values that need destroying are
// registered with `register_dtor` on first use.
//
// Programs declare keys with the macros of quon/std/thread/local.hpp rather
// than using these directly.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "quon/alloc/boxed.hpp"
#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"
#include "quon/std/panicking.hpp"
#include "quon/std/sys/unix/thread_local_dtor.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::thread::local::fast {

enum class DtorState : u8 { Unregistered = 0, Registered = 1, RunningOrHasRun = 2 };

inline constexpr Str THREAD_LOCAL_PANICKED_ON_DROP = "thread local panicked on drop";

// Runs `drop(value)` inside a catch boundary. A panic escaping a destructor
// there has nowhere to go: the process ends with "fatal runtime error: " and
// `fatal_message`. (A named constant as the default: Clang 16 does not
// evaluate a literal's checking constructor in a default argument.)
QUON_EXPORT void drop_or_abort(void* value, void (*drop)(void*),
                               Str fatal_message = THREAD_LOCAL_PANICKED_ON_DROP);

template <class T>
void drop_in_place(void* value) {
  static_cast<T*>(value)->~T();
}

// Raw room for one `T`, constant-initialised.
template <class T>
class Slot {
 public:
  T* get() { return ::std::launder(reinterpret_cast<T*>(bytes_)); }

 private:
  alignas(T) unsigned char bytes_[sizeof(T)] = {};
};

// A lazily initialised value: absent until first touched on a thread.
template <class T>
class Key {
 public:
  constexpr Key() = default;

  // This thread's value: created on first use from `*initial` when it holds
  // one (which is taken), else by `init()`. Null once destroyed.
  template <class Init>
  QUON_INLINE T* get(Option<T>* initial, Init& init) {
    if (QUON_LIKELY(present_)) return slot_.get();
    return try_initialize(initial, init);
  }

 private:
  template <class Init>
  QUON_NOINLINE T* try_initialize(Option<T>* initial, Init& init) {
    if constexpr (!::std::is_trivially_destructible_v<T>) {
      if (dtor_state_ == DtorState::RunningOrHasRun) return nullptr;
      if (dtor_state_ == DtorState::Unregistered) {
        sys::unix::thread_local_dtor::register_dtor(this, &destroy_value);
        dtor_state_ = DtorState::Registered;
      }
    }
    if (initializing_) return reentered(initial, init);
    // Built in place: no temporary whose destructor would run. An
    // initializer that panics leaves the key uninitialised, to be tried
    // again on the next access; what a re-entry made meanwhile goes.
    initializing_ = true;
    panicking::on_unwind(
        [&] {
          if (initial != nullptr && initial->is_some())
            ::new (slot_.get()) T(initial->take().unwrap_unchecked());
          else
            ::new (slot_.get()) T(init());
        },
        [this] {
          initializing_ = false;
          if (nested_ != nullptr) (void)Box<T>::from_raw(::std::exchange(nested_, nullptr));
        });
    initializing_ = false;
    present_ = true;
    // What a re-entrant initializer stored goes only after ours is in place.
    if (nested_ != nullptr) (void)Box<T>::from_raw(::std::exchange(nested_, nullptr));
    return slot_.get();
  }

  // The initializer touched its own key: the value made here stands in
  // until the outer initialisation replaces it.
  template <class Init>
  T* reentered(Option<T>* initial, Init& init) {
    if (nested_ != nullptr) return nested_;
    Box<T> fresh = initial != nullptr && initial->is_some()
                       ? Box<T>::make(initial->take().unwrap_unchecked())
                       : Box<T>::make(init());
    // A deeper re-entry may have stored one meanwhile; ours replaces it.
    T* previous = ::std::exchange(nested_, ::std::move(fresh).into_raw());
    if (previous != nullptr) (void)Box<T>::from_raw(previous);
    return nested_;
  }

  // Run at thread exit. Marked destroyed before the value goes, so code
  // that touches the key during its drop finds it gone, not a fresh value.
  // Absent only if every initialisation on this thread panicked.
  static void destroy_value(void* key) {
    auto* k = static_cast<Key*>(key);
    bool present = ::std::exchange(k->present_, false);
    k->dtor_state_ = DtorState::RunningOrHasRun;
    if (present) drop_or_abort(k->slot_.get(), &drop_in_place<T>);
  }

  Slot<T> slot_;
  bool present_ = false;
  bool initializing_ = false;
  DtorState dtor_state_ = DtorState::Unregistered;
  T* nested_ = nullptr;  // owned; only while a re-entrant initializer runs
};

// A value constant-initialised in meaning: present on every thread from the
// start, so it has no absent state. One that needs destroying is built on
// first use (its initializer is a constant expression, so nothing can tell)
// and registered then; `state_` is 0 before, 1 while alive, 2 once destroyed.
template <class T>
class ConstKey {
 public:
  constexpr ConstKey() = default;

  template <class Init>
  QUON_INLINE T* get(Init& init) {
    if (QUON_LIKELY(state_ == 1)) return slot_.get();
    return state_ == 0 ? initialize(init) : nullptr;
  }

 private:
  template <class Init>
  QUON_NOINLINE T* initialize(Init& init) {
    // Registered once the value exists, so an initializer that panics
    // leaves nothing to destroy and state 0 to try again.
    ::new (slot_.get()) T(init());
    sys::unix::thread_local_dtor::register_dtor(this, &destroy);
    state_ = 1;
    return slot_.get();
  }

  static void destroy(void* key) {
    auto* k = static_cast<ConstKey*>(key);
    k->state_ = 2;
    drop_or_abort(k->slot_.get(), &drop_in_place<T>);
  }

  Slot<T> slot_;
  u8 state_ = 0;
};

// The accessors the declaring macros instantiate, one per declaration (each
// passes its own initializer type). Values that need no destructor are
// never registered and never reported destroyed.
template <class T, class Init>
QUON_INLINE T* lazy(Option<T>* initial, Init init) {
  // Anything the C++ runtime would have to destroy would be destroyed twice.
  static_assert(::std::is_trivially_destructible_v<Key<T>>);
  static thread_local constinit Key<T> key;
  return key.get(initial, init);
}

template <class T, class Init>
QUON_INLINE T* eager(Init init) {
  if constexpr (::std::is_trivially_destructible_v<T>) {
    static thread_local constinit T value = Init{}();
    return &value;
  } else {
    static_assert(::std::is_trivially_destructible_v<ConstKey<T>>);
    static thread_local constinit ConstKey<T> key;
    return key.get(init);
  }
}

}  // namespace quon::std::thread::local::fast

#pragma pop_macro("unix")
