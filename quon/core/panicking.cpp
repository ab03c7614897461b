/*
 * Turns every failure reported here into a message and a location, and hands both to the panic
 * handler. The entry points differ in how they build their `fmt::Arguments`, but all of them end
 * in `begin`, which wraps the message in a `PanicInfo` and calls `quon_begin_unwind`. The failure
 * paths of options, results and slice indexing are defined here too and take the same route. None
 * of these functions return, so messages and values can stay in local variables and be passed on
 * by address.
 */
#include "quon/core/panicking.hpp"

#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/panic/panic_info.hpp"
#include "quon/core/result.hpp"
#include "quon/core/slice/index.hpp"

// The panic handler, provided by the operating-system layer.
extern "C" [[noreturn]] void quon_begin_unwind(const quon::core::panic::PanicInfo* info);

namespace quon::core::panicking {

namespace {
// Where panics that report no caller of their own say they happened.
constexpr Location LIBRARY_LOCATION = Location::internal_constructor(
    "quon/core/panicking.cpp", sizeof("quon/core/panicking.cpp") - 1, 1, 1);

// Inlined: every frame between a panic and its catch costs the unwinder twice.
[[noreturn]] QUON_INLINE void begin(const fmt::Arguments& args, const Location& loc,
                                    bool can_unwind) {
  // `info` stores pointers to `args` and `loc`, not copies. Both belong to frames that are still
  // active when the handler starts. The payload stays the `NO_PAYLOAD` placeholder until the
  // runtime sets one.
  panic::PanicInfo info(&args, &loc, can_unwind);
  quon_begin_unwind(&info);
}
}  // namespace

void panic_fmt(const fmt::Arguments& args, Location loc) { begin(args, loc, true); }
void panic_nounwind_fmt(const fmt::Arguments& args, Location loc) { begin(args, loc, false); }

// The message becomes the single literal piece, with no values to format; `panic_display` passes
// it as a value for `{}` instead.
void panic(Str msg, Location loc) {
  const Str pieces[] = {msg};
  begin(fmt::Arguments::new_const(pieces), loc, true);
}

// Takes no location, so the report names `LIBRARY_LOCATION` rather than the caller.
void panic_nounwind(Str msg) {
  const Str pieces[] = {msg};
  begin(fmt::Arguments::new_const(pieces), LIBRARY_LOCATION, false);
}

void panic_str(Str msg, Location loc) { panic_display(msg, loc); }
void panic_display(Str msg, Location loc) { panic_fmt(format_args("{}"_f, msg), loc); }

// The message names the length first, the reverse of the parameter order: index 5 with length 3
// reads "the len is 3 but the index is 5".
void panic_bounds_check(usize index, usize len, Location loc) {
  panic_fmt(format_args("index out of bounds: the len is {} but the index is {}"_f, len, index),
            loc);
}

void panic_cannot_unwind() { panic_nounwind("panic in a function that cannot unwind"); }

void const_panic_fmt(const fmt::Arguments& args, Location loc) {
  Option<Str> text = args.as_str();
  // This panic does not return, which is what makes the unchecked unwrap below valid.
  if (text.is_none()) panic("const_panic_fmt: the message must be literal text", loc);
  panic_display(text.unwrap_unchecked(), loc);
}

// The operands arrive as untyped pointers, so each formatter must match the type its pointer
// really refers to. `args` is the caller's extra message, or null for none.
void assert_failed_inner(AssertKind kind, const void* left, fmt::FormatFn left_fmt,
                         const void* right, fmt::FormatFn right_fmt, const fmt::Arguments* args,
                         Location loc) {
  Str op = kind == AssertKind::Eq ? Str("==") : kind == AssertKind::Ne ? Str("!=") : Str("matches");
  const fmt::ArgumentV1 values[] = {{left, left_fmt}, {right, right_fmt}};
  if (args == nullptr) {
    // Pieces and values alternate, starting with a piece: the operator, the left and the right
    // value fill the three gaps between four pieces. For `Eq` with 1 and 2, the first line reads
    // "assertion failed: `(left == right)`", followed by a line for each value.
    const Str pieces[] = {"assertion failed: `(left ", " right)`\n  left: `", "`,\n right: `", "`"};
    const fmt::ArgumentV1 all[] = {
        {&op, &fmt::format_erased<fmt::Display, Str>}, values[0], values[1]};
    panic_fmt(fmt::Arguments::new_v1(pieces, all), loc);
  }
  // Here the last piece ends in a colon and a space, and the caller's message follows as a fourth
  // value, itself formatted through `Display`.
  const Str pieces[] = {"assertion failed: `(left ", " right)`\n  left: `", "`,\n right: `", "`: "};
  const fmt::ArgumentV1 all[] = {{&op, &fmt::format_erased<fmt::Display, Str>},
                                 values[0],
                                 values[1],
                                 {args, &fmt::format_erased<fmt::Display, fmt::Arguments>}};
  panic_fmt(fmt::Arguments::new_v1(pieces, all), loc);
}

}  // namespace quon::core::panicking

namespace quon::core::fmt {
Result Debug<panicking::AssertKind>::fmt(panicking::AssertKind kind, Formatter& f) {
  using panicking::AssertKind;
  return f.write_str(kind == AssertKind::Eq   ? Str("Eq")
                     : kind == AssertKind::Ne ? Str("Ne")
                                              : Str("Match"));
}
}  // namespace quon::core::fmt

namespace quon::core::option {
void expect_failed(const Str& msg, Location loc) { panicking::panic_display(msg, loc); }
void unwrap_failed(Location loc) {
  panicking::panic("called `Option::unwrap()` on a `None` value", loc);
}
}  // namespace quon::core::option

namespace quon::core::result {
// The empty first piece puts `msg` at the very start. With "failed" and a value whose `debug`
// output is 7, the text is "failed: 7".
void unwrap_failed(Str msg, const void* value, fmt::FormatFn debug, Location loc) {
  const Str pieces[] = {"", ": "};
  const fmt::ArgumentV1 args[] = {{&msg, &fmt::format_erased<fmt::Display, Str>}, {value, debug}};
  panicking::panic_fmt(fmt::Arguments::new_v1(pieces, args), loc);
}
}  // namespace quon::core::result

namespace quon::core::slice::index {
void slice_start_index_len_fail(usize start, usize len, Location loc) {
  panicking::panic_fmt(
      format_args("range start index {} out of range for slice of length {}"_f, start, len), loc);
}
void slice_end_index_len_fail(usize end, usize len, Location loc) {
  panicking::panic_fmt(
      format_args("range end index {} out of range for slice of length {}"_f, end, len), loc);
}
// Reports a range whose ends are reversed, such as 4 to 2: "slice index starts at 4 but ends at
// 2".
void slice_index_order_fail(usize start, usize end, Location loc) {
  panicking::panic_fmt(format_args("slice index starts at {} but ends at {}"_f, start, end), loc);
}
// Has no number to report, since a start just past the maximum `usize` does not fit in a `usize`.
void slice_start_index_overflow_fail(Location loc) {
  panicking::panic("attempted to index slice from after maximum usize", loc);
}
void slice_end_index_overflow_fail(Location loc) {
  panicking::panic("attempted to index slice up to maximum usize", loc);
}
}  // namespace quon::core::slice::index
