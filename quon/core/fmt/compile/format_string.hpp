// Compile-time format strings.
//
//     #include "quon/core/fmt.hpp"
//     using namespace quon::literals;
//     int value = 42;
//     auto args = quon::format_args("{} = {:>5}"_f, "name", value);   // an `Arguments`
//
// `"..."_f` makes a `FormatString` whose text is part of its type, so parsing,
// checking and laying out the record happen while the program compiles: the
// pieces and placeholder records are constants, and only the array of
// argument addresses is built at run time. A malformed placeholder, an
// argument out of range or never used, or a type lacking the trait its
// placeholder asks for is a compile error.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/core/fmt/arguments.hpp"
#include "quon/core/fmt/compile/parse.hpp"
#include "quon/core/fmt/traits.hpp"

namespace quon::core::fmt::compile {

template <Literal S>
struct FormatString {
  static constexpr Parsed<sizeof(S.text)> parsed = parse(S.text);
};

// One entry of the run-time argument array: an argument formatted with a
// trait, or an argument read as a count.
struct Entry {
  usize arg = 0;
  Trait trait = Trait::Display;
  bool is_count = false;
  usize count_slot = 0;  // index into the converted counts, for counts
};

template <usize N>
struct Layout {
  static constexpr usize MAX_ENTRIES = 3 * N;
  Entry entries[MAX_ENTRIES] = {};
  usize entry_count = 0;
  usize count_slots = 0;
  ArgSpec specs[N] = {};
  bool fast = true;         // no specs: defaults, arguments in order
  bool referenced[N] = {};  // by argument index, for indexes below N
  usize args_needed = 0;    // highest referenced argument index + 1
};

template <usize N>
constexpr usize find_or_add(Layout<N>& l, usize arg, Trait trait, bool is_count) {
  for (usize e = 0; e < l.entry_count; ++e)
    if (l.entries[e].arg == arg && l.entries[e].is_count == is_count &&
        (is_count || l.entries[e].trait == trait))
      return e;
  Entry& e = l.entries[l.entry_count];
  e.arg = arg;
  e.trait = trait;
  e.is_count = is_count;
  if (is_count) e.count_slot = l.count_slots++;
  return l.entry_count++;
}

template <usize N>
constexpr void reference(Layout<N>& l, usize arg) {
  if (arg < N) l.referenced[arg] = true;
  if (arg + 1 > l.args_needed) l.args_needed = arg + 1;
}

template <usize N>
constexpr CountSpec resolve(Layout<N>& l, const Count& c) {
  if (c.tag != CountSpec::Tag::FromArg) return {c.tag, c.value};
  reference(l, c.value);
  return {CountSpec::Tag::FromArg, find_or_add(l, c.value, Trait::Display, true)};
}

template <usize N>
constexpr Layout<N> lay_out(const Parsed<N>& p) {
  Layout<N> l;
  for (usize k = 0; k < p.count; ++k)
    if (!p.placeholders[k].has_default_options() || p.placeholders[k].arg != k) l.fast = false;
  for (usize k = 0; k < p.count; ++k) {
    const Placeholder& ph = p.placeholders[k];
    reference(l, ph.arg);
    if (l.fast) {
      find_or_add(l, ph.arg, ph.trait, false);
      continue;
    }
    ArgSpec& spec = l.specs[k];
    spec.fill = Char::from_u32_unchecked(ph.fill);
    spec.align = ph.align;
    spec.flags = ph.flags;
    spec.width = resolve(l, ph.width);
    spec.precision = resolve(l, ph.precision);
    spec.position = find_or_add(l, ph.arg, ph.trait, false);
  }
  return l;
}

// A fixed array usable in constant expressions; never zero-sized.
template <class T, usize N>
struct Array {
  T items[N == 0 ? 1 : N];
};

template <Literal S>
struct Tables {
  static constexpr const auto& parsed = FormatString<S>::parsed;
  static constexpr auto layout = lay_out(parsed);

