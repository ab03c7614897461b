/*
 * Builds, unwraps and prints I/O errors where that takes the heap or a case for each tag. Both
 * message forms of `make` end in `_new`, which puts the boxed error and its kind in one heap
 * record and packs the pointer into the error's single word; `into_inner` undoes this. The text
 * functions unpack the word and switch on its tag, so an operating-system code is turned into
 * words only on request.
 */
#include "quon/std/io/error.hpp"

#include "quon/alloc/alloc.hpp"

namespace quon::std::io::error {

// Placement new built the record, so its destructor is called by hand before the memory goes back
// under the layout used to allocate it.
void drop_custom(Custom* custom) {
  custom->~Custom();
  alloc::alloc::dealloc(custom, core::alloc::Layout::of<Custom>());
}

Error Error::make(ErrorKind kind, Str message) { return make(kind, String::from(message)); }
Error Error::make(ErrorKind kind, String message) {
  return _new(kind, BoxedError::make<StringError>(::std::move(message)));
}

Error Error::_new(ErrorKind kind, BoxedError error) {
  constexpr auto layout = core::alloc::Layout::of<Custom>();
  void* p = alloc::alloc::alloc(layout);
  if (p == nullptr) alloc::alloc::handle_alloc_error(layout);
  auto* custom = ::new (p) Custom{::std::move(error), kind};
  return Error(Repr::pack(ErrorData::custom_record(custom)));
}

Option<BoxedError> Error::into_inner() && {
  if (repr_.tag() != Tag::Custom) return None;
  Custom* custom = repr_.take_custom();
  // The box has to leave the record first, or `drop_custom` would destroy the error along with it.
  BoxedError inner = ::std::move(custom->error);
  drop_custom(custom);
  return Some(::std::move(inner));
}

Str Error::description() const {
  ErrorData d = repr_.data();
  switch (d.tag) {
    case Tag::Os: return as_str(sys::unix::decode_error_kind(d.code));
    case Tag::Simple: return as_str(d.kind);
    case Tag::SimpleMessage: return d.message->message;
    case Tag::Custom: return d.custom->error->description();
  }
  // Each case returns; a new tag without a case would arrive here, which is undefined behaviour.
  __builtin_unreachable();
}

core::fmt::Result Error::fmt_display(core::fmt::Formatter& f) const {
  ErrorData d = repr_.data();
  switch (d.tag) {
    case Tag::Os: {
      String text = sys::unix::os::error_string(d.code);
      return f.write_fmt(format_args("{} (os error {})"_f, text, d.code));
    }
    case Tag::Simple: return f.pad(as_str(d.kind));
    case Tag::SimpleMessage: return f.pad(d.message->message);
    case Tag::Custom: return d.custom->error->fmt_display(f);
  }
  __builtin_unreachable();
}

core::fmt::Result Error::fmt_debug(core::fmt::Formatter& f) const {
  ErrorData d = repr_.data();
  switch (d.tag) {
    case Tag::Os: {
      String text = sys::unix::os::error_string(d.code);
      return f.debug_struct_field3_finish("Os", "code", d.code, "kind",
                                          sys::unix::decode_error_kind(d.code), "message",
                                          text.as_str());
    }
    case Tag::Simple: return f.debug_tuple_field1_finish("Kind", d.kind);
    case Tag::SimpleMessage:
      return f.debug_struct_field2_finish("Error", "kind", d.message->kind, "message",
                                          d.message->message);
    case Tag::Custom:
      return f.debug_struct_field2_finish("Custom", "kind", d.custom->kind, "error",
                                          *d.custom->error);
  }
  __builtin_unreachable();
}

}  // namespace quon::std::io::error
