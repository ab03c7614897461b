// Symbolization: the function names, source files, lines and columns of an
// address, one symbol per inlined call level, innermost first.
//
//     void names(const backtrace::libunwind::Frame& frame) {
//       resolve_frame(frame, [](void*, const Symbol& symbol) { use(symbol.name()); }, nullptr);
//     }
//
// Images come from the dynamic loader's list; the debug information and the
// symbol table of the four most recently used images stay mapped and
// indexed. Callers hold the backtrace lock: the cache has no lock of its own.
#pragma once

#include "quon/alloc/string.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/backtrace_impl/backtrace/libunwind.hpp"

namespace quon::std::backtrace_impl::symbolize {

// A symbol's name: the raw bytes, and the demangled text when they demangle.
class SymbolName {
 public:
  QUON_EXPORT explicit SymbolName(Slice<const u8> bytes);
  Slice<const u8> as_bytes() const { return bytes_; }
  // The demangled name, else the bytes if they are UTF-8.
  QUON_EXPORT Option<Str> as_str() const;
  const Option<String>& demangled() const { return demangled_; }

 private:
  Slice<const u8> bytes_;
  Option<String> demangled_;
};

// One symbol found for an address, valid during the callback only.
class Symbol {
 public:
  enum class Kind : u8 { Frame, Symtab };

  Kind kind() const { return kind_; }
  Option<SymbolName> name() const {
    if (name_.is_none()) return None;
    return Some(SymbolName(name_.unwrap_unchecked()));
  }
  Option<Slice<const u8>> name_bytes() const { return name_; }
  void* addr() const { return addr_; }
  Option<Slice<const u8>> filename_raw() const { return file_; }
  Option<u32> lineno() const { return line_; }
  Option<u32> colno() const { return column_; }

  Symbol(Kind kind, void* addr, Option<Slice<const u8>> name, Option<Slice<const u8>> file,
         Option<u32> line, Option<u32> column)
      : kind_(kind), addr_(addr), name_(name), file_(file), line_(line), column_(column) {}

 private:
  Kind kind_;
  void* addr_;
  Option<Slice<const u8>> name_;
  Option<Slice<const u8>> file_;
  Option<u32> line_, column_;
};

using SymbolFn = void (*)(void* data, const Symbol& symbol);
// The symbols of a frame: its ip less one (a return address points past
// its call) unless the frame was interrupted by a signal.
QUON_EXPORT void resolve_frame(const backtrace::libunwind::Frame& frame, SymbolFn f, void* data);
// The symbols of the instruction at `addr`.
QUON_EXPORT void resolve_address(void* addr, SymbolFn f, void* data);

template <class F>
void resolve_frame(const backtrace::libunwind::Frame& frame, F&& f) {
  resolve_frame(
      frame, [](void* data, const Symbol& s) { (*static_cast<F*>(data))(s); }, &f);
}
template <class F>
void resolve_address(void* addr, F&& f) {
  resolve_address(
      addr, [](void* data, const Symbol& s) { (*static_cast<F*>(data))(s); }, &f);
}

// How many images' mappings the cache holds, most recently used first.
inline constexpr usize MAPPINGS_CACHE_SIZE = 4;
// The images whose mappings are cached, most recently used first (for tests).
QUON_EXPORT Vec<String> cached_mapping_names();

}  // namespace quon::std::backtrace_impl::symbolize

namespace quon::core::fmt {
// The demangled name, or the bytes with U+FFFD for each invalid sequence.
// C++ names carry no hash, so the alternate form is the same.
template <>
struct Display<::quon::std::backtrace_impl::symbolize::SymbolName> {
  QUON_EXPORT static Result fmt(const ::quon::std::backtrace_impl::symbolize::SymbolName& name,
                                Formatter& f);
};
template <>
struct Debug<::quon::std::backtrace_impl::symbolize::Symbol> {
  QUON_EXPORT static Result fmt(const ::quon::std::backtrace_impl::symbolize::Symbol& symbol,
                                Formatter& f);
};
}  // namespace quon::core::fmt
