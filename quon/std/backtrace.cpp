/*
 * Takes a stack trace in two steps: a walk that stores addresses, and a later pass that turns them
 * into names, files and lines. `create` does the walk and marks where the caller's frames begin;
 * `resolved` runs `resolve` once, when the frames are first printed or read. Both steps work under
 * the shared backtrace lock, whose `with_lock` may decline to run its body, so each copes with
 * nothing having happened. The formatters at the end read the resolved capture and choose which
 * frames to show.
 */
#include "quon/std/backtrace.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "quon/std/backtrace_impl/print.hpp"
#include "quon/std/backtrace_impl/symbolize.hpp"
#include "quon/std/sys_common/backtrace.hpp"

namespace quon::std::backtrace {
namespace {

using backtrace_impl::backtrace::libunwind::Frame;

// 0: not decided yet, 1: disabled, 2: enabled.
constinit ::std::atomic<u8> ENABLED{0};

// Some(value != "0") when the variable is set and UTF-8.
Option<bool> env_enables(const char* name) {
  // Not `env::var_os`: a panic hook may capture while this thread holds `ENV_LOCK`.
  const char* value = ::getenv(name);
  if (value == nullptr) return None;
  Slice<const u8> bytes =
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(value), ::strlen(value));
  if (core::str::from_utf8(bytes).is_err()) return None;
  return Some(::strcmp(value, "0") != 0);
}

bool enabled() {
  // Threads that race here may each read the environment. Relaxed order is enough because this
  // byte publishes no other data.
  u8 state = ENABLED.load(::std::memory_order_relaxed);
  if (state != 0) return state == 2;
  // The library variable wins: with QUON_LIB_BACKTRACE=0 and QUON_BACKTRACE=1 the answer is no.
  // The second is read just when the first is unset or not UTF-8; with neither usable, captures
  // stay off.
  Option<bool> decision = env_enables("QUON_LIB_BACKTRACE");
  if (decision.is_none()) decision = env_enables("QUON_BACKTRACE");
  bool on = decision.unwrap_or(false);
  ENABLED.store(on ? 2 : 1, ::std::memory_order_relaxed);
  return on;
}

Vec<u8> copy(Slice<const u8> bytes) { return Vec<u8>::from_slice(bytes); }

void resolve(Capture& capture) {
  if (capture.resolved) return;
  // Set before the lock is tried, so a capture whose lock was declined keeps its bare addresses
  // for good.
  capture.resolved = true;
  // A thread that already holds the lock (capturing inside a panic during
  // symbolization) leaves the frames unresolved rather than wait on itself.
  (void)sys_common::backtrace::with_lock([&] {
    for (BacktraceFrame& frame : capture.frames) {
      backtrace_impl::symbolize::resolve_frame(
          frame.frame, [&](const backtrace_impl::symbolize::Symbol& s) {
            // Runs once per symbol, so inlined calls give a frame several entries. Name and path
            // are copied because the capture outlives `s`.
            BacktraceSymbol symbol;
            if (s.name_bytes().is_some())
              symbol.name = Some(copy(s.name_bytes().unwrap_unchecked()));
            if (s.filename_raw().is_some())
              symbol.filename = Some(copy(s.filename_raw().unwrap_unchecked()));
            symbol.lineno = s.lineno();
            symbol.colno = s.colno();
            frame.symbols.push(::std::move(symbol));
          });
    }
  });
}

Option<backtrace_impl::symbolize::SymbolName> name_of(const BacktraceSymbol& symbol) {
  if (symbol.name.is_none()) return None;
  return Some(backtrace_impl::symbolize::SymbolName(symbol.name.unwrap_unchecked().as_slice()));
}

Option<Slice<const u8>> view(const Option<Vec<u8>>& bytes) {
  if (bytes.is_none()) return None;
  return Some(bytes.unwrap_unchecked().as_slice());
}

// A symbol's Debug form: { fn: "name", file: "path", line: N }.
struct SymbolDebug {
  const BacktraceSymbol* symbol;
  const Option<Vec<u8>>* cwd;
};

}  // namespace

Backtrace Backtrace::create(void* ip) {
  Capture capture;
  capture.frames.reserve(64);  // most stacks fit: no growth during the walk
  bool found = false;
  (void)sys_common::backtrace::with_lock([&] {
    backtrace_impl::backtrace::libunwind::trace_unsynchronized([&](const Frame& frame) {
      capture.frames.push(BacktraceFrame{frame.clone(), {}});
      if (!found && frame.symbol_address() == ip) {
        // Taken after the push, so this is the index of the frame after the match: a match at
        // index 2 gives a start of 3. Without a match it stays 0, and the short style begins at
        // the first frame.
        capture.actual_start = capture.frames.len();
        found = true;
      }
      return true;
    });
  });
  // No frames means that the unwinder reported none or that the lock was declined.
  if (capture.frames.is_empty()) return Backtrace(BacktraceStatus::Unsupported);
  Backtrace bt(BacktraceStatus::Captured);
  // On the heap, so that moving the Backtrace leaves the `Once` where it is.
  alloc::boxed::Box<LazilyResolvedCapture> lazy = alloc::boxed::Box<LazilyResolvedCapture>::make();
  lazy->capture = ::std::move(capture);
  bt.capture_ = Some(::std::move(lazy));
  return bt;
}

// Needs a stack frame of its own: `create` looks for this function's start address during the
// walk, and inlining would remove the match. The same holds for `force_capture`.
QUON_NOINLINE Backtrace Backtrace::capture() {
  if (!enabled()) return disabled();
  return create(reinterpret_cast<void*>(&Backtrace::capture));
}

