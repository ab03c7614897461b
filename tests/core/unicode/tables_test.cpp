// The generated tables give, for every character, the answer the Unicode
// 15.0.0 data files give.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quon/core/unicode/printable.hpp"
#include "quon/core/unicode/unicode_data.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
namespace unicode = quon::core::unicode;

namespace {

const std::string DATA = "/usr/share/unicode/";
// The last code point. The tables below have MAX_CODE + 1 entries, so a code point is its own
// index.
constexpr u32 MAX_CODE = 0x10FFFF;

// A missing file records a failure without ending the test. The caller gets a failed stream, its
// read loop runs zero times, and its table keeps the default values.
std::ifstream open_data(const std::string& name) {
  std::ifstream in(DATA + name);
  if (!in) ADD_FAILURE() << "cannot read " << DATA << name << " (Debian package unicode-data)";
  return in;
}

// Empty fields between separators are kept, but nothing is produced after a final separator:
// "a;;b;" gives "a", "" and "b". An empty line gives no fields.
std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  for (std::string field; std::getline(ss, field, sep);) out.push_back(field);
  return out;
}

// Strips spaces but no other white space; a string of spaces becomes empty.
std::string trim(const std::string& s) {
  usize a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The general category of every code point; "Cn" where unassigned.
std::vector<std::string> general_categories() {
  // The data file does not list unassigned code points, so they keep this default.
  std::vector<std::string> gc(MAX_CODE + 1, "Cn");
  std::ifstream in = open_data("UnicodeData.txt");
  u32 range_first = 0;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f = split(line, ';');
    u32 code = std::stoul(f[0], nullptr, 16);
    const std::string& name = f[1];
    // Large blocks are given as two lines, whose names end in "First>" and "Last>". The first line
    // just stores the start; the second fills the whole range, both ends included.
    if (name.ends_with(", First>")) {
      range_first = code;
      continue;
    }
    // An ordinary line is a range of one code point.
    u32 first = name.ends_with(", Last>") ? range_first : code;
    for (u32 c = first; c <= code; ++c) gc[c] = f[2];
  }
  return gc;
}

// The code points listed with `prop` in a property file of the database.
std::vector<bool> property_file(const std::string& name, const std::string& prop) {
  std::vector<bool> in_set(MAX_CODE + 1, false);
  std::ifstream in = open_data(name);
  std::string first_line;
  std::getline(in, first_line);
  // Other releases assign properties differently, so a file of another version is reported here
  // instead of showing up as unexplained mismatches.
  EXPECT_NE(first_line.find("15.0.0"), std::string::npos) << first_line;
  for (std::string line; std::getline(in, line);) {
    // Without a '#', find returns npos and substr keeps the whole line. A line that is just a
    // comment becomes empty, yields no fields and is skipped below.
    std::vector<std::string> f = split(line.substr(0, line.find('#')), ';');
    if (f.size() != 2 || trim(f[1]) != prop) continue;
    std::string codes = trim(f[0]);
    // An entry is either one code, as in "00AA", or an inclusive range, as in "0000..001F". For a
    // single code, dots is npos, so the first substr takes the whole string and b equals a.
    usize dots = codes.find("..");
    u32 a = std::stoul(codes.substr(0, dots), nullptr, 16);
    u32 b = dots == std::string::npos ? a : std::stoul(codes.substr(dots + 2), nullptr, 16);
    for (u32 c = a; c <= b; ++c) in_set[c] = true;
  }
  return in_set;
}

std::vector<bool> derived_core_property(const std::string& prop) {
  return property_file("DerivedCoreProperties.txt", prop);
}

// Reads codes separated by spaces: "0069 0307" gives {0x69, 0x307}.
std::vector<u32> hex_codes(const std::string& field) {
  std::vector<u32> out;
  std::stringstream ss(field);
  for (std::string code; ss >> code;) out.push_back(std::stoul(code, nullptr, 16));
  return out;
}

