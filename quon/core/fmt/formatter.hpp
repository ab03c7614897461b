// The sink interface `Write`, the `Formatter` handed to every formatting
// function, and `write`, which runs an `Arguments` record into a sink.
//
//     struct Counter : fmt::Write {
//       usize n = 0;
//       fmt::Result write_str(Str s) override { n += s.len(); return Ok(); }
//     };
//     Counter c;
//     (void)fmt::write(c, format_args("{:>8}"_f, 42));   // c.n == 8
#pragma once

#include "quon/config.hpp"
#include "quon/core/char_/char.hpp"
#include "quon/core/fmt/arguments.hpp"
#include "quon/core/fmt/traits.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::num::fmt {
struct Formatted;
}

namespace quon::core::fmt {

class Write;

// The Debug builders, in fmt/builders.hpp.
namespace builders {
class DebugRef;
class DebugStruct;
class DebugTuple;
class DebugList;
class DebugSet;
class DebugMap;
}  // namespace builders

// Runs `args` into `sink`; the first error from the sink or from a formatting
// function ends the run with `Error`.
QUON_EXPORT Result write(Write& sink, const Arguments& args);

// Where text goes. `write_str` is required; the others have defaults that
// encode the character, or run the record through `write`.
class Write {
 public:
  virtual Result write_str(Str text) = 0;
  virtual Result write_char(Char c) {
    u8 buf[4];
    usize n = c.encode_utf8_raw(buf);
    return write_str(Str::from_utf8_unchecked(buf, n));
  }
  virtual Result write_fmt(Arguments args) { return fmt::write(*this, args); }

 protected:
  Write() = default;
  Write(const Write&) = default;
  Write& operator=(const Write&) = default;
  // Sinks are never destroyed through this interface.
  ~Write() = default;
};

// A non-`Write` type becomes a sink by specialising this with a member type
// `Type`: a `Write` built from a reference to it (see `String`).
template <class S>
struct WriteAdapter {};

template <class S>
concept Sink = ::std::derived_from<S, Write> || requires(S& s) { typename WriteAdapter<S>::Type; };

enum class Alignment : u8 { Left = 0, Right = 1, Center = 2 };

class Formatter final : public Write {
 public:
  // Default options: no flags, fill ' ', no alignment, width or precision.
  explicit Formatter(Write& sink)
      : flags_(0),
        fill_(Char::from_u32_unchecked(' ')),
        align_(align::UNKNOWN),
        width_(None),
        precision_(None),
        sink_(&sink) {}

  u32 flags() const { return flags_; }
  Char fill() const { return fill_; }
  Option<Alignment> align() const {
    if (align_ == align::UNKNOWN) return None;
    return Some(static_cast<Alignment>(align_));
  }
  Option<usize> width() const { return width_; }
  Option<usize> precision() const { return precision_; }
  bool sign_plus() const { return flags_ & flag::SIGN_PLUS; }
  bool sign_minus() const { return flags_ & flag::SIGN_MINUS; }
  bool alternate() const { return flags_ & flag::ALTERNATE; }
  bool sign_aware_zero_pad() const { return flags_ & flag::SIGN_AWARE_ZERO_PAD; }
  bool debug_lower_hex() const { return flags_ & flag::DEBUG_LOWER_HEX; }
  bool debug_upper_hex() const { return flags_ & flag::DEBUG_UPPER_HEX; }

  // Straight to the sink; the options do not apply.
  Result write_str(Str text) override { return sink_->write_str(text); }
  Result write_char(Char c) override { return sink_->write_char(c); }
  // A nested run with fresh default options.
  Result write_fmt(Arguments args) override { return fmt::write(*sink_, args); }

  // Text, cut to the precision (in characters) and padded to the width
  // (default alignment Left).
  QUON_EXPORT Result pad(Str text);
  // A number: sign, then `prefix` when `alternate` is set, then `digits`
  // (ASCII), padded to the width (default alignment Right) or zero-padded.
  // Inline for the default options, which need neither prefix nor padding.
  QUON_INLINE Result pad_integral(bool is_nonnegative, Str prefix, Str digits) {
    if (QUON_LIKELY(writes_integral_plainly())) {
      if (!is_nonnegative) QUON_TRY(sink_->write_char(Char('-')));
      return sink_->write_str(digits);
    }
    return pad_integral_with_options(is_nonnegative, prefix, digits);
  }
  // True when a number is its sign and digits alone: no width, no "+", no prefix.
  bool writes_integral_plainly() const {
    return width_.is_none() && (flags_ & (flag::SIGN_PLUS | flag::ALTERNATE)) == 0;
  }
  // `pad_integral` without the shortcut: every option honoured.
  QUON_EXPORT Result pad_integral_with_options(bool is_nonnegative, Str prefix, Str digits);
  // Pre-formatted number parts, padded as numbers are.
  QUON_EXPORT Result pad_formatted_parts(const core::num::fmt::Formatted& formatted);
  // Sign and parts, without padding.
  QUON_EXPORT Result write_formatted_parts(const core::num::fmt::Formatted& formatted);