QUON_NOINLINE Backtrace Backtrace::force_capture() {
  return create(reinterpret_cast<void*>(&Backtrace::force_capture));
}

const Capture* Backtrace::resolved() const {
  if (capture_.is_none()) return nullptr;
  // This const method changes the capture through the box. The `Once` makes concurrent first
  // readers wait for a single resolution, after which the frames stay as they are.
  LazilyResolvedCapture& lazy = *capture_.unwrap_unchecked();
  lazy.once.call_once([&] { resolve(lazy.capture); });
  return &lazy.capture;
}

Slice<const BacktraceFrame> Backtrace::frames() const {
  const Capture* capture = resolved();
  if (capture == nullptr) return Slice<const BacktraceFrame>();
  return capture->frames.as_slice();
}

}  // namespace quon::std::backtrace

namespace quon::core::fmt {

using ::quon::std::backtrace::Backtrace;
using ::quon::std::backtrace::BacktraceFrame;
using ::quon::std::backtrace::BacktraceStatus;
using ::quon::std::backtrace::BacktraceSymbol;
using ::quon::std::backtrace::Capture;
using ::quon::std::backtrace::name_of;
using ::quon::std::backtrace::SymbolDebug;
using ::quon::std::backtrace::view;
using ::quon::std::backtrace_impl::print::BacktraceFmt;
using ::quon::std::backtrace_impl::print::BacktraceFrameFmt;
using ::quon::std::backtrace_impl::print::current_dir;
using ::quon::std::backtrace_impl::print::output_filename;
using ::quon::std::backtrace_impl::print::print_path_with;
using ::quon::std::backtrace_impl::print::PrintFmt;

template <>
struct Debug<SymbolDebug> {
  static Result fmt(const SymbolDebug& d, Formatter& f) {
    QUON_TRY(f.write_str("{ "));
    // A missing name is written as <unknown>, while a missing file or line is left out, as in {
    // fn: "f", line: 7 }.
    auto name = name_of(*d.symbol);
    if (name.is_some())
      QUON_TRY(f.write_fmt(format_args("fn: \"{:#}\""_f, name.unwrap_unchecked())));
    else
      QUON_TRY(f.write_str("fn: <unknown>"));
    if (d.symbol->filename.is_some()) {
      QUON_TRY(f.write_str(", file: \""));
      QUON_TRY(output_filename(f, d.symbol->filename.unwrap_unchecked().as_slice(), PrintFmt::Short,
                               view(*d.cwd)));
      QUON_TRY(f.write_str("\""));
    }
    if (d.symbol->lineno.is_some())
      QUON_TRY(f.write_fmt(format_args(", line: {}"_f, d.symbol->lineno.unwrap_unchecked())));
    return f.write_str(" }");
  }
};

Result Display<Backtrace>::fmt(const Backtrace& bt, Formatter& f) {
  switch (bt.status()) {
    case BacktraceStatus::Unsupported: return f.write_str("unsupported backtrace");
    case BacktraceStatus::Disabled: return f.write_str("disabled backtrace");
    case BacktraceStatus::Captured: break;
  }
  const Capture& capture = *bt.resolved();
  auto style = f.alternate() ? PrintFmt::Full : PrintFmt::Short;
  Option<Vec<u8>> cwd = current_dir();
  BacktraceFmt out(f, style, print_path_with(cwd));
  // With 10 frames and a start of 3, the short style covers frames 3 to 9 and the full style 0 to
  // 9, the capture's own calls included.
  usize first = style == PrintFmt::Full ? 0 : capture.actual_start;
  for (usize i = first; i < capture.frames.len(); ++i) {
    const BacktraceFrame& frame = capture.frames.as_slice()[i];
    if (style == PrintFmt::Short && frame.frame.ip() == nullptr) continue;
    BacktraceFrameFmt frame_fmt = out.frame();
    // A frame that could not be symbolized still prints, with its address alone.
    if (frame.symbols.is_empty()) {
      QUON_TRY(frame_fmt.print_raw_with_column(frame.frame.ip(), None, None, None, None));
      continue;
    }
    for (const BacktraceSymbol& symbol : frame.symbols)
      QUON_TRY(frame_fmt.print_raw_with_column(frame.frame.ip(), name_of(symbol),
                                               view(symbol.filename), symbol.lineno, symbol.colno));
  }
  return Ok();
}

Result Debug<Backtrace>::fmt(const Backtrace& bt, Formatter& f) {
  switch (bt.status()) {
    case BacktraceStatus::Unsupported: return f.write_str("<unsupported>");
    case BacktraceStatus::Disabled: return f.write_str("<disabled>");
    case BacktraceStatus::Captured: break;
  }
  const Capture& capture = *bt.resolved();
  Option<Vec<u8>> cwd = current_dir();
  QUON_TRY(f.write_str("Backtrace "));
  builders::DebugList list = f.debug_list();
  for (usize i = capture.actual_start; i < capture.frames.len(); ++i) {
    const BacktraceFrame& frame = capture.frames.as_slice()[i];
    if (frame.frame.ip() == nullptr) continue;
    // A frame without symbols adds nothing here, unlike in Display. The entry only points at the
    // symbol and `cwd`, so both must outlive its formatting.
    for (const BacktraceSymbol& symbol : frame.symbols) list.entry(SymbolDebug{&symbol, &cwd});
  }
  return list.finish();
}

}  // namespace quon::core::fmt