  template <usize... I>
  static constexpr Array<Str, sizeof...(I)> make_pieces(::std::index_sequence<I...>) {
    return {
        {Str::from_utf8_unchecked(parsed.text + parsed.piece_start[I], parsed.piece_len[I])...}};
  }
  template <usize... I>
  static constexpr Array<ArgSpec, sizeof...(I)> make_specs(::std::index_sequence<I...>) {
    return {{layout.specs[I]...}};
  }

  static constexpr auto pieces = make_pieces(::std::make_index_sequence<parsed.pieces>());
  static constexpr auto specs = make_specs(::std::make_index_sequence<parsed.count>());
};

template <usize K, class First, class... Rest>
constexpr const auto& nth(const First& first, const Rest&... rest) {
  if constexpr (K == 0)
    return first;
  else
    return nth<K - 1>(rest...);
}

template <usize K, class First, class... Rest>
struct NthType {
  using Type = typename NthType<K - 1, Rest...>::Type;
};
template <class First, class... Rest>
struct NthType<0, First, Rest...> {
  using Type = First;
};

template <Trait t, class T>
constexpr bool implements() {
  using U = ::std::remove_cvref_t<T>;
  if constexpr (t == Trait::Display)
    return Implements<Display, U>;
  else if constexpr (t == Trait::Debug)
    return Implements<Debug, U>;
  else if constexpr (t == Trait::LowerHex)
    return Implements<LowerHex, U>;
  else if constexpr (t == Trait::UpperHex)
    return Implements<UpperHex, U>;
  else if constexpr (t == Trait::Octal)
    return Implements<Octal, U>;
  else if constexpr (t == Trait::Binary)
    return Implements<Binary, U>;
  else if constexpr (t == Trait::LowerExp)
    return Implements<LowerExp, U>;
  else if constexpr (t == Trait::UpperExp)
    return Implements<UpperExp, U>;
  else
    return Implements<Pointer, U>;
}

template <Trait t, class T>
constexpr FormatFn format_fn() {
  using U = ::std::remove_cvref_t<T>;
  if constexpr (t == Trait::Display)
    return &format_erased<Display, U>;
  else if constexpr (t == Trait::Debug)
    return &format_erased<Debug, U>;
  else if constexpr (t == Trait::LowerHex)
    return &format_erased<LowerHex, U>;
  else if constexpr (t == Trait::UpperHex)
    return &format_erased<UpperHex, U>;
  else if constexpr (t == Trait::Octal)
    return &format_erased<Octal, U>;
  else if constexpr (t == Trait::Binary)
    return &format_erased<Binary, U>;
  else if constexpr (t == Trait::LowerExp)
    return &format_erased<LowerExp, U>;
  else if constexpr (t == Trait::UpperExp)
    return &format_erased<UpperExp, U>;
  else
    return &format_erased<Pointer, U>;
}

// Compile errors. Each names the fault in its message and the place in its
// template arguments, which the compiler prints beside the message, as in
// `MalformedFormatString<ParseError::BadFormatSpec, ByteOffset<4>>`.
template <usize N>
struct ByteOffset {};
template <usize N>
struct Argument {};
template <usize N>
struct ArgumentsGiven {};
template <class...>
inline constexpr bool FAILS = false;

template <ParseError E, class Where>
struct MalformedFormatString {
  static_assert(E != ParseError::UnmatchedOpenBrace,
                "format string: '{' is not closed by '}' (write '{{' for a literal brace)");
  static_assert(E != ParseError::UnmatchedCloseBrace,
                "format string: unmatched '}' (write '}}' for a literal brace)");
  static_assert(
      E != ParseError::NamedArgument,
      "format string: named arguments are not supported; use positions like {0} or {:1$}");
  static_assert(E != ParseError::BadFormatSpec,
                "format string: malformed placeholder; expected "
                "{[position][:[[fill]align][+|-][#][0][width][.precision][type]]}");
  static_assert(E != ParseError::UnknownType,
                "format string: unknown format type (expected ?, x?, X?, x, X, o, b, e, E or p)");
  static_assert(E != ParseError::NumberTooLarge,
                "format string: a position, width or precision is too large");
  static_assert(E != ParseError::InvalidUtf8, "format string: not valid UTF-8");
  static constexpr bool ok = false;
};

template <class Index, class Given>
struct ArgumentNotGiven {
  static_assert(FAILS<Index>, "format string refers to an argument that was not given");
  static constexpr bool ok = false;
};

template <class Index>
struct ArgumentNeverUsed {
  static_assert(FAILS<Index>, "an argument is never used by the format string");
  static constexpr bool ok = false;
};

template <Trait t, class Index, class Type>
struct MissingTrait {
  static_assert(t != Trait::Display, "an argument does not implement Display ({})");
  static_assert(t != Trait::Debug, "an argument does not implement Debug ({:?})");
  static_assert(t != Trait::LowerHex, "an argument does not implement LowerHex ({:x})");
  static_assert(t != Trait::UpperHex, "an argument does not implement UpperHex ({:X})");
  static_assert(t != Trait::Octal, "an argument does not implement Octal ({:o})");
  static_assert(t != Trait::Binary, "an argument does not implement Binary ({:b})");
  static_assert(t != Trait::LowerExp, "an argument does not implement LowerExp ({:e})");
  static_assert(t != Trait::UpperExp, "an argument does not implement UpperExp ({:E})");
  static_assert(t != Trait::Pointer, "an argument does not implement Pointer ({:p})");
  static constexpr bool ok = false;
};

template <class Index, class Type>
struct CountNotUnsigned {
  static_assert(FAILS<Index>,
                "a width or precision argument ({:1$}, {:.1$}, {:.*}) must be an unsigned integer");
  static constexpr bool ok = false;
};

// What a count argument may be: an unsigned integer no wider than `usize`.
template <class T>
inline constexpr bool IS_COUNT =
    ::std::is_integral_v<T> && ::std::is_unsigned_v<T> && !::std::is_same_v<T, bool> &&
    !::std::is_same_v<T, char8_t> && !::std::is_same_v<T, char16_t> &&
    !::std::is_same_v<T, char32_t> && sizeof(T) <= sizeof(usize);

// Checks a format string against its argument types; the first fault found
// (malformed text, then an argument out of range, a missing trait or a bad
// count, then an unused argument) is a compile error.
template <Literal S, class... A>
struct Check {
  using T = Tables<S>;
  static constexpr usize GIVEN = sizeof...(A);

