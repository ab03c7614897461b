// The layout of printed backtraces, one frame at a time.
//
//     core::fmt::Result print_one(core::fmt::Formatter& f, PrintPath print_path,
//                                 const backtrace::libunwind::Frame& raw_frame,
//                                 const symbolize::Symbol& symbol) {
//       BacktraceFmt bt(f, PrintFmt::Short, print_path);
//       BacktraceFrameFmt frame = bt.frame();
//       return frame.symbol(raw_frame, symbol);   // "   0: name\n             at ./src/a.cpp:3:5\n"
//     }
//
// Frames are numbered in printing order; each further inlined level of a
// frame is a continuation line under the same number.
#pragma once

#include "quon/alloc/vec.hpp"
#include "quon/core/fmt/formatter.hpp"
#include "quon/std/backtrace_impl/symbolize.hpp"
#include "quon/std/sys_common/backtrace.hpp"

namespace quon::std::backtrace_impl::print {

using PrintFmt = sys_common::backtrace::PrintFmt;

// Two characters for "0x" and two per byte of an address.
inline constexpr usize HEX_WIDTH = 2 + 2 * sizeof(void*);

// Prints a file name; `data` is the printer's own state.
struct PrintPath {
  core::fmt::Result (*print)(const void* data, core::fmt::Formatter& f, Slice<const u8> file,
                             PrintFmt style);
  const void* data;
};

class BacktraceFrameFmt;

class BacktraceFmt {
 public:
  BacktraceFmt(core::fmt::Formatter& f, PrintFmt style, PrintPath print_path)
      : f_(f), style_(style), print_path_(print_path) {}

  inline BacktraceFrameFmt frame();
  PrintFmt style() const { return style_; }
  usize frame_index() const { return frame_index_; }

 private:
  friend class BacktraceFrameFmt;
  core::fmt::Formatter& f_;
  usize frame_index_ = 0;
  PrintFmt style_;
  PrintPath print_path_;
};

// One frame in progress; the frame number advances when it is destroyed.
class BacktraceFrameFmt {
 public:
  explicit BacktraceFrameFmt(BacktraceFmt& fmt) : fmt_(&fmt) {}
  BacktraceFrameFmt(BacktraceFrameFmt&& other)
      : fmt_(other.fmt_), symbol_index_(other.symbol_index_) {
    other.fmt_ = nullptr;
  }
  BacktraceFrameFmt& operator=(BacktraceFrameFmt&&) = delete;
  ~BacktraceFrameFmt() {
    if (fmt_ != nullptr) fmt_->frame_index_ += 1;
  }

  QUON_EXPORT core::fmt::Result symbol(const backtrace::libunwind::Frame& frame,
                                       const symbolize::Symbol& symbol);
  QUON_EXPORT core::fmt::Result print_raw_with_column(void* ip,
                                                      const Option<symbolize::SymbolName>& name,
                                                      Option<Slice<const u8>> file,
                                                      Option<u32> line, Option<u32> column);

 private:
  BacktraceFmt* fmt_;
  usize symbol_index_ = 0;
};

inline BacktraceFrameFmt BacktraceFmt::frame() { return BacktraceFrameFmt(*this); }

// A file name: in the short style, under `cwd` it prints as "./rest";
// otherwise as the path's text (U+FFFD for invalid bytes).
QUON_EXPORT core::fmt::Result output_filename(core::fmt::Formatter& f, Slice<const u8> file,
                                              PrintFmt style, Option<Slice<const u8>> cwd);

// The current directory, when it can be read.
QUON_EXPORT Option<Vec<u8>> current_dir();
// Prints file names through `output_filename` with `cwd`, which must outlive it.
QUON_EXPORT PrintPath print_path_with(const Option<Vec<u8>>& cwd);

}  // namespace quon::std::backtrace_impl::print