// Full, unconditional lowercase (which = 0) and uppercase (which = 1)
// mappings of every code point, read from UnicodeData.txt and SpecialCasing.txt.
std::vector<std::vector<u32>> case_mapping(int which) {
  std::vector<std::vector<u32>> map(MAX_CODE + 1);
  // A character without an entry in either file maps to itself.
  for (u32 c = 0; c <= MAX_CODE; ++c) map[c] = {c};
  std::ifstream data = open_data("UnicodeData.txt");
  for (std::string line; std::getline(data, line);) {
    std::vector<std::string> f = split(line, ';');
    // Counting from zero, field 12 is the simple uppercase mapping and field 13 the lowercase one.
    // Field 13 exists even when empty, because a separator follows it; split would drop just an
    // empty field 14.
    const std::string& simple = f[which == 0 ? 13 : 12];
    if (!simple.empty()) map[std::stoul(f[0], nullptr, 16)] = hex_codes(simple);
  }
  std::ifstream special = open_data("SpecialCasing.txt");
  for (std::string line; std::getline(special, line);) {
    // The blank between the last ';' and the '#' survives as a fifth field, so an unconditional
    // entry has five fields with an empty last one. A condition moves that blank to a sixth.
    std::vector<std::string> f = split(line.substr(0, line.find('#')), ';');
    // code; lower; title; upper; [condition;] -- only unconditional entries
    if (f.size() != 5 || !trim(f[4]).empty()) continue;
    // Replaces the simple mapping, so this file has to be read second. For example, the uppercase
    // of U+00DF becomes {0x53, 0x53}.
    map[std::stoul(f[0], nullptr, 16)] = hex_codes(f[which == 0 ? 1 : 3]);
  }
  return map;
}

