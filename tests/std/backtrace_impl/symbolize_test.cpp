// Symbolization of real libraries, answered as llvm-symbolizer answers.
#include "quon/std/backtrace_impl/symbolize.hpp"

#include <link.h>
#include <sys/auxv.h>

#include <sstream>

#include "quon/prelude.hpp"
#include "quon/std/backtrace_impl/symbolize/demangle.hpp"
#include "std/backtrace_impl/fixture.hpp"

using namespace quon::prelude;
namespace symbolize = quon::std::backtrace_impl::symbolize;

namespace {

// One level as "name\nfile:line:column", the form llvm-symbolizer prints.
struct Level {
  // Compared as whole strings, so a difference in path, line or column alone makes two levels
  // unequal.
  std::string name, location;
  bool operator==(const Level&) const = default;
};
using Levels = std::vector<Level>;

std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }

// Lets GoogleTest print readable levels when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Level& l) {
  return os << l.name << " @ " << l.location;
}

Levels ours(void* addr) {
  Levels levels;
  symbolize::resolve_address(addr, [&](const symbolize::Symbol& s) {
    Level level{"??", "??:0:0"};
    Option<symbolize::SymbolName> name = s.name();
    if (name.is_some()) {
      String text = format("{}"_f, name.unwrap());
      level.name.assign(text.as_str().as_chars(), text.len());
    }
    if (s.filename_raw().is_some()) {
      auto file = s.filename_raw().unwrap();
      level.location.assign(reinterpret_cast<const char*>(file.as_ptr()), file.len());
      level.location += ":" + std::to_string(s.lineno().unwrap_or(0)) + ":" +
                        std::to_string(s.colno().unwrap_or(0));
    }
    levels.push_back(level);
  });
  return levels;
}

// llvm-symbolizer's levels for each address (file offsets of the library).
std::vector<Levels> oracle(const std::string& lib, const std::vector<uintptr_t>& svmas) {
  // All addresses go into one command, which avoids starting the tool once for each byte of a
  // function.
  std::ostringstream cmd;
  cmd << "llvm-symbolizer --obj='" << lib << "' --inlines --functions=linkage --demangle";
  for (uintptr_t a : svmas) cmd << " 0x" << std::hex << a;
  std::istringstream out(fixture::run(cmd.str()));
  // The output is pairs of lines, name then location, with a blank line after each address's
  // group. The blank line opens the next group, so two addresses leave three groups, the last one
  // empty; the trailing empty ones are removed before returning.
  std::vector<Levels> all(1);
  std::string name, location;
  while (std::getline(out, name)) {
    if (name.empty()) {
      all.emplace_back();
      continue;
    }
    std::getline(out, location);
    all.back().push_back({name, location});
  }
  while (!all.empty() && all.back().empty()) all.pop_back();
  return all;
}

// What a test needs to turn file addresses into running ones: an svma plus `base` is the address
// in this process.
struct Loaded {
  void* handle;
  uintptr_t base;
  uintptr_t entry;  // svma of fixture_entry
  size_t size;
};

// Every variant exports the same fixture_entry, so the lookup goes through this library's own
// handle, and RTLD_LOCAL keeps its symbols out of the global scope.
Loaded load(const std::string& lib) {
  void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  void* entry = dlsym(handle, "fixture_entry");
  Dl_info info;
  void* extra = nullptr;
  // RTLD_DL_SYMENT also returns the ELF symbol, the source of the function's size.
  EXPECT_NE(dladdr1(entry, &info, &extra, RTLD_DL_SYMENT), 0);
  auto* sym = static_cast<const ElfW(Sym)*>(extra);
  uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  // With a base of 0x7f0000000000 and the function at 0x7f0000001130, the entry is 0x1130, the
  // form llvm-symbolizer expects.
  return {handle, base, reinterpret_cast<uintptr_t>(entry) - base, sym->st_size};
}

