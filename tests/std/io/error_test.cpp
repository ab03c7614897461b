/*
 * Checks the error value of the io module through what can be observed: its printed text, its
 * kind, its payload and the raw 64-bit word it is stored in. Four forms are covered: an OS code, a
 * bare kind, a reference to a constant message record and a boxed custom object. Small helpers
 * turn formatted output into std::string for comparison, and stand-alone error types with known
 * texts act as custom payloads. The included allocator header replaces the allocation entry points
 * for the whole program, so one test can count heap use; its counters are shared by all tests and
 * never reset here.
 */
#include "quon/std/io/error.hpp"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <cstring>
#include <string>

#include "quon/prelude.hpp"
#include "std/io/checked_allocator.hpp"

using namespace quon::prelude;
namespace io = quon::std::io;
namespace fmt = quon::core::fmt;
namespace os = quon::std::sys::unix::os;
namespace constants = quon::std::io::error::constants;
using io::ErrorKind;
using quon::core::error::BoxedError;

namespace {

// Builds the copy from pointer and length, so a NUL byte inside the text is kept instead of ending
// it early.
std::string text(const String& s) { return std::string(s.as_str().as_chars(), s.len()); }
std::string text(Str s) { return std::string(s.as_chars(), s.len()); }
template <class T>
std::string display(const T& v) {
  return text(format("{}"_f, v));
}
// Goes through the debug form, which quotes and escapes strings, so expected texts need an extra
// level of escaping compared with display.
template <class T>
std::string debug(const T& v) {
  return text(format("{:?}"_f, v));
}
// Copies the first eight bytes of the error's own storage, so the tests can pin down the packed
// form. The low two bits tell the forms apart in the checks below: 0 for a constant record, 1 for
// a boxed object, 2 for an OS code and 3 for a bare kind. Any change to that packing must be
// matched by the expected words here.
quon::u64 word(const io::Error& e) {
  quon::u64 w;
  std::memcpy(&w, &e, sizeof w);
  return w;
}

// An error object whose source is a fixed inner error.
struct Inner final : quon::core::error::Error {
  fmt::Result fmt_display(fmt::Formatter& f) const override { return f.write_str("inner"); }
  fmt::Result fmt_debug(fmt::Formatter& f) const override { return f.write_str("Inner"); }
};
// Its display, debug and description texts all differ, so a check can tell which of the three
// methods an io::Error forwarded to.
struct Outer final : quon::core::error::Error {
  fmt::Result fmt_display(fmt::Formatter& f) const override { return f.write_str("outer"); }
  fmt::Result fmt_debug(fmt::Formatter& f) const override { return f.write_str("Outer"); }
  Str description() const override { return "outer description"; }
  // Lends a reference to the member, so the result is valid only while this object lives. An error
  // made from it must therefore keep the object alive as long as its source is in use.
  Option<const quon::core::error::Error&> source() const override {
    return Option<const quon::core::error::Error&>(inner);
  }
  Inner inner;
};
// Refuses to be printed.
struct Broken final : quon::core::error::Error {
  fmt::Result fmt_display(fmt::Formatter&) const override { return Err(fmt::Error{}); }
  fmt::Result fmt_debug(fmt::Formatter&) const override { return Err(fmt::Error{}); }
};

}  // namespace

TEST(IoError, OsErrorShowsThePlatformTextCodeAndKind) {
  io::Error e = io::Error::from_raw_os_error(ENOENT);
  // The expected text is asked of the C library instead of being spelled out, so the test follows
  // the platform's wording. With ENOENT as 2, the display form ends in "(os error 2)".
  std::string msg = strerror(ENOENT);
  std::string code = std::to_string(ENOENT);
  EXPECT_EQ(display(e), msg + " (os error " + code + ")");
  EXPECT_EQ(e.kind(), ErrorKind::NotFound);
  EXPECT_EQ(e.raw_os_error(), Option<quon::i32>(Some(ENOENT)));
  EXPECT_EQ(debug(e), "Os { code: " + code + ", kind: NotFound, message: \"" + msg + "\" }");
  EXPECT_EQ(text(format("{:#?}"_f, e)),
            "Os {\n    code: " + code + ",\n    kind: NotFound,\n    message: \"" + msg + "\",\n}");
  // The description comes from the kind, not from the C library, so it is a fixed text that
  // differs from the message checked above.
  EXPECT_EQ(text(e.description()), "entity not found");
  EXPECT_TRUE(e.get_ref().is_none());
  EXPECT_TRUE(e.source().is_none());
}

