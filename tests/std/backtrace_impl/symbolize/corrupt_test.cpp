// Truncated and corrupted object files never make the readers read outside
// them (run under AddressSanitizer) or panic: they only answer less.
#include <cstring>
#include <random>

#include "quon/prelude.hpp"
#include "quon/std/backtrace_impl/symbolize/dwarf.hpp"
#include "quon/std/backtrace_impl/symbolize/elf.hpp"
#include "quon/std/backtrace_impl/symbolize/mmap.hpp"
#include "quon/std/backtrace_impl/symbolize/sections.hpp"
#include "std/backtrace_impl/fixture.hpp"

using namespace quon::prelude;
namespace symbolize = quon::std::backtrace_impl::symbolize;

namespace {

// Parses `bytes` (an exact-size heap copy, so a read past it is caught)
// and looks up a few addresses; returns how many frames were found.
usize exercise(const std::vector<u8>& bytes, const std::vector<u64>& addresses) {
  std::unique_ptr<u8[]> copy(new u8[bytes.size()]);
  // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) memcpy(copy.get(), bytes.data(), bytes.size());
  Option<symbolize::elf::Object> object = symbolize::elf::Object::parse({copy.get(), bytes.size()});
  if (object.is_none()) return 0;
  usize found = 0;
  // A symbol found adds one for its address, while find_frames below may add several where calls
  // were inlined.
  for (u64 a : addresses) found += object.unwrap().search_symtab(a).is_some();
  (void)object.unwrap().build_id();
  (void)object.unwrap().debuglink();
  symbolize::DebugSections sections = symbolize::DebugSections::load(object.unwrap());
  symbolize::dwarf::Context context(sections.sections);
  for (u64 a : addresses) found += context.find_frames(a).len();
  return found;
}

// The bytes are copied out because they belong to the mapping, which is local to this function.
std::vector<u8> read_file(const std::string& path) {
  Option<symbolize::Mmap> map = symbolize::Mmap::open(
      Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(path.data()), path.size()));
  EXPECT_TRUE(map.is_some()) << path;
  symbolize::Bytes b = map.unwrap().bytes();
  return std::vector<u8>(b.ptr, b.ptr + b.len);
}

struct Fixture {
  std::vector<u8> file;
  std::vector<u64> addresses;  // inside fixture_entry
};

// Builds the variant and samples fixture_entry's addresses. `nm -S` prints the value and the size
// as 16 hex digits each with a space between, hence the substrings at 0 and 17. With steps of 7 a
// function of 20 bytes gives the offsets 0, 7 and 14.
Fixture make(const fixture::Dir& dir, const fixture::Variant& v) {
  Fixture f;
  std::string lib = fixture::build(dir, v);
  f.file = read_file(lib);
  std::string nm = fixture::run("nm -S '" + lib + "' | grep ' fixture_entry$'");
  u64 start = std::stoull(nm.substr(0, 16), nullptr, 16);
  u64 size = std::stoull(nm.substr(17, 16), nullptr, 16);
  for (u64 off = 0; off < size; off += 7) f.addresses.push_back(start + off);
  return f;
}

TEST(CorruptObject, EveryPrefixOfTheHeadersAndAFewOfTheRest) {
  fixture::Dir dir;
  for (const fixture::Variant& v :
       {fixture::Variant{"v5", "-g", ""}, fixture::Variant{"z", "-g -gz", ""}}) {
    Fixture f = make(dir, v);
    // Without this check the loop below could pass on a file the readers never understood.
    ASSERT_GT(exercise(f.file, f.addresses), 0u) << "the whole file answers";
    // Tries each length up to 4096, then goes on in steps of 997: 4096, 5093, 6090 and so on, to
    // keep the run short.
    for (usize len = 0; len <= f.file.size(); len += len < 4096 ? 1 : 997)
      (void)exercise(std::vector<u8>(f.file.begin(), f.file.begin() + len), f.addresses);
  }
}

// Flips one to eight single bits in a fresh copy each round, so damage does not add up over the
// 400 rounds. The fixed seed makes a failing round repeatable.
TEST(CorruptObject, RandomByteFlips) {
  fixture::Dir dir;
  for (const fixture::Variant& v :
       {fixture::Variant{"v5", "-g", ""}, fixture::Variant{"v4", "-gdwarf-4", ""}}) {
    Fixture f = make(dir, v);
    std::mt19937_64 rng(12345);
    for (int round = 0; round < 400; ++round) {
      std::vector<u8> bytes = f.file;
      // Past the code, where the symbol tables and debug sections lie.
      int flips = 1 + static_cast<int>(rng() % 8);
      // For a file of 9000 bytes the index is 3000 plus 0 to 5999, so it stays within the file.
      // Two flips may hit the same bit and cancel out.
      for (int i = 0; i < flips; ++i)
        bytes[bytes.size() / 3 + rng() % (bytes.size() - bytes.size() / 3)] ^=
            static_cast<u8>(1u << (rng() % 8));
      (void)exercise(bytes, f.addresses);
    }
  }
}

}  // namespace
