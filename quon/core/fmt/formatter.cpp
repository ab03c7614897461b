/*
 * Runs a format record into a sink and lays out text and numbers for the formatting functions.
 * `write` alternates literal pieces with calls to the arguments' functions, all through one
 * `Formatter` whose options stay at their defaults or are reloaded for each placeholder. The
 * padding methods share a two-step protocol: `padding` writes the fill before the content and
 * reports what `post_padding` must write after it. A sink error ends the run at once. The last
 * part writes number parts into a byte slice instead of a sink.
 */
#include "quon/core/fmt/formatter.hpp"

#include "quon/core/num/fmt.hpp"
#include "quon/core/str/count.hpp"

namespace quon::core::fmt {

// Writes nothing; its address is a tag. `resolve` reads an argument as a `usize` only if its
// `format_fn` is this function.
Result USIZE_MARKER(const void*, Formatter&) { return Ok(); }

namespace {

// For `FromArg`, `count.value` is an index into `args`, not the number itself: index 1 with a
// second argument of 8 gives 8. An argument without the tag counts as unset.
Option<usize> resolve(const CountSpec& count, Slice<const ArgumentV1> args) {
  switch (count.tag) {
    case CountSpec::Tag::Literal: return Some(count.value);
    case CountSpec::Tag::FromArg: {
      const ArgumentV1& arg = args.as_ptr()[count.value];
      if (arg.format_fn != &USIZE_MARKER) return None;
      return Some(*static_cast<const usize*>(arg.value));
    }
    case CountSpec::Tag::Unset: break;
  }
  return None;
}

// Characters of `text`; long texts use the block-wise counter.
usize char_count(Str text) {
  if (text.len() >= 32) return str::count::count_chars(text);
  usize n = 0;
  // Continuation bytes 0x80 to 0xBF are -128 to -65 when signed, so only bytes that start a
  // character count: of C3 A9, the first is -61 and counts, the second is -87.
  for (usize i = 0; i < text.len(); ++i) n += static_cast<i8>(text.byte(i)) >= -0x40;
  return n;
}

}  // namespace

namespace {

// Each path in its own frame, so that the common one, without placeholder
// records, saves and restores only the few registers it needs.
[[gnu::noinline]] Result write_in_order(Write& sink, const Arguments& args) {
  Formatter f(sink);
  const Str* pieces = args.pieces().as_ptr();
  const ArgumentV1* values = args.args().as_ptr();
  usize rounds = args.args().len();
  for (usize i = 0; i < rounds; ++i) {
    if (!pieces[i].is_empty()) QUON_TRY(sink.write_str(pieces[i]));
    QUON_TRY(values[i].format_fn(values[i].value, f));
  }
  // A piece beyond the last argument is the literal text after the final placeholder.
  if (rounds < args.pieces().len()) QUON_TRY(sink.write_str(pieces[rounds]));
  return Ok();
}

[[gnu::noinline]] Result write_with_specs(Write& sink, const Arguments& args,
                                          Slice<const ArgSpec> specs) {
  // One formatter serves the whole run, so each round must set all five options; one left out
  // would carry over from the previous placeholder.
  Formatter f(sink);
  const Str* pieces = args.pieces().as_ptr();
  usize rounds = specs.len();
  for (usize i = 0; i < rounds; ++i) {
    if (!pieces[i].is_empty()) QUON_TRY(sink.write_str(pieces[i]));
    const ArgSpec& spec = specs.as_ptr()[i];
    f.set_align(spec.align);
    f.set_fill(spec.fill);
    f.set_flags(spec.flags);
    f.set_width(resolve(spec.width, args.args()));
    f.set_precision(resolve(spec.precision, args.args()));
    const ArgumentV1& arg = args.args().as_ptr()[spec.position];
    QUON_TRY(arg.format_fn(arg.value, f));
  }
  if (rounds < args.pieces().len()) QUON_TRY(sink.write_str(pieces[rounds]));
  return Ok();
}

}  // namespace

Result write(Write& sink, const Arguments& args) {
  Option<Slice<const ArgSpec>> specs = args.specs();
  if (specs.is_none()) return write_in_order(sink, args);
  return write_with_specs(sink, args, specs.unwrap_unchecked());
}

Result Formatter::padding(usize count, Alignment default_align, usize& post) {
  Alignment a = align().unwrap_or(default_align);
  usize pre = 0;
  switch (a) {
    case Alignment::Left:
      pre = 0;
      post = count;
      break;
    case Alignment::Right:
      pre = count;
      post = 0;
      break;
    case Alignment::Center:
      // An odd count puts the extra fill after the content: 5 splits into 2 and 3.
      pre = count / 2;
      post = (count + 1) / 2;
      break;
  }
  return post_padding(pre);
}

// One `write_char` per fill position; beyond `FILL_RUN_FROM` positions the
// fill goes out in runs of a stack block, so that a field of a billion
// characters is a few million sink calls, not a billion.
constexpr usize FILL_RUN_FROM = 64;

Result Formatter::post_padding(usize count) {
  if (count <= FILL_RUN_FROM) {
    for (usize i = 0; i < count; ++i) QUON_TRY(sink_->write_char(fill_));
    return Ok();
  }
  u8 block[256];
  usize width = fill_.encode_utf8_raw(block);
  // Whole characters only, so that no run ends inside one: a 3-byte fill gives 85 copies in 255
  // bytes.
  usize copies = sizeof(block) / width;
  for (usize i = 1; i < copies; ++i) __builtin_memcpy(block + i * width, block, width);
  while (count > 0) {
    usize n = count < copies ? count : copies;
    QUON_TRY(sink_->write_str(Str::from_utf8_unchecked(block, n * width)));
    count -= n;
  }
  return Ok();
}

Result Formatter::pad(Str text) {
  if (width_.is_none() && precision_.is_none()) return sink_->write_str(text);
  Str s = text;
  if (precision_.is_some()) {
    // Cut after `precision` characters.
    usize want = precision_.unwrap_unchecked();
    usize chars = 0, i = 0;
    while (i < s.len()) {
      // Stops where the first unwanted character starts, which keeps multi-byte ones whole:
      // "héllo" at precision 2 stops at byte 3 and leaves "hé".
      if (static_cast<i8>(s.byte(i)) >= -0x40) {
        if (chars == want) break;
        ++chars;
      }
      ++i;
    }
    s = Str::from_utf8_unchecked(s.as_ptr(), i);
  }
  if (width_.is_none()) return sink_->write_str(s);
  usize width = width_.unwrap_unchecked();
  // Counted after the cut, because the width applies to what is left: "hé" in a width of 5 needs 3
  // fills.
  usize chars = char_count(s);
  if (chars >= width) return sink_->write_str(s);
  usize post = 0;
  QUON_TRY(padding(width - chars, Alignment::Left, post));
  QUON_TRY(sink_->write_str(s));
  return post_padding(post);
}

Result Formatter::pad_integral_with_options(bool is_nonnegative, Str prefix, Str digits) {
  usize used = digits.len();
  Option<Char> sign = None;
  if (!is_nonnegative) {
    sign = Some(Char('-'));
    used += 1;
  } else if (sign_plus()) {
    sign = Some(Char('+'));
    used += 1;
  }
  bool with_prefix = alternate();
  if (with_prefix) used += char_count(prefix);

  // Sign, then prefix, in all three layouts below; zero padding must come after both, directly
  // before the digits.
  auto write_prefix = [&]() -> Result {
    if (sign.is_some()) QUON_TRY(sink_->write_char(sign.unwrap_unchecked()));
    if (with_prefix) QUON_TRY(sink_->write_str(prefix));
    return Ok();
  };

  if (width_.is_none() || used >= width_.unwrap_unchecked()) {
    QUON_TRY(write_prefix());
    return sink_->write_str(digits);
  }
  usize width = width_.unwrap_unchecked();
  // Zeros override the chosen fill and alignment: 2a with prefix 0x in a width of 8 has 4
  // characters and gets 4 zeros, 0x00002a.
  if (sign_aware_zero_pad()) {
    Char old_fill = fill_;
    u8 old_align = align_;
    fill_ = Char('0');
    align_ = align::RIGHT;
    QUON_TRY(write_prefix());
    for (usize i = 0; i < width - used; ++i) QUON_TRY(sink_->write_char(Char('0')));
    QUON_TRY(sink_->write_str(digits));
    fill_ = old_fill;
    align_ = old_align;
    return Ok();
  }
  usize post = 0;
  QUON_TRY(padding(width - used, Alignment::Right, post));
  QUON_TRY(write_prefix());
  QUON_TRY(sink_->write_str(digits));
  return post_padding(post);
}

Result Formatter::write_formatted_parts(const core::num::fmt::Formatted& formatted) {
  static constexpr char ZEROES[] =
      "0000000000000000000000000000000000000000000000000000000000000000";
  if (!formatted.sign.is_empty()) QUON_TRY(sink_->write_str(formatted.sign));
  for (const core::num::fmt::Part& part : formatted.parts) {
    switch (part.kind()) {
      case core::num::fmt::Part::Kind::Zero: {
        usize n = part.zeros();
        while (n > 64) {
          QUON_TRY(sink_->write_str(Str::from_utf8_unchecked(ZEROES, 64)));
          n -= 64;
        }
        if (n > 0) QUON_TRY(sink_->write_str(Str::from_utf8_unchecked(ZEROES, n)));
        break;
      }
      case core::num::fmt::Part::Kind::Num: {
        // A `u16` has at most five digits, so `write` has room and its result can be unwrapped
        // unchecked.
        u8 digits[5];
        usize len = part.write(Slice<u8>(digits)).unwrap_unchecked();
        QUON_TRY(sink_->write_str(Str::from_utf8_unchecked(digits, len)));
        break;
      }
      case core::num::fmt::Part::Kind::Copy: {
        Slice<const u8> b = part.bytes();
        QUON_TRY(sink_->write_str(Str::from_utf8_unchecked(b.as_ptr(), b.len())));
        break;
      }
    }
  }
  return Ok();
}

Result Formatter::pad_formatted_parts(const core::num::fmt::Formatted& formatted) {
  if (width_.is_none()) return write_formatted_parts(formatted);
  usize width = width_.unwrap_unchecked();
  core::num::fmt::Formatted copy = formatted;
  Char old_fill = fill_;
  u8 old_align = align_;
  if (sign_aware_zero_pad()) {
    // The sign goes out first and leaves the copy, so that the zeros follow it: -1.5 in a width of
    // 6 has 5 columns left for 3 characters, giving -001.5.
    QUON_TRY(sink_->write_str(copy.sign));
    width = width > copy.sign.len() ? width - copy.sign.len() : 0;
    copy.sign = "";
    fill_ = Char('0');
    align_ = align::RIGHT;
  }
  usize len = copy.len();
  Result r = Ok();
  if (width <= len) {
    r = write_formatted_parts(copy);
  } else {
    usize post = 0;
    // Without zero padding the sign is still in the copy, so the fill lands before it.
    QUON_TRY(padding(width - len, Alignment::Right, post));
    QUON_TRY(write_formatted_parts(copy));
    r = post_padding(post);
  }
  fill_ = old_fill;
  align_ = old_align;
  return r;
}

}  // namespace quon::core::fmt

