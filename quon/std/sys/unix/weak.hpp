// `DlsymWeak<F>`: a C function that may be missing, looked up by name the
// first time it is wanted.
//
//     constinit DlsymWeak<int(void*, size_t)> getentropy("getentropy");
//     u8 buf[16];
//     if (auto f = getentropy.get(); f.is_some()) f.unwrap()(buf, sizeof buf);
//     else use(buf);   // the fallback, or `ENOSYS`
//
// The lookup is `dlsym(RTLD_DEFAULT, name)`, once; its outcome (an address,
// or 0 for missing) is cached in an atomic word. Threads that race both look
// up and store the same value. A name with a NUL before its end is missing.
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/option.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::weak {

// Not looked up yet; no function lives at address 1.
inline constexpr usize UNRESOLVED = 1;

// Looks `name` (`len` bytes, its terminator included) up and stores the
// address, or 0, in `slot`: what was stored.
QUON_EXPORT usize dlsym_weak_initialize(const char* name, usize len, ::std::atomic<usize>& slot);

template <class F>
class DlsymWeak;

template <class R, class... A>
class DlsymWeak<R(A...)> {
 public:
  using Fn = R (*)(A...);

  template <usize N>
  constexpr explicit DlsymWeak(const char (&name)[N]) : name_(name), len_(N) {}
  DlsymWeak(const DlsymWeak&) = delete;
  DlsymWeak& operator=(const DlsymWeak&) = delete;

  // The function, or `None` when the system lacks it.
  Option<Fn> get() const {
    usize addr = slot_.load(::std::memory_order_acquire);
    if (QUON_UNLIKELY(addr == UNRESOLVED)) addr = dlsym_weak_initialize(name_, len_, slot_);
    if (addr == 0) return None;
    return Some(reinterpret_cast<Fn>(addr));
  }

 private:
  const char* name_;
  usize len_;
  mutable ::std::atomic<usize> slot_{UNRESOLVED};
};

}  // namespace quon::std::sys::unix::weak

#pragma pop_macro("unix")
