// The Debug builders: how a type prints itself as a struct, tuple, list, set
// or map, on one line or, with `{:#?}`, one entry per line indented by four
// spaces.
//
//     struct Point { i32 x, y; };
//     template <> struct quon::core::fmt::Debug<Point> {
//       static fmt::Result fmt(const Point& p, fmt::Formatter& f) {
//         return f.debug_struct("Point").field("x", p.x).field("y", p.y).finish();
//       }
//     };
//     String a = format("{:?}"_f, Point{1, 2});    // Point { x: 1, y: 2 }
//     String b = format("{:#?}"_f, Point{1, 2});   // "Point {\n    x: 1,\n    y: 2,\n}"
//
// A field or entry is anything with a Debug implementation; nested values
// are formatted with the caller's options. The first error from the sink
// sticks: nothing more is written and `finish` returns it.
#pragma once

#include <type_traits>

#include "quon/config.hpp"
#include "quon/core/fmt/formatter.hpp"

namespace quon::core::fmt::builders {

// A borrowed value behind the Debug interface: its address and its Debug
// function. Built implicitly from any value with Debug; it must not outlive
// the value, so it is only ever a parameter.
class DebugRef {
 public:
  template <class T>
    requires Implements<Debug, T>
  constexpr DebugRef(const T& value) : value_(&value), fmt_(&format_erased<Debug, T>) {}

  Result fmt(Formatter& f) const { return fmt_(value_, f); }

 private:
  const void* value_;
  FormatFn fmt_;
};

// The indentation state of a pretty-printed entry: whether the next text
// starts a line (and so gets four spaces first).
struct PadAdapterState {
  bool at_line_start = true;
};

class DebugStruct {
 public:
  // Adds the field `name: value`.
  QUON_EXPORT DebugStruct& field(Str name, DebugRef value);
  // Closes the struct; a struct without fields prints only its name.
  QUON_EXPORT Result finish();
  // Closes the struct with "..", marking fields that were not shown.
  QUON_EXPORT Result finish_non_exhaustive();

 private:
  friend class fmt::Formatter;
  DebugStruct(Formatter& f, Result result) : fmt_(&f), result_(result), has_fields_(false) {}

  Formatter* fmt_;
  Result result_;
  bool has_fields_;
};

class DebugTuple {
 public:
  QUON_EXPORT DebugTuple& field(DebugRef value);
  // Closes the tuple; an anonymous one-element tuple gets its trailing comma,
  // "(1,)".
  QUON_EXPORT Result finish();

 private:
  friend class fmt::Formatter;
  DebugTuple(Formatter& f, Result result, bool empty_name)
      : fmt_(&f), result_(result), fields_(0), empty_name_(empty_name) {}

  Formatter* fmt_;
  Result result_;
  usize fields_;
  bool empty_name_;
};

// What lists and sets share: entries separated by ", " or one per line.
class DebugInner {
 protected:
  DebugInner(Formatter& f, Result result) : fmt_(&f), result_(result), has_fields_(false) {}
  QUON_EXPORT void entry(DebugRef value);
  // Writes `close` unless an error stuck.
  QUON_EXPORT Result finish(Str close);

  Formatter* fmt_;
  Result result_;
  bool has_fields_;
};

class DebugList : DebugInner {
 public:
  DebugList& entry(DebugRef value) {
    DebugInner::entry(value);
    return *this;
  }
  // One entry per element of `range`.
  template <class R>
  DebugList& entries(const R& range) {
    for (const auto& item : range) DebugInner::entry(item);
    return *this;
  }
  Result finish() { return DebugInner::finish("]"); }

 private:
  friend class fmt::Formatter;
  using DebugInner::DebugInner;
};

class DebugSet : DebugInner {
 public:
  DebugSet& entry(DebugRef value) {
    DebugInner::entry(value);
    return *this;
  }
  template <class R>
  DebugSet& entries(const R& range) {
    for (const auto& item : range) DebugInner::entry(item);
    return *this;
  }
  Result finish() { return DebugInner::finish("}"); }

 private:
  friend class fmt::Formatter;
  using DebugInner::DebugInner;
};

class DebugMap {
 public:
  // Starts an entry. Panics: the previous key has no value yet.
  QUON_EXPORT DebugMap& key(DebugRef key);
  // Completes the entry. Panics: no key is waiting for it.
  QUON_EXPORT DebugMap& value(DebugRef value);
  DebugMap& entry(DebugRef k, DebugRef v) { return key(k).value(v); }
  // One entry per element of `range`, each a key and a value (a pair or a
  // two-member aggregate).
  template <class R>
  DebugMap& entries(const R& range) {
    for (const auto& [k, v] : range) entry(k, v);
    return *this;
  }
  // Panics: a key is waiting for its value.
  QUON_EXPORT Result finish();

 private:
  friend class fmt::Formatter;
  DebugMap(Formatter& f, Result result)
      : fmt_(&f), result_(result), has_fields_(false), has_key_(false) {}

  Formatter* fmt_;
  Result result_;
  bool has_fields_;
  bool has_key_;
  PadAdapterState state_;  // carried from a key to its value
};

// A value whose Debug and Display run `f(formatter)`: for fields that print
// something other than a stored value.
//
//     .field("data", fmt::from_fn([](Formatter& f) { return f.write_str("<locked>"); }))
template <class F>
struct FromFn {
  F f;
};
template <class F>
constexpr FromFn<F> from_fn(F f) {
  return {f};
}

}  // namespace quon::core::fmt::builders

namespace quon::core::fmt {
using builders::DebugList;
using builders::DebugMap;
using builders::DebugRef;
using builders::DebugSet;
using builders::DebugStruct;
using builders::DebugTuple;
using builders::from_fn;

template <class F>
struct Debug<builders::FromFn<F>> {
  static Result fmt(const builders::FromFn<F>& v, Formatter& f) { return v.f(f); }
};
template <class F>
struct Display<builders::FromFn<F>> : Debug<builders::FromFn<F>> {};
}  // namespace quon::core::fmt
