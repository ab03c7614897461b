// Metadata where `statx` is refused, as under an old kernel or a seccomp
// sandbox: a child process installs a filter that fails `statx` and checks
// that every way of asking still answers, from `fstatat`.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "quon/prelude.hpp"
#include "quon/std/fs.hpp"
#include "std/fs/temp_dir.hpp"

using namespace quon::prelude;
using namespace fs_test;
namespace fs = quon::std::fs;
namespace io = quon::std::io;

namespace {
std::atomic<int> statx_calls{0};
}  // namespace

// Counts the library's calls; the C library does the work.
extern "C" int statx(int dirfd, const char* path, int flags, unsigned int mask,
                     struct statx* buf) noexcept {
  using Statx = int (*)(int, const char*, int, unsigned int, struct statx*);
  static const Statx real = reinterpret_cast<Statx>(::dlsym(RTLD_NEXT, "statx"));
  statx_calls.fetch_add(1, std::memory_order_relaxed);
  return real(dirfd, path, flags, mask, buf);
}

namespace {

// From here on `statx` fails with `err` in this process.
void refuse_statx(int err) {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(err)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                               filter};
  ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0) << errno;
  ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program), 0) << errno;
}

// Runs `body` in a child process; its failures are printed there and
// counted here through its exit status.
template <class F>
void in_child(F&& body) {
  ::fflush(stdout);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    body();
    ::fflush(stdout);
    ::_exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// Every field but the birth time.
void expect_same_but_birth(const fs::Metadata& got, const fs::Metadata& want, const char* what) {
  const fs::Metadata::Raw& g = got.as_raw();
  const fs::Metadata::Raw& w = want.as_raw();
  EXPECT_EQ(g.dev, w.dev) << what;
  EXPECT_EQ(g.ino, w.ino) << what;
  EXPECT_EQ(g.nlink, w.nlink) << what;
  EXPECT_EQ(g.rdev, w.rdev) << what;
  EXPECT_EQ(g.mode, w.mode) << what;
  EXPECT_EQ(g.uid, w.uid) << what;
  EXPECT_EQ(g.gid, w.gid) << what;
  EXPECT_EQ(g.size, w.size) << what;
  EXPECT_EQ(g.blksize, w.blksize) << what;
  EXPECT_EQ(g.blocks, w.blocks) << what;
  EXPECT_EQ(debug(got.accessed()), debug(want.accessed())) << what;
  EXPECT_EQ(debug(got.modified()), debug(want.modified())) << what;
  EXPECT_EQ(g.ctime, w.ctime) << what;
}

TEST(StatxRefused, MetadataComesFromFstatatWithoutBirthTime) {
  TempDir t;
  spit(t / "file", "twelve bytes");
  ASSERT_EQ(::symlink("file", (t / "link").c_str()), 0);
  const fs::Metadata file = fs::metadata(os(t / "file")).unwrap();
  const fs::Metadata link = fs::symlink_metadata(os(t / "link")).unwrap();

  for (int err : {EPERM, ENOSYS}) {
    SCOPED_TRACE(err);
    // Listing the directory changes its access time: taken afresh, compared first.
    const fs::Metadata dir = fs::metadata(os(t.root())).unwrap();
    in_child([&] {
      refuse_statx(err);
      const int before = statx_calls.load();
      io::Result<fs::Metadata> by_path = fs::metadata(os(t / "file"));
      ASSERT_TRUE(by_path.is_ok()) << debug(by_path);
      expect_same_but_birth(by_path.unwrap(), file, "metadata");
      expect_same_but_birth(fs::metadata(os(t.root())).unwrap(), dir, "metadata of a directory");
      expect_same_but_birth(fs::symlink_metadata(os(t / "link")).unwrap(), link,
                            "symlink_metadata");
      expect_same_but_birth(fs::File::open(os(t / "file")).unwrap().metadata().unwrap(), file,
                            "File::metadata");
      fs::ReadDir list = fs::read_dir(os(t.root())).unwrap();
      for (io::Result<fs::DirEntry>& e : list) {
        fs::DirEntry entry = std::move(e).unwrap();
        expect_same_but_birth(entry.metadata().unwrap(),
                              text(entry.file_name()) == "link" ? link : file,
                              "DirEntry::metadata");
      }
      EXPECT_TRUE(fs::metadata(os(t / "missing")).unwrap_err().kind() == io::ErrorKind::NotFound);

      io::Result<quon::std::time::SystemTime> born =
          fs::metadata(os(t / "file")).unwrap().created();
      ASSERT_TRUE(born.is_err());
      EXPECT_TRUE(born.unwrap_err().kind() == io::ErrorKind::Unsupported);
      EXPECT_EQ(text(format("{}"_f, born.unwrap_err()).as_bytes()),
                "creation time is not available for the filesystem");
      // A sandbox's refusal is learnt once (the call and one probe), then
      // never asked again; the C library answers an ENOSYS itself.
      if (err == EPERM) {
        EXPECT_EQ(statx_calls.load() - before, 2);
      }
    });
  }
}

}  // namespace
