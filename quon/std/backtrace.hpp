// Captured backtraces: the stack taken cheaply now, symbolized only when it
// is printed or its frames are read.
//
//     Backtrace bt = Backtrace::capture();   // Disabled unless QUON_BACKTRACE / QUON_LIB_BACKTRACE ask
//     println("{}"_f, bt);                   // short style from the caller of capture; {:#} in full
//
// The capture decision is read from the environment once per process.
#pragma once

#include "quon/alloc/boxed/box.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/backtrace_impl/backtrace/libunwind.hpp"
#include "quon/std/sync/once.hpp"

namespace quon::std::backtrace {

enum class BacktraceStatus : u8 { Unsupported, Disabled, Captured };

// One symbol of a frame: one per inlined call level, innermost first.
struct BacktraceSymbol {
  Option<Vec<u8>> name;      // the raw (mangled) name
  Option<Vec<u8>> filename;  // a path; names are bytes on this platform
  Option<u32> lineno;
  Option<u32> colno;
};

struct BacktraceFrame {
  backtrace_impl::backtrace::libunwind::Frame frame;
  Vec<BacktraceSymbol> symbols;
};

struct Capture {
  usize actual_start = 0;  // the first frame the short style shows
  Vec<BacktraceFrame> frames;
  bool resolved = false;
};

struct LazilyResolvedCapture {
  sync::Once once;
  Capture capture;
};

class Backtrace {
 public:
  // A capture when the environment enables backtraces, else `Disabled`.
  QUON_EXPORT static Backtrace capture();
  // A capture whatever the environment says.
  QUON_EXPORT static Backtrace force_capture();
  static Backtrace disabled() { return Backtrace(BacktraceStatus::Disabled); }

  BacktraceStatus status() const { return status_; }
  // Every captured frame, symbolized first (once); empty unless captured.
  QUON_EXPORT Slice<const BacktraceFrame> frames() const;

  // The resolved capture, or null when not captured.
  QUON_EXPORT const Capture* resolved() const;

 private:
  explicit Backtrace(BacktraceStatus status) : status_(status) {}
  static Backtrace create(void* ip);

  BacktraceStatus status_;
  Option<::quon::alloc::boxed::Box<LazilyResolvedCapture>> capture_;
};

}  // namespace quon::std::backtrace

namespace quon::core::fmt {
template <>
struct Display<::quon::std::backtrace::Backtrace> {
  QUON_EXPORT static Result fmt(const ::quon::std::backtrace::Backtrace& bt, Formatter& f);
};
template <>
struct Debug<::quon::std::backtrace::Backtrace> {
  QUON_EXPORT static Result fmt(const ::quon::std::backtrace::Backtrace& bt, Formatter& f);
};
template <>
struct Debug<::quon::std::backtrace::BacktraceStatus> {
  static Result fmt(::quon::std::backtrace::BacktraceStatus s, Formatter& f) {
    using S = ::quon::std::backtrace::BacktraceStatus;
    if (s == S::Unsupported) return f.write_str("Unsupported");
    if (s == S::Disabled) return f.write_str("Disabled");
    return f.write_str("Captured");
  }
};
}  // namespace quon::core::fmt
