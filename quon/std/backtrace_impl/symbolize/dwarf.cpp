/*
 * Turns a code address into source frames using DWARF versions 2 to 5. The Context constructor
 * walks .debug_info once, keeping the usable units and a sorted table of their address ranges. A
 * lookup finds the unit in that table, and UnitReader then decodes the unit's line table and
 * function list on first use and caches them in the Unit. The function holding the address is
 * walked for inlined calls, giving frames from innermost to outermost. Abbreviations must be
 * parsed before any entry, and a unit's base offsets must be known before its indexed strings,
 * addresses or range lists are resolved.
 */
#include "quon/std/backtrace_impl/symbolize/dwarf.hpp"

#include <algorithm>

namespace quon::std::backtrace_impl::symbolize::dwarf {
namespace {

// Tags, attributes and forms this reader looks at.
constexpr u16 TAG_LEXICAL_BLOCK = 0x0b, TAG_INLINED_SUBROUTINE = 0x1d, TAG_SUBPROGRAM = 0x2e;
// The GNU and MIPS numbers are the older vendor spellings of standard attributes; the switches
// below handle them in the same cases as their standard counterparts.
constexpr u16 AT_NAME = 0x03, AT_STMT_LIST = 0x10, AT_LOW_PC = 0x11, AT_HIGH_PC = 0x12,
              AT_COMP_DIR = 0x1b, AT_ABSTRACT_ORIGIN = 0x31, AT_SPECIFICATION = 0x47,
              AT_RANGES = 0x55, AT_CALL_COLUMN = 0x57, AT_CALL_FILE = 0x58, AT_CALL_LINE = 0x59,
              AT_LINKAGE_NAME = 0x6e, AT_STR_OFFSETS_BASE = 0x72, AT_ADDR_BASE = 0x73,
              AT_RNGLISTS_BASE = 0x74, AT_DWO_NAME = 0x76, AT_MIPS_LINKAGE_NAME = 0x2007,
              AT_GNU_DWO_NAME = 0x2130, AT_GNU_RANGES_BASE = 0x2132, AT_GNU_ADDR_BASE = 0x2133;
// clang-format off
enum Form : u16 {
  FORM_ADDR = 0x01, FORM_BLOCK2 = 0x03, FORM_BLOCK4 = 0x04, FORM_DATA2 = 0x05, FORM_DATA4 = 0x06,
  FORM_DATA8 = 0x07, FORM_STRING = 0x08, FORM_BLOCK = 0x09, FORM_BLOCK1 = 0x0a, FORM_DATA1 = 0x0b,
  FORM_FLAG = 0x0c, FORM_SDATA = 0x0d, FORM_STRP = 0x0e, FORM_UDATA = 0x0f, FORM_REF_ADDR = 0x10,
  FORM_REF1 = 0x11, FORM_REF2 = 0x12, FORM_REF4 = 0x13, FORM_REF8 = 0x14, FORM_REF_UDATA = 0x15,
  FORM_INDIRECT = 0x16, FORM_SEC_OFFSET = 0x17, FORM_EXPRLOC = 0x18, FORM_FLAG_PRESENT = 0x19,
  FORM_STRX = 0x1a, FORM_ADDRX = 0x1b, FORM_REF_SUP4 = 0x1c, FORM_STRP_SUP = 0x1d,
  FORM_DATA16 = 0x1e, FORM_LINE_STRP = 0x1f, FORM_REF_SIG8 = 0x20, FORM_IMPLICIT_CONST = 0x21,
  FORM_LOCLISTX = 0x22, FORM_RNGLISTX = 0x23, FORM_REF_SUP8 = 0x24, FORM_STRX1 = 0x25,
  FORM_STRX2 = 0x26, FORM_STRX3 = 0x27, FORM_STRX4 = 0x28, FORM_ADDRX1 = 0x29,
  FORM_ADDRX2 = 0x2a, FORM_ADDRX3 = 0x2b, FORM_ADDRX4 = 0x2c, FORM_GNU_ADDR_INDEX = 0x1f01,
  FORM_GNU_STR_INDEX = 0x1f02, FORM_GNU_REF_ALT = 0x1f20, FORM_GNU_STRP_ALT = 0x1f21,
};
// clang-format on
constexpr u8 UT_COMPILE = 1, UT_TYPE = 2, UT_PARTIAL = 3, UT_SKELETON = 4, UT_SPLIT_COMPILE = 5,
             UT_SPLIT_TYPE = 6;
// Nesting deeper than this is taken as corrupt data rather than followed.
constexpr usize MAX_DEPTH = 256;

// One attribute as declared by an abbreviation. For FORM_IMPLICIT_CONST the value is in the
// abbreviation itself and takes no bytes in the entry, so it is carried here in implicit.
struct AttrSpec {
  u16 name;
  u16 form;
  i64 implicit;
};
struct Abbrev {
  u64 code = 0;
  u16 tag = 0;
  bool children = false;
  Vec<AttrSpec> attrs;
};
// Half-open: begin is included and end is not. The readers push only ranges with begin below end.
struct Range {
  u64 begin, end;
};
struct FileEntry {
  Bytes name;
  u64 dir;
};
struct Row {
  u64 address;
  u32 file, line, column;
};
// A run of rows covering [begin, end). The rows are the count elements of Unit::rows starting at
// index first; an index stays valid when that vector grows, where a pointer would not.
struct Sequence {
  u64 begin, end;
  usize first, count;
};
// One contiguous piece of a function. A function split into a hot and a cold part appears twice,
// with the same die.
struct FuncRange {
  u64 begin, end;
  u64 die;  // offset in .debug_info
};

// A decoded attribute value: a number, or bytes for strings and blocks.
struct Value {
  u16 form = 0;
  u64 number = 0;
  Bytes bytes;
};

// Tells a constant from an address class form. It matters for the high pc, which is a length when
// constant and an end address otherwise.
bool is_constant(u16 form) {
  switch (form) {
    case FORM_DATA1:
    case FORM_DATA2:
    case FORM_DATA4:
    case FORM_DATA8:
    case FORM_UDATA:
    case FORM_SDATA:
    case FORM_IMPLICIT_CONST: return true;
    default: return false;
  }
}

// Appends a path component, adding a slash only where one is missing. An absolute part replaces
// what was built so far: "/src" then "lib" gives "/src/lib", while "/src" then "/usr/include"
// gives "/usr/include".
void join_path(Vec<u8>& out, Bytes part) {
  if (part.is_empty()) return;
  if (part.ptr[0] == '/')
    out.clear();
  else if (!out.is_empty() && out.as_slice()[out.len() - 1] != '/')
    out.push('/');
  out.extend_from_slice(Slice<const u8>::from_raw_parts(part.ptr, part.len));
}

}  // namespace

// One unit of .debug_info with its lazily filled tables. Context holds units by raw pointer and
// frees them in its destructor, so a Unit keeps its address while the list of units grows.
struct Unit {
  u64 offset = 0;  // of its header in .debug_info
  u64 end = 0;     // offset just past it
  u64 dies = 0;    // offset of its first entry
  u16 version = 0;
  u8 unit_type = UT_COMPILE;
  u8 addr_size = 8;
  bool dwarf64 = false;
  Vec<Abbrev> abbrevs;  // by code
  // Offsets into the index tables, added before any indexed form is looked up. base_address is
  // instead a code address, the starting base for this unit's range lists.
  u64 str_offsets_base = 0, addr_base = 0, rnglists_base = 0, base_address = 0;
  Option<u64> stmt_list;
  Bytes name, comp_dir;
  Option<Bytes> dwo_name;