// The variants that llvm-symbolizer must agree with on every byte of the function.
const fixture::Variant AGREE[] = {
    {"dwarf5", "-g", ""},
    {"dwarf4", "-gdwarf-4", ""},
    {"compressed", "-g -gz", ""},
    {"lines", "-g1", ""},
    {"split", "-g -gsplit-dwarf", ""},
    {"stripped", "-g", "strip -s \"$LIB\""},
    {"debuglink", "-g",
     "objcopy --only-keep-debug \"$LIB\" \"$LIB.debug\" && strip -g \"$LIB\" && "
     "objcopy --add-gnu-debuglink=\"$LIB.debug\" \"$LIB\""},
};

// For each variant, every byte of fixture_entry is resolved in the loaded library and compared
// with the tool's answer for the same offset. Bytes in the middle of instructions are included.
TEST(Symbolize, AnswersAsLlvmSymbolizerDoes) {
  fixture::Dir dir;
  std::string first;
  for (const fixture::Variant& v : AGREE) {
    SCOPED_TRACE(v.name);
    std::string lib = fixture::build(dir, v);
    // AGREE starts with the plain DWARF 5 build, which therefore serves as the reference for the
    // split one; reordering the table would change that.
    if (first.empty()) first = lib;
    Loaded l = load(lib);
    std::vector<uintptr_t> svmas;
    for (size_t off = 0; off < l.size; ++off) svmas.push_back(l.entry + off);
    // llvm-symbolizer does not follow the inlined ranges of GCC's split
    // files: the split library, the same code, is checked against the first.
    bool split = std::string(v.name) == "split";
    std::vector<Levels> want = oracle(split ? first : lib, svmas);
    // The groups are matched to addresses by position alone, so a missing one would shift every
    // later comparison.
    ASSERT_EQ(want.size(), svmas.size());
    size_t deepest = 0;
    for (size_t i = 0; i < svmas.size(); ++i) {
      Levels got = ours(reinterpret_cast<void*>(l.base + svmas[i]));
      // With no file or line known, llvm-symbolizer still prints a level.
      if (got.empty()) got.push_back({"??", "??:0:0"});
      EXPECT_EQ(got, want[i]) << "at +" << i;
      deepest = std::max(deepest, got.size());
    }
    // The inlined chain (three levels in one function) is seen wherever
    // there is debug information, line tables alone included.
    bool full = std::string(v.name) != "stripped";
    // Three inlined levels and fixture_entry itself make four. The check works both ways: the
    // stripped library must stay below four.
    EXPECT_EQ(deepest >= 4, full) << deepest;
  }
}

// GCC names the split file after the output and the source, here libgone.so-fixture.dwo, and the
// variant's last step deletes it. The inlined levels were described there, so a single level is
// left. Its location, 16:63, is the opening brace of fixture_entry in SOURCE; an edit to that text
// that moves the brace must change the numbers here.
TEST(Symbolize, SplitDwarfWithoutItsFileGivesTheSkeletonsLinesAndTheSymbolName) {
  fixture::Dir dir;
  std::string lib = fixture::build(dir, {"gone", "-g -gsplit-dwarf", "rm \"$LIB\"-fixture.dwo"});
  Loaded l = load(lib);
  Levels got = ours(reinterpret_cast<void*>(l.base + l.entry));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "fixture_entry");
  // The innermost location comes from the line table in the library itself.
  EXPECT_EQ(got[0].location, dir.file("fixture.cpp") + ":16:63");
}

