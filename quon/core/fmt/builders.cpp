/*
 * Writes the Debug output of structs, tuples, lists, sets and maps, on one line or, with the
 * alternate flag, with one entry per line. A `debug_*` call on the formatter writes the name or
 * opening bracket and passes the outcome to a builder, entry calls add separators and values, and
 * finishing closes the bracket and returns the result. The builder keeps the first error in
 * `result_`, and later steps then write nothing. In alternate form entries go through a
 * `PadAdapter`; a nested builder wraps the already wrapped formatter, so indents add up.
 */
#include "quon/core/fmt/builders.hpp"

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/slice/memchr.hpp"

namespace quon::core::fmt::builders {

namespace {

// Indents everything written through it by four spaces at each line start.
class PadAdapter final : public Write {
 public:
  // The line state lives outside the adapter so that a later adapter can carry on in the middle of
  // a line, as `DebugMap` needs between key and value.
  PadAdapter(Write& inner, PadAdapterState& state) : inner_(&inner), state_(&state) {}

  Result write_str(Str text) override {
    Slice<const u8> bytes = text.as_bytes();
    usize n = bytes.len();
    usize start = 0;
    // Each pass writes one line with its line feed. From a line start, "a\nb" goes out as four
    // spaces, "a\n", four spaces, "b". Empty text writes nothing and leaves the state alone.
    while (start < n) {
      Option<usize> line_feed = slice::memchr::memchr('\n', bytes.slice_from(start));
      usize end = line_feed.is_some() ? start + line_feed.unwrap_unchecked() + 1 : n;
      // The indent waits until more text arrives, so a final line feed leaves no stray spaces
      // before a closing bracket written to the outer formatter.
      if (state_->at_line_start) QUON_TRY(inner_->write_str("    "));
      state_->at_line_start = line_feed.is_some();
      QUON_TRY(inner_->write_str(Str::from_utf8_unchecked(bytes.as_ptr() + start, end - start)));
      start = end;
    }
    return Ok();
  }

