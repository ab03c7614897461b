#include "quon/core/unicode/printable.hpp"

#include "quon/core/unicode/printable_tables.hpp"

namespace quon::core::unicode::printable {

namespace {

// `x` is the low 16 bits of a character of the plane the tables describe.
template <usize UPPERS, usize LOWERS, usize RUNS>
bool check(u32 x, const tables::SingletonUpper (&uppers)[UPPERS], const u8 (&lowers)[LOWERS],
           const u8 (&runs)[RUNS], const tables::RunStart (&run_index)[256]) {
  u32 upper = x >> 8;
  u32 lower = x & 0xFF;
  usize start = 0;
  for (const tables::SingletonUpper& s : uppers) {
    if (s.upper > upper) break;
    usize end = start + s.count;
    if (s.upper == upper) {
      for (usize i = start; i < end; ++i)
        if (lowers[i] == lower) return false;
    }
    start = end;
  }
  // Run lengths alternate printable, non-printable, ... from offset 0; the
  // walk starts at the run that holds the first character of x's block.
  const tables::RunStart& from = run_index[upper];
  i32 remaining = static_cast<i32>(x - from.start);
  bool current = from.printable;
  for (usize i = from.index; i < RUNS;) {
    i32 length = runs[i++];
    if (length & 0x80) length = ((length & 0x7F) << 8) | runs[i++];
    remaining -= length;
    if (remaining < 0) break;
    current = !current;
  }
  return current;
}

}  // namespace

bool is_printable(Char c) {
  u32 x = c.to_u32();
  if (x < 0x20) return false;
  if (x < 0x7F) return true;
  if (x < 0x10000)
    return check(x, tables::SINGLETON_UPPERS_0, tables::SINGLETON_LOWERS_0, tables::RUNS_0,
                 tables::RUN_INDEX_0);
  if (x < 0x20000)
    return check(x & 0xFFFF, tables::SINGLETON_UPPERS_1, tables::SINGLETON_LOWERS_1, tables::RUNS_1,
                 tables::RUN_INDEX_1);
  for (const tables::Range& r : tables::NON_PRINTABLE_ABOVE) {
    if (x < r.first) break;
    if (x <= r.last) return false;
  }
  return true;
}

}  // namespace quon::core::unicode::printable
