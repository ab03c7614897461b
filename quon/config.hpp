// Attributes shared by every header of the library, and the language it needs.
#pragma once

#if __cplusplus < 202002L
// Stop here: the rest would only add hundreds of errors to this one.
#error "the Quon library needs C++20 or later (-std=c++20 or -std=gnu++20)"
#include <quon: C++20 required>
#elif defined(__clang__) && __clang_major__ < 16
#error "the Quon library needs Clang 16 or later (conditionally trivial special members)"
#include <quon: Clang 16 required>
#endif

// Marks a function or object of libquon.so that programs may use. Everything
// else in the shared object is hidden.
#define QUON_EXPORT __attribute__((visibility("default")))

// Slow paths stay out of line so that the fast test inlines small.
#define QUON_COLD __attribute__((cold, noinline))
#define QUON_NOINLINE __attribute__((noinline))
#define QUON_INLINE inline __attribute__((always_inline))
#define QUON_LIKELY(x) __builtin_expect(!!(x), 1)
#define QUON_UNLIKELY(x) __builtin_expect(!!(x), 0)
