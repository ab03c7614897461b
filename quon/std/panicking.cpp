#include "quon/std/panicking.hpp"

#include <string.h>

#include <utility>

#include "quon/alloc/string.hpp"
#include "quon/std/io/impls.hpp"
#include "quon/std/io/stdio.hpp"
#include "quon/std/panic.hpp"
#include "quon/std/sync/rwlock.hpp"
#include "quon/std/sys/unix/abort.hpp"
#include "quon/std/sys/unix/stdio.hpp"
#include "quon/std/sys_common/backtrace.hpp"
#include "quon/std/sys_common/no_destroy.hpp"
#include "quon/std/sys_common/rtabort.hpp"
#include "quon/std/sys_common/thread_info.hpp"
#include "quon/unwinding/exception.hpp"

// Catch boundaries active on this thread, counted by `__quon_try`. A panic
// raised with none would find no handler, or only a C++ `catch` that may
// swallow it: it aborts.
extern "C" {
constinit thread_local quon::usize quon_catch_depth = 0;
}

namespace quon::std::sys_common::backtrace {
// The marker frame of every panic, entered from `quon_begin_unwind` by its
// plain symbol name.
[[noreturn]] QUON_NOINLINE void __quon_end_short_backtrace(const core::panic::PanicInfo* info) asm(
    "__quon_end_short_backtrace_of_panic");
}  // namespace quon::std::sys_common::backtrace

namespace quon::std::panicking {

namespace {

using core::any::AnyRef;
using core::any::RawAny;
using core::fmt::Arguments;

// "Print" in the panic paths: one write to raw standard error, errors ignored.
template <core::fmt::compile::Literal L, class... A>
void print(core::fmt::FormatString<L> format, const A&... args) {
  auto out = sys::unix::stdio::panic_output();
  (void)core::fmt::write(out, format, args...);
}

// Standard error behind a buffer on the stack: a whole report goes out in
// one write (a long backtrace in a few), so that the reports of threads
// panicking at once do not interleave line by line.
class ReportBuffer final : public io::Write {
 public:
  io::Result<usize> write(Slice<const u8> bytes) override {
    if (len_ == SIZE) {
      io::Result<void> r = flush();
      if (r.is_err()) return Err(::std::move(r).unwrap_err_unchecked());
    }
    usize n = bytes.len() < SIZE - len_ ? bytes.len() : SIZE - len_;
    ::memcpy(buf_ + len_, bytes.as_ptr(), n);
    len_ += n;
    return Ok(n);
  }
  io::Result<void> write_all(Slice<const u8> bytes) override {
    while (bytes.len() > SIZE - len_) {
      usize n = SIZE - len_;
      ::memcpy(buf_ + len_, bytes.as_ptr(), n);
      len_ = SIZE;
      QUON_TRY(flush());
      bytes = bytes.slice_from(n);
    }
    ::memcpy(buf_ + len_, bytes.as_ptr(), bytes.len());
    len_ += bytes.len();
    return Ok();
  }
  io::Result<void> flush() override {
    usize len = ::std::exchange(len_, 0);
    auto out = sys::unix::stdio::panic_output();
    return out.write_all(Slice<const u8>::from_raw_parts(buf_, len));
  }

 private:
  static constexpr usize SIZE = 4096;
  u8 buf_[SIZE];
  usize len_ = 0;
};

// Writes `v` in decimal just before `end`; returns where the digits start.
char* put_decimal(char* end, u32 v) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// "thread '<name>' panicked at '<message>', <file>:<line>:<col>\n", written
// piece by piece: the formatting engine would cost more than the text.
io::Result<void> write_report_line(io::Write& out, Str name, Str message, const Location& at) {
  char position[23];  // ":<line>:<col>\n"
  char* end = position + sizeof position;
  char* p = end;
  *--p = '\n';
  p = put_decimal(p, at.col());
  *--p = ':';
  p = put_decimal(p, at.line());
  *--p = ':';
  const Str pieces[] = {"thread '",
                        name,
                        "' panicked at '",
                        message,
                        "', ",
                        at.file(),
                        Str::from_utf8_unchecked(p, static_cast<usize>(end - p))};
  for (Str piece : pieces) QUON_TRY(out.write_all(piece.as_bytes()));
  return Ok();
}

// A fixed message: the payload is the text view itself.
class StrPanicPayload final : public BoxMeUp {
 public:
  explicit StrPanicPayload(Str text) : text_(text) {}
  RawAny take_box() override { return Payload::make(text_).into_raw(); }
  AnyRef get() override { return AnyRef::of(text_); }

 private:
  Str text_;
};

// A formatted message, formatted only when someone looks at it.
class PanicPayload final : public BoxMeUp {
 public:
  explicit PanicPayload(const Arguments& message) : message_(message) {}
  RawAny take_box() override {
    String text = ::std::move(fill());
    return Payload::make(::std::move(text)).into_raw();
  }
  AnyRef get() override { return AnyRef::of(fill()); }

