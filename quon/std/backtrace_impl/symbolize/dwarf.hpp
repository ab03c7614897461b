// The DWARF 4 and 5 reader: for an address, the function that holds it with
// its chain of inlined calls, each with its source file, line and column.
//
//     Vec<u32> lines_of(dwarf::Sections sections, u64 address) {
//       dwarf::Context context(sections);
//       Vec<u32> lines;
//       for (dwarf::Frame& frame : context.find_frames(address)) lines.push(frame.line);
//       return lines;
//     }
//
// Units are indexed by address when the context is made; a unit's line
// program and function index are read the first time an address falls in
// it. Malformed data never reads outside the sections: the part that fails
// gives no answer.
#pragma once

#include "quon/alloc/boxed/box.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/std/backtrace_impl/symbolize/bytes.hpp"

namespace quon::std::backtrace_impl::symbolize::dwarf {

struct Sections {
  Bytes info, abbrev, line, str, line_str, str_offsets, addr, ranges, rnglists;
};

// One level of a call: the innermost first. `name` is the raw (linkage)
// name; `file` is the joined path; line 0 means unknown.
struct Frame {
  Option<Bytes> name;
  bool linkage_name = false;  // whether `name` is the mangled, qualified one
  Vec<u8> file;
  u32 line = 0;
  u32 column = 0;
};

struct Unit;

class QUON_EXPORT Context {
 public:
  explicit Context(Sections sections);
  // The context of a split-DWARF file: its addresses are in the skeleton's
  // `.debug_addr` (`addr` from `addr_base` on), its ranges relative to the
  // skeleton's base address.
  static Context split(Sections dwo, Bytes addr, u64 addr_base, u64 base_address);
  Context(Context&&);
  Context& operator=(Context&&);
  ~Context();

  // Innermost first; empty when no unit covers the address.
  Vec<Frame> find_frames(u64 address);
  // The skeleton unit that covers the address, naming its split-DWARF file.
  struct Skeleton {
    usize unit;  // its index, one cache slot per skeleton
    Bytes dwo_name, comp_dir;
    u64 addr_base, base_address;
  };
  Option<Skeleton> skeleton(u64 address);

 private:
  struct SplitBases {
    u64 addr_base, base_address;
  };
  Context(Sections sections, Option<SplitBases> split);

  Sections sections_;
  bool split_ = false;
  Vec<Unit*> units_;  // by offset; owned, freed with the context
  struct UnitRange {
    u64 begin, end;
    usize unit;
  };
  Vec<UnitRange> ranges_;  // by begin
  Option<usize> unit_at(u64 address);
  Option<usize> unit_of_offset(u64 offset);
  friend struct UnitReader;
};

}  // namespace quon::std::backtrace_impl::symbolize::dwarf
