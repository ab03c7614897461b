// The one-word representation of `io::Error`. The two low bits are a tag:
//
//   00  SimpleMessage  address of a static `SimpleMessage` record
//   01  Custom         address of a heap `Custom` record, plus 1
//   10  Os             the error code in the upper 32 bits
//   11  Simple         the `ErrorKind` number in the upper 32 bits
//
// Both records are 8-byte aligned, which frees the tag bits. Only `Custom`
// owns memory; the others are built and dropped without the heap.
#pragma once

#include "quon/config.hpp"
#include "quon/core/error.hpp"
#include "quon/core/str/view.hpp"
#include "quon/std/io/error/kind.hpp"

namespace quon::std::io::error {

// A constant error: a kind and a static message. Instances are constants of
// the library (io/error/constants.hpp) or of a program, never temporaries.
struct SimpleMessage {
  constexpr SimpleMessage(ErrorKind k, Str m) : message(m), kind(k) {}
  Str message;
  ErrorKind kind;
};

// An error object of any type with the kind it was given.
struct Custom {
  core::error::BoxedError error;
  ErrorKind kind;
};

// Destroys the error object of `custom` and frees both blocks.
QUON_EXPORT void drop_custom(Custom* custom);

namespace repr_bitpacked {

enum class Tag : usize { SimpleMessage = 0b00, Custom = 0b01, Os = 0b10, Simple = 0b11 };

// The unpacked variant: the tag and the member it selects.
struct ErrorData {
  static ErrorData os(i32 code) {
    ErrorData d(Tag::Os);
    d.code = code;
    return d;
  }
  static ErrorData simple(ErrorKind kind) {
    ErrorData d(Tag::Simple);
    d.kind = kind;
    return d;
  }
  static ErrorData simple_message(const SimpleMessage* message) {
    ErrorData d(Tag::SimpleMessage);
    d.message = message;
    return d;
  }
  static ErrorData custom_record(Custom* custom) {
    ErrorData d(Tag::Custom);
    d.custom = custom;
    return d;
  }

  Tag tag;
  union {
    i32 code;                      // Os
    ErrorKind kind;                // Simple
    const SimpleMessage* message;  // SimpleMessage
    Custom* custom;                // Custom, owned by the `Repr`
  };

 private:
  explicit ErrorData(Tag t) : tag(t), code(0) {}
};

class Repr {
 public:
  static constexpr usize TAG_MASK = 0b11;

  // Packs `data`; a `Custom` record passes into the `Repr`'s ownership.
  static Repr pack(ErrorData data) {
    switch (data.tag) {
      case Tag::Os:
        return Repr((static_cast<usize>(static_cast<u32>(data.code)) << 32) | usize(Tag::Os));
      case Tag::Simple: return Repr((static_cast<usize>(data.kind) << 32) | usize(Tag::Simple));
      case Tag::SimpleMessage: return Repr(reinterpret_cast<usize>(data.message));
      case Tag::Custom: return Repr(reinterpret_cast<usize>(data.custom) | usize(Tag::Custom));
    }
    __builtin_unreachable();
  }

  Repr(Repr&& other) noexcept : bits_(other.bits_) { other.bits_ = EMPTY; }
  Repr& operator=(Repr&& other) {
    if (this != &other) {
      release();
      bits_ = other.bits_;
      other.bits_ = EMPTY;
    }
    return *this;
  }
  Repr(const Repr&) = delete;
  Repr& operator=(const Repr&) = delete;
  ~Repr() { release(); }

  Tag tag() const { return static_cast<Tag>(bits_ & TAG_MASK); }
  ErrorData data() const {
    switch (tag()) {
      case Tag::Os: return ErrorData::os(static_cast<i32>(static_cast<u32>(bits_ >> 32)));
      case Tag::Simple: return ErrorData::simple(static_cast<ErrorKind>(bits_ >> 32));
      case Tag::SimpleMessage:
        return ErrorData::simple_message(reinterpret_cast<const SimpleMessage*>(bits_));
      case Tag::Custom:
        return ErrorData::custom_record(reinterpret_cast<Custom*>(bits_ & ~TAG_MASK));
    }
    __builtin_unreachable();
  }
  // Hands out the `Custom` record, leaving a `Simple` word behind.
  // Safety: the tag must be `Custom`.
  Custom* take_custom() {
    Custom* c = data().custom;
    bits_ = EMPTY;
    return c;
  }

 private:
  // What a moved-from `Repr` holds: `Simple` of `Uncategorized`, which owns nothing.
  static constexpr usize EMPTY =
      (static_cast<usize>(ErrorKind::Uncategorized) << 32) | usize(Tag::Simple);

  explicit Repr(usize bits) : bits_(bits) {}
  void release() {
    if (tag() == Tag::Custom) drop_custom(data().custom);
  }

  usize bits_;
};

static_assert(alignof(SimpleMessage) >= 4 && alignof(Custom) >= 4, "the tag needs two free bits");

}  // namespace repr_bitpacked
}  // namespace quon::std::io::error