namespace quon::core::num::fmt {

Option<usize> Part::write(Slice<u8> out) const {
  usize n = len();
  // Checked before the first byte is written, so a part that does not fit writes nothing.
  if (out.len() < n) return None;
  u8* p = out.as_ptr();
  switch (kind_) {
    case Kind::Zero:
      for (usize i = 0; i < n; ++i) p[i] = '0';
      break;
    case Kind::Num: {
      u16 v = num_;
      for (usize i = n; i > 0; --i) {
        p[i - 1] = static_cast<u8>('0' + v % 10);
        v /= 10;
      }
      break;
    }
    case Kind::Copy:
      for (usize i = 0; i < n; ++i) p[i] = bytes_.as_ptr()[i];
      break;
  }
  return Some(n);
}

Option<usize> Formatted::write(Slice<u8> out) const {
  if (out.len() < sign.len()) return None;
  for (usize i = 0; i < sign.len(); ++i) out.as_ptr()[i] = sign.byte(i);
  usize written = sign.len();
  for (const Part& part : parts) {
    // Each part gets only the space still free. On `None` the sign and the earlier parts are
    // already in `out`, which then holds a partial number.
    Option<usize> n = part.write(out.slice_from(written));
    if (n.is_none()) return None;
    written += n.unwrap_unchecked();
  }
  return Some(written);
}

}  // namespace quon::core::num::fmt