TEST(IoError, UnknownCodesKeepWhateverTextTheCLibraryWrites) {
  // A code far beyond the named errno values still gets the usual suffix after the library's text,
  // and its kind falls back to Uncategorized instead of failing.
  io::Error e = io::Error::from_raw_os_error(100000);
  EXPECT_EQ(display(e), "Unknown error 100000 (os error 100000)");
  EXPECT_EQ(e.kind(), ErrorKind::Uncategorized);
}

TEST(IoError, ErrorStringMatchesTheCLibraryForEveryCode) {
  // The range takes in negative codes, zero and numbers past the last named errno, so fallback
  // texts are compared as well as the known ones.
  for (int code = -2; code < 140; ++code) {
    // The result of strerror_r is turned straight into a string, which needs the GNU form that
    // returns a char pointer. That pointer may or may not lead into this buffer, so the buffer
    // itself must not be compared.
    char expected[128] = {};
    // The portable form fills the buffer; the GNU form only points at a text.
    std::string want = strerror_r(code, expected, sizeof expected);
    EXPECT_EQ(text(os::error_string(code)), want) << code;
  }
}

TEST(IoError, LastOsErrorReadsTheThreadsErrno) {
  // errno is set by hand and read back first, so a failure below points at last_os_error and not
  // at the accessors. Keep library calls that may change errno out of the steps between here and
  // last_os_error.
  os::set_errno(EACCES);
  EXPECT_EQ(os::get_errno(), EACCES);
  io::Error e = io::Error::last_os_error();
  EXPECT_EQ(e.raw_os_error(), Option<quon::i32>(Some(EACCES)));
  EXPECT_EQ(e.kind(), ErrorKind::PermissionDenied);
}

TEST(IoError, KindsOfErrnoValuesByName) {
  struct Case {
    int code;
    ErrorKind kind;
  };
  // clang-format off
  const Case cases[] = {
      {EPERM, ErrorKind::PermissionDenied},  {ENOENT, ErrorKind::NotFound},
      {EINTR, ErrorKind::Interrupted},       {E2BIG, ErrorKind::ArgumentListTooLong},
      {EDEADLK, ErrorKind::Deadlock},        {ENOMEM, ErrorKind::OutOfMemory},
      {EACCES, ErrorKind::PermissionDenied}, {EBUSY, ErrorKind::ResourceBusy},
      {EEXIST, ErrorKind::AlreadyExists},    {EXDEV, ErrorKind::CrossesDevices},
      {ENOTDIR, ErrorKind::NotADirectory},   {EISDIR, ErrorKind::IsADirectory},
      {EINVAL, ErrorKind::InvalidInput},     {ETXTBSY, ErrorKind::ExecutableFileBusy},
      {EFBIG, ErrorKind::FileTooLarge},      {ENOSPC, ErrorKind::StorageFull},
      {ESPIPE, ErrorKind::NotSeekable},      {EROFS, ErrorKind::ReadOnlyFilesystem},
      {EMLINK, ErrorKind::TooManyLinks},     {EPIPE, ErrorKind::BrokenPipe},
      {EAGAIN, ErrorKind::WouldBlock},       {EWOULDBLOCK, ErrorKind::WouldBlock},
      {EADDRINUSE, ErrorKind::AddrInUse},    {EADDRNOTAVAIL, ErrorKind::AddrNotAvailable},
      {ENETDOWN, ErrorKind::NetworkDown},    {ENETUNREACH, ErrorKind::NetworkUnreachable},
      {ECONNABORTED, ErrorKind::ConnectionAborted}, {ECONNRESET, ErrorKind::ConnectionReset},
      {ENOTCONN, ErrorKind::NotConnected},   {ETIMEDOUT, ErrorKind::TimedOut},
      {ECONNREFUSED, ErrorKind::ConnectionRefused}, {ELOOP, ErrorKind::FilesystemLoop},
      {ENAMETOOLONG, ErrorKind::InvalidFilename}, {EHOSTUNREACH, ErrorKind::HostUnreachable},
      {ENOTEMPTY, ErrorKind::DirectoryNotEmpty}, {EDQUOT, ErrorKind::FilesystemQuotaExceeded},
      {ESTALE, ErrorKind::StaleNetworkFileHandle}, {ENOSYS, ErrorKind::Unsupported},
      // clang-format on
  };
  // Indexed directly by errno value, so a code added to the table above must lie between 0 and
  // 199. Two names for one number, such as EAGAIN and EWOULDBLOCK on Linux, just mark the same
  // entry twice.
  bool mapped[200] = {};
  for (const Case& c : cases) {
    EXPECT_EQ(io::Error::from_raw_os_error(c.code).kind(), c.kind) << c.code;
    mapped[c.code] = true;
  }
  // Everything else, the named exceptions included, has no kind of its own.
  for (int code = -1; code < 200; ++code) {
    // The sign test has to come first: the sweep starts at -1, which must not be used as an index.
    if (code >= 0 && mapped[code]) continue;
    EXPECT_EQ(io::Error::from_raw_os_error(code).kind(), ErrorKind::Uncategorized) << code;
  }
  // The smaller codes were already visited by the sweep, but they are named here on purpose. If
  // someone adds EIO to the table with a kind of its own, the sweep skips it, while this list
  // still fails. INT32_MAX lies outside the sweep altogether.
  for (int code :
       {EBADF, EIO, ENOTSUP, EINPROGRESS, EALREADY, EMFILE, ENFILE, ENOLCK, 0, -1, INT32_MAX})
    EXPECT_EQ(io::Error::from_raw_os_error(code).kind(), ErrorKind::Uncategorized) << code;
}