// Resolving in five libraries overfills a cache of four. The newest comes first, so the cache
// holds names[4], names[3], names[2] and names[1], and names[0] has been dropped.
TEST(Symbolize, KeepsTheFourMostRecentlyUsedLibrariesInOrder) {
  fixture::Dir dir;
  std::vector<std::string> names;
  for (const fixture::Variant& v : AGREE) {
    // Five is one more than the cache holds, enough to force out exactly one library.
    if (names.size() == 5) break;
    std::string lib = fixture::build(dir, v);
    Loaded l = load(lib);
    // Resolving an address is what brings a library into the cache; loading it alone would not
    // test that.
    EXPECT_FALSE(ours(reinterpret_cast<void*>(l.base + l.entry)).empty()) << lib;
    names.push_back(lib);
  }
  ASSERT_EQ(names.size(), 5u);
  Vec<String> cached = symbolize::cached_mapping_names();
  ASSERT_EQ(cached.len(), symbolize::MAPPINGS_CACHE_SIZE);
  for (usize i = 0; i < 4; ++i) EXPECT_EQ(text(cached[i]), names[4 - i]);
  // Using the oldest cached one again brings it to the front.
  Loaded again = load(names[1]);
  (void)ours(reinterpret_cast<void*>(again.base + again.entry));
  cached = symbolize::cached_mapping_names();
  // A hit moves the entry instead of adding one: names[1] goes from last to first and names[4]
  // becomes second.
  EXPECT_EQ(text(cached[0]), names[1]);
  EXPECT_EQ(text(cached[1]), names[4]);
}

// Covers null, a heap block and the vdso. The block is freed only after the loop, so its address
// is a live one when it is looked up.
TEST(Symbolize, AddressesOutsideEveryImageHaveNoSymbol) {
  void* heap = malloc(64);
  // The vdso is an image without a file: no mapping, no symbols.
  void* vdso = reinterpret_cast<void*>(getauxval(AT_SYSINFO_EHDR) + 0x100);
  for (void* addr : {static_cast<void*>(nullptr), heap, vdso})
    EXPECT_TRUE(ours(addr).empty()) << addr;
  free(heap);
}

// Names that demangle are shown demangled; others are shown as text, with U+FFFD, the bytes ef bf
// bd, for what is not UTF-8. In "bad\xff\xfeutf8" the two bad bytes give two replacement
// characters. The plain and the alternate form must agree.
TEST(SymbolName, DemangledOrLossyText) {
  struct Case {
    const char* bytes;
    const char* shown;
  } cases[] = {
      {"_ZN2fx5twiceEi", "fx::twice(int)"},
      {"_ZN4quon3std9panicking12default_hookERKNS_4core5panic10panic_info9PanicInfoE",
       "quon::std::panicking::default_hook(quon::core::panic::panic_info::PanicInfo const&)"},
      {"fixture_entry", "fixture_entry"},
      {"_Znot a name", "_Znot a name"},  // a failed demangling keeps the bytes
      {"bad\xff\xfeutf8", "bad\xef\xbf\xbd\xef\xbf\xbdutf8"},
      {"_ZN2fx\xff", "_ZN2fx\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    Slice<const u8> bytes =
        Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(c.bytes), strlen(c.bytes));
    symbolize::SymbolName name(bytes);
    String plain = format("{}"_f, name);
    String alternate = format("{:#}"_f, name);
    EXPECT_EQ(text(plain), c.shown);
    EXPECT_EQ(text(alternate), c.shown);
  }
}

// Fields that are None are left out rather than shown as empty. The column is not part of the
// form: `full` has column 2, yet its text ends at lineno.
TEST(Symbol, DebugFormNamesWhatIsKnown) {
  static const u8 name[] = {'f', 'n'};
  static const u8 file[] = {'a', '.', 'c'};
  symbolize::Symbol full(symbolize::Symbol::Kind::Frame, reinterpret_cast<void*>(0x1234),
                         Some(Slice<const u8>::from_raw_parts(name, 2)),
                         Some(Slice<const u8>::from_raw_parts(file, 3)), Some(u32{7}),
                         Some(u32{2}));
  EXPECT_EQ(text(format("{:?}"_f, full)),
            "Symbol { name: \"fn\", addr: 0x1234, filename: \"a.c\", lineno: 7 }");
  symbolize::Symbol bare(symbolize::Symbol::Kind::Symtab, reinterpret_cast<void*>(0x10), None, None,
                         None, None);
  EXPECT_EQ(text(format("{:?}"_f, bare)), "Symbol { addr: 0x10 }");
}

}  // namespace
