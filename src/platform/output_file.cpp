#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <streambuf>
#include <vector>

namespace {

// ---- Writing through a buffer ------------------------------------------------

constexpr std::size_t kBufferSize = std::size_t{1} << 20;

// Sends the stream's bytes to a file descriptor in large writes and keeps the
// error number of the first write that fails.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(kBufferSize) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const char* next = pbase();
    while (error_ == 0 && next < pptr()) {
      const ssize_t written = write(fd_, next, static_cast<std::size_t>(pptr() - next));
      if (written > 0) {
        next += written;
      } else if (written < 0 && errno != EINTR) {
        error_ = errno;
      } else if (written == 0) {
        error_ = EIO;
      }
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
  }

  int fd_;
  std::vector<char> buffer_;
  int error_ = 0;
};

// ---- Signals -----------------------------------------------------------------

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The named temporary that a signal must remove, if any. Set and cleared only
// while the ending signals are blocked, so that the handler sees it whole.
char registered_temporary[4096];
volatile std::sig_atomic_t has_registered_temporary = 0;

extern "C" void RemoveTemporaryAndEnd(int signal_number) {
  if (has_registered_temporary != 0) unlink(registered_temporary);
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Blocks the ending signals for its lifetime.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kEndingSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t saved_{};
};

// Installs the clean-up on the ending signals (leaving ignored ones ignored)
// and makes a file-size limit fail the write instead of killing the process.
class SignalGuard {
 public:
  SignalGuard() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = RemoveTemporaryAndEnd;
      sigemptyset(&action.sa_mask);
      sigaction(kEndingSignals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &savedFileSize_);
  }
  ~SignalGuard() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &saved_[i], nullptr);
    }
    sigaction(SIGXFSZ, &savedFileSize_, nullptr);
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  struct sigaction saved_[std::size(kEndingSignals)]{};
  struct sigaction savedFileSize_ {};
};

// Call with the ending signals blocked.
bool RegisterTemporary(const std::string& path) {
  if (path.size() >= sizeof registered_temporary) return false;
  path.copy(registered_temporary, path.size());
  registered_temporary[path.size()] = '\0';
  has_registered_temporary = 1;
  return true;
}

void UnregisterTemporary() {
  has_registered_temporary = 0;
}

// ---- Names -------------------------------------------------------------------

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the file they finally name, which may
// not exist yet. Returns 0 or an error number (ELOOP for a cycle).
int FollowLinks(std::string& path) {
  constexpr int kMaxLinks = 40;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(status.st_mode)) return 0;
    std::vector<char> target(static_cast<std::size_t>(status.st_size) + 1024);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= target.size()) return ENAMETOOLONG;
    const std::string link(target.data(), static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
  }
  return ELOOP;
}

// A name for a temporary in `directory`; its length does not depend on the
// result file's name.
std::string TemporaryName(const std::string& directory) {
  static constexpr char kDigits[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without random bytes, the process id and the clock still make clashes rare;
    // a clash is retried anyway.
    const auto seed = static_cast<unsigned long>(getpid()) ^ static_cast<unsigned long>(clock());
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> i);
  }
  std::string name = directory + "/.korveldane-";
  for (const unsigned char b : bytes) name += kDigits[b % (sizeof kDigits - 1)];
  return name;
}

