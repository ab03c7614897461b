// Whole-file mappings of the files the symbolizer reads: only non-empty
// regular files map, and no descriptor stays open either way.
#include "quon/std/backtrace_impl/symbolize/mmap.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "quon/prelude.hpp"
#include "std/fs/temp_dir.hpp"

using namespace quon::prelude;
namespace symbolize = quon::std::backtrace_impl::symbolize;

namespace {

TEST(Mmap, MapsOnlyNonEmptyRegularFiles) {
  fs_test::TempDir dir;
  fs_test::spit(dir / "image",
                "\x7f"
                "ELF and the rest");
  fs_test::spit(dir / "empty", "");
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((dir / "image").c_str(), (dir / "link").c_str()), 0);
  struct Case {
    std::string path;
    const char* contents;  // null: not mapped
  };
  const Case cases[] = {
      {dir / "image",
       "\x7f"
       "ELF and the rest"},
      {dir / "link",
       "\x7f"
       "ELF and the rest"},  // followed
      {dir / "empty", nullptr},
      {dir / "sub", nullptr},
      {dir / "missing", nullptr},
      {dir / "image" + std::string(1, '\0') + "x", nullptr},  // never cut at the NUL
      {std::string(1000, '/') + dir.root().substr(1) + "/image",
       "\x7f"
       "ELF and the rest"},  // past the stack buffer
  };
  const int descriptors = fs_test::open_descriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size() > 100 ? c.path.substr(c.path.size() - 100) : c.path);
    Option<symbolize::Mmap> map = symbolize::Mmap::open(fs_test::bytes(c.path));
    ASSERT_EQ(map.is_some(), c.contents != nullptr);
    if (map.is_some()) {
      symbolize::Bytes b = map.unwrap().bytes();
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ptr), b.len), c.contents);
    }
    EXPECT_EQ(fs_test::open_descriptors(), descriptors);
  }
}

}  // namespace