 private:
  Write* inner_;
  PadAdapterState* state_;
};

// A formatter with the options of `f` whose output goes through `pad`.
Formatter wrap(Formatter& f, PadAdapter& pad) {
  // Copying the options lets nested values see the same flags, width and precision, including the
  // alternate flag that keeps them in the multi-line form. `pad` must outlive the returned
  // formatter.
  Formatter out(pad);
  out.set_flags(f.flags());
  out.set_fill(f.fill());
  out.set_align(f.align().is_some() ? static_cast<u8>(f.align().unwrap_unchecked())
                                    : align::UNKNOWN);
  out.set_width(f.width());
  out.set_precision(f.precision());
  return out;
}

// Runs `step` unless an earlier step failed, keeping the first error.
template <class Step>
void run(Result& result, Step step) {
  if (result.is_ok()) result = step();
}

}  // namespace

// With x = 1 and y = 2, a struct P prints as "P { x: 1, y: 2 }", or in alternate form as "P {\n
// x: 1,\n    y: 2,\n}".
DebugStruct& DebugStruct::field(Str name, DebugRef value) {
  run(result_, [&]() -> Result {
    if (!fmt_->alternate()) {
      QUON_TRY(fmt_->write_str(has_fields_ ? Str(", ") : Str(" { ")));
      QUON_TRY(fmt_->write_str(name));
      QUON_TRY(fmt_->write_str(": "));
      return value.fmt(*fmt_);
    }
    // The brace waits for the first field, so a struct without fields prints as its bare name. It
    // goes to the outer formatter and so gets no indent of this level.
    if (!has_fields_) QUON_TRY(fmt_->write_str(" {\n"));
    PadAdapterState state;
    PadAdapter pad(*fmt_, state);
    Formatter writer = wrap(*fmt_, pad);
    QUON_TRY(writer.write_str(name));
    QUON_TRY(writer.write_str(": "));
    QUON_TRY(value.fmt(writer));
    return writer.write_str(",\n");
  });
  // Set even after a failure, which does no harm because `run` skips everything that follows.
  has_fields_ = true;
  return *this;
}

Result DebugStruct::finish() {
  // Without fields no brace was opened, so there is none to close.
  if (has_fields_)
    run(result_, [&] { return fmt_->write_str(fmt_->alternate() ? Str("}") : Str(" }")); });
  return result_;
}

// Marks left-out fields: "P { .. }" without fields, in either form, and "P { x: 1, .. }" after
// one. In alternate form with fields, the dots get an indented line of their own.
Result DebugStruct::finish_non_exhaustive() {
  run(result_, [&]() -> Result {
    if (!has_fields_) return fmt_->write_str(" { .. }");
    if (!fmt_->alternate()) return fmt_->write_str(", .. }");
    PadAdapterState state;
    PadAdapter pad(*fmt_, state);
    QUON_TRY(pad.write_str("..\n"));
    return fmt_->write_str("}");
  });
  return result_;
}

DebugTuple& DebugTuple::field(DebugRef value) {
  run(result_, [&]() -> Result {
    if (!fmt_->alternate()) {
      QUON_TRY(fmt_->write_str(fields_ == 0 ? Str("(") : Str(", ")));
      return value.fmt(*fmt_);
    }
    if (fields_ == 0) QUON_TRY(fmt_->write_str("(\n"));
    PadAdapterState state;
    PadAdapter pad(*fmt_, state);
    Formatter writer = wrap(*fmt_, pad);
    QUON_TRY(value.fmt(writer));
    return writer.write_str(",\n");
  });
  fields_ += 1;
  return *this;
}

Result DebugTuple::finish() {
  if (fields_ > 0) {
    run(result_, [&]() -> Result {
      // A one-element tuple without a name prints as "(1,)", which tells it from a value in
      // parentheses. The alternate form has already put a comma after the element.
      if (fields_ == 1 && empty_name_ && !fmt_->alternate()) QUON_TRY(fmt_->write_str(","));
      return fmt_->write_str(")");
    });
  }
  return result_;
}

// The opening bracket is already out when the first entry arrives, so only a line feed is added
// here, and an empty list stays "[]".
void DebugInner::entry(DebugRef value) {
  run(result_, [&]() -> Result {
    if (!fmt_->alternate()) {
      if (has_fields_) QUON_TRY(fmt_->write_str(", "));
      return value.fmt(*fmt_);
    }
    if (!has_fields_) QUON_TRY(fmt_->write_str("\n"));
    PadAdapterState state;
    PadAdapter pad(*fmt_, state);
    Formatter writer = wrap(*fmt_, pad);
    QUON_TRY(value.fmt(writer));
    return writer.write_str(",\n");
  });
  has_fields_ = true;
}

// Unlike the struct and tuple builders, this closes even without entries, since the opening
// bracket was written up front.
Result DebugInner::finish(Str close) {
  run(result_, [&] { return fmt_->write_str(close); });
  return result_;
}

DebugMap& DebugMap::key(DebugRef key) {
  run(result_, [&]() -> Result {
    // The check runs inside `run`, so once a write has failed, calls out of order no longer panic.
    if (has_key_)
      panicking::panic("attempted to begin a new map entry without completing the previous one",
                       Location{});
    if (!fmt_->alternate()) {
      if (has_fields_) QUON_TRY(fmt_->write_str(", "));
      QUON_TRY(key.fmt(*fmt_));
      QUON_TRY(fmt_->write_str(": "));
    } else {
      if (!has_fields_) QUON_TRY(fmt_->write_str("\n"));
      // Each entry starts on a new line. The state is a member because `value` must continue from
      // where the key stopped.
      state_ = PadAdapterState();
      PadAdapter pad(*fmt_, state_);
      Formatter writer = wrap(*fmt_, pad);
      QUON_TRY(key.fmt(writer));
      QUON_TRY(writer.write_str(": "));
    }
    has_key_ = true;
    return Ok();
  });
  return *this;
}

DebugMap& DebugMap::value(DebugRef value) {
  run(result_, [&]() -> Result {
    if (!has_key_) panicking::panic("attempted to format a map value before its key", Location{});
    if (!fmt_->alternate()) {
      QUON_TRY(value.fmt(*fmt_));
    } else {
      // A new adapter over the key's state: the ": " left it in mid-line, so the value follows the
      // key without another indent.
      PadAdapter pad(*fmt_, state_);
      Formatter writer = wrap(*fmt_, pad);
      QUON_TRY(value.fmt(writer));
      QUON_TRY(writer.write_str(",\n"));
    }
    has_key_ = false;
    return Ok();
  });
  // Set here and not in `key`, so the separator test there counts finished entries only.
  has_fields_ = true;
  return *this;
}

Result DebugMap::finish() {
  run(result_, [&] {
    if (has_key_) panicking::panic("attempted to finish a map with a partial entry", Location{});
    return fmt_->write_str("}");
  });
  return result_;
}

}  // namespace quon::core::fmt::builders