TEST(IoError, EveryKindHasItsNumberNameAndDescription) {
  struct Case {
    ErrorKind kind;
    int number;
    const char* name;
    const char* description;
  };
  // The rows follow the numeric order from 0 to 40. Nothing derives them from the enum, so a new
  // kind is tested only once it gets a row here.
  const Case cases[] = {
      {ErrorKind::NotFound, 0, "NotFound", "entity not found"},
      {ErrorKind::PermissionDenied, 1, "PermissionDenied", "permission denied"},
      {ErrorKind::ConnectionRefused, 2, "ConnectionRefused", "connection refused"},
      {ErrorKind::ConnectionReset, 3, "ConnectionReset", "connection reset"},
      {ErrorKind::HostUnreachable, 4, "HostUnreachable", "host unreachable"},
      {ErrorKind::NetworkUnreachable, 5, "NetworkUnreachable", "network unreachable"},
      {ErrorKind::ConnectionAborted, 6, "ConnectionAborted", "connection aborted"},
      {ErrorKind::NotConnected, 7, "NotConnected", "not connected"},
      {ErrorKind::AddrInUse, 8, "AddrInUse", "address in use"},
      {ErrorKind::AddrNotAvailable, 9, "AddrNotAvailable", "address not available"},
      {ErrorKind::NetworkDown, 10, "NetworkDown", "network down"},
      {ErrorKind::BrokenPipe, 11, "BrokenPipe", "broken pipe"},
      {ErrorKind::AlreadyExists, 12, "AlreadyExists", "entity already exists"},
      {ErrorKind::WouldBlock, 13, "WouldBlock", "operation would block"},
      {ErrorKind::NotADirectory, 14, "NotADirectory", "not a directory"},
      {ErrorKind::IsADirectory, 15, "IsADirectory", "is a directory"},
      {ErrorKind::DirectoryNotEmpty, 16, "DirectoryNotEmpty", "directory not empty"},
      {ErrorKind::ReadOnlyFilesystem, 17, "ReadOnlyFilesystem",
       "read-only filesystem or storage medium"},
      {ErrorKind::FilesystemLoop, 18, "FilesystemLoop",
       "filesystem loop or indirection limit (e.g. symlink loop)"},
      {ErrorKind::StaleNetworkFileHandle, 19, "StaleNetworkFileHandle",
       "stale network file handle"},
      {ErrorKind::InvalidInput, 20, "InvalidInput", "invalid input parameter"},
      {ErrorKind::InvalidData, 21, "InvalidData", "invalid data"},
      {ErrorKind::TimedOut, 22, "TimedOut", "timed out"},
      {ErrorKind::WriteZero, 23, "WriteZero", "write zero"},
      {ErrorKind::StorageFull, 24, "StorageFull", "no storage space"},
      {ErrorKind::NotSeekable, 25, "NotSeekable", "seek on unseekable file"},
      {ErrorKind::FilesystemQuotaExceeded, 26, "FilesystemQuotaExceeded",
       "filesystem quota exceeded"},
      {ErrorKind::FileTooLarge, 27, "FileTooLarge", "file too large"},
      {ErrorKind::ResourceBusy, 28, "ResourceBusy", "resource busy"},
      {ErrorKind::ExecutableFileBusy, 29, "ExecutableFileBusy", "executable file busy"},
      {ErrorKind::Deadlock, 30, "Deadlock", "deadlock"},
      {ErrorKind::CrossesDevices, 31, "CrossesDevices", "cross-device link or rename"},
      {ErrorKind::TooManyLinks, 32, "TooManyLinks", "too many links"},
      {ErrorKind::InvalidFilename, 33, "InvalidFilename", "invalid filename"},
      {ErrorKind::ArgumentListTooLong, 34, "ArgumentListTooLong", "argument list too long"},
      {ErrorKind::Interrupted, 35, "Interrupted", "operation interrupted"},
      {ErrorKind::Unsupported, 36, "Unsupported", "unsupported"},
      {ErrorKind::UnexpectedEof, 37, "UnexpectedEof", "unexpected end of file"},
      {ErrorKind::OutOfMemory, 38, "OutOfMemory", "out of memory"},
      {ErrorKind::Other, 39, "Other", "other error"},
      {ErrorKind::Uncategorized, 40, "Uncategorized", "uncategorized error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.kind), c.number);
    EXPECT_EQ(debug(c.kind), c.name);
    EXPECT_EQ(display(c.kind), c.description);
    // A kind converts to an error implicitly. The result prints the kind's description, and its
    // debug form wraps the name, as in Kind(NotFound).
    io::Error e = c.kind;
    EXPECT_EQ(display(e), c.description);
    EXPECT_EQ(debug(e), std::string("Kind(") + c.name + ")");
    EXPECT_EQ(e.kind(), c.kind);
    // The kind's number sits in the upper half and the tag 3 in the lower one. NotFound, number 0,
    // gives the plain word 3, while BrokenPipe, number 11, gives 0x0000000B00000003.
    EXPECT_EQ(word(e), (quon::u64(c.number) << 32) + 3);
  }
  EXPECT_EQ(sizeof(ErrorKind), 1u);
  // Width and alignment must apply to the text as a whole: "operation interrupted" has 21
  // characters, so right alignment in 25 puts 4 spaces in front.
  EXPECT_EQ(text(format("[{:>25}]"_f, ErrorKind::Interrupted)), "[    operation interrupted]");
}

TEST(IoError, ConstantErrorsShowTheirMessageAlone) {
  struct Case {
    // Has to be a reference. The loop below compares the error's word with the address of this
    // record, and a copy held in the table would have a different address.
    const io::error::SimpleMessage& record;
    ErrorKind kind;
    const char* kind_name;
    const char* message;
  };
  const Case cases[] = {
      {constants::READ_EXACT_EOF, ErrorKind::UnexpectedEof, "UnexpectedEof",
       "failed to fill whole buffer"},
      {constants::WRITE_ALL_EOF, ErrorKind::WriteZero, "WriteZero", "failed to write whole buffer"},
      {constants::FORMATTER_ERROR, ErrorKind::Uncategorized, "Uncategorized", "formatter error"},
      {constants::INVALID_UTF8, ErrorKind::InvalidData, "InvalidData",
       "stream did not contain valid UTF-8"},
      {constants::BUFFERED_WRITE_ZERO, ErrorKind::WriteZero, "WriteZero",
       "failed to write the buffered data"},
      {constants::NUL_IN_DATA, ErrorKind::InvalidInput, "InvalidInput",
       "data provided contains a nul byte"},
      {constants::NUL_IN_FILE_NAME, ErrorKind::InvalidInput, "InvalidInput",
       "file name contained an unexpected NUL byte"},
      {constants::COPY_SOURCE_NOT_FILE, ErrorKind::InvalidInput, "InvalidInput",
       "the source path is neither a regular file nor a symlink to a regular file"},
      {constants::CREATE_DIR_ALL_FAILED, ErrorKind::Uncategorized, "Uncategorized",
       "failed to create whole tree"},
      {constants::NUL_IN_SPAWN_DATA, ErrorKind::InvalidInput, "InvalidInput",
       "nul byte found in provided data"},
      {constants::KILL_EXITED_PROCESS, ErrorKind::InvalidInput, "InvalidInput",
       "invalid argument: can't kill an exited process"},
      {constants::UNKNOWN_PARALLELISM, ErrorKind::NotFound, "NotFound",
       "The number of hardware threads is not known for the target platform"},
      {constants::INVALID_ADDRESS_FAMILY, ErrorKind::InvalidInput, "InvalidInput",
       "invalid argument"},
      {constants::INVALID_SOCKET_ADDRESS, ErrorKind::InvalidInput, "InvalidInput",
       "invalid socket address"},
      {constants::INVALID_PORT, ErrorKind::InvalidInput, "InvalidInput", "invalid port value"},
      {constants::ZERO_TIMEOUT, ErrorKind::InvalidInput, "InvalidInput",
       "cannot set a 0 duration timeout"},
      {constants::CONNECT_TIMED_OUT, ErrorKind::TimedOut, "TimedOut", "connection timed out"},
      {constants::NO_ERROR_AFTER_POLLHUP, ErrorKind::Uncategorized, "Uncategorized",
       "no error set after POLLHUP"},
      {constants::NUL_IN_SOCKET_PATH, ErrorKind::InvalidInput, "InvalidInput",
       "paths must not contain interior null bytes"},
      {constants::SOCKET_PATH_TOO_LONG, ErrorKind::InvalidInput, "InvalidInput",
       "path must be shorter than SUN_LEN"},
      {constants::NOT_A_UNIX_SOCKET, ErrorKind::InvalidInput, "InvalidInput",
       "file descriptor did not correspond to a Unix socket"},
  };
  for (const Case& c : cases) {
    io::Error e = io::Error::from_static_message(c.record);
    EXPECT_EQ(display(e), c.message);
    EXPECT_EQ(debug(e),
              std::string("Error { kind: ") + c.kind_name + ", message: \"" + c.message + "\" }");
    EXPECT_EQ(e.kind(), c.kind);
    EXPECT_EQ(text(e.description()), c.message);
    EXPECT_TRUE(e.raw_os_error().is_none());
    // The word is the record's address with nothing added, which shows that no copy is made. The
    // other forms use 1, 2 and 3 in the low two bits, so an address has to have both of them
    // clear, as alignment to 4 bytes provides.
    EXPECT_EQ(word(e), reinterpret_cast<quon::u64>(&c.record));
  }
  io::Error e = io::Error::from_static_message(constants::READ_EXACT_EOF);
  EXPECT_EQ(text(format("{:#?}"_f, e)),
            "Error {\n    kind: UnexpectedEof,\n    message: \"failed to fill whole buffer\",\n}");
}

TEST(IoError, OsWordsKeepTheCodeInTheUpperHalf) {
  io::Error minus_one = io::Error::from_raw_os_error(-1);
  // The code's 32 bits move up unchanged and the tag 2 stays intact below them: -1 is 0xFFFFFFFF,
  // which gives 0xFFFFFFFF00000002. Sign extension in the wrong place would overwrite the tag.
  EXPECT_EQ(word(minus_one), 0xFFFFFFFF00000002u);
  EXPECT_EQ(minus_one.raw_os_error(), Option<quon::i32>(Some(-1)));
  // The smallest code has only its top bit set, so it shows that the sign survives the way into
  // the word and back.
  io::Error min = io::Error::from_raw_os_error(INT32_MIN);
  EXPECT_EQ(min.raw_os_error(), Option<quon::i32>(Some(INT32_MIN)));
  EXPECT_EQ(word(io::Error::from_raw_os_error(ENOENT)), (quon::u64(ENOENT) << 32) + 2);
}

TEST(IoError, TextPayloadBecomesAStringError) {
  io::Error e = io::Error::make(ErrorKind::Other, "disk \"on\" fire");
  EXPECT_EQ(display(e), "disk \"on\" fire");
  // The 14 characters of the text, quotes included, are padded to 16 with two leading spaces, so
  // the formatter's options reach the boxed payload.
  EXPECT_EQ(text(format("[{:>16}]"_f, e)), "[  disk \"on\" fire]");
  EXPECT_EQ(debug(e), "Custom { kind: Other, error: \"disk \\\"on\\\" fire\" }");
  EXPECT_EQ(e.kind(), ErrorKind::Other);
  EXPECT_TRUE(e.raw_os_error().is_none());
  EXPECT_TRUE(e.source().is_none());  // a StringError has no source
  EXPECT_TRUE(e.cause().is_none());
  EXPECT_EQ(text(e.description()), "disk \"on\" fire");
  // Only the low two bits are compared, since the rest of the word depends on where the payload
  // was allocated.
  EXPECT_EQ(word(e) & 3, 1u);
  EXPECT_EQ(display(e.get_ref().unwrap()), "disk \"on\" fire");

  // The short form fixes the kind to Other and takes an owned string, a literal or an error object
  // alike.
  io::Error s = io::Error::other(String::from("owned"));
  EXPECT_EQ(s.kind(), ErrorKind::Other);
  EXPECT_EQ(display(s), "owned");
  EXPECT_EQ(display(io::Error::other("literal")), "literal");
  EXPECT_EQ(display(io::Error::other(Outer{})), "outer");
}

TEST(IoError, CustomErrorsLendTheirObjectsSourceNotTheObject) {
  io::Error e = io::Error::make(ErrorKind::InvalidData, Outer{});
  EXPECT_EQ(display(e), "outer");
  EXPECT_EQ(debug(e), "Custom { kind: InvalidData, error: Outer }");
  EXPECT_EQ(text(e.description()), "outer description");
  // The source is the payload's own source, not the payload. Printing the error already shows
  // "outer", so code that walks the chain of sources would otherwise report that text twice. The
  // payload itself is reached through get_ref and get_mut.
  EXPECT_EQ(display(e.source().unwrap()), "inner");
  EXPECT_EQ(display(e.cause().unwrap()), "inner");
  EXPECT_EQ(display(e.get_mut().unwrap()), "outer");

  // Taking the payload out consumes the error, hence the move; the box now belongs to the option.
  // Errors made from a kind or an OS code have no object to hand over and give none.
  Option<BoxedError> inner = std::move(e).into_inner();
  ASSERT_TRUE(inner.is_some());
  EXPECT_EQ(display(*inner.unwrap()), "outer");
  EXPECT_TRUE(io::Error(ErrorKind::Other).get_ref().is_none());
  EXPECT_TRUE(io::Error(ErrorKind::Other).into_inner().is_none());
  EXPECT_TRUE(io::Error::from_raw_os_error(1).into_inner().is_none());
}

TEST(IoError, FailingInnerFormattingPropagates) {
  // The payload fails in both of its formatting methods, and the write must report that failure in
  // either form. What the string holds afterwards is not checked.
  io::Error e = io::Error::make(ErrorKind::Other, Broken{});
  String out;
  EXPECT_TRUE(fmt::write(out, "{}"_f, e).is_err());
  EXPECT_TRUE(fmt::write(out, "{:?}"_f, e).is_err());
}

TEST(IoError, OnlyCustomErrorsTouchTheHeapAndTheyFreeEverything) {
  // Both figures are taken as a baseline, because earlier tests in the same process may have
  // allocated through the same counters.
  usize live = checked_allocator::live().size();
  usize before = checked_allocator::allocations;
  {
    io::Error a = io::Error::from_raw_os_error(ENOENT);
    io::Error b = ErrorKind::WouldBlock;
    io::Error c = io::Error::from_static_message(constants::WRITE_ALL_EOF);
    // Moving an error must not allocate either, and the new object has to carry the original
    // code's kind.
    io::Error d = std::move(a);
    EXPECT_EQ(d.kind(), ErrorKind::NotFound);
  }
  // Compares the running total of allocations, not the live blocks, so a block that was allocated
  // and freed again within the scope would still be noticed.
  EXPECT_EQ(checked_allocator::allocations, before);
  {
    io::Error e = io::Error::make(ErrorKind::Other, "x");
    io::Error f = io::Error::make(ErrorKind::Other, Outer{});
    // The assignment has to release the "x" payload that e held, and f must give up its own. If
    // both kept it, the second free would find no recorded block and count as a mismatch.
    e = std::move(f);
    Option<BoxedError> inner = std::move(e).into_inner();
    EXPECT_TRUE(inner.is_some());
  }
  // Checked after the scope has closed, when the option has released the extracted object too. A
  // payload lost in the assignment or the extraction would leave the number of live blocks higher
  // than the baseline.
  EXPECT_EQ(checked_allocator::live().size(), live);
  EXPECT_EQ(checked_allocator::mismatches, 0u);
}

TEST(IoError, NulErrorBecomesTheConstantInvalidInputError) {
  // On failure the macro returns early from the lambda and converts the string constructor's error
  // to the io::Error of the declared return type. That conversion is what this test is about.
  auto convert = [](Slice<const quon::u8> s) -> io::Result<quon::CString> {
    return Ok(QUON_TRY(quon::CString::make(s)));
  };
  const quon::u8 bytes[] = {'a', 0, 'b'};
  io::Error e = convert(bytes).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(display(e), "data provided contains a nul byte");
  // The word equals the constant record's address, so the conversion refers to the shared record
  // and keeps no details of its own, such as the position of the NUL.
  EXPECT_EQ(word(e), reinterpret_cast<quon::u64>(&constants::NUL_IN_DATA));
}