  // Set before the tables are decoded, so a unit with a missing or malformed line program is tried
  // once and then simply yields no rows.
  bool lines_read = false;
  Vec<Bytes> dirs;
  Vec<FileEntry> files;
  Vec<Row> rows;
  Vec<Sequence> sequences;  // by begin

  bool functions_read = false;
  Vec<FuncRange> functions;  // by begin

  const Abbrev* abbrev(u64 code) const {
    // Codes are usually 1, 2, 3...: try the direct slot first.
    if (code >= 1 && code <= abbrevs.len() && abbrevs.as_slice()[code - 1].code == code)
      return &abbrevs.as_slice()[code - 1];
    // Tables with gaps land here. With codes 1, 2, 5, code 5 exceeds the length of 3 and misses
    // the direct slot. The search relies on parse_abbrevs leaving the table in ascending order.
    const Abbrev* found = ::std::lower_bound(abbrevs.begin(), abbrevs.end(), code,
                                             [](const Abbrev& a, u64 c) { return a.code < c; });
    return found != abbrevs.end() && found->code == code ? found : nullptr;
  }
};

// Reading entries, attributes and line programs of the units of one context.
struct UnitReader {
  Context& cx;
  const Sections& s;

  // Reads one abbreviation table up to its terminating zero code. Running out of data before that
  // terminator fails the whole table, and the constructor then drops the unit.
  static bool parse_abbrevs(Bytes table, u64 offset, Vec<Abbrev>& out) {
    Reader r(table.from(offset));
    if (offset >= table.len) return false;
    for (;;) {
      u64 code = r.uleb();
      if (!r.ok()) return false;
      if (code == 0) break;
      Abbrev abbrev;
      abbrev.code = code;
      abbrev.tag = static_cast<u16>(r.uleb());
      abbrev.children = r.u8_() != 0;
      for (;;) {
        u64 name = r.uleb();
        u64 form = r.uleb();
        // The constant follows the form inside the table, so it must be consumed here, before the
        // end-of-list test, or the next pair would be read from the wrong place.
        i64 implicit = form == FORM_IMPLICIT_CONST ? r.sleb() : 0;
        if (!r.ok()) return false;
        if (name == 0 && form == 0) break;
        abbrev.attrs.push(AttrSpec{static_cast<u16>(name), static_cast<u16>(form), implicit});
      }
      out.push(::std::move(abbrev));
    }
    bool sorted = true;
    for (usize i = 1; i < out.len(); ++i)
      sorted &= out.as_slice()[i - 1].code < out.as_slice()[i].code;
    // Unit::abbrev binary searches by code, so an unordered table is sorted. The check avoids the
    // sort in the usual ascending case.
    if (!sorted)
      ::std::sort(out.begin(), out.end(),
                  [](const Abbrev& a, const Abbrev& b) { return a.code < b.code; });
    return true;
  }

  // Reads one value of `form`; false when the data is malformed.
  static bool read_value(Reader& r, const Unit& u, u16 form, i64 implicit, Value& v,
                         int depth = 0) {
    v.form = form;
    v.bytes = {};
    // clang-format off
    switch (form) {
      case FORM_ADDR: v.number = r.fixed(u.addr_size); break;
      case FORM_DATA1: case FORM_REF1: case FORM_FLAG: case FORM_STRX1: case FORM_ADDRX1:
        v.number = r.u8_(); break;
      case FORM_DATA2: case FORM_REF2: case FORM_STRX2: case FORM_ADDRX2: v.number = r.u16_(); break;
      case FORM_STRX3: case FORM_ADDRX3: v.number = r.fixed(3); break;
      case FORM_DATA4: case FORM_REF4: case FORM_REF_SUP4: case FORM_STRX4: case FORM_ADDRX4:
        v.number = r.u32_(); break;
      case FORM_DATA8: case FORM_REF8: case FORM_REF_SIG8: case FORM_REF_SUP8: v.number = r.u64_(); break;
      case FORM_DATA16: v.bytes = r.bytes(16); break;
      case FORM_SDATA: v.number = static_cast<u64>(r.sleb()); break;
      case FORM_UDATA: case FORM_REF_UDATA: case FORM_STRX: case FORM_ADDRX: case FORM_LOCLISTX:
      case FORM_RNGLISTX: case FORM_GNU_ADDR_INDEX: case FORM_GNU_STR_INDEX:
        v.number = r.uleb(); break;
      case FORM_STRP: case FORM_LINE_STRP: case FORM_SEC_OFFSET: case FORM_STRP_SUP:
      case FORM_GNU_REF_ALT: case FORM_GNU_STRP_ALT:
        v.number = r.offset(u.dwarf64); break;
      // Version 2 sized this reference like an address; from version 3 on it is an offset, 4 or 8
      // bytes wide according to the unit's format.
      case FORM_REF_ADDR: v.number = u.version <= 2 ? r.fixed(u.addr_size) : r.offset(u.dwarf64); break;
      case FORM_STRING: v.bytes = r.cstr(); break;
      case FORM_BLOCK1: v.bytes = r.bytes(r.u8_()); break;
      case FORM_BLOCK2: v.bytes = r.bytes(r.u16_()); break;
      case FORM_BLOCK4: v.bytes = r.bytes(r.u32_()); break;
      case FORM_BLOCK: case FORM_EXPRLOC: v.bytes = r.bytes(r.uleb()); break;
      case FORM_FLAG_PRESENT: v.number = 1; break;
      case FORM_IMPLICIT_CONST: v.number = static_cast<u64>(implicit); break;
      case FORM_INDIRECT: {
        u64 actual = r.uleb();
        // The real form is stored in the data, so corrupt input could nest without end. A form
        // that directly names itself is refused, and the depth limit bounds the recursion in any
        // case.
        if (depth > 4 || actual == FORM_INDIRECT) return false;
        i64 constant = actual == FORM_IMPLICIT_CONST ? r.sleb() : 0;
        return read_value(r, u, static_cast<u16>(actual), constant, v, depth + 1);
      }
      default: return false;  // a form this reader cannot size: nothing after it can be read
    }
    // clang-format on
    return r.ok();
  }

