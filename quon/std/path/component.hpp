// The pieces a path is made of: `Component`, and the prefix types that
// describe drive letters and network shares on other platforms. No path
// here ever has a prefix; the types keep the interface whole.
//
//     Component c = Component::normal(OsStr("tmp"));
//     c.as_os_str();          // "tmp"
//     format("{:?}"_f, c);    // Normal("tmp")
//
// Components order as their tags are listed: Prefix < RootDir < CurDir <
// ParentDir < Normal; two `Normal` components compare their bytes.
#pragma once

#include <compare>

#include "quon/core/fmt.hpp"
#include "quon/std/ffi/os_str.hpp"

namespace quon::std::path {

using ffi::OsStr;

inline constexpr Char MAIN_SEPARATOR = U'/';
inline constexpr Str MAIN_SEPARATOR_STR = "/";

// The only separator of this platform.
constexpr bool is_separator(Char c) { return c == MAIN_SEPARATOR; }
constexpr bool is_sep_byte(u8 b) { return b == '/'; }

// A parsed prefix: which form, and its parts.
class Prefix {
 public:
  enum class Tag : u8 { Verbatim, VerbatimUNC, VerbatimDisk, DeviceNS, UNC, Disk };

  static constexpr Prefix verbatim(OsStr name) { return Prefix(Tag::Verbatim, name, {}, 0); }
  static constexpr Prefix verbatim_unc(OsStr server, OsStr share) {
    return Prefix(Tag::VerbatimUNC, server, share, 0);
  }
  static constexpr Prefix verbatim_disk(u8 drive) {
    return Prefix(Tag::VerbatimDisk, {}, {}, drive);
  }
  static constexpr Prefix device_ns(OsStr name) { return Prefix(Tag::DeviceNS, name, {}, 0); }
  static constexpr Prefix unc(OsStr server, OsStr share) {
    return Prefix(Tag::UNC, server, share, 0);
  }
  static constexpr Prefix disk(u8 drive) { return Prefix(Tag::Disk, {}, {}, drive); }

  constexpr Tag tag() const { return tag_; }
  // The name (`Verbatim`, `DeviceNS`) or server (the UNC forms).
  constexpr OsStr first() const { return first_; }
  // The share of the UNC forms.
  constexpr OsStr second() const { return second_; }
  // The drive letter of the disk forms.
  constexpr u8 drive() const { return drive_; }

  constexpr bool is_verbatim() const { return tag_ <= Tag::VerbatimDisk; }
  constexpr bool has_implicit_root() const { return tag_ != Tag::Disk; }

  bool operator==(const Prefix& other) const { return (*this <=> other) == 0; }
  // Tag order, then the parts in order.
  ::std::strong_ordering operator<=>(const Prefix& other) const {
    if (auto c = tag_ <=> other.tag_; c != 0) return c;
    if (auto c = first_ <=> other.first_; c != 0) return c;
    if (auto c = second_ <=> other.second_; c != 0) return c;
    return drive_ <=> other.drive_;
  }

 private:
  constexpr Prefix(Tag tag, OsStr first, OsStr second, u8 drive)
      : tag_(tag), drive_(drive), first_(first), second_(second) {}

  Tag tag_;
  u8 drive_;
  OsStr first_;
  OsStr second_;
};

// A prefix as it stands in a path (`raw`) and what it means (`parsed`).
class PrefixComponent {
 public:
  constexpr PrefixComponent(OsStr raw, Prefix parsed) : raw_(raw), parsed_(parsed) {}
  constexpr OsStr as_os_str() const { return raw_; }
  constexpr Prefix kind() const { return parsed_; }

  // Only the meaning counts, not the spelling.
  bool operator==(const PrefixComponent& other) const { return parsed_ == other.parsed_; }
  ::std::strong_ordering operator<=>(const PrefixComponent& other) const {
    return parsed_ <=> other.parsed_;
  }

 private:
  OsStr raw_;
  Prefix parsed_;
};

class Component {
 public:
  enum class Tag : u8 { Prefix, RootDir, CurDir, ParentDir, Normal };

  // Borrows `p`, which must outlive the component (as the bytes of any
  // component must).
  static constexpr Component prefix(const PrefixComponent& p) { return Component(&p); }
  static constexpr Component root_dir() { return Component(Tag::RootDir, OsStr::from_bytes(ROOT)); }
  static constexpr Component cur_dir() { return Component(Tag::CurDir, OsStr::from_bytes(DOT)); }
  static constexpr Component parent_dir() {
    return Component(Tag::ParentDir, OsStr::from_bytes(DOT_DOT));
  }
  static constexpr Component normal(OsStr name) { return Component(Tag::Normal, name); }

