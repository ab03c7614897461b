/*
 * Finds a needle in a text from either end with Two-Way, which cuts the needle in two, compares
 * one part before the other and turns each mismatch into a shift. `set_up` computes the cut,
 * period and byte set once, on first need. `forward` and `backward` then move the `position` and
 * `end` cursors, and keep what a shift has already matched in `memory` and `memory_back`.
 * `next_match` tries the vector filter first and lets Two-Way resume where that gives up. An empty
 * needle has its own state and never reaches Two-Way.
 */
#include "quon/core/str/pattern.hpp"
#include "quon/core/str/pattern/probe.hpp"

namespace quon::core::str::pattern {

static_assert(ReverseSearcher<StrSearcher>);

namespace {

// Stored in `memory` to mark the long-period case, so it must equal the value `is_long_period`
// tests; a real prefix length stays below it.
constexpr usize LONG_PERIOD = static_cast<usize>(-1);

struct Suffix {
  usize left;
  usize period;
};

// Orders bytes for one of the two maximal-suffix passes.
QUON_INLINE bool before(u8 a, u8 b, bool reversed) { return reversed ? a > b : a < b; }

// The maximal suffix of `needle` in one byte order: where it starts, and its period.
Suffix maximal_suffix(const u8* needle, usize n, bool reversed) {
  // `left` starts the best suffix so far, `right` a rival, and `offset` counts the bytes on which
  // they agree. A losing rival stretches the period over all it covered; a winning one becomes
  // `left` and the period restarts at 1. For "abab" the plain order gives {1, 2} and the reversed
  // one {0, 2}.
  usize left = 0, right = 1, offset = 0, period = 1;
  while (right + offset < n) {
    u8 a = needle[right + offset];
    u8 b = needle[left + offset];
    if (before(a, b, reversed)) {
      right += offset + 1;
      offset = 0;
      period = right - left;
    } else if (a == b) {
      // A whole period agreed, so the rival moves on by that period and the comparison starts
      // afresh.
      if (offset + 1 == period) {
        right += offset + 1;
        offset = 0;
      } else {
        offset += 1;
      }
    } else {
      left = right;
      right += 1;
      offset = 0;
      period = 1;
    }
  }
  return {left, period};
}

// The same on the needle read from its end, stopping once the period reaches
// the needle's known period; returns where the suffix starts (from the end).
usize reverse_maximal_suffix(const u8* needle, usize n, usize known_period, bool reversed) {
  usize left = 0, right = 1, offset = 0, period = 1;
  while (right + offset < n) {
    u8 a = needle[n - 1 - (right + offset)];
    u8 b = needle[n - 1 - (left + offset)];
    if (before(a, b, reversed)) {
      right += offset + 1;
      offset = 0;
      period = right - left;
    } else if (a == b) {
      if (offset + 1 == period) {
        right += offset + 1;
        offset = 0;
      } else {
        offset += 1;
      }
    } else {
      left = right;
      right += 1;
      offset = 0;
      period = 1;
    }
    if (period == known_period) break;
  }
  return left;
}

// Folds bytes by their low six bits: 'a' (0x61) and '!' (0x21) share bit 33. A set bit may
// therefore mislead, but a clear one rules the byte out.
u64 byteset_of(const u8* bytes, usize n) {
  u64 set = 0;
  for (usize i = 0; i < n; ++i) set |= u64{1} << (bytes[i] & 63);
  return set;
}

// The needle's constants; the cursors are left as they are. Out of line: the
// filter's fast path in `next_match` never needs it.
QUON_NOINLINE void set_up(TwoWaySearcher& t, Slice<const u8> needle) {
  const u8* pat = needle.as_ptr();
  usize n = needle.len();
  Suffix a = maximal_suffix(pat, n, false);
  Suffix b = maximal_suffix(pat, n, true);
  // The later of the two starts is the critical cut, on which the shifts below rely.
  Suffix crit = a.left > b.left ? a : b;
  t.crit_pos = crit.left;
  t.period = crit.period;

  // The suffix's period holds for the whole needle only if the part before the cut recurs one
  // period later. "abab" (cut 1, period 2) passes; "ant" (cut 2, period 1) fails, as "an" differs
  // from "nt".
  if (__builtin_memcmp(pat, pat + t.period, t.crit_pos) == 0) {
    // The needle repeats with `period`: remember how much of it is known to
    // match after a shift.
    usize back_a = reverse_maximal_suffix(pat, n, t.period, false);
    usize back_b = reverse_maximal_suffix(pat, n, t.period, true);
    t.crit_pos_back = n - (back_a > back_b ? back_a : back_b);
    // One period holds all the byte values, since the rest of the needle repeats it.
    t.byteset = byteset_of(pat, t.period);
    t.memory = 0;
    // An index, not a length: needle bytes from `memory_back` on are known to match, so `n` means
    // none.
    t.memory_back = n;
  } else {
    // No useful period: shift past the larger half.
    t.crit_pos_back = t.crit_pos;
    // For "ant", cut at 2, this gives max(2, 1) + 1 = 3.
    t.period = (t.crit_pos > n - t.crit_pos ? t.crit_pos : n - t.crit_pos) + 1;
    t.byteset = byteset_of(pat, n);
    t.memory = LONG_PERIOD;
    t.memory_back = LONG_PERIOD;
  }
}

// One forward step. With `REJECTS` every shift is reported as a reject (possibly
// ending inside a character); without, only matches and the end.
template <bool REJECTS, bool LONG>
SearchStep forward(TwoWaySearcher& s, Slice<const u8> haystack, Slice<const u8> needle) {
  const u8* hay = haystack.as_ptr();
  const u8* pat = needle.as_ptr();
  usize m = haystack.len(), n = needle.len();
  usize old_position = s.position;
  for (;;) {
    if (s.position + n - 1 >= m) {
      s.position = m;
      return REJECTS ? SearchStep::reject(old_position, m) : SearchStep::done();
    }
    // Comes after the end test, so a shift that leaves no room for the needle rejects the whole
    // tail in one step.
    if (REJECTS && s.position != old_position) return SearchStep::reject(old_position, s.position);
    const u8* window = hay + s.position;
    // A last byte absent from the needle rules out every window that covers it, hence the full
    // shift by `n`.
    if (!s.byteset_contains(window[n - 1])) {
      s.position += n;
      // In the long case `memory` is the marker itself and must not be overwritten.
      if (!LONG) s.memory = 0;
      continue;
    }
    usize i = LONG || s.crit_pos > s.memory ? s.crit_pos : s.memory;
    while (i < n && pat[i] == window[i]) ++i;
    if (i < n) {
      // "abab" (cut 1) at 0 in "abaabab" fails at i = 3 and shifts by 3 - 1 + 1 = 3, onto the
      // match.
      s.position += i - s.crit_pos + 1;
      if (!LONG) s.memory = 0;
      continue;
    }
    usize stop = LONG ? 0 : s.memory;
    usize j = s.crit_pos;
    while (j > stop && pat[j - 1] == window[j - 1]) --j;
    if (j > stop) {
      s.position += s.period;
      // The right part matched, so after a shift by the period the needle's first n - period bytes
      // are known to match. "abab" at 0 in "bbabab" fails on its first byte, moves to 2 with
      // `memory` 2, and compares only the last two bytes there.
      if (!LONG) s.memory = n - s.period;
      continue;
    }
    usize start = s.position;
    s.position += n;
    if (!LONG) s.memory = 0;
    return SearchStep::match(start, start + n);
  }
}

// The mirror of `forward`, moving `end` towards the front.
template <bool REJECTS, bool LONG>
SearchStep backward(TwoWaySearcher& s, Slice<const u8> haystack, Slice<const u8> needle) {
  const u8* hay = haystack.as_ptr();
  const u8* pat = needle.as_ptr();
  usize n = needle.len();
  usize old_end = s.end;
  for (;;) {
    if (s.end < n) {
      s.end = 0;
      return REJECTS ? SearchStep::reject(0, old_end) : SearchStep::done();
    }
    if (REJECTS && s.end != old_end) return SearchStep::reject(s.end, old_end);
    const u8* window = hay + s.end - n;
    if (!s.byteset_contains(window[0])) {
      s.end -= n;
      if (!LONG) s.memory_back = n;
      continue;
    }
    usize crit = LONG || s.crit_pos_back < s.memory_back ? s.crit_pos_back : s.memory_back;
    usize i = crit;
    while (i > 0 && pat[i - 1] == window[i - 1]) --i;
    if (i > 0) {
      s.end -= s.crit_pos_back - (i - 1);
      if (!LONG) s.memory_back = n;
      continue;
    }
    usize stop = LONG ? n : s.memory_back;
    usize j = s.crit_pos_back;
    while (j < stop && pat[j] == window[j]) ++j;
    if (j < stop) {
      s.end -= s.period;
      // "abab" against the end of "ababaa" fails on its last byte, so `end` drops from 6 to 4 and
      // `memory_back` becomes 2: only needle bytes 0 and 1 are compared next.
      if (!LONG) s.memory_back = s.period;
      continue;
    }
    s.end -= n;
    if (!LONG) s.memory_back = n;
    return SearchStep::match(s.end, s.end + n);
  }
}

template <bool REJECTS>
SearchStep forward(TwoWaySearcher& s, Str haystack, Str needle) {
  return s.is_long_period() ? forward<REJECTS, true>(s, haystack.as_bytes(), needle.as_bytes())
                            : forward<REJECTS, false>(s, haystack.as_bytes(), needle.as_bytes());
}

template <bool REJECTS>
SearchStep backward(TwoWaySearcher& s, Str haystack, Str needle) {
  return s.is_long_period() ? backward<REJECTS, true>(s, haystack.as_bytes(), needle.as_bytes())
                            : backward<REJECTS, false>(s, haystack.as_bytes(), needle.as_bytes());
}

Option<Span> as_match(SearchStep step) {
  if (step.kind != SearchStep::Kind::Match) return None;
  return Some(Span{step.start, step.end});
}

}  // namespace

Option<Span> probe::two_way_next(TwoWaySearcher& t, Slice<const u8> hay, Slice<const u8> needle) {
  return as_match(t.is_long_period() ? forward<false, true>(t, hay, needle)
                                     : forward<false, false>(t, hay, needle));
}

TwoWaySearcher::TwoWaySearcher(Slice<const u8> needle, usize haystack_len)
    : TwoWaySearcher(deferred(haystack_len)) {
  // The delegated constructor has already placed the cursors, which `set_up` does not touch.
  set_up(*this, needle);
}

TwoWaySearcher& StrSearcher::two_way() {
  // Valid only for a non-empty needle, because `two_way_` shares its storage with `empty_`.
  if (!two_way_.is_set_up()) set_up(two_way_, needle_.as_bytes());
  return two_way_;
}

SearchStep StrSearcher::next() {
  if (needle_.is_empty()) {
    EmptyNeedle& e = empty_;
    if (e.is_finished) return SearchStep::done();
    bool is_match = e.is_match_fw;
    e.is_match_fw = !e.is_match_fw;
    usize at = e.position;
    if (is_match) return SearchStep::match(at, at);
    if (at == haystack_.len()) {
      // The flag has just flipped back to "match", so without `is_finished` another call would
      // report the end again. Over "a" the steps are Match(0, 0), Reject(0, 1), Match(1, 1), Done.
      e.is_finished = true;
      return SearchStep::done();
    }
    e.position += utf8::char_at(haystack_, at).len;
    return SearchStep::reject(at, e.position);
  }
  TwoWaySearcher& t = two_way();
  if (t.position == haystack_.len()) return SearchStep::done();
  SearchStep step = forward<true>(t, haystack_, needle_);
  if (step.kind == SearchStep::Kind::Reject) {
    // Shifts may stop inside a character; no match starts there.
    while (!haystack_.is_char_boundary(step.end)) ++step.end;
    // Moving on cannot invalidate a remembered prefix: where one is known, the needle's first byte
    // already matches, so the position is a boundary and stays put.
    if (step.end > t.position) t.position = step.end;
  }
  return step;
}

// The vector filter finds the leftmost match at or after `position`, as Two-Way
// would; Two-Way takes over where the filter gives up, with no prefix known.
Option<Span> StrSearcher::next_match() {
  if (needle_.is_empty()) return next_of_kind(SearchStep::Kind::Match, [this] { return next(); });
  TwoWaySearcher& t = two_way_;
  const u8* pat = needle_.as_ptr();
  usize n = needle_.len(), m = haystack_.len();
  probe::Outcome o =
      probe::find(haystack_.as_ptr(), m, pat, n, probe::second_probe(pat, n), t.position);
  // The filter moves `position` without regard to the remembered prefix, which would be wrong at
  // the new place. The long-period marker has to survive.
  if (!t.is_long_period()) t.memory = 0;
  if (o.kind == probe::Outcome::Kind::Found) {
    t.position = o.at + n;
    return Some(Span{o.at, o.at + n});
  }
  t.position = o.at;  // the end when absent
  if (o.kind == probe::Outcome::Kind::Absent) return None;
  // `two_way()` may run the set-up only now; it keeps `position`, so the search resumes where the
  // filter stopped.
  return probe::two_way_next(two_way(), haystack_.as_bytes(), needle_.as_bytes());
}

Option<Span> StrSearcher::next_reject() {
  return next_of_kind(SearchStep::Kind::Reject, [this] { return next(); });
}

SearchStep StrSearcher::next_back() {
  if (needle_.is_empty()) {
    EmptyNeedle& e = empty_;
    if (e.is_finished) return SearchStep::done();
    bool is_match = e.is_match_bw;
    e.is_match_bw = !e.is_match_bw;
    usize at = e.end;
    if (is_match) return SearchStep::match(at, at);
    if (at == 0) {
      e.is_finished = true;
      return SearchStep::done();
    }
    e.end -= utf8::char_before(haystack_, at).len;
    return SearchStep::reject(e.end, at);
  }
  TwoWaySearcher& t = two_way();
  if (t.end == 0) return SearchStep::done();
  SearchStep step = backward<true>(t, haystack_, needle_);
  if (step.kind == SearchStep::Kind::Reject) {
    while (!haystack_.is_char_boundary(step.start)) --step.start;
    // `end` follows the rounded start, so the next span from the back adjoins this one.
    if (step.start < t.end) t.end = step.start;
  }
  return step;
}

Option<Span> StrSearcher::next_match_back() {
  if (needle_.is_empty())
    return next_of_kind(SearchStep::Kind::Match, [this] { return next_back(); });
  // No vector filter runs in this direction, so the set-up is needed even for a first match.
  return as_match(backward<false>(two_way(), haystack_, needle_));
}

Option<Span> StrSearcher::next_reject_back() {
  return next_of_kind(SearchStep::Kind::Reject, [this] { return next_back(); });
}

}  // namespace quon::core::str::pattern