  // The section offset of a reader's position. It holds only for readers over .debug_info, since
  // it subtracts that section's start; a reader made over one unit's body still gives an offset in
  // the whole section.
  u64 offset_of(const Reader& r) const { return static_cast<u64>(r.pos() - s.info.ptr); }

  // Entries carry no length of their own, so even an unwanted one must have every attribute
  // decoded to find where the next begins. False means that position is lost and the caller has to
  // stop.
  static bool skip_attrs(Reader& r, const Unit& u, const Abbrev& a) {
    Value v;
    for (const AttrSpec& spec : a.attrs)
      if (!read_value(r, u, spec.form, spec.implicit, v)) return false;
    return true;
  }

  // Resolves any supported string form to its text. Inline strings are returned directly; the
  // others become an offset into .debug_str or .debug_line_str. Forms that point into a
  // supplementary file can be sized by read_value but give None here.
  Option<Bytes> string(const Unit& u, const Value& v) const {
    u64 offset;
    Bytes table = s.str;
    switch (v.form) {
      case FORM_STRING: return Some(v.bytes);
      case FORM_STRP: offset = v.number; break;
      case FORM_LINE_STRP:
        offset = v.number;
        table = s.line_str;
        break;
      case FORM_STRX:
      case FORM_STRX1:
      case FORM_STRX2:
      case FORM_STRX3:
      case FORM_STRX4:
      case FORM_GNU_STR_INDEX: {
        usize size = u.dwarf64 ? 8 : 4;
        // Rejects an index whose scaled offset would wrap around 64 bits and land on an unrelated
        // entry. With base 8, index 3 and 4-byte entries the offset is read at 8 + 3 * 4 = 20.
        if (v.number > (~u64{0} - u.str_offsets_base) / size) return None;
        Option<u64> at = read_at(s.str_offsets, u.str_offsets_base + v.number * size, size);
        if (at.is_none()) return None;
        offset = at.unwrap_unchecked();
        break;
      }
      default: return None;
    }
    if (offset >= table.len) return None;
    Reader r(table.from(offset));
    Bytes text = r.cstr();
    if (!r.ok()) return None;
    return Some(text);
  }

  // Resolves a direct address, or an index into .debug_addr counted from the unit's addr_base.
  // With base 8, index 3 and 8-byte addresses it reads at 32. The division guards the
  // multiplication against overflow.
  Option<u64> address(const Unit& u, const Value& v) const {
    switch (v.form) {
      case FORM_ADDR: return Some(v.number);
      case FORM_ADDRX:
      case FORM_ADDRX1:
      case FORM_ADDRX2:
      case FORM_ADDRX3:
      case FORM_ADDRX4:
      case FORM_GNU_ADDR_INDEX:
        if (v.number > (~u64{0} - u.addr_base) / u.addr_size) return None;
        return read_at(s.addr, u.addr_base + v.number * u.addr_size, u.addr_size);
      default: return None;
    }
  }

  // A reference as an offset in .debug_info.
  static Option<u64> reference(const Unit& u, const Value& v) {
    switch (v.form) {
      case FORM_REF1:
      case FORM_REF2:
      case FORM_REF4:
      case FORM_REF8:
      case FORM_REF_UDATA:
        // These forms count from the unit's header, not from its first entry: 0x2a in a unit at
        // 0x100 means 0x12a. A value reaching past the unit is refused; FORM_REF_ADDR below is
        // already a section offset and may name another unit.
        if (v.number >= u.end - u.offset) return None;
        return Some(u.offset + v.number);
      case FORM_REF_ADDR: return Some(v.number);
      default: return None;
    }
  }

  // The address ranges of an entry from its low/high pc or range list.
  bool ranges(const Unit& u, Option<u64> low, Option<Value> high, Option<Value> list,
              Vec<Range>& out) const {
    // A range list wins over the low pc. When a unit has both, its low pc serves only as the base
    // address for the list.
    if (list.is_some()) return range_list(u, list.unwrap_unchecked(), out);
    if (low.is_none() || high.is_none()) return false;
    u64 begin = low.unwrap_unchecked();
    const Value& h = high.unwrap_unchecked();
    u64 end;
    if (is_constant(h.form)) {
      // The high pc is a size here: low 0x1000 with high 0x20 ends at 0x1020.
      end = begin + h.number;
    } else {
      Option<u64> a = address(u, h);
      if (a.is_none()) return false;
      end = a.unwrap_unchecked();
    }
    // An empty range adds nothing but still counts as success, so callers must look at the output
    // and not at the result alone.
    if (begin < end) out.push(Range{begin, end});
    return true;
  }