namespace quon::core::fmt {

using builders::DebugRef;

// The outcome of writing the name seeds the builder's `result_`; if it failed, the fields are
// skipped and `finish` returns that error.
DebugStruct Formatter::debug_struct(Str name) { return DebugStruct(*this, write_str(name)); }

DebugTuple Formatter::debug_tuple(Str name) {
  return DebugTuple(*this, write_str(name), name.is_empty());
}

DebugList Formatter::debug_list() { return DebugList(*this, write_str("[")); }
// Sets and maps open alike; the map builder adds the ": " between key and value.
DebugSet Formatter::debug_set() { return DebugSet(*this, write_str("{")); }
DebugMap Formatter::debug_map() { return DebugMap(*this, write_str("{")); }

Result Formatter::debug_struct_field1_finish(Str name, Str name1, DebugRef value1) {
  return debug_struct(name).field(name1, value1).finish();
}

Result Formatter::debug_struct_field2_finish(Str name, Str name1, DebugRef value1, Str name2,
                                             DebugRef value2) {
  return debug_struct(name).field(name1, value1).field(name2, value2).finish();
}

Result Formatter::debug_struct_field3_finish(Str name, Str name1, DebugRef value1, Str name2,
                                             DebugRef value2, Str name3, DebugRef value3) {
  return debug_struct(name).field(name1, value1).field(name2, value2).field(name3, value3).finish();
}

Result Formatter::debug_struct_field4_finish(Str name, Str name1, DebugRef value1, Str name2,
                                             DebugRef value2, Str name3, DebugRef value3, Str name4,
                                             DebugRef value4) {
  return debug_struct(name)
      .field(name1, value1)
      .field(name2, value2)
      .field(name3, value3)
      .field(name4, value4)
      .finish();
}

Result Formatter::debug_struct_field5_finish(Str name, Str name1, DebugRef value1, Str name2,
                                             DebugRef value2, Str name3, DebugRef value3, Str name4,
                                             DebugRef value4, Str name5, DebugRef value5) {
  return debug_struct(name)
      .field(name1, value1)
      .field(name2, value2)
      .field(name3, value3)
      .field(name4, value4)
      .field(name5, value5)
      .finish();
}

Result Formatter::debug_struct_fields_finish(Str name, Slice<const Str> names,
                                             Slice<const DebugRef> values) {
  // Checked before any output, because the loop indexes `values` by the length of `names`.
  if (names.len() != values.len()) {
    panicking::assert_failed(panicking::AssertKind::Eq, names.len(), values.len(), nullptr, {});
  }
  DebugStruct builder = debug_struct(name);
  for (usize i = 0; i < names.len(); ++i) builder.field(names.as_ptr()[i], values.as_ptr()[i]);
  return builder.finish();
}

Result Formatter::debug_tuple_field1_finish(Str name, DebugRef value1) {
  return debug_tuple(name).field(value1).finish();
}

Result Formatter::debug_tuple_field2_finish(Str name, DebugRef value1, DebugRef value2) {
  return debug_tuple(name).field(value1).field(value2).finish();
}

Result Formatter::debug_tuple_field3_finish(Str name, DebugRef value1, DebugRef value2,
                                            DebugRef value3) {
  return debug_tuple(name).field(value1).field(value2).field(value3).finish();
}

Result Formatter::debug_tuple_field4_finish(Str name, DebugRef value1, DebugRef value2,
                                            DebugRef value3, DebugRef value4) {
  return debug_tuple(name).field(value1).field(value2).field(value3).field(value4).finish();
}

Result Formatter::debug_tuple_field5_finish(Str name, DebugRef value1, DebugRef value2,
                                            DebugRef value3, DebugRef value4, DebugRef value5) {
  return debug_tuple(name)
      .field(value1)
      .field(value2)
      .field(value3)
      .field(value4)
      .field(value5)
      .finish();
}

// With no values only the name is written, without parentheses.
Result Formatter::debug_tuple_fields_finish(Str name, Slice<const DebugRef> values) {
  DebugTuple builder = debug_tuple(name);
  for (const DebugRef& value : values) builder.field(value);
  return builder.finish();
}

}  // namespace quon::core::fmt
