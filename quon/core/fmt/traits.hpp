// The formatting traits: how a type says it can be printed.
//
// A type implements a trait by specialising its template with a static `fmt`:
//
//     struct Point { i32 x, y; };
//     template <> struct quon::core::fmt::Display<Point> {
//       static fmt::Result fmt(const Point& p, Formatter& f) {
//         return f.write_fmt(format_args("({}, {})"_f, p.x, p.y));
//       }
//     };
//
// A placeholder asks for one trait: `{}` Display, `{:?}` Debug, `{:x}` LowerHex,
// `{:X}` UpperHex, `{:o}` Octal, `{:b}` Binary, `{:e}` LowerExp, `{:E}`
// UpperExp, `{:p}` Pointer. Formatting a value with a trait it lacks is a
// compile error.
#pragma once

#include <concepts>
#include <type_traits>

#include "quon/core/primitive.hpp"

namespace quon::core::result {
template <class T, class E>
class Result;
}

namespace quon::core::fmt {

// The only failure of formatting: the sink refused text, or a formatting
// function gave up. It carries no data.
struct Error {
  constexpr bool operator==(const Error&) const = default;
};

// Every formatting operation returns nothing or an `Error`.
using Result = result::Result<void, Error>;

class Formatter;

template <class T>
struct Display {};
template <class T>
struct Debug {};
template <class T>
struct LowerHex {};
template <class T>
struct UpperHex {};
template <class T>
struct Octal {};
template <class T>
struct Binary {};
template <class T>
struct LowerExp {};
template <class T>
struct UpperExp {};
template <class T>
struct Pointer {};

// True when `Trait<T>` (say `Display<T>`) has been implemented.
template <template <class> class Trait, class T>
concept Implements = requires(const T& value, Formatter& f) {
  { Trait<T>::fmt(value, f) } -> ::std::same_as<Result>;
};

// A type-erased formatting function: the value's address and the formatter.
using FormatFn = Result (*)(const void* value, Formatter& f);

// The `FormatFn` of `Trait<T>` (defined with `Result`).
template <template <class> class Trait, class T>
Result format_erased(const void* value, Formatter& f);

}  // namespace quon::core::fmt
