// A first tour of the library: growable arrays, text, C strings and
// formatting. Run it with `./build/examples/tour`.
//
// Until the standard streams exist, output goes to standard error through
// the raw writer that panic reports use.
#include "quon/alloc/ffi/c_str.hpp"
#include "quon/prelude.hpp"
#include "quon/std/sys/unix/stdio.hpp"

using namespace quon::prelude;
using quon::CString;

namespace {
// Formats one line, like a `println`.
template <quon::core::fmt::compile::Literal L, class... A>
void println(quon::core::fmt::FormatString<L> format, const A&... args) {
  auto out = quon::std::sys::unix::stdio::panic_output();
  (void)quon::core::fmt::write(out, format, args...);
  (void)out.write_str("\n");
}

void vectors() {
  println("== Vec"_f);
  Vec<u64> squares;  // empty: nothing allocated yet
  for (u64 i = 1; i <= 10; ++i) {
    squares.push(i * i);
    if (i == 1 || i == 5) println("after {} pushes: capacity {}"_f, i, squares.capacity());
  }
  u64 sum = 0;
  for (u64 x : squares) sum += x;
  println("sum of the first {} squares: {}"_f, squares.len(), sum);
  println("removed {}, the last is now {}"_f, squares.remove(0), squares.last().unwrap());
  BoxedSlice<u64> fixed = std::move(squares).into_boxed_slice();  // no spare capacity
  println("boxed: {} elements, the third is {}"_f, fixed.len(), fixed[2]);
}

void strings() {
  println("== String"_f);
  String s = String::from("héllo");
  s.push_str(", wörld");
  s.push(U'!');
  println("{} ({} bytes)"_f, s, s.len());
  println("[{:>16}] [{:<8}] [{:^9}]"_f, s, Str("left"), Str("mid"));
  String built = format("{} + {} = {}"_f, 40, 2, 42);
  println("formatted: {}"_f, built);

  const u8 bytes[] = {'o', 'k', 0xFF, '!'};
  Cow<Str> repaired = String::from_utf8_lossy(bytes);  // one U+FFFD per bad sequence
  println("lossy: {} (owned: {})"_f, repaired, repaired.is_owned());
  const u16 units[] = {0xD83D, 0xDE00, ' ', 'h', 'i'};
  Result<String, quon::alloc::string::FromUtf16Error> decoded = String::from_utf16(units);
  if (decoded.is_ok()) println("from UTF-16: {}"_f, decoded.unwrap_unchecked());
}

void c_strings() {
  println("== CString"_f);
  CString path = CString::make("/tmp/tour").unwrap_unchecked();
  println("{:?} has {} bytes and a terminator"_f, path, path.as_bytes().len());
  const u8 with_nul[] = {'a', 0, 'b'};
  Result<CString, quon::alloc::ffi::NulError> bad = CString::make(Slice<const u8>(with_nul));
  if (bad.is_err()) println("rejected: {}"_f, bad.unwrap_err_unchecked());
  Result<String, quon::alloc::ffi::IntoStringError> text = std::move(path).into_string();
  if (text.is_ok()) println("back to text: {}"_f, text.unwrap_unchecked());
}
}  // namespace

int main() {
  vectors();
  strings();
  c_strings();
}
