/*
 * Exercises a writer that opens a named path, takes text through its stream and commits it,
 * checking where the bytes land. Ordinary files, named directly or through symbolic links, must be
 * replaced by a new inode that keeps the old permissions. Fifos, devices and writable files in
 * locked directories must be written in place. Failed opens, size limits and ending signals must
 * leave the old contents and no stray entries. Each test gets a fresh temporary directory from the
 * fixture. WriteThrough runs the Open, Stream, Commit sequence, and InChild runs it in a forked
 * child so that limits, dropped rights and signals stay out of the test process.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "support/file_size_limit.h"
#include "support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode so "\r\n" comes back unchanged; a file that cannot be opened
// yields an empty string.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Comparing inode numbers tells a replacement (new inode) from an in-place write (same inode); a
// failed stat is reported as a test failure.
ino_t Inode(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// Writes `text` through an OutputFile; returns the first error number.
int WriteThrough(const std::string& name, const std::string& text,
                 TemporaryKind kind = TemporaryKind::kUnnamedWherePossible) {
  OutputFile file;
  // A nonzero error number from Open is returned at once and nothing is written; otherwise the
  // result of Commit is the result.
  if (const int error = file.Open(name, kind)) return error;
  file.Stream() << text;
  return file.Commit();
}

// Runs `body` in a child process (without root's rights when the tests run
// as root) and returns its wait status.
int InChild(const std::function<int()>& body, bool unprivileged = false) {
  const pid_t child = fork();
  if (child == 0) {
    // _exit skips the parent's exit handlers and flushes in the child. Exit status 120 marks a
    // failure to drop rights, and otherwise the body's return value becomes the exit status.
    if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(120);
    _exit(body());
  }
  int status = 0;
  // Blocks until the child ends; callers decode the status with WIFEXITED, WEXITSTATUS,
  // WIFSIGNALED and WTERMSIG.
  waitpid(child, &status, 0);
  return status;
}

class OutputFileTest : public testing::Test {
 protected:
  void TearDown() override {
    // A test may leave a locked directory, which could not be removed.
    std::error_code ignored;
    // Gives a directory locked at 0555 its owner rights back so the temporary directory can be
    // removed; the error is ignored because most tests make no such directory.
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ignored);
  }

  std::set<std::string> Entries() const { return work_.Entries(); }

  TempDirectory work_;
  // Members are initialized in declaration order, so work_ must be declared before dir_ reads its
  // path.
  const fs::path dir_ = work_.Path();
};

// ---- Replacement of ordinary files, through links or not --------------------------

struct ReplaceCase {
  const char* name;
  std::function<void(const fs::path& dir)> prepare;
  const char* open;      // the name given, relative to the directory
  const char* receives;  // the file that gets the new contents
  std::set<std::string> entries;
};

// The last case has empty names and is completed by the test body.
const ReplaceCase kReplaceCases[] = {
    {"NewFile", [](const fs::path&) {}, "new.dat", "new.dat", {"new.dat"}},
    {"ExistingFile",
     [](const fs::path& d) { WriteFile(d / "old.dat", std::string(5000, 'x')); },
     "old.dat",
     "old.dat",
     {"old.dat"}},
    {"LinkToFileElsewhere",
     [](const fs::path& d) {
       fs::create_directory(d / "data");
       WriteFile(d / "data" / "curve.dat", "old");
       fs::create_symlink("data/curve.dat", d / "link.dat");
     },
     "link.dat",
     "data/curve.dat",
     {"data", "data/curve.dat", "link.dat"}},
    {"DanglingLink",
     [](const fs::path& d) {
       fs::create_directory(d / "data");
       fs::create_symlink("data/curve.dat", d / "link.dat");
     },
     "link.dat",
     "data/curve.dat",
     {"data", "data/curve.dat", "link.dat"}},
    {"ChainOfLinks",
     [](const fs::path& d) {
       fs::create_directory(d / "data");
       fs::create_symlink(d / "data" / "curve.dat", d / "data" / "second");
       fs::create_symlink("data/second", d / "first");
     },
     "first",
     "data/curve.dat",
     {"data", "data/curve.dat", "data/second", "first"}},
    {"NameOf255Characters", [](const fs::path&) {}, "", "", {}},
};

class ReplaceTest : public OutputFileTest, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceTest, TheNamedFileGetsTheWholeOutputAndNothingElseIsLeft) {
  ReplaceCase c = GetParam();
  std::string open = c.open;
  std::string receives = c.receives;
  // An empty name stands for a 255-character one; the expected entries are replaced to match it.
  if (open.empty()) {
    open = receives = std::string(255, 'n');
    c.entries = {open};
  }
  c.prepare(dir_);
  // Each case is written twice, once per temporary kind, with different text, so the second write
  // must visibly replace the first; the entry check after each write shows that no temporary is
  // left behind.
  for (const TemporaryKind kind : {TemporaryKind::kUnnamedWherePossible, TemporaryKind::kNamed}) {
    const std::string text = kind == TemporaryKind::kNamed ? "named\r\n" : "unnamed\r\n";
    ASSERT_EQ(WriteThrough((dir_ / open).string(), text, kind), 0);
    EXPECT_EQ(Contents(dir_ / receives), text);
    EXPECT_EQ(Entries(), c.entries);
    // symlink_status does not follow links, so this shows the link was followed and not itself
    // replaced by a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / receives)));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ReplaceTest, testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputFileTest, ReplacementIsANewInodeWithTheOldPermissions) {
  const fs::path out = dir_ / "old.dat";
  WriteFile(out, "old contents");
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  // The hard link keeps the old inode reachable, which proves that the writer made a new file
  // rather than truncating the old one.
  fs::create_hard_link(out, dir_ / "hard.dat");
  const ino_t before = Inode(out);

  ASSERT_EQ(WriteThrough(out.string(), "new"), 0);
  EXPECT_NE(Inode(out), before);
  EXPECT_EQ(Contents(out), "new");
  EXPECT_EQ(Contents(dir_ / "hard.dat"), "old contents");  // the other name keeps the old file
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(OutputFileTest, NewFileGetsTheUsualPermissions) {
  // A umask of 027 applied to the usual 0666 creation mode gives 0640. The old mask is restored
  // before any assertion, so a failure cannot leak the mask into later tests.
  const mode_t mask = umask(027);
  const int error = WriteThrough((dir_ / "new.dat").string(), "new");
  umask(mask);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(fs::status(dir_ / "new.dat").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// ---- Files that are not ordinary files --------------------------------------------

TEST_F(OutputFileTest, FifoIsWrittenInPlaceInOrder) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string text;
  // The lines add up to 688890 bytes, far more than a pipe buffers, so the writer blocks until the
  // reader drains the pipe.
  for (int i = 0; i < 100000; ++i) text += std::to_string(i) + "\r\n";  // more than a pipe holds
  std::string received;
  // The reader must run concurrently: opening a fifo for writing blocks until a reader opens it.
  std::thread reader([&] { received = Contents(fifo); });
  const int error = WriteThrough(fifo.string(), text);
  reader.join();
  EXPECT_EQ(error, 0);
  EXPECT_EQ(received, text);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Entries(), std::set<std::string>{"pipe"});
}

TEST_F(OutputFileTest, DeviceIsWrittenInPlaceAndStaysADevice) {
  // A null device of the test's own where it may make one (as root), so that
  // a fault could never replace the system's; else /dev/null itself, which
  // only root could replace.
  const fs::path device = dir_ / "null";
  // mknod needs privilege; without it, the name becomes a link to the system device.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    fs::create_symlink("/dev/null", device);
  }
  fs::create_symlink("null", dir_ / "link");
  // The device is written both directly and through a link, and each time it must still be a
  // character device.
  for (const fs::path& name : {device, dir_ / "link"}) {
    EXPECT_EQ(WriteThrough(name.string(), "discarded"), 0) << name;
    EXPECT_TRUE(fs::is_character_file(device));
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(Entries(), (std::set<std::string>{"link", "null"}));
}

TEST_F(OutputFileTest, WritableFileInALockedDirectoryIsWrittenInPlace) {
  const fs::path locked = dir_ / "locked";
  fs::create_directory(locked);
  const fs::path out = locked / "curve.dat";
  WriteFile(out, std::string(100, 'o'));
  ASSERT_EQ(chmod(out.c_str(), 0666), 0);
  // The directory allows no new entries, so no temporary or rename is possible there, while the
  // file itself stays writable.
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  const ino_t before = Inode(out);

  // Run without root, since root ignores directory permissions and the lock would have no effect.
  const int status = InChild([&] { return WriteThrough(out.string(), "new"); }, true);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Contents(out), "new");  // cut after the new contents
  EXPECT_EQ(Inode(out), before);
  // Without the file, the locked directory is an error.
  const int missing = InChild([&] { return WriteThrough((locked / "b").string(), "x"); }, true);
  // A file that does not exist cannot be created in place, so the error from the locked directory
  // comes back.
  EXPECT_EQ(WEXITSTATUS(missing), EACCES);
}

// ---- Failures -----------------------------------------------------------------------

TEST_F(OutputFileTest, OpenFailuresLeaveNothing) {
  fs::create_directory(dir_ / "taken");
  // The link names itself, so resolving it fails with ELOOP.
  fs::create_symlink("loop", dir_ / "loop");
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {(dir_ / "missing" / "a.dat").string(), ENOENT},
      {(dir_ / "taken").string(), EISDIR},
      {(dir_ / "taken").string() + "/", EISDIR},
      {(dir_ / "loop").string(), ELOOP},
      {(dir_ / std::string(256, 'n')).string(), ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteThrough(c.name, "x"), c.error) << c.name;
  }
  EXPECT_EQ(Entries(), (std::set<std::string>{"taken", "loop"}));
}

TEST_F(OutputFileTest, FileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
  const fs::path out = dir_ / "kept.dat";
  for (const TemporaryKind kind : {TemporaryKind::kUnnamedWherePossible, TemporaryKind::kNamed}) {
    WriteFile(out, "old");
    // The process is not killed by SIGXFSZ: the write fails as on a full disk.
    const int status = InChild([&] {
      // The 3 MiB write (3145728 bytes) exceeds the 4096-byte limit; the exit status carries the
      // error number.
      FileSizeLimit limit(4096);
      return WriteThrough(out.string(), std::string(3 << 20, 'x'), kind);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    EXPECT_EQ(Contents(out), "old");
    EXPECT_EQ(Entries(), std::set<std::string>{"kept.dat"});
  }
}

TEST_F(OutputFileTest, EndingSignalsLeaveNoTemporaryAndStillEndTheProcess) {
  const fs::path out = dir_ / "kept.dat";
  WriteFile(out, "old");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    for (const TemporaryKind kind : {TemporaryKind::kUnnamedWherePossible, TemporaryKind::kNamed}) {
      const int status = InChild([&] {
        OutputFile file;
        if (file.Open(out.string(), kind) != 0) return 1;
        file.Stream() << std::string(3 << 20, 'x');  // part of it already on disk
        // raise delivers the signal synchronously; returning 2 is only reached if the signal
        // failed to end the child, which the WIFSIGNALED check would catch.
        raise(signal_number);
        return 2;
      });
      ASSERT_TRUE(WIFSIGNALED(status)) << signal_number;
      EXPECT_EQ(WTERMSIG(status), signal_number);
      EXPECT_EQ(Contents(out), "old");
      EXPECT_EQ(Entries(), std::set<std::string>{"kept.dat"}) << signal_number;
    }
  }
}

TEST_F(OutputFileTest, SignalHandlersAreRestoredAfterwards) {
  struct sigaction before {};
  // A null new action only reads the handler that is currently installed.
  sigaction(SIGTERM, nullptr, &before);
  EXPECT_EQ(WriteThrough((dir_ / "a.dat").string(), "a"), 0);
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  // After the write, SIGXFSZ must be back at its default action as well.
  sigaction(SIGXFSZ, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
}

}  // namespace