  // Picks the section and encoding by unit version: .debug_ranges before version 5,
  // .debug_rnglists from then on. An indexed list goes through an offset table whose entries are
  // themselves relative to rnglists_base, so the base is added twice, once to find the entry and
  // once to its content.
  bool range_list(const Unit& u, const Value& v, Vec<Range>& out) const {
    u64 offset = v.number;
    if (u.version < 5) {
      if (v.form == FORM_SEC_OFFSET || is_constant(v.form)) {
        // GNU split units add the skeleton's base; ordinary ones have base 0.
        return ranges_v4(u, offset + u.rnglists_base, out);
      }
      return false;
    }
    if (v.form == FORM_RNGLISTX) {
      usize size = u.dwarf64 ? 8 : 4;
      if (offset > (~u64{0} - u.rnglists_base) / size) return false;
      Option<u64> rel = read_at(s.rnglists, u.rnglists_base + offset * size, size);
      if (rel.is_none()) return false;
      offset = u.rnglists_base + rel.unwrap_unchecked();
    } else if (v.form != FORM_SEC_OFFSET) {
      return false;
    }
    return rnglists(u, offset, out);
  }

  // Reads pairs of addresses until a pair of zeros. A pair whose first half is the largest
  // address, 0xffffffff for 4-byte addresses, sets a new base. With base 0x1000, the pair 0x10,
  // 0x30 gives 0x1010 to 0x1030.
  bool ranges_v4(const Unit& u, u64 offset, Vec<Range>& out) const {
    if (offset >= s.ranges.len) return false;
    Reader r(s.ranges.from(offset));
    u64 base = u.base_address;
    u64 max = u.addr_size == 8 ? ~u64{0} : (u64{1} << (8 * u.addr_size)) - 1;
    for (usize n = 0; n < 1u << 20; ++n) {
      u64 begin = r.fixed(u.addr_size);
      u64 end = r.fixed(u.addr_size);
      if (!r.ok()) return false;
      if (begin == 0 && end == 0) return true;
      if (begin == max) {
        base = end;
        continue;
      }
      if (begin < end) out.push(Range{base + begin, base + end});
    }
    // No terminator within the limit of about a million pairs. Ranges already pushed stay in the
    // output although the result is false.
    return false;
  }

  // Reads a version 5 list, where a leading byte says how each entry is encoded. Only offset_pair
  // is relative to the running base; the start forms carry full addresses or indexes of them.
  bool rnglists(const Unit& u, u64 offset, Vec<Range>& out) const {
    if (offset >= s.rnglists.len) return false;
    Reader r(s.rnglists.from(offset));
    u64 base = u.base_address;
    auto indexed = [&](u64 index) {
      Value v{FORM_ADDRX, index, {}};
      return address(u, v);
    };
    for (usize n = 0; n < 1u << 20; ++n) {
      u8 kind = r.u8_();
      if (!r.ok()) return false;
      u64 begin = 0, end = 0;
      switch (kind) {
        case 0: return true;  // end of list
        case 1: {             // base_addressx
          Option<u64> a = indexed(r.uleb());
          if (a.is_none()) return false;
          base = a.unwrap_unchecked();
          continue;
        }
        case 2: {  // startx_endx
          // The two operands are read in order because each declarator is completed before the
          // next one starts. Placing both reads in one function call's arguments would lose that
          // guarantee. The comma expressions below depend on the same ordering.
          Option<u64> a = indexed(r.uleb()), b = indexed(r.uleb());
          if (a.is_none() || b.is_none()) return false;
          begin = a.unwrap_unchecked(), end = b.unwrap_unchecked();
          break;
        }
        case 3: {  // startx_length
          Option<u64> a = indexed(r.uleb());
          if (a.is_none()) return false;
          begin = a.unwrap_unchecked(), end = begin + r.uleb();
          break;
        }
        case 4: begin = base + r.uleb(), end = base + r.uleb(); break;            // offset_pair
        case 5: base = r.fixed(u.addr_size); continue;                            // base_address
        case 6: begin = r.fixed(u.addr_size), end = r.fixed(u.addr_size); break;  // start_end
        case 7: begin = r.fixed(u.addr_size), end = begin + r.uleb(); break;      // start_length
        default: return false;
      }
      if (!r.ok()) return false;
      if (begin < end) out.push(Range{begin, end});
    }
    return false;
  }

  // The attributes of one entry that this reader uses.
  struct Attrs {
    Option<Bytes> name, linkage_name;
    Option<u64> low, origin, call_file;
    Option<Value> high, ranges;
    u32 call_line = 0, call_column = 0;
  };

  bool read_attrs(Reader& r, const Unit& u, const Abbrev& a, Attrs& out) const {
    Value v;
    for (const AttrSpec& spec : a.attrs) {
      if (!read_value(r, u, spec.form, spec.implicit, v)) return false;
      switch (spec.name) {
        case AT_NAME: out.name = string(u, v); break;
        case AT_LINKAGE_NAME:
        case AT_MIPS_LINKAGE_NAME: out.linkage_name = string(u, v); break;
        case AT_LOW_PC: out.low = address(u, v); break;
        case AT_HIGH_PC: out.high = Some(v); break;
        case AT_RANGES: out.ranges = Some(v); break;
        case AT_ABSTRACT_ORIGIN:
        // Both attributes lead to another entry describing the same function, so one field serves
        // for the chain that entry_name follows.
        case AT_SPECIFICATION: out.origin = reference(u, v); break;
        case AT_CALL_FILE: out.call_file = Some(v.number); break;
        case AT_CALL_LINE: out.call_line = static_cast<u32>(v.number); break;
        case AT_CALL_COLUMN: out.call_column = static_cast<u32>(v.number); break;
        default: break;
      }
    }
    return true;
  }

