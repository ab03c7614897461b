/*
 * Answers file-type questions about a path with one metadata lookup each; a failed lookup counts
 * as false.
 */
#include "quon/std/fs.hpp"

namespace quon::std::path {

namespace {
template <class F>
bool attr_says(io::Result<fs::Metadata> m, F&& test) {
  // `is_ok` must be tested first, since `unwrap_unchecked` is valid only on a success.
  return m.is_ok() && test(m.unwrap_unchecked());
}
}  // namespace

bool Path::is_file() const {
  return attr_says(fs::metadata(*this), [](const fs::Metadata& m) { return m.is_file(); });
}
bool Path::is_dir() const {
  return attr_says(fs::metadata(*this), [](const fs::Metadata& m) { return m.is_dir(); });
}
bool Path::is_symlink() const {
  return attr_says(fs::symlink_metadata(*this),
                   [](const fs::Metadata& m) { return m.is_symlink(); });
}

}  // namespace quon::std::path
