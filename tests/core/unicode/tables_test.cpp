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
constexpr u32 MAX_CODE = 0x10FFFF;

std::ifstream open_data(const std::string& name) {
  std::ifstream in(DATA + name);
  if (!in) ADD_FAILURE() << "cannot read " << DATA << name << " (Debian package unicode-data)";
  return in;
}

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  for (std::string field; std::getline(ss, field, sep);) out.push_back(field);
  return out;
}

std::string trim(const std::string& s) {
  usize a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The general category of every code point; "Cn" where unassigned.
std::vector<std::string> general_categories() {
  std::vector<std::string> gc(MAX_CODE + 1, "Cn");
  std::ifstream in = open_data("UnicodeData.txt");
  u32 range_first = 0;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f = split(line, ';');
    u32 code = std::stoul(f[0], nullptr, 16);
    const std::string& name = f[1];
    if (name.ends_with(", First>")) {
      range_first = code;
      continue;
    }
    u32 first = name.ends_with(", Last>") ? range_first : code;
    for (u32 c = first; c <= code; ++c) gc[c] = f[2];
  }
  return gc;
}

std::vector<bool> derived_core_property(const std::string& prop) {
  std::vector<bool> in_set(MAX_CODE + 1, false);
  std::ifstream in = open_data("DerivedCoreProperties.txt");
  std::string first_line;
  std::getline(in, first_line);
  EXPECT_NE(first_line.find("15.0.0"), std::string::npos) << first_line;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f = split(line.substr(0, line.find('#')), ';');
    if (f.size() != 2 || trim(f[1]) != prop) continue;
    std::string codes = trim(f[0]);
    usize dots = codes.find("..");
    u32 a = std::stoul(codes.substr(0, dots), nullptr, 16);
    u32 b = dots == std::string::npos ? a : std::stoul(codes.substr(dots + 2), nullptr, 16);
    for (u32 c = a; c <= b; ++c) in_set[c] = true;
  }
  return in_set;
}

bool is_surrogate(u32 c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

TEST(UnicodeTables, PrintableMatchesGeneralCategoryForEveryCharacter) {
  const std::set<std::string> not_printable = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"};
  std::vector<std::string> gc = general_categories();
  ASSERT_EQ(gc[0x41], "Lu");
  usize mismatches = 0;
  for (u32 c = 0; c <= MAX_CODE; ++c) {
    if (is_surrogate(c)) continue;
    bool expected = c == 0x20 || !not_printable.contains(gc[c]);
    bool got = unicode::is_printable(Char::from_u32_unchecked(c));
    if (got != expected && ++mismatches <= 10)
      ADD_FAILURE() << std::hex << "U+" << c << " (" << gc[c] << "): is_printable " << got;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(UnicodeTables, GraphemeExtendMatchesDerivedPropertyForEveryCharacter) {
  std::vector<bool> expected = derived_core_property("Grapheme_Extend");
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

TEST(UnicodeTables, NamedCases) {
  EXPECT_FALSE(unicode::is_printable(U'\u00A0'));  // no-break space
  EXPECT_FALSE(unicode::is_printable(U'\u2028'));
  EXPECT_FALSE(unicode::is_printable(U'\uE000'));  // private use
  EXPECT_FALSE(unicode::is_printable(U'\U000E0001'));
  EXPECT_TRUE(unicode::is_printable(U' '));
  EXPECT_TRUE(unicode::is_printable(U'\U0001F600'));
  EXPECT_TRUE(unicode::unicode_data::grapheme_extend::lookup(U'\u0300'));
  EXPECT_FALSE(unicode::unicode_data::grapheme_extend::lookup(U'\u02FF'));
  EXPECT_TRUE(unicode::unicode_data::grapheme_extend::lookup(U'\U000E01EF'));
  EXPECT_FALSE(unicode::unicode_data::grapheme_extend::lookup(U'\U0010FFFF'));
}
