// Started with descriptors 0 to 2 closed and not through `lang_start`, so
// they stay closed: the files the library opens take those numbers and must
// be close-on-exec all the same. The exit status names the first failure.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"

namespace fs = quon::std::fs;
using quon::std::ffi::OsStr;

static bool cloexec(int fd) { return fcntl(fd, F_GETFD) == FD_CLOEXEC; }

int main() {
  char dir[] = "/tmp/quon_cloexec_XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  const OsStr root = OsStr::from_bytes(quon::Slice<const quon::u8>::from_raw_parts(
      reinterpret_cast<const quon::u8*>(dir), sizeof dir - 1));
  if (chdir(dir) != 0) return 2;
  int status = 0;
  {
    fs::File a = fs::File::create(quon::Str("a")).unwrap();
    fs::File b = fs::OpenOptions().read(true).open(quon::Str("a")).unwrap();
    fs::File c =
        fs::OpenOptions().append(true).custom_flags(O_NOFOLLOW).open(quon::Str("a")).unwrap();
    if (a.as_raw_fd() != 0 || b.as_raw_fd() != 1 || c.as_raw_fd() != 2)
      status = 10;
    else if (!cloexec(0) || !cloexec(1) || !cloexec(2))
      status = 11;
    fs::File d = a.try_clone().unwrap();
    if (status == 0 && (d.as_raw_fd() <= 2 || !cloexec(d.as_raw_fd()))) status = 12;
  }
  {
    fs::ReadDir list = fs::read_dir(quon::Str(".")).unwrap();
    if (status == 0 && !cloexec(0)) status = 13;
  }
  // copy and remove_dir_all open and close their own; none may be left.
  if (status == 0 && fs::copy(quon::Str("a"), quon::Str("b")).unwrap() != 0) status = 20;
  if (status == 0 && fcntl(0, F_GETFD) != -1) status = 21;
  if (chdir("/") != 0) return 3;
  if (fs::remove_dir_all(root).is_err() && status == 0) status = 30;
  if (status == 0 && fcntl(0, F_GETFD) != -1) status = 31;
  return status;
}