  constexpr Tag tag() const { return tag_; }
  // "/", ".", "..", the name of a `Normal` or the raw text of a `Prefix`.
  constexpr OsStr as_os_str() const { return tag_ == Tag::Prefix ? prefix_->as_os_str() : text_; }
  // The prefix of a `Prefix` component. Safety: `tag()` is `Prefix`.
  constexpr const PrefixComponent& as_prefix() const { return *prefix_; }

  bool operator==(const Component& other) const {
    if (tag_ != other.tag_) return false;
    if (tag_ == Tag::Prefix) return *prefix_ == *other.prefix_;
    return tag_ != Tag::Normal || text_ == other.text_;
  }
  ::std::strong_ordering operator<=>(const Component& other) const {
    if (auto c = tag_ <=> other.tag_; c != 0) return c;
    if (tag_ == Tag::Prefix) return *prefix_ <=> *other.prefix_;
    if (tag_ == Tag::Normal) return text_ <=> other.text_;
    return ::std::strong_ordering::equal;
  }

 private:
  static constexpr u8 ROOT_BYTES[] = {'/'};
  static constexpr u8 DOT_BYTES[] = {'.', '.'};
  static constexpr Slice<const u8> ROOT = Slice<const u8>::from_raw_parts(ROOT_BYTES, 1);
  static constexpr Slice<const u8> DOT = Slice<const u8>::from_raw_parts(DOT_BYTES, 1);
  static constexpr Slice<const u8> DOT_DOT = Slice<const u8>::from_raw_parts(DOT_BYTES, 2);

  constexpr Component(Tag tag, OsStr text) : tag_(tag), text_(text) {}
  constexpr explicit Component(const PrefixComponent* p) : tag_(Tag::Prefix), prefix_(p) {}

  Tag tag_;
  // Small, so that iteration passes components in registers.
  union {
    OsStr text_;
    const PrefixComponent* prefix_;
  };
};

// Where a component iterator stands at one of its ends.
enum class State : u8 { Prefix = 0, StartDir = 1, Body = 2, Done = 3 };

}  // namespace quon::std::path

namespace quon::core::fmt {

template <>
struct Debug<::quon::std::path::Prefix> {
  static Result fmt(const ::quon::std::path::Prefix& p, Formatter& f) {
    using Tag = ::quon::std::path::Prefix::Tag;
    switch (p.tag()) {
      case Tag::Verbatim: return f.debug_tuple_field1_finish("Verbatim", p.first());
      case Tag::VerbatimUNC:
        return f.debug_tuple_field2_finish("VerbatimUNC", p.first(), p.second());
      case Tag::VerbatimDisk: return f.debug_tuple_field1_finish("VerbatimDisk", p.drive());
      case Tag::DeviceNS: return f.debug_tuple_field1_finish("DeviceNS", p.first());
      case Tag::UNC: return f.debug_tuple_field2_finish("UNC", p.first(), p.second());
      case Tag::Disk: return f.debug_tuple_field1_finish("Disk", p.drive());
    }
    return Ok();
  }
};

template <>
struct Debug<::quon::std::path::PrefixComponent> {
  static Result fmt(const ::quon::std::path::PrefixComponent& p, Formatter& f) {
    return f.debug_struct_field2_finish("PrefixComponent", "raw", p.as_os_str(), "parsed",
                                        p.kind());
  }
};

template <>
struct Debug<::quon::std::path::Component> {
  static Result fmt(const ::quon::std::path::Component& c, Formatter& f) {
    using Tag = ::quon::std::path::Component::Tag;
    switch (c.tag()) {
      case Tag::Prefix: return f.debug_tuple_field1_finish("Prefix", c.as_prefix());
      case Tag::RootDir: return f.write_str("RootDir");
      case Tag::CurDir: return f.write_str("CurDir");
      case Tag::ParentDir: return f.write_str("ParentDir");
      case Tag::Normal: return f.debug_tuple_field1_finish("Normal", c.as_os_str());
    }
    return Ok();
  }
};

template <>
struct Debug<::quon::std::path::State> {
  static Result fmt(::quon::std::path::State s, Formatter& f) {
    constexpr Str NAMES[] = {"Prefix", "StartDir", "Body", "Done"};
    return f.write_str(NAMES[static_cast<u8>(s)]);
  }
};

}  // namespace quon::core::fmt
