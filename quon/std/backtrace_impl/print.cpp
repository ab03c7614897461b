/*
 * Writes one backtrace frame as text: a numbered line with the function name, then an indented
 * line with the source position when file and line are known. symbol() unpacks a Symbol into
 * print_raw_with_column(), which hands the file name to the PrintPath callback; print_path_with()
 * builds a callback that ends in output_filename(). Repeated calls on one BacktraceFrameFmt add
 * the inlined levels of that frame, told apart by symbol_index_.
 */
#include "quon/std/backtrace_impl/print.hpp"

#include <cstring>

#include "quon/core/fmt.hpp"
#include "quon/core/str/lossy.hpp"
#include "quon/std/env.hpp"

namespace quon::std::backtrace_impl::print {

using core::fmt::Result;

// The frame addresses below are written with a width of 18.
static_assert(HEX_WIDTH == 18);

Result BacktraceFrameFmt::symbol(const backtrace::libunwind::Frame& frame,
                                 const symbolize::Symbol& symbol) {
  return print_raw_with_column(frame.ip(), symbol.name(), symbol.filename_raw(), symbol.lineno(),
                               symbol.colno());
}

Result BacktraceFrameFmt::print_raw_with_column(void* ip, const Option<symbolize::SymbolName>& name,
                                                Option<Slice<const u8>> file, Option<u32> line,
                                                Option<u32> column) {
  BacktraceFmt& bt = *fmt_;
  core::fmt::Formatter& f = bt.f_;
  bool full = bt.style_ == PrintFmt::Full;
  // In the short style a null ip prints nothing and leaves symbol_index_ as it is; the frame
  // number still advances when this object is destroyed.
  if (!full && ip == nullptr) return Ok();
  if (symbol_index_ == 0) {
    QUON_TRY(f.write_fmt(format_args("{:>4}: "_f, bt.frame_index_)));
    if (full) QUON_TRY(f.write_fmt(format_args("{:>18?} - "_f, ip)));
  } else {
    // Six spaces match the width of "   0: ", and the full style adds the 18 address columns plus
    // " - ", so inlined names line up under the first one.
    QUON_TRY(f.write_str("      "));
    if (full) QUON_TRY(f.write_str("                     "));
  }
  if (name.is_some()) {
    if (full)
      QUON_TRY(f.write_fmt(format_args("{}"_f, name.unwrap_unchecked())));
    else
      QUON_TRY(f.write_fmt(format_args("{:#}"_f, name.unwrap_unchecked())));
  } else {
    QUON_TRY(f.write_str("<unknown>"));
  }
  QUON_TRY(f.write_str("\n"));
  if (file.is_some() && line.is_some()) {
    if (full) QUON_TRY(f.write_str("                  "));
    QUON_TRY(f.write_str("             at "));
    QUON_TRY(bt.print_path_.print(bt.print_path_.data, f, file.unwrap_unchecked(), bt.style_));
    QUON_TRY(f.write_fmt(format_args(":{}"_f, line.unwrap_unchecked())));
    if (column.is_some()) QUON_TRY(f.write_fmt(format_args(":{}"_f, column.unwrap_unchecked())));
    QUON_TRY(f.write_str("\n"));
  }
  symbol_index_ += 1;
  return Ok();
}

Result output_filename(core::fmt::Formatter& f, Slice<const u8> file, PrintFmt style,
                       Option<Slice<const u8>> cwd) {
  if (style == PrintFmt::Short && file.len() > 0 && file[0] == '/' && cwd.is_some()) {
    Slice<const u8> dir = cwd.unwrap_unchecked();
    while (dir.len() > 1 && dir[dir.len() - 1] == '/') dir = dir.slice(0, dir.len() - 1);
    // The directory must be a prefix of whole components.
    bool under = file.len() > dir.len() && ::memcmp(file.as_ptr(), dir.as_ptr(), dir.len()) == 0 &&
                 (file[dir.len()] == '/' || dir[dir.len() - 1] == '/');
    // With `dir` "/home/u", the file "/home/u/src/a.cpp" gives rest = 7, then 8 past the slash,
    // and prints "./src/a.cpp". "/home/user/a.cpp" is not under it, because its byte 7 is 's' and
    // not '/'.
    if (under) {
      usize rest = dir.len();
      while (rest < file.len() && file[rest] == '/') ++rest;
      // A remainder that is not UTF-8 falls through to the lossy print of the whole path.
      auto text = core::str::from_utf8(file.slice(rest, file.len()));
      if (text.is_ok()) return f.write_fmt(format_args("./{}"_f, text.unwrap_unchecked()));
    }
  }
  return core::str::lossy::display_fmt(file, f);
}

Option<Vec<u8>> current_dir() {
  io::Result<path::PathBuf> dir = env::current_dir();
  if (dir.is_err()) return None;
  return Some(::std::move(dir).unwrap_unchecked().into_os_string().into_vec());
}

PrintPath print_path_with(const Option<Vec<u8>>& cwd) {
  // The lambda captures nothing so that it converts to the plain function pointer in PrintPath;
  // `cwd` reaches it through `data` instead.
  auto print = [](const void* data, core::fmt::Formatter& f, Slice<const u8> file, PrintFmt style) {
    const Option<Vec<u8>>& dir = *static_cast<const Option<Vec<u8>>*>(data);
    Option<Slice<const u8>> view;
    if (dir.is_some()) view = Some(dir.unwrap_unchecked().as_slice());
    return output_filename(f, file, style, view);
  };
  return PrintPath{print, &cwd};
}

}  // namespace quon::std::backtrace_impl::print
