#include "quon/std/backtrace_impl/symbolize/demangle.hpp"

// The demangler object taken from the toolchain's support library; its
// callback form writes pieces as it goes and allocates nothing.
extern "C" int __gcclibcxx_demangle_callback(const char* mangled,
                                             void (*callback)(const char*, ::size_t, void*),
                                             void* opaque);

namespace quon::std::backtrace_impl::symbolize::demangle {

Option<String> demangle(Slice<const u8> name) {
  if (name.len() < 2 || name[0] != '_' || name[1] != 'Z') return None;
  Vec<u8> text = Vec<u8>::with_capacity(name.len() + 1);
  text.extend_from_slice(name);
  text.push(0);
  Vec<u8> out;
  auto append = [](const char* piece, ::size_t len, void* opaque) {
    static_cast<Vec<u8>*>(opaque)->extend_from_slice(
        Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(piece), len));
  };
  // Text written before a failure is a fragment, not a name.
  if (__gcclibcxx_demangle_callback(reinterpret_cast<const char*>(text.as_ptr()), append, &out) !=
      0)
    return None;
  Result<String, alloc::string::FromUtf8Error> valid = String::from_utf8(::std::move(out));
  if (valid.is_err()) return None;
  return Some(::std::move(valid).unwrap_unchecked());
}

}  // namespace quon::std::backtrace_impl::symbolize::demangle