  // The name of the entry at `offset`: a linkage name anywhere along its
  // origins first, else the nearest plain name.
  void name_frame(Frame& frame, u64 offset) const {
    bool linkage = false;
    frame.name = entry_name(offset, linkage);
    frame.linkage_name = linkage;
  }
  Option<Bytes> entry_name(u64 offset, bool& linkage, usize depth = 0) const {
    // The unit is looked up anew at each step, because an origin may lie in another unit with its
    // own abbreviations and string base. The depth limit ends reference cycles, which the
    // self-reference test below catches only when they have length one.
    Option<usize> index = cx.unit_of_offset(offset);
    if (index.is_none() || depth > 8) return None;
    const Unit& u = *cx.units_[index.unwrap_unchecked()];
    Reader r(s.info.from(offset));
    u64 code = r.uleb();
    const Abbrev* a = r.ok() ? u.abbrev(code) : nullptr;
    Attrs attrs;
    if (a == nullptr || !read_attrs(r, u, *a, attrs)) return None;
    if (attrs.linkage_name.is_some()) {
      linkage = true;
      return attrs.linkage_name;
    }
    // The origin's answer is preferred even when it is a plain name; this entry's own plain name
    // is used only if the chain yields nothing. The linkage flag is set only by the entry that
    // supplied a linkage name.
    if (attrs.origin.is_some() && attrs.origin.unwrap_unchecked() != offset) {
      Option<Bytes> from_origin = entry_name(attrs.origin.unwrap_unchecked(), linkage, depth + 1);
      if (from_origin.is_some()) return from_origin;
    }
    return attrs.name;
  }

  // Decodes the line program named by stmt_list into directories, files, rows and sequences. An
  // early return leaves whatever was gathered by then, and without sequences row_at finds nothing.
  void read_lines(Unit& u) const {
    u.lines_read = true;
    if (u.stmt_list.is_none()) return;
    u64 offset = u.stmt_list.unwrap_unchecked();
    if (offset >= s.line.len) return;
    Reader r(s.line.from(offset));
    u64 length = r.u32_();
    bool dwarf64 = length == 0xffffffff;
    if (dwarf64) length = r.u64_();
    Reader unit(r.bytes(length));
    if (!r.ok()) return;
    u16 version = unit.u16_();
    if (version < 2 || version > 5) return;
    u8 addr_size = u.addr_size;
    if (version >= 5) {
      addr_size = unit.u8_();
      unit.skip(1);  // segment selector size
    }
    u64 header_length = unit.offset(dwarf64);
    Reader header(unit.bytes(header_length));
    // The copy is taken after the header's bytes were consumed, so it starts at the first opcode
    // whatever the header parsing below makes of its tables.
    Reader program = unit;
    u8 min_inst = header.u8_();
    if (version >= 4) header.skip(1);  // maximum operations per instruction
    bool default_is_stmt = header.u8_() != 0;
    (void)default_is_stmt;
    i8 line_base = static_cast<i8>(header.u8_());
    u8 line_range = header.u8_();
    u8 opcode_base = header.u8_();
    // opcode_base is one more than the number of standard opcodes, so the array's first element
    // belongs to opcode 1.
    Bytes standard_lengths = header.bytes(opcode_base > 0 ? opcode_base - 1 : 0);
    if (!header.ok() || line_range == 0 || (addr_size != 4 && addr_size != 8)) return;

    if (version < 5) {
      // Older tables number files and listed directories from 1, with directory 0 meaning the
      // compilation directory. Filling slot 0 here lets both formats use the stored index
      // directly.
      u.dirs.push(u.comp_dir);
      u.files.push(FileEntry{u.name, 0});
      for (;;) {
        Bytes dir = header.cstr();
        if (!header.ok() || dir.is_empty()) break;
        u.dirs.push(dir);
      }
      for (;;) {
        Bytes name = header.cstr();
        if (!header.ok() || name.is_empty()) break;
        u64 dir = header.uleb();
        header.uleb(), header.uleb();  // time and size
        u.files.push(FileEntry{name, dir});
      }
    } else {
      Unit as_line_unit;  // forms in the header are sized by the line table's own format
      as_line_unit.dwarf64 = dwarf64;
      as_line_unit.addr_size = addr_size;
      as_line_unit.version = version;
      as_line_unit.str_offsets_base = u.str_offsets_base;
      // The directory list comes first, then the file list, each preceded by a description of its
      // columns. Each entry is decoded by that description, so unknown columns such as checksums
      // are still consumed.
      for (usize list = 0; list < 2; ++list) {
        u8 format_count = header.u8_();
        Vec<AttrSpec> format;
        for (u8 i = 0; i < format_count; ++i) {
          u16 type = static_cast<u16>(header.uleb());
          u16 form = static_cast<u16>(header.uleb());
          format.push(AttrSpec{type, form, 0});
        }
        u64 count = header.uleb();
        // Bounds a corrupt count by the bytes left, so it cannot drive an almost endless loop.
        if (!header.ok() || count > header.remaining()) return;
        for (u64 i = 0; i < count; ++i) {
          FileEntry entry{{}, 0};
          Value v;
          for (const AttrSpec& f : format) {
            if (!read_value(header, as_line_unit, f.form, 0, v)) return;
            if (f.name == 1)
              entry.name = string(as_line_unit, v).unwrap_or(Bytes{});  // DW_LNCT_path
            if (f.name == 2) entry.dir = v.number;                      // DW_LNCT_directory_index
          }
          if (list == 0)
            u.dirs.push(entry.name);
          else
            u.files.push(entry);
        }
      }
      if (!header.ok()) return;
    }

    // The state machine; rows are kept per sequence, in address order.
    u64 address = 0;
    u32 file = 1, line = 1, column = 0;
    usize first = u.rows.len();
    auto emit = [&] { u.rows.push(Row{address, file, line, column}); };
    // Closes the current run at the present address and resets the registers for the next. Rows at
    // 0x10, 0x14 and 0x1c with an end at 0x20 become the sequence [0x10, 0x20). Runs that are out
    // of order or cover nothing are removed, since row_at binary searches the rows.
    auto end_sequence = [&] {
      usize count = u.rows.len() - first;
      if (count > 0) {
        Row* rows = u.rows.begin() + first;
        bool ordered = true;
        for (usize i = 1; i < count; ++i) ordered &= rows[i - 1].address <= rows[i].address;
        if (ordered && rows[0].address < address)
          u.sequences.push(Sequence{rows[0].address, address, first, count});
        else
          u.rows.truncate(first);
      }
      first = u.rows.len();
      address = 0, file = 1, line = 1, column = 0;
    };
    while (!program.at_end() && program.ok()) {
      u8 op = program.u8_();
      if (op >= opcode_base) {
        // A special opcode advances address and line together and emits a row. With opcode_base
        // 13, line_base -5, line_range 14 and min_inst 1, opcode 75 adjusts to 62: the address
        // grows by 62 / 14 = 4 and the line by -5 + 62 % 14 = 1. Negative line steps work through
        // unsigned wraparound.
        u8 adjusted = op - opcode_base;
        address += static_cast<u64>(adjusted / line_range) * min_inst;
        line += static_cast<u32>(line_base + adjusted % line_range);
        emit();
        continue;
      }
      switch (op) {
        case 0: {
          u64 len = program.uleb();
          // Reading within the declared length means an extended opcode not handled here is passed
          // over whole, and the main reader is already at the next opcode.
          Reader ext(program.bytes(len));
          u8 sub = ext.u8_();
          if (sub == 1) {
            end_sequence();  // its address ends the sequence; it is no row of its own
          } else if (sub == 2) {
            address = ext.fixed(addr_size);
          }
          break;
        }
        case 1: emit(); break;
        case 2: address += program.uleb() * min_inst; break;
        case 3: line += static_cast<u32>(program.sleb()); break;
        case 4: file = static_cast<u32>(program.uleb()); break;
        case 5: column = static_cast<u32>(program.uleb()); break;
        // Advances the address as special opcode 255 would, but emits no row and leaves the line
        // alone. With the values 13 and 14 from above that is 242 / 14 = 17 instructions.
        case 8: address += static_cast<u64>((255 - opcode_base) / line_range) * min_inst; break;
        case 9: address += program.u16_(); break;
        case 6:
        case 7:
        case 10:
        case 11: break;
        default: {
          // An opcode this reader does not know is skipped using the argument count from the
          // header, each argument being one variable-length number.
          u8 args =
              static_cast<usize>(op - 1) < standard_lengths.len ? standard_lengths.ptr[op - 1] : 0;
          for (u8 i = 0; i < args; ++i) program.uleb();
        }
      }
    }
    u.rows.truncate(first);  // a sequence without its end is not trusted
    ::std::sort(u.sequences.begin(), u.sequences.end(),
                [](const Sequence& a, const Sequence& b) { return a.begin < b.begin; });
  }

