// Attributes shared by every header of the library.
#pragma once

// Marks a function or object of libquon.so that programs may use. Everything
// else in the shared object is hidden.
#define QUON_EXPORT __attribute__((visibility("default")))

// Slow paths stay out of line so that the fast test inlines small.
#define QUON_COLD __attribute__((cold, noinline))
#define QUON_NOINLINE __attribute__((noinline))
#define QUON_INLINE inline __attribute__((always_inline))
#define QUON_LIKELY(x) __builtin_expect(!!(x), 1)
#define QUON_UNLIKELY(x) __builtin_expect(!!(x), 0)