  template <usize E>
  static constexpr bool entry_ok() {
    constexpr Entry e = T::layout.entries[E];
    using Arg = ::std::remove_cvref_t<typename NthType<e.arg, A...>::Type>;
    if constexpr (e.is_count)
      return IS_COUNT<Arg>;
    else
      return implements<e.trait, Arg>();
  }
  template <usize... E>
  static constexpr Option<usize> first_bad(::std::index_sequence<E...>) {
    Option<usize> bad = None;
    ((bad.is_none() && !entry_ok<E>() ? (void)(bad = Some(E)) : (void)0), ...);
    return bad;
  }
  static constexpr usize first_unused() {
    for (usize k = 0; k < GIVEN; ++k)
      if (k >= sizeof(S.text) || !T::layout.referenced[k]) return k;
    return GIVEN;
  }

  static constexpr bool diagnose() {
    if constexpr (T::parsed.error != ParseError::None) {
      return MalformedFormatString<T::parsed.error, ByteOffset<T::parsed.error_at>>::ok;
    } else if constexpr (T::layout.args_needed > GIVEN) {
      return ArgumentNotGiven<Argument<T::layout.args_needed - 1>, ArgumentsGiven<GIVEN>>::ok;
    } else if constexpr (constexpr Option<usize> bad =
                             first_bad(::std::make_index_sequence<T::layout.entry_count>());
                         bad.is_some()) {
      constexpr Entry e = T::layout.entries[bad.unwrap_unchecked()];
      using Arg = ::std::remove_cvref_t<typename NthType<e.arg, A...>::Type>;
      if constexpr (e.is_count)
        return CountNotUnsigned<Argument<e.arg>, Arg>::ok;
      else
        return MissingTrait<e.trait, Argument<e.arg>, Arg>::ok;
    } else if constexpr (first_unused() < GIVEN) {
      return ArgumentNeverUsed<Argument<first_unused()>>::ok;
    } else {
      return true;
    }
  }
  static const bool ok;
};
// Defined outside the class: its member functions are usable only once the
// class is complete (Clang holds to that for in-class initialisers).
template <Literal S, class... A>
constexpr bool Check<S, A...>::ok = Check<S, A...>::diagnose();

// A compiled record with its argument array. It refers to the arguments, so it
// lives only as long as they do: pass it on within the same expression.
template <Literal S, class... A>
class FormatArgs {
  using T = Tables<S>;
  static constexpr const auto& layout = T::layout;
  static constexpr usize ENTRIES = layout.entry_count;

