#include "quon/std/sys/unix/decode_error_kind.hpp"

#include <errno.h>

namespace quon::std::sys::unix {

namespace {

using io::error::ErrorKind;

struct Mapping {
  int code;
  ErrorKind kind;
};

// The mapping is by name: each platform numbers these codes its own way.
// Every other code is `Uncategorized` (EBADF, EIO, ENOTSUP, EINPROGRESS,
// EALREADY, EMFILE, ENFILE, ENOLCK among them).
constexpr Mapping MAPPINGS[] = {
    {EPERM, ErrorKind::PermissionDenied},
    {ENOENT, ErrorKind::NotFound},
    {EINTR, ErrorKind::Interrupted},
    {E2BIG, ErrorKind::ArgumentListTooLong},
    {EDEADLK, ErrorKind::Deadlock},
    {ENOMEM, ErrorKind::OutOfMemory},
    {EACCES, ErrorKind::PermissionDenied},
    {EBUSY, ErrorKind::ResourceBusy},
    {EEXIST, ErrorKind::AlreadyExists},
    {EXDEV, ErrorKind::CrossesDevices},
    {ENOTDIR, ErrorKind::NotADirectory},
    {EISDIR, ErrorKind::IsADirectory},
    {EINVAL, ErrorKind::InvalidInput},
    {ETXTBSY, ErrorKind::ExecutableFileBusy},
    {EFBIG, ErrorKind::FileTooLarge},
    {ENOSPC, ErrorKind::StorageFull},
    {ESPIPE, ErrorKind::NotSeekable},
    {EROFS, ErrorKind::ReadOnlyFilesystem},
    {EMLINK, ErrorKind::TooManyLinks},
    {EPIPE, ErrorKind::BrokenPipe},
    {EAGAIN, ErrorKind::WouldBlock},  // also EWOULDBLOCK
    {EADDRINUSE, ErrorKind::AddrInUse},
    {EADDRNOTAVAIL, ErrorKind::AddrNotAvailable},
    {ENETDOWN, ErrorKind::NetworkDown},
    {ENETUNREACH, ErrorKind::NetworkUnreachable},
    {ECONNABORTED, ErrorKind::ConnectionAborted},
    {ECONNRESET, ErrorKind::ConnectionReset},
    {ENOTCONN, ErrorKind::NotConnected},
    {ETIMEDOUT, ErrorKind::TimedOut},
    {ECONNREFUSED, ErrorKind::ConnectionRefused},
    {ELOOP, ErrorKind::FilesystemLoop},
    {ENAMETOOLONG, ErrorKind::InvalidFilename},
    {EHOSTUNREACH, ErrorKind::HostUnreachable},
    {ENOTEMPTY, ErrorKind::DirectoryNotEmpty},
    {EDQUOT, ErrorKind::FilesystemQuotaExceeded},
    {ESTALE, ErrorKind::StaleNetworkFileHandle},
    {ENOSYS, ErrorKind::Unsupported},
};
static_assert(EWOULDBLOCK == EAGAIN);

constexpr int max_code() {
  int m = 0;
  for (Mapping mapping : MAPPINGS) m = mapping.code > m ? mapping.code : m;
  return m;
}

// Indexed by the code itself, so a lookup is one bounds test and one load.
struct Table {
  ErrorKind kinds[max_code() + 1];
};
constexpr Table make_table() {
  Table t{};
  for (ErrorKind& k : t.kinds) k = ErrorKind::Uncategorized;
  for (Mapping mapping : MAPPINGS) t.kinds[mapping.code] = mapping.kind;
  return t;
}
constexpr Table TABLE = make_table();

}  // namespace

ErrorKind decode_error_kind(i32 code) {
  if (code <= 0 || code > max_code()) return ErrorKind::Uncategorized;
  return TABLE.kinds[code];
}

}  // namespace quon::std::sys::unix