  // Debug builders (fmt/builders.hpp). `debug_struct` and `debug_tuple`
  // write the name; `debug_list`, `debug_set` and `debug_map` the opening
  // bracket or brace.
  QUON_EXPORT builders::DebugStruct debug_struct(Str name);
  QUON_EXPORT builders::DebugTuple debug_tuple(Str name);
  QUON_EXPORT builders::DebugList debug_list();
  QUON_EXPORT builders::DebugSet debug_set();
  QUON_EXPORT builders::DebugMap debug_map();
  // A whole struct in one call: the name, then (field name, value) pairs.
  QUON_EXPORT Result debug_struct_field1_finish(Str name, Str name1, builders::DebugRef value1);
  QUON_EXPORT Result debug_struct_field2_finish(Str name, Str name1, builders::DebugRef value1,
                                                Str name2, builders::DebugRef value2);
  QUON_EXPORT Result debug_struct_field3_finish(Str name, Str name1, builders::DebugRef value1,
                                                Str name2, builders::DebugRef value2, Str name3,
                                                builders::DebugRef value3);
  QUON_EXPORT Result debug_struct_field4_finish(Str name, Str name1, builders::DebugRef value1,
                                                Str name2, builders::DebugRef value2, Str name3,
                                                builders::DebugRef value3, Str name4,
                                                builders::DebugRef value4);
  QUON_EXPORT Result debug_struct_field5_finish(Str name, Str name1, builders::DebugRef value1,
                                                Str name2, builders::DebugRef value2, Str name3,
                                                builders::DebugRef value3, Str name4,
                                                builders::DebugRef value4, Str name5,
                                                builders::DebugRef value5);
  // Panics: `names` and `values` differ in length.
  QUON_EXPORT Result debug_struct_fields_finish(Str name, Slice<const Str> names,
                                                Slice<const builders::DebugRef> values);
  // A whole tuple in one call.
  QUON_EXPORT Result debug_tuple_field1_finish(Str name, builders::DebugRef value1);
  QUON_EXPORT Result debug_tuple_field2_finish(Str name, builders::DebugRef value1,
                                               builders::DebugRef value2);
  QUON_EXPORT Result debug_tuple_field3_finish(Str name, builders::DebugRef value1,
                                               builders::DebugRef value2,
                                               builders::DebugRef value3);
  QUON_EXPORT Result debug_tuple_field4_finish(Str name, builders::DebugRef value1,
                                               builders::DebugRef value2, builders::DebugRef value3,
                                               builders::DebugRef value4);
  QUON_EXPORT Result debug_tuple_field5_finish(Str name, builders::DebugRef value1,
                                               builders::DebugRef value2, builders::DebugRef value3,
                                               builders::DebugRef value4,
                                               builders::DebugRef value5);
  QUON_EXPORT Result debug_tuple_fields_finish(Str name, Slice<const builders::DebugRef> values);

  // Options are set by the engine for each placeholder, and temporarily by
  // number formatting.
  void set_flags(u32 flags) { flags_ = flags; }
  void set_fill(Char fill) { fill_ = fill; }
  void set_align(u8 align) { align_ = align; }
  void set_width(Option<usize> width) { width_ = width; }
  void set_precision(Option<usize> precision) { precision_ = precision; }

  // Writes `count` fill characters around content: the ones before it now;
  // the number still owed after it is returned, for `post_padding`.
  QUON_EXPORT Result padding(usize count, Alignment default_align, usize& post);
  QUON_EXPORT Result post_padding(usize post);

 private:
  u32 flags_;
  Char fill_;
  u8 align_;
  Option<usize> width_;
  Option<usize> precision_;
  Write* sink_;
};

// A sink that can be written to, whatever its type: a `Write` itself or the
// adapter its `WriteAdapter` names.
template <Sink S>
decltype(auto) as_write(S& sink) {
  if constexpr (::std::derived_from<S, Write>)
    return static_cast<Write&>(sink);
  else
    return typename WriteAdapter<S>::Type(sink);
}

}  // namespace quon::core::fmt
