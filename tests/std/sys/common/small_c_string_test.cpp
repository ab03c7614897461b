/*
 * Runs byte strings of many lengths through `run_with_cstr`, which lends the callback a
 * NUL-terminated copy and hands back the callback's result. The counters in `test_allocator`,
 * reset just before a call, show whether that conversion used the heap.
 */
#include "quon/std/sys/common/small_c_string.hpp"

#include <gtest/gtest.h>

#include <string>

#include "alloc/test_allocator.hpp"
#include "quon/prelude.hpp"

using namespace quon::prelude;
using quon::core::ffi::CStr;
using quon::std::sys::common::small_c_string::run_path_with_cstr;
using quon::std::sys::common::small_c_string::run_with_cstr;
namespace io = quon::std::io;

namespace {

Slice<const u8> view(const std::string& s) {
  return Slice<const u8>::from_raw_parts(reinterpret_cast<const u8*>(s.data()), s.size());
}

// Short inputs stay off the heap; from 384 bytes on they take a `CString`.
TEST(RunWithCstr, HandsOverTheBytesNulTerminated) {
  // 383 is the longest input that must stay off the heap, as its NUL makes 384 bytes; 384 is the
  // first that allocates.
  for (usize len : {0, 1, 100, 383, 384, 500, 5000}) {
    std::string input(len, 'p');
    for (usize i = 0; i < len; ++i) input[i] = char('a' + i % 26);
    test_allocator::reset();
    int calls = 0;
    io::Result<usize> r = run_with_cstr(view(input), [&](CStr c) -> io::Result<usize> {
      ++calls;
      // This string is not counted: at length 100 it needs heap memory itself, yet the count must
      // stay 0.
      EXPECT_EQ(std::string(c.as_ptr()), input);
      EXPECT_EQ(c.as_ptr()[len], '\0');
      return Ok(c.to_bytes().len());
    });
    EXPECT_EQ(r.unwrap(), len) << len;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(test_allocator::allocations, len < 384 ? 0u : 1u) << len;
    EXPECT_EQ(test_allocator::deallocations, test_allocator::allocations) << len;
  }
}

TEST(RunWithCstr, AnInteriorNulFailsBeforeTheCall) {
  for (usize len : {1, 10, 383, 384, 500}) {
    // First, middle and last byte: 0, 5 and 9 for length 10, and 0 three times for length 1.
    for (usize at : {usize(0), len / 2, len - 1}) {
      std::string input(len, 'x');
      input[at] = '\0';
      test_allocator::reset();
      bool called = false;
      io::Result<int> r = run_with_cstr(view(input), [&](CStr) -> io::Result<int> {
        called = true;
        return Ok(0);
      });
      EXPECT_FALSE(called) << len << " " << at;
      // Longer inputs may allocate before the NUL is found; they only have to free what they took.
      if (len < 384) EXPECT_EQ(test_allocator::allocations, 0u);
      EXPECT_EQ(test_allocator::deallocations, test_allocator::allocations);
      ASSERT_TRUE(r.is_err());
      io::Error e = std::move(r).unwrap_err();
      EXPECT_EQ(e.kind(), io::ErrorKind::InvalidInput);
      String shown = format("{}"_f, e);
      EXPECT_EQ(std::string(shown.as_str().as_chars(), shown.len()),
                "file name contained an unexpected NUL byte");
    }
  }
}

TEST(RunWithCstr, PassesTheOperationsResultThrough) {
  auto failing = [](CStr) -> io::Result<void> { return Err(io::Error::from_raw_os_error(2)); };
  // One length on each side of 384, so the error passes through both ways of converting.
  for (usize len : {5, 400}) {
    std::string input(len, 'q');
    EXPECT_EQ(run_with_cstr(view(input), failing).unwrap_err().raw_os_error().unwrap(), 2);
  }
  auto r = run_path_with_cstr(
      quon::std::ffi::OsStr(Str("/tmp/a b")),
      [](CStr c) -> io::Result<std::string> { return Ok(std::string(c.as_ptr())); });
  EXPECT_EQ(r.unwrap(), "/tmp/a b");
}

}  // namespace
