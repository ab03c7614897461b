// Taking paths apart against a plain reference: the input is one or two
// paths (split at the first newline), whose components, read from the front,
// from the back and from both ends at once, must be the reference's; so must
// those of `parent`, `file_name`, `join` and a rebuilt `PathBuf`, and
// equality and order must follow the component sequences.
#include <string.h>

#include <compare>
#include <string>
#include <vector>

#include "fuzz.hpp"
#include "quon/prelude.hpp"
#include "quon/std/path.hpp"

using namespace quon::prelude;
using fuzz::check;
namespace path = quon::std::path;
using path::Component;
using path::Path;
using path::PathBuf;
using Tag = Component::Tag;

namespace {

struct Part {
  Tag tag;
  std::string text;
  bool operator==(const Part&) const = default;
  std::strong_ordering operator<=>(const Part&) const = default;  // tags in the listed order
};

// A root, then the pieces between separators without empty ones and ".";
// only a relative path's leading "." stays.
std::vector<Part> reference(const std::string& p) {
  std::vector<Part> parts;
  if (!p.empty() && p[0] == '/')
    parts.push_back({Tag::RootDir, "/"});
  else if (p == "." || p.rfind("./", 0) == 0)
    parts.push_back({Tag::CurDir, "."});
  size_t at = 0;
  while (at <= p.size()) {
    size_t end = p.find('/', at);
    if (end == std::string::npos) end = p.size();
    std::string piece = p.substr(at, end - at);
    if (piece == "..")
      parts.push_back({Tag::ParentDir, ".."});
    else if (!piece.empty() && piece != ".")
      parts.push_back({Tag::Normal, piece});
    at = end + 1;
  }
  return parts;
}

Part part(Component c) {
  Slice<const u8> bytes = c.as_os_str().as_bytes();
  return {c.tag(), std::string(reinterpret_cast<const char*>(bytes.as_ptr()), bytes.len())};
}

std::vector<Part> forward(Path p) {
  std::vector<Part> parts;
  for (Component c : p.components()) parts.push_back(part(c));
  return parts;
}

Path view(const std::string& s) {
  auto bytes = fuzz::input(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  return Path(quon::std::ffi::OsStr::from_bytes(bytes));
}

void check_one(const std::string& text) {
  Path p = view(text);
  std::vector<Part> want = reference(text);
  check(forward(p) == want, "components from the front");

  std::vector<Part> back;
  auto components = p.components();
  for (Option<Component> c = components.next_back(); c.is_some(); c = components.next_back())
    back.insert(back.begin(), part(c.unwrap_unchecked()));
  check(back == want, "components from the back");

  // Alternating ends meet in the middle, each component seen once.
  std::vector<Part> front_half, back_half;
  components = p.components();
  for (bool from_front = true;; from_front = !from_front) {
    Option<Component> c = from_front ? components.next() : components.next_back();
    if (c.is_none()) break;
    if (from_front)
      front_half.push_back(part(c.unwrap_unchecked()));
    else
      back_half.insert(back_half.begin(), part(c.unwrap_unchecked()));
  }
  front_half.insert(front_half.end(), back_half.begin(), back_half.end());
  check(front_half == want, "components from both ends");

  Option<quon::std::ffi::OsStr> name = p.file_name();
  bool named = !want.empty() && want.back().tag == Tag::Normal;
  check(name.is_some() == named, "file name present");
  if (named) check(part(Component::normal(name.unwrap_unchecked())) == want.back(), "file name");

  Option<Path> parent = p.parent();
  bool has_parent = !want.empty() && want.back().tag != Tag::RootDir;
  check(parent.is_some() == has_parent, "parent present");
  if (has_parent)
    check(forward(parent.unwrap_unchecked()) == std::vector<Part>(want.begin(), want.end() - 1),
          "parent");

  PathBuf rebuilt;
  rebuilt.extend(p.components());
  check(forward(rebuilt) == want && rebuilt == p, "rebuilt from the components");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(fuzz::input(data, size).as_ptr()), size);
  size_t newline = input.find('\n');
  std::string a = input.substr(0, newline);
  check_one(a);
  if (newline == std::string::npos) return 0;
  std::string b = input.substr(newline + 1);
  check_one(b);

  std::vector<Part> left = reference(a), right = reference(b);
  check((view(a) == view(b)) == (left == right), "equality");
  auto order = path::compare_components(view(a).components(), view(b).components());
  check(std::is_eq(order) == (left == right) && std::is_lt(order) == (left < right), "order");

  // A relative path is appended, losing a leading "." unless the base is
  // empty; an absolute one replaces the base.
  std::vector<Part> joined = right;
  if (right.empty() || right[0].tag != Tag::RootDir) {
    size_t skip = !a.empty() && !right.empty() && right[0].tag == Tag::CurDir ? 1 : 0;
    joined = left;
    joined.insert(joined.end(), right.begin() + skip, right.end());
  }
  check(forward(view(a).join(view(b))) == joined, "join");
  return 0;
}