 private:
  String& fill() {
    if (text_.is_none()) {
      String text;
      // A formatting function that fails leaves the text written so far.
      (void)core::fmt::write(text, "{}"_f, message_);
      text_ = Some(::std::move(text));
    }
    return text_.unwrap_unchecked();
  }

  const Arguments& message_;
  Option<String> text_;
};

// A payload raised again: handed over as it is.
class RewrapBox final : public BoxMeUp {
 public:
  explicit RewrapBox(Payload payload) : payload_(::std::move(payload)) {}
  RawAny take_box() override { return ::std::move(payload_).into_raw(); }
  AnyRef get() override { return payload_.as_any(); }

 private:
  Payload payload_;
};

// The hook (no table: the default hook), read-locked while it runs.
constinit sys_common::NoDestroy<sync::RwLock<Hook::Raw>> HOOK{Hook::Raw{nullptr, nullptr}};

// Swaps `hook` into `HOOK` and returns the previous one, raw.
Hook::Raw replace_hook(Hook::Raw hook, const Location& loc) {
  if (panicking())
    core::panicking::panic("cannot modify the panic hook from a panicking thread", loc);
  sync::RwLockWriteGuard<Hook::Raw> current = io::stdio::detail::ignore_poison(HOOK->write());
  return ::std::exchange(*current, hook);
}

void call_default_hook(const void*, const PanicInfo& info) { default_hook(info); }
constexpr Hook::VTable DEFAULT_HOOK_VTABLE = {[](void*) {}, 0, 1, &call_default_hook};

constinit ::std::atomic<bool> FIRST_PANIC{true};

[[noreturn]] void failed_to_initiate(u32 code) {
  sys_common::rtabort_fmt(format_args("failed to initiate panic, error {}"_f, code));
}

// `quon_panic`, inlined where the library raises: one frame less to unwind.
[[noreturn]] QUON_INLINE void raise(BoxMeUp& payload) {
  // With no boundary on this thread the unwinder's search would end at the
  // top of the stack, unless a C++ `catch` swallowed the panic on the way.
  u32 code = _URC_END_OF_STACK;
  if (quon_catch_depth > 0) code = unwinding::start_panic(payload);
  failed_to_initiate(code);
}

}  // namespace

namespace panic_count {

constinit ::std::atomic<usize> GLOBAL_PANIC_COUNT{0};

namespace {
thread_local usize LOCAL_PANIC_COUNT = 0;
}

Increase increase() {
  usize global = GLOBAL_PANIC_COUNT.fetch_add(1, ::std::memory_order_relaxed);
  if (global & ALWAYS_ABORT_FLAG) return {true, global & ~ALWAYS_ABORT_FLAG};
  return {false, ++LOCAL_PANIC_COUNT};
}

void decrease() {
  GLOBAL_PANIC_COUNT.fetch_sub(1, ::std::memory_order_relaxed);
  LOCAL_PANIC_COUNT -= 1;
}

void set_always_abort() {
  GLOBAL_PANIC_COUNT.fetch_or(ALWAYS_ABORT_FLAG, ::std::memory_order_relaxed);
}

usize get_count() { return LOCAL_PANIC_COUNT; }

bool is_zero_slow_path() { return LOCAL_PANIC_COUNT == 0; }

}  // namespace panic_count

void set_hook(Hook hook, Location loc) {
  Hook::Raw previous = replace_hook(::std::move(hook).into_raw(), loc);
  // Destroyed outside the lock: its destructor is the program's code.
  if (previous.vtable != nullptr) (void)Hook::from_raw(previous);
}

Hook take_hook(Location loc) {
  Hook::Raw previous = replace_hook({nullptr, nullptr}, loc);
  if (previous.vtable == nullptr) return Hook::from_raw({nullptr, &DEFAULT_HOOK_VTABLE});
  return Hook::from_raw(previous);
}

void default_hook(const PanicInfo& info) {
  // A panic while unwinding is shown in full.
  panic::BacktraceStyle style =
      panic_count::get_count() >= 2 ? panic::BacktraceStyle::Full : panic::get_backtrace_style();
  const Location& location = info.location().unwrap();

  AnyRef payload = info.payload();
  Str message = "Box<dyn Any>";
  if (auto text = payload.downcast_ref<Str>(); text.is_some()) {
    message = text.unwrap_unchecked();
  } else if (auto string = payload.downcast_ref<String>(); string.is_some()) {
    message = string.unwrap_unchecked().as_str();
  }
  // The record outlives this call on its own thread: no handle need be counted.
  const thread::Thread* current = sys_common::thread_info::current_thread_ref();
  Str name = current != nullptr ? current->name().unwrap_or("<unnamed>") : Str("<unnamed>");

  auto report = [&](io::Write& out) {
    (void)write_report_line(out, name, message, location);
    sys::unix::stdio::FmtAdapter text(out);
    switch (style) {
      case panic::BacktraceStyle::Full:
        (void)sys_common::backtrace::print(text, sys_common::backtrace::PrintFmt::Full);
        break;
      case panic::BacktraceStyle::Short:
        (void)sys_common::backtrace::print(text, sys_common::backtrace::PrintFmt::Short);
        break;
      case panic::BacktraceStyle::Off:
        if (FIRST_PANIC.exchange(false, ::std::memory_order_relaxed))
          (void)text.write_str(
              "note: run with `QUON_BACKTRACE=1` environment variable to display a backtrace\n");
        break;
    }
  };
  // A thread whose output is captured reports into the capture buffer.
  Option<io::stdio::CaptureBuffer> capture = io::stdio::set_output_capture(None);
  if (capture.is_some()) {
    {
      sync::MutexGuard<Vec<u8>> bytes =
          io::stdio::detail::ignore_poison(capture.unwrap_unchecked()->lock());
      io::VecWriter out(*bytes);
      sys_common::backtrace::with_report_lock([&] { report(out); });
    }
    (void)io::stdio::set_output_capture(::std::move(capture));
  } else {
    ReportBuffer out;
    sys_common::backtrace::with_report_lock([&] {
      report(out);
      (void)out.flush();
    });
  }
}

// `quon_panic_with_hook`, inlined into the panic handler too.
[[noreturn]] QUON_INLINE void panic_with_hook(BoxMeUp& payload, Option<const Arguments&> message,
                                              const Location& location, bool can_unwind) {
  panic_count::Increase counted = panic_count::increase();
  const Arguments* message_ptr = message.is_some() ? &message.unwrap_unchecked() : nullptr;

  if (counted.must_abort) {
    if (counted.count > 2) {
      print("thread panicked while processing panic. aborting.\n"_f);
    } else {
      PanicInfo info(message_ptr, &location, can_unwind);
      print("{}\npanicked after panic::always_abort(), aborting.\n"_f, info);
    }
    sys::unix::abort_internal();
  }
  // A panic in the hook of a panic during unwinding: the hook is not to be trusted.
  if (counted.count > 2) {
    print("thread panicked while processing panic. aborting.\n"_f);
    sys::unix::abort_internal();
  }

  {
    PanicInfo info(message_ptr, &location, can_unwind);
    sync::RwLockReadGuard<Hook::Raw> hook = io::stdio::detail::ignore_poison(HOOK->read());
    // The hook, and the message's Display, are the program's code: a C++
    // exception out of them passes these frames without destructors, so the
    // lock and the count are given back here, and the program may go on.
    on_unwind(
        [&] {
          info.set_payload(payload.get());
          if (hook->vtable == nullptr) {
            default_hook(info);
          } else {
            hook->vtable->call(hook->data, info);
          }
        },
        [&] {
          { sync::RwLockReadGuard<Hook::Raw> released = ::std::move(hook); }
          panic_count::decrease();
        });
  }

  if (counted.count >= 2 || !can_unwind) {
    if (!can_unwind) {
      print("thread caused non-unwinding panic. aborting.\n"_f);
    } else {
      print("thread panicked while panicking. aborting.\n"_f);
    }
    sys::unix::abort_internal();
  }
  raise(payload);
}

void quon_panic_with_hook(BoxMeUp& payload, Option<const Arguments&> message,
                          const Location& location, bool can_unwind) {
  panic_with_hook(payload, message, location, can_unwind);
}

}  // namespace quon::std::panicking