  // Builds compilation directory, then directory, then file name; join_path restarts at each
  // absolute part. An index outside the table leaves the output empty.
  void file_path(const Unit& u, u64 index, Vec<u8>& out) const {
    out.clear();
    if (index >= u.files.len()) return;
    const FileEntry& f = u.files.as_slice()[index];
    join_path(out, u.comp_dir);
    if (f.dir < u.dirs.len()) join_path(out, u.dirs.as_slice()[f.dir]);
    join_path(out, f.name);
  }

  // The line-table row for an address, as (file, line, column).
  Option<const Row&> row_at(const Unit& u, u64 address) const {
    // Finds the first sequence starting after the address, so the candidate is the one before it.
    // Within it the last row at or below the address applies: with rows at 0x10 and 0x14, 0x16
    // maps to 0x14. Stepping back one row is valid because a sequence begins at its first row's
    // address.
    const Sequence* seq = ::std::upper_bound(u.sequences.begin(), u.sequences.end(), address,
                                             [](u64 a, const Sequence& s) { return a < s.begin; });
    if (seq == u.sequences.begin() || address >= seq[-1].end) return None;
    const Row* rows = u.rows.begin() + seq[-1].first;
    const Row* row = ::std::upper_bound(rows, rows + seq[-1].count, address,
                                        [](u64 a, const Row& r) { return a < r.address; });
    return row[-1];
  }

  // Collects the address ranges of the unit's subprograms by a flat pass over its entries.
  // Declarations and abstract instances without addresses add nothing. Malformed data ends the
  // pass, but what was found before it is still sorted and used.
  void read_functions(Unit& u) const {
    u.functions_read = true;
    Reader r(s.info.sub(u.dies, u.end - u.dies).unwrap_or(Bytes{}));
    usize depth = 0;
    Vec<Range> ranges;
    while (!r.at_end()) {
      u64 at = offset_of(r);
      u64 code = r.uleb();
      if (!r.ok()) break;
      if (code == 0) {
        // A zero code closes a list of children. At depth zero there is nothing left to close, so
        // the pass ends.
        if (depth == 0) break;
        --depth;
        continue;
      }
      const Abbrev* a = u.abbrev(code);
      if (a == nullptr) break;
      if (a->tag == TAG_SUBPROGRAM) {
        Attrs attrs;
        if (!read_attrs(r, u, *a, attrs)) break;
        ranges.clear();
        if (this->ranges(u, attrs.low, attrs.high, attrs.ranges, ranges))
          for (const Range& range : ranges) u.functions.push(FuncRange{range.begin, range.end, at});
      } else if (!skip_attrs(r, u, *a)) {
        break;
      }
      if (a->children && ++depth > MAX_DEPTH) break;
    }
    ::std::sort(u.functions.begin(), u.functions.end(),
                [](const FuncRange& a, const FuncRange& b) { return a.begin < b.begin; });
  }

  bool contains(const Unit& u, const Attrs& attrs, u64 address) const {
    Vec<Range> ranges;
    if (!this->ranges(u, attrs.low, attrs.high, attrs.ranges, ranges)) return false;
    for (const Range& range : ranges)
      if (range.begin <= address && address < range.end) return true;
    return false;
  }