// Tries `attempt` with fresh temporary names until one is free.
template <typename Attempt>
int WithFreeName(const std::string& directory, std::string& name, Attempt attempt) {
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    name = TemporaryName(directory);
    if (attempt(name)) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// The permissions the file would have had if written in place.
mode_t TargetMode(const struct stat* existing) {
  if (existing != nullptr) return existing->st_mode & 0777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Gives the temporary the permissions the file would have had. File systems
// that keep no such permissions (FAT, for one) may refuse the change; the
// curve must still go where it belongs, as it would if written in place.
void KeepMode(int fd, mode_t mode_bits) {
  static_cast<void>(fchmod(fd, mode_bits));
}

// Error numbers of a temporary that the file system cannot give.
bool UnnamedUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

// ---- The output file -----------------------------------------------------------

struct OutputFile::State {
  enum class Mode { kClosed, kInPlace, kUnnamed, kNamed } mode = Mode::kClosed;
  int fd = -1;
  std::string target;     // the file that receives the output
  std::string temporary;  // a named temporary, while it exists
  SignalGuard signals;
  std::unique_ptr<DescriptorBuffer> buffer;
  std::ostream stream{nullptr};

  void Attach(int descriptor, Mode how) {
    fd = descriptor;
    mode = how;
    buffer = std::make_unique<DescriptorBuffer>(fd);
    stream.rdbuf(buffer.get());
  }

  int OpenInPlace() {
    const int descriptor = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) return errno;
    Attach(descriptor, Mode::kInPlace);
    return 0;
  }

  int OpenUnnamed(const std::string& directory, mode_t mode_bits) {
    const int descriptor = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0) return errno;
    Attach(descriptor, Mode::kUnnamed);
    KeepMode(fd, mode_bits);
    return 0;
  }

  int OpenNamed(const std::string& directory, mode_t mode_bits) {
    SignalBlock block;
    int descriptor = -1;
    const int error = WithFreeName(directory, temporary, [&](const std::string& name) {
      descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      return descriptor >= 0;
    });
    if (error != 0) {
      temporary.clear();
      return error;
    }
    if (!RegisterTemporary(temporary)) {
      unlink(temporary.c_str());
      temporary.clear();
      close(descriptor);
      return ENAMETOOLONG;
    }
    Attach(descriptor, Mode::kNamed);
    KeepMode(fd, mode_bits);
    return 0;
  }

  // Gives the unnamed temporary a name beside the target.
  int NameUnnamed() {
    const std::string directory = DirectoryOf(target);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int error = WithFreeName(directory, temporary, [&](const std::string& name) {
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
      }
      if (errno == EEXIST) return false;
      return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    });
    if (error != 0) {
      temporary.clear();
      return error;
    }
    if (!RegisterTemporary(temporary)) {
      RemoveTemporary();
      return ENAMETOOLONG;
    }
    return 0;
  }

  void RemoveTemporary() {
    if (temporary.empty()) return;
    unlink(temporary.c_str());
    temporary.clear();
    UnregisterTemporary();
  }

  int CloseDescriptor() {
    const int descriptor = fd;
    fd = -1;
    return close(descriptor) == 0 ? 0 : errno;
  }

  // Names the temporary if needed, closes it and renames it over the target,
  // with the ending signals blocked so that no named temporary outlives it.
  int PutInPlace() {
    SignalBlock block;
    if (mode == Mode::kUnnamed) {
      if (const int error = NameUnnamed()) return error;
    }
    int error = CloseDescriptor();
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
      RemoveTemporary();
      return error;
    }
    temporary.clear();
    UnregisterTemporary();
    return 0;
  }
};

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() {
  if (state_->fd >= 0) close(state_->fd);
  SignalBlock block;
  state_->RemoveTemporary();
}

std::ostream& OutputFile::Stream() {
  return state_->stream;
}

int OutputFile::Open(const std::string& name, TemporaryKind kind) {
  State& s = *state_;
  s.target = name;
  // A file that exists and is not an ordinary file, reached through however
  // many links (devices named under /proc included), is written in place.
  struct stat existing {};
  const bool exists = stat(name.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return s.OpenInPlace();
  if (const int error = FollowLinks(s.target)) return error;
  // A write-protected file stays as it is, as it would when written in place.
  if (exists && access(s.target.c_str(), W_OK) != 0) return errno;
  const std::string directory = DirectoryOf(s.target);
  if (BaseOf(s.target).empty()) return EISDIR;

  const mode_t mode_bits = TargetMode(exists ? &existing : nullptr);
  // A named temporary when one is asked for, or when the file system has no
  // unnamed ones.
  int error = EOPNOTSUPP;
  if (kind == TemporaryKind::kUnnamedWherePossible) error = s.OpenUnnamed(directory, mode_bits);
  if (UnnamedUnsupported(error)) error = s.OpenNamed(directory, mode_bits);
  if ((error == EACCES || error == EPERM) && exists && s.fd < 0) return s.OpenInPlace();
  return error;
}

int OutputFile::Commit() {
  State& s = *state_;
  if (s.fd < 0) return EBADF;
  s.stream.flush();
  if (const int error = s.buffer->Error()) return error;
  if (s.mode == State::Mode::kInPlace) return s.CloseDescriptor();
  return s.PutInPlace();
}