namespace quon::std::sys_common::backtrace {

// The panic handler's body. `quon_begin_unwind` (panicking.S) jumps here,
// so that the handler costs the unwinder no frame besides this marker.
void __quon_end_short_backtrace(const core::panic::PanicInfo* info) {
  using namespace panicking;
  const Arguments& message = info->message().unwrap();
  const Location& location = info->location().unwrap();
  Option<Str> text = message.as_str();
  StrPanicPayload fixed(text.unwrap_or(Str()));
  PanicPayload formatted(message);
  BoxMeUp& payload = text.is_some() ? static_cast<BoxMeUp&>(fixed) : formatted;
  panic_with_hook(payload, message, location, info->can_unwind());
}

}  // namespace quon::std::sys_common::backtrace

namespace quon::std::panicking {

void begin_panic_handler(const PanicInfo& info) {
  sys_common::backtrace::__quon_end_short_backtrace(&info);
}

void quon_panic_without_hook(Payload payload) {
  (void)panic_count::increase();
  RewrapBox rewrapped(::std::move(payload));
  raise(rewrapped);
}

Payload try_cleanup(void* exception) {
  Payload payload = Payload::from_raw(__quon_panic_cleanup(exception));
  panic_count::decrease();
  return payload;
}

void continue_unwind(void* exception) {
  auto* header = static_cast<_Unwind_Exception*>(exception);
  u32 code = _URC_END_OF_STACK;
  if (header->exception_class != unwinding::EXCEPTION_CLASS || quon_catch_depth > 0)
    code = _Unwind_Resume_or_Rethrow(header);
  failed_to_initiate(code);
}

}  // namespace quon::std::panicking

namespace qp = quon::std::panicking;

void quon_panic(quon::core::panic::BoxMeUp* payload) { qp::raise(*payload); }

void __quon_drop_panic() { quon::std::sys_common::rtabort("Quon panics must be rethrown"); }

void __quon_foreign_exception() {
  quon::std::sys_common::rtabort("Quon cannot catch foreign exceptions");
}