  // Combines the line table, which gives the innermost location, with the function's entry tree,
  // which gives the names and call sites. Nothing is pushed when neither covers the address.
  void find_frames(Unit& u, u64 address, Vec<Frame>& out) const {
    if (!u.lines_read) read_lines(u);
    if (!u.functions_read) read_functions(u);

    Frame innermost;
    Option<const Row&> row = row_at(u, address);
    if (row.is_some()) {
      file_path(u, row.unwrap_unchecked().file, innermost.file);
      innermost.line = row.unwrap_unchecked().line;
      innermost.column = row.unwrap_unchecked().column;
    }

    const FuncRange* f = ::std::upper_bound(u.functions.begin(), u.functions.end(), address,
                                            [](u64 a, const FuncRange& f) { return a < f.begin; });
    // Ranges may nest or overlap, so the nearest start need not contain the address. Stepping back
    // finds an earlier one that does, and the cutoff keeps a miss from scanning the whole list.
    const FuncRange* function = nullptr;
    // The nearest start at or below the address whose range holds it.
    for (const FuncRange* p = f; p != u.functions.begin() && function == nullptr; --p)
      if (address < p[-1].end)
        function = &p[-1];
      else if (f - p > 64)
        break;
    // Without a function entry the location alone is reported, in a frame with no name.
    if (function == nullptr) {
      if (row.is_some()) out.push(::std::move(innermost));
      return;
    }

    // Walk the function's entries, descending only into the blocks and
    // inlined calls that hold the address.
    struct Inline {
      u64 offset;
      Option<u64> call_file;
      u32 call_line, call_column;
    };
    // Inlined calls holding the address, from the outermost to the innermost.
    Vec<Inline> chain;
    Reader r(s.info.sub(function->die, u.end - function->die).unwrap_or(Bytes{}));
    u64 code = r.uleb();
    const Abbrev* a = r.ok() ? u.abbrev(code) : nullptr;
    if (a != nullptr && a->children && skip_attrs(r, u, *a)) {
      // Starts at 1, for the function's own child list, and reaches zero when that list closes,
      // which keeps the walk from entering the next function. It also leaves zero free to mean
      // "not skipping" in skip_below.
      usize depth = 1;
      usize skip_below = 0;  // when non-zero, entries deeper than this are passed over
      while (depth > 0 && !r.at_end()) {
        u64 at = offset_of(r);
        code = r.uleb();
        if (!r.ok()) break;
        if (code == 0) {
          // The child list of the entry that started the skip is closing, so its siblings are
          // examined again. If an entry at depth 2 started it, this is the zero code met at depth
          // 3.
          if (skip_below != 0 && depth == skip_below + 1) skip_below = 0;
          --depth;
          continue;
        }
        a = u.abbrev(code);
        if (a == nullptr) break;
        bool wanted =
            skip_below == 0 && (a->tag == TAG_INLINED_SUBROUTINE || a->tag == TAG_LEXICAL_BLOCK);
        bool inside = false;
        if (wanted) {
          Attrs attrs;
          if (!read_attrs(r, u, *a, attrs)) break;
          bool has_range = attrs.low.is_some() || attrs.ranges.is_some();
          // A lexical block without addresses cannot be ruled out, so its children are searched.
          // An inlined call without addresses is not taken as holding the address.
          inside = contains(u, attrs, address) || (a->tag == TAG_LEXICAL_BLOCK && !has_range);
          if (inside && a->tag == TAG_INLINED_SUBROUTINE)
            chain.push(Inline{at, attrs.call_file, attrs.call_line, attrs.call_column});
        } else if (!skip_attrs(r, u, *a)) {
          break;
        }
        if (a->children) {
          if (skip_below == 0 && !inside) skip_below = depth;
          if (++depth > MAX_DEPTH) break;
        }
      }
    }

    // Innermost first: the deepest inlined call at the line-table location,
    // then each caller at the call site of the level inside it.
    name_frame(innermost,
               chain.is_empty() ? function->die : chain.as_slice()[chain.len() - 1].offset);
    out.push(::std::move(innermost));
    for (usize i = chain.len(); i-- > 0;) {
      const Inline& call = chain.as_slice()[i];
      Frame caller;
      name_frame(caller, i == 0 ? function->die : chain.as_slice()[i - 1].offset);
      if (call.call_file.is_some()) file_path(u, call.call_file.unwrap_unchecked(), caller.file);
      caller.line = call.call_line;
      caller.column = call.call_column;
      out.push(::std::move(caller));
    }
  }
};

Context::Context(Sections sections) : Context(sections, None) {}

// Opens a split file's sections with the address table and bases of its skeleton, because the
// indexes in the split unit refer to that table.
Context Context::split(Sections dwo, Bytes addr, u64 addr_base, u64 base_address) {
  dwo.addr = addr;
  return Context(dwo, Some(SplitBases{addr_base, base_address}));
}

// Indexes the units without reading their lines or functions. A bad unit length ends the walk,
// since the next header cannot be located; any later problem skips just that unit, as the reader
// has already moved past its body.
Context::Context(Sections sections, Option<SplitBases> split)
    : sections_(sections), split_(split.is_some()) {
  UnitReader reader{*this, sections_};
  Reader r(sections_.info);
  Vec<Range> ranges;
  while (!r.at_end()) {
    u64 offset = reader.offset_of(r);
    u64 length = r.u32_();
    bool dwarf64 = length == 0xffffffff;
    if (dwarf64) length = r.u64_();
    Bytes body = r.bytes(length);
    if (!r.ok() || length < 2) break;
    alloc::boxed::Box<Unit> unit = alloc::boxed::Box<Unit>::make();
    Unit& u = *unit;
    u.offset = offset;
    // The length does not count its own field: 4 bytes, or 12 in the 64-bit format with its escape
    // value. A unit at 0x100 with length 0x50 ends at 0x154.
    u.end = offset + (dwarf64 ? 12 : 4) + length;
    u.dwarf64 = dwarf64;
    Reader h(body);
    u.version = h.u16_();
    u64 abbrev_offset;
    if (u.version >= 5) {
      u.unit_type = h.u8_();
      u.addr_size = h.u8_();
      abbrev_offset = h.offset(dwarf64);
      if (u.unit_type == UT_SKELETON || u.unit_type == UT_SPLIT_COMPILE) h.skip(8);
      if (u.unit_type == UT_TYPE || u.unit_type == UT_SPLIT_TYPE) h.skip(8), h.offset(dwarf64);
    } else {
      abbrev_offset = h.offset(dwarf64);
      u.addr_size = h.u8_();
    }
    if (!h.ok() || u.version < 2 || u.version > 5 || (u.addr_size != 4 && u.addr_size != 8))
      continue;
    // Units before version 5 have no type byte and keep the UT_COMPILE default, hence the version
    // test for split files. Type units are left out in both cases.
    bool wanted =
        split_
            ? u.unit_type == UT_SPLIT_COMPILE || (u.version < 5 && u.unit_type == UT_COMPILE)
            : u.unit_type == UT_COMPILE || u.unit_type == UT_PARTIAL || u.unit_type == UT_SKELETON;
    if (!wanted) continue;
    if (split_) {
      // A split unit's bases are implied: past the headers of its own
      // sections, and the skeleton's address table; its line table (files
      // only) starts its line section.
      u.addr_base = split.unwrap_unchecked().addr_base;
      bool v5 = u.version >= 5;
      u.str_offsets_base = v5 ? (dwarf64 ? 16 : 8) : 0;
      u.rnglists_base = v5 ? (dwarf64 ? 20 : 12) : 0;
      u.stmt_list = Some(u64{0});
    }
    if (!UnitReader::parse_abbrevs(sections_.abbrev, abbrev_offset, u.abbrevs)) continue;
    // Must be taken before the root entry is read. read_functions starts here, and unit_of_offset
    // uses it to refuse offsets that fall inside the header.
    u.dies = reader.offset_of(h);

    // The root entry: the unit's ranges, line program and bases.
    u64 code = h.uleb();
    const Abbrev* a = h.ok() ? u.abbrev(code) : nullptr;
    if (a == nullptr) continue;
    // Bases come first in the pass below only if the producer wrote them
    // first, so gather raw values and decode them after.
    UnitReader::Attrs attrs;
    Value v;
    struct Pending {
      u16 name;
      Value value;
    };
    Vec<Pending> pending;
    bool ok = true;
    for (const AttrSpec& spec : a->attrs) {
      if (!UnitReader::read_value(h, u, spec.form, spec.implicit, v)) {
        ok = false;
        break;
      }
      switch (spec.name) {
        case AT_STR_OFFSETS_BASE: u.str_offsets_base = v.number; break;
        case AT_ADDR_BASE:
        case AT_GNU_ADDR_BASE: u.addr_base = v.number; break;
        case AT_RNGLISTS_BASE:
        case AT_GNU_RANGES_BASE: u.rnglists_base = v.number; break;
        case AT_STMT_LIST: u.stmt_list = Some(v.number); break;
        default: pending.push(Pending{spec.name, v});
      }
    }
    if (!ok) continue;
    for (const Pending& p : pending) {
      switch (p.name) {
        case AT_NAME: u.name = reader.string(u, p.value).unwrap_or(Bytes{}); break;
        case AT_COMP_DIR: u.comp_dir = reader.string(u, p.value).unwrap_or(Bytes{}); break;
        case AT_LOW_PC: attrs.low = reader.address(u, p.value); break;
        case AT_HIGH_PC: attrs.high = Some(p.value); break;
        case AT_RANGES: attrs.ranges = Some(p.value); break;
        case AT_DWO_NAME:
        case AT_GNU_DWO_NAME: u.dwo_name = reader.string(u, p.value); break;
        default: break;
      }
    }
    // A split unit often has no low pc of its own, so the skeleton's base address stands in for
    // it; otherwise the base is zero. It must be set before the ranges are decoded, as they may be
    // relative to it.
    u.base_address = attrs.low.unwrap_or(split_ ? split.unwrap_unchecked().base_address : 0);
    ranges.clear();
    (void)reader.ranges(u, attrs.low, attrs.high, attrs.ranges, ranges);
    // Taken before the push below, so it is the position this unit will have. Skipped units never
    // get one, and the ranges refer to units by this index.
    usize index = units_.len();
    for (const Range& range : ranges) ranges_.push(UnitRange{range.begin, range.end, index});
    units_.push(::std::move(unit).into_raw());
  }
  ::std::sort(ranges_.begin(), ranges_.end(),
              [](const UnitRange& a, const UnitRange& b) { return a.begin < b.begin; });
}

Context::Context(Context&& other)
    : sections_(other.sections_),
      split_(other.split_),
      units_(::std::move(other.units_)),
      ranges_(::std::move(other.ranges_)) {}

// Swapping hands this object's former units to the other one, whose destructor frees them, so no
// unit is freed twice or lost.
Context& Context::operator=(Context&& other) {
  ::std::swap(sections_, other.sections_);
  ::std::swap(split_, other.split_);
  ::std::swap(units_, other.units_);
  ::std::swap(ranges_, other.ranges_);
  return *this;
}

Context::~Context() {
  for (Unit* unit : units_) (void)alloc::boxed::Box<Unit>::from_raw(unit);
}

// Finds the unit whose range holds the address by stepping back from the first range starting
// after it, as overlapping ranges can hide the right one. The search gives up after roughly 64
// ranges.
Option<usize> Context::unit_at(u64 address) {
  const UnitRange* after =
      ::std::upper_bound(ranges_.begin(), ranges_.end(), address,
                         [](u64 a, const UnitRange& r) { return a < r.begin; });
  for (const UnitRange* p = after; p != ranges_.begin(); --p) {
    if (address < p[-1].end) return Some(p[-1].unit);
    if (after - p > 64) break;
  }
  return None;
}

// Finds the first unit ending after the offset. This works because units are stored in section
// order. An offset in a unit that was skipped, or in a header, gives None.
Option<usize> Context::unit_of_offset(u64 offset) {
  usize low = 0, high = units_.len();
  while (low < high) {
    usize mid = (low + high) / 2;
    if (units_.as_slice()[mid]->end <= offset)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == units_.len() || offset < units_.as_slice()[low]->dies) return None;
  return Some(low);
}

Vec<Frame> Context::find_frames(u64 address) {
  Vec<Frame> frames;
  Option<usize> unit = unit_at(address);
  // A split file holds one unit, whose ranges the skeleton has.
  if (unit.is_none() && split_ && units_.len() == 1) unit = Some(usize{0});
  if (unit.is_some())
    UnitReader{*this, sections_}.find_frames(*units_[unit.unwrap_unchecked()], address, frames);
  return frames;
}

// Reports where the split file for an address is named, with the bases that Context::split needs
// to read it. None means no unit covers the address or the unit names no split file.
Option<Context::Skeleton> Context::skeleton(u64 address) {
  Option<usize> unit = unit_at(address);
  if (unit.is_none()) return None;
  const Unit& u = *units_[unit.unwrap_unchecked()];
  if (u.dwo_name.is_none()) return None;
  return Some(Skeleton{unit.unwrap_unchecked(), u.dwo_name.unwrap_unchecked(), u.comp_dir,
                       u.addr_base, u.base_address});
}

}  // namespace quon::std::backtrace_impl::symbolize::dwarf
