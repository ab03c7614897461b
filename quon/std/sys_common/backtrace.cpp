/*
 * Prints the calling thread's stack, one thread at a time. `print` runs the walk through
 * `with_lock`, and `with_report_lock` lets a caller hold the same lock around a longer report that
 * may contain a backtrace. The per-thread `HELD` records what the thread already does under the
 * lock, so nested calls neither lock twice nor start a walk inside a walk.
 */
#include "quon/std/sys_common/backtrace.hpp"

#include <cstring>

#include "quon/core/fmt.hpp"
#include "quon/std/backtrace_impl/print.hpp"
#include "quon/std/sync/mutex.hpp"
#include "quon/std/sys_common/no_destroy.hpp"

namespace quon::std::sys_common::backtrace {
namespace {

using backtrace_impl::backtrace::libunwind::Frame;
using backtrace_impl::print::BacktraceFmt;
using backtrace_impl::print::BacktraceFrameFmt;
using backtrace_impl::symbolize::Symbol;

// The bool carries no information; the mutex only serializes walking and output.
constinit NoDestroy<sync::Mutex<bool>> LOCK{false};
// What this thread does under `LOCK`.
enum class Held : u8 { Nothing, Report, Walk };
thread_local Held HELD = Held::Nothing;

sync::MutexGuard<bool> take_lock() {
  auto locked = LOCK->lock();
  if (locked.is_ok()) return ::std::move(locked).unwrap_unchecked();
  return ::std::move(locked).unwrap_err_unchecked().into_inner();  // poison is ignored
}

bool contains(Option<Str> name, Str marker) {
  return name.is_some() && name.unwrap_unchecked().contains(marker);
}

core::fmt::Result print_frames(core::fmt::Formatter& f, PrintFmt style) {
  Option<Vec<u8>> cwd = backtrace_impl::print::current_dir();
  BacktraceFmt bt(f, style, backtrace_impl::print::print_path_with(cwd));
  // Counts walked frames, printed or not, so the short style's limit also covers the frames it
  // hides.
  usize idx = 0;
  // The walk goes from the innermost frame outwards. The short style therefore meets the `end`
  // marker first and prints only what lies between it and the `begin` marker; neither marker is
  // printed.
  bool start = style == PrintFmt::Full;
  bool stop = false;
  core::fmt::Result result = Ok();
  backtrace_impl::backtrace::libunwind::trace_unsynchronized([&](const Frame& frame) {
    if (style == PrintFmt::Short && idx > MAX_NB_FRAMES) return false;
    bool hit = false;
    // Made only when the frame prints, so skipped frames take no number.
    Option<BacktraceFrameFmt> out;
    backtrace_impl::symbolize::resolve_frame(frame, [&](const Symbol& symbol) {
      // Set even for symbols that are then hidden, so that they do not reappear below as raw
      // addresses.
      hit = true;
      if (style == PrintFmt::Short) {
        Option<backtrace_impl::symbolize::SymbolName> name = symbol.name();
        Option<Str> text = name.is_some() ? name.unwrap_unchecked().as_str() : None;
        if (start && contains(text, "__quon_begin_short_backtrace")) {
          stop = true;
          return;
        }
        if (contains(text, "__quon_end_short_backtrace")) {
          start = true;
          return;
        }
      }
      if (start && result.is_ok()) {
        // One frame can resolve to several symbols, for inlined calls; they share this object.
        if (out.is_none()) out = Some(bt.frame());
        result = out.unwrap_unchecked().symbol(frame, symbol);
      }
    });
    if (stop) return false;
    // A frame without symbols prints its bare address; the short style drops it when that address
    // is null.
    if (!hit && start && result.is_ok() && (style == PrintFmt::Full || frame.ip() != nullptr))
      result = bt.frame().print_raw_with_column(frame.ip(), None, None, None, None);
    idx += 1;
    return result.is_ok();
  });
  return result;
}

}  // namespace

// From `Nothing` it takes the lock, from `Report` it reuses the one held further up, and from
// `Walk` it returns false without calling `f`.
bool with_lock(void (*f)(void* data), void* data) {
  if (HELD == Held::Walk) return false;
  Held before = HELD;
  Option<sync::MutexGuard<bool>> guard;
  if (before == Held::Nothing) guard = Some(take_lock());
  HELD = Held::Walk;
  f(data);
  // Back to `Report` when nested, so the rest of the report still counts as holding the lock.
  HELD = before;
  return true;
}

void with_report_lock(void (*f)(void* data), void* data) {
  // This thread already has the lock, and taking it again would make it wait for itself.
  if (HELD != Held::Nothing) return f(data);
  sync::MutexGuard<bool> guard = take_lock();
  HELD = Held::Report;
  f(data);
  HELD = Held::Nothing;
}

core::fmt::Result print(core::fmt::Write& out, PrintFmt style) {
  core::fmt::Formatter f(out);
  // Under the lock, so that two threads' backtraces never interleave.
  auto whole = [&](bool walk) {
    core::fmt::Result result = f.write_str("stack backtrace:\n");
    if (result.is_ok() && walk) result = print_frames(f, style);
    if (result.is_ok() && style == PrintFmt::Short)
      result = f.write_str(
          "note: Some details are omitted, run with `QUON_BACKTRACE=full` for a verbose "
          "backtrace.\n");
    return result;
  };
  core::fmt::Result result = Ok();
  // Refused when this thread is already walking, as when a panic strikes during a backtrace: the
  // heading is printed without frames.
  if (!with_lock([&] { result = whole(true); })) result = whole(false);
  return result;
}

}  // namespace quon::std::sys_common::backtrace