// Surrogates are code points but not characters. The loops below skip them before calling
// from_u32_unchecked, which is given no chance to refuse them.
bool is_surrogate(u32 c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

TEST(UnicodeTables, PrintableMatchesGeneralCategoryForEveryCharacter) {
  const std::set<std::string> not_printable = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"};
  std::vector<std::string> gc = general_categories();
  // Stops here if the data was not loaded; otherwise almost every assigned character would count
  // as a mismatch.
  ASSERT_EQ(gc[0x41], "Lu");
  usize mismatches = 0;
  for (u32 c = 0; c <= MAX_CODE; ++c) {
    if (is_surrogate(c)) continue;
    // The ordinary space is the one member of Zs expected to be printable.
    bool expected = c == 0x20 || !not_printable.contains(gc[c]);
    bool got = unicode::is_printable(Char::from_u32_unchecked(c));
    // The count rises for each mismatch, but just the first ten are printed, so a broken table
    // does not flood the log while the total below stays exact.
    if (got != expected && ++mismatches <= 10)
      ADD_FAILURE() << std::hex << "U+" << c << " (" << gc[c] << "): is_printable " << got;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(UnicodeTables, GraphemeExtendMatchesDerivedPropertyForEveryCharacter) {
  std::vector<bool> expected = derived_core_property("Grapheme_Extend");
  // U+0301 is a combining accent, so its absence means that the property was not read.
  ASSERT_TRUE(expected[0x301]);
  usize mismatches = 0;
  for (u32 c = 0; c <= MAX_CODE; ++c) {
    if (is_surrogate(c)) continue;
    bool got = unicode::unicode_data::grapheme_extend::lookup(Char::from_u32_unchecked(c));
    if (got != expected[c] && ++mismatches <= 10)
      ADD_FAILURE() << std::hex << "U+" << c << ": grapheme_extend " << got;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(UnicodeTables, PropertiesMatchTheDatabaseForEveryCharacter) {
  namespace data = unicode::unicode_data;
  std::vector<std::string> gc = general_categories();
  // Numeric and control characters have no property file here; both sets are derived from the
  // general category.
  std::vector<bool> numbers(MAX_CODE + 1), controls(MAX_CODE + 1);
  for (u32 c = 0; c <= MAX_CODE; ++c) {
    numbers[c] = gc[c] == "Nd" || gc[c] == "Nl" || gc[c] == "No";
    controls[c] = gc[c] == "Cc";
  }
  struct Case {
    const char* name;
    std::vector<bool> expected;
    // A plain function pointer accepts the table lookups as well as the lambdas without captures
    // that wrap the methods of Char, so one loop checks both against the same expectation.
    bool (*lookup)(Char);
  };
  const Case cases[] = {
      {"alphabetic", derived_core_property("Alphabetic"), data::alphabetic::lookup},
      {"case_ignorable", derived_core_property("Case_Ignorable"), data::case_ignorable::lookup},
      {"cased", derived_core_property("Cased"), data::cased::lookup},
      {"lowercase", derived_core_property("Lowercase"), data::lowercase::lookup},
      {"uppercase", derived_core_property("Uppercase"), data::uppercase::lookup},
      {"n", numbers, data::n::lookup},
      {"cc", controls, data::cc::lookup},
      {"white_space", property_file("PropList.txt", "White_Space"), data::white_space::lookup},
      {"Char::is_alphabetic", derived_core_property("Alphabetic"),
       [](Char c) { return c.is_alphabetic(); }},
      {"Char::is_lowercase", derived_core_property("Lowercase"),
       [](Char c) { return c.is_lowercase(); }},
      {"Char::is_uppercase", derived_core_property("Uppercase"),
       [](Char c) { return c.is_uppercase(); }},
      {"Char::is_numeric", numbers, [](Char c) { return c.is_numeric(); }},
      {"Char::is_control", controls, [](Char c) { return c.is_control(); }},
      {"Char::is_whitespace", property_file("PropList.txt", "White_Space"),
       [](Char c) { return c.is_whitespace(); }},
  };
  for (const Case& k : cases) {
    usize members = 0, mismatches = 0;
    for (u32 c = 0; c <= MAX_CODE; ++c) {
      if (is_surrogate(c)) continue;
      // A true entry adds 1, which gives the size of the expected set.
      members += k.expected[c];
      bool got = k.lookup(Char::from_u32_unchecked(c));
      if (got != k.expected[c] && ++mismatches <= 5)
        ADD_FAILURE() << k.name << std::hex << " U+" << c << ": " << got;
    }
    // With an empty expected set, a lookup that always answers false would pass, so the set must
    // have members.
    EXPECT_GT(members, 0u) << k.name << ": the data file listed nothing";
    EXPECT_EQ(mismatches, 0u) << k.name;
  }
}

TEST(UnicodeTables, CaseConversionsMatchTheDatabaseForEveryCharacter) {
  namespace conv = unicode::unicode_data::conversions;
  for (int which : {0, 1}) {
    std::vector<std::vector<u32>> expected = case_mapping(which);
    // Both characters expand to two through SpecialCasing.txt: U+0130 lowers to {0x69, 0x307} and
    // U+00DF uppers to {0x53, 0x53}. A size of 2 shows that this file was read and applied.
    ASSERT_EQ(expected[which == 0 ? 0x130 : 0xDF].size(), 2u);
    usize mismatches = 0;
    for (u32 c = 0; c <= MAX_CODE; ++c) {
      if (is_surrogate(c)) continue;
      Char ch = Char::from_u32_unchecked(c);
      conv::Mapping m = which == 0 ? conv::to_lower(ch) : conv::to_upper(ch);
      // The first character is always there (U+0000 maps to itself); absent
      // ones after it are U+0000.
      std::vector<u32> got = {m.chars[0].to_u32()};
      // Stops at the first U+0000 or after three characters, so got has the same length as the
      // expected list and the vectors compare directly.
      for (usize i = 1; i < 3 && m.chars[i].to_u32() != 0; ++i) got.push_back(m.chars[i].to_u32());
      if (got != expected[c] && ++mismatches <= 5)
        ADD_FAILURE() << (which ? "to_upper" : "to_lower") << std::hex << " U+" << c;
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

// Spot checks with fixed answers that need no data files, many of them next to the edge of a
// range.
TEST(UnicodeTables, NamedCases) {
  EXPECT_FALSE(unicode::is_printable(U'\u00A0'));  // no-break space
  EXPECT_FALSE(unicode::is_printable(U'\u2028'));
  EXPECT_FALSE(unicode::is_printable(U'\uE000'));  // private use
  EXPECT_FALSE(unicode::is_printable(U'\U000E0001'));
  EXPECT_TRUE(unicode::is_printable(U' '));
  EXPECT_TRUE(unicode::is_printable(U'\U0001F600'));
  EXPECT_TRUE(unicode::unicode_data::grapheme_extend::lookup(U'\u0300'));
  // U+02FF comes directly before U+0300, so this pair fixes where the range of combining marks
  // begins.
  EXPECT_FALSE(unicode::unicode_data::grapheme_extend::lookup(U'\u02FF'));
  EXPECT_TRUE(unicode::unicode_data::grapheme_extend::lookup(U'\U000E01EF'));
  EXPECT_FALSE(unicode::unicode_data::grapheme_extend::lookup(U'\U0010FFFF'));

  namespace data = unicode::unicode_data;
  EXPECT_TRUE(data::white_space::lookup(U'\u1680'));
  EXPECT_TRUE(data::white_space::lookup(U'\u3000'));
  EXPECT_TRUE(data::white_space::lookup(U'\u0085'));
  // The zero width space does not have the White_Space property, despite its name.
  EXPECT_FALSE(data::white_space::lookup(U'\u200B'));
  EXPECT_FALSE(data::white_space::lookup(U'\u0080'));
  EXPECT_FALSE(data::white_space::lookup(U'\u3001'));
  EXPECT_TRUE(data::n::lookup(U'\u0663'));  // ٣
  EXPECT_TRUE(data::n::lookup(U'\u216B'));  // Ⅻ
  // Beyond the bitset's last block.
  EXPECT_FALSE(data::lowercase::lookup(U'\U0010FFFF'));
  EXPECT_FALSE(data::uppercase::lookup(U'\U0001F400'));
  EXPECT_TRUE(data::uppercase::lookup(U'\U0001F189'));  // 🆉, the last uppercase
}
