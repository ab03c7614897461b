// Walking a path component by component, from either end.
//
//     #include "quon/std/path/path.hpp"
//     Components c = Path("/tmp//./foo/").components();
//     Option<Component> a = c.next();        // Some(RootDir)
//     Option<Component> b = c.next_back();   // Some(Normal("foo"))
//     Path rest = c.as_path();               // "tmp"
//
// Repeated separators and `.` components vanish, except a leading `.` of a
// relative path (`CurDir`); `..` is kept as `ParentDir`, never resolved.
// The walking itself is in the library (components.cpp).
#pragma once

#include <compare>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/iter.hpp"
#include "quon/std/path/component.hpp"

namespace quon::std::path {

class Path;
class Components;

// The total order of paths: component by component, with a shortcut past
// the bytes both share.
QUON_EXPORT ::std::weak_ordering compare_components(Components left, Components right);

class Components : public core::iter::RangeFor<Components, Component> {
 public:
  explicit Components(Slice<const u8> path)
      : ptr_(path.as_ptr()),
        len_(path.len()),
        has_physical_root_(len_ != 0 && ptr_[0] == '/'),
        front_(State::Prefix),
        back_(State::Body) {}

  QUON_EXPORT Option<Component> next();
  QUON_EXPORT Option<Component> next_back();
  // What remains, without the separators and `.` components at its ends
  // that iteration would skip.
  QUON_EXPORT Path as_path() const;
  // Whether the path begins with `/`.
  bool has_root() const { return has_physical_root_; }

  // Component-wise: the sequences still to come are equal.
  QUON_EXPORT bool operator==(const Components& other) const;
  ::std::weak_ordering operator<=>(const Components& other) const;

 private:
  friend ::std::weak_ordering compare_components(Components left, Components right);

  struct Parsed {
    usize size;  // bytes consumed, a separator included
    Option<Component> component;
  };

  bool finished() const { return front_ == State::Done || back_ == State::Done || front_ > back_; }
  bool include_cur_dir() const;
  usize len_before_body() const;
  Parsed parse_next_component() const;
  Parsed parse_next_component_back() const;
  void trim_left();
  void trim_right();

  const u8* ptr_;  // the bytes not yet consumed from either end
  usize len_;
  bool has_physical_root_;
  State front_;
  State back_;
};

inline ::std::weak_ordering Components::operator<=>(const Components& other) const {
  return compare_components(*this, other);
}

// The components' texts ("/", ".", "..", names).
class Iter : public core::iter::RangeFor<Iter, OsStr> {
 public:
  explicit Iter(Components inner) : inner_(inner) {}

  Option<OsStr> next() {
    return inner_.next().map([](Component c) { return c.as_os_str(); });
  }
  Option<OsStr> next_back() {
    return inner_.next_back().map([](Component c) { return c.as_os_str(); });
  }
  inline Path as_path() const;
  const Components& components() const { return inner_; }

  bool operator==(const Iter& other) const { return inner_ == other.inner_; }
  ::std::weak_ordering operator<=>(const Iter& other) const { return inner_ <=> other.inner_; }

 private:
  Components inner_;
};

}  // namespace quon::std::path

namespace quon::core::fmt {
// `Components([RootDir, Normal("tmp")])`
template <>
struct Debug<::quon::std::path::Components> {
  QUON_EXPORT static Result fmt(const ::quon::std::path::Components& c, Formatter& f);
};
// `Iter(["/", "tmp"])`
template <>
struct Debug<::quon::std::path::Iter> {
  QUON_EXPORT static Result fmt(const ::quon::std::path::Iter& i, Formatter& f);
};
}  // namespace quon::core::fmt