 public:
  explicit constexpr FormatArgs(const A&... args)
      : FormatArgs(::std::make_index_sequence<ENTRIES>(), args...) {}
  FormatArgs(const FormatArgs&) = delete;
  FormatArgs& operator=(const FormatArgs&) = delete;

  constexpr operator Arguments() const {
    auto pieces = Slice<const Str>::from_raw_parts(T::pieces.items, T::parsed.pieces);
    auto args = Slice<const ArgumentV1>::from_raw_parts(args_.items, ENTRIES);
    if constexpr (layout.fast) {
      return Arguments::new_v1(pieces, args);
    } else {
      auto specs = Slice<const ArgSpec>::from_raw_parts(T::specs.items, T::parsed.count);
      return Arguments::new_v1_formatted(pieces, args, specs);
    }
  }

 private:
  template <usize... E>
  constexpr FormatArgs(::std::index_sequence<E...>, const A&... args)
      : args_{{entry<E>(args...)...}}, counts_{} {
    ((layout.entries[E].is_count
          ? (void)(counts_.items[layout.entries[E].count_slot] = count_value<E>(args...))
          : (void)0),
     ...);
  }

  template <usize E>
  constexpr ArgumentV1 entry(const A&... args) const {
    constexpr Entry e = layout.entries[E];
    if constexpr (e.is_count) {
      return ArgumentV1::from_usize(counts_.items[e.count_slot]);
    } else {
      const auto& value = nth<e.arg>(args...);
      return ArgumentV1{&value, format_fn<e.trait, decltype(value)>()};
    }
  }
  template <usize E>
  static constexpr usize count_value(const A&... args) {
    if constexpr (layout.entries[E].is_count)
      return static_cast<usize>(nth<layout.entries[E].arg>(args...));
    else
      return 0;
  }

  Array<ArgumentV1, ENTRIES> args_;
  Array<usize, layout.count_slots> counts_;
};

}  // namespace quon::core::fmt::compile

namespace quon::core::fmt {

using compile::FormatString;

// The record for `"..."_f` and `args`; see `FormatArgs` for its lifetime.
template <compile::Literal S, class... A>
  requires compile::Check<S, A...>::ok
constexpr compile::FormatArgs<S, A...> format_args(FormatString<S>, const A&... args) {
  return compile::FormatArgs<S, A...>(args...);
}

namespace literals {
template <compile::Literal S>
consteval FormatString<S> operator""_f() {
  return {};
}
}  // namespace literals

}  // namespace quon::core::fmt

namespace quon {
using core::fmt::format_args;
using core::fmt::literals::operator""_f;
namespace literals {
using core::fmt::literals::operator""_f;
}
}  // namespace quon
