#include "driver/result_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "text/lines.h"
#include "text/number_fields.h"
#include "text/stop.h"
#include "text/text_field.h"

namespace {

[[noreturn]] void CannotWrite(const std::string& name, int error) {
  FailRun("cannot write result file " + name + ": " + std::strerror(error));
}

// A file next to the result file that receives the new contents; removed
// again unless it has become the result file.
struct TemporaryFile {
  std::string path;
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Creates the temporary file in the result file's own directory, so that the
// final rename replaces the result file in one step.
void CreateTemporary(const std::string& name, TemporaryFile& temporary) {
  std::string pattern = name + ".XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  const int fd = mkstemp(path.data());
  if (fd < 0) CannotWrite(name, errno);
  temporary.path = path.data();
  close(fd);
}

// The permissions the result file would have had if written in place: those
// of the file it replaces, or the usual ones of a new file.
mode_t ResultFileMode(const std::string& name) {
  struct stat existing {};
  if (stat(name.c_str(), &existing) == 0) return existing.st_mode & 0777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The error number of the operation that left `out` failed; errno is
// cleared before each operation, since the logarithms of the curve may set it.
int StreamError(const std::ostream& out) {
  if (out) return 0;
  return errno != 0 ? errno : EIO;
}

int PutLine(std::ostream& out, std::string_view line) {
  errno = 0;
  WriteLine(out, line);
  return StreamError(out);
}

// Forms the data line in `line`, whose storage is reused from row to row.
void FormDataLine(double q, double intensity, bool logScale, std::string& line) {
  const int width = logScale ? 11 : 13;
  const int decimals = logScale ? 4 : 6;
  if (logScale) {
    q = std::log(q);
    intensity = std::log(intensity);
  }
  line = FormatScientific(q, width, decimals);
  line += ' ';
  line += FormatScientific(intensity, width, decimals);
}

// Writes the header and the curve; stops at the first line that cannot be
// written and returns its error number (0 when all went out).
int WriteContents(std::ostream& out, const BooleanModel& model) {
  for (const char* line : {"NEW", "2", "0", "0", "0", "255"}) {
    if (const int error = PutLine(out, line)) return error;
  }
  const std::int32_t half = model.N / 2;
  const std::int32_t rows = half - 2;
  const bool logScale = model.LogScale != 0;
  const bool absScale = model.AbsScale != 0;
  const double L = model.LengthScale(1);
  double P = 0.0;
  if (absScale) P = model.VolumeFraction(model.Ns + 1) * model.ComplementFraction(model.Ns + 1);
  std::string line;
  for (std::int32_t k = 1; k <= rows; ++k) {
    const double q = model.CovGrid(k) / L;
    const double stored = model.CovGrid(std::int64_t{half} + k);
    const double intensity = absScale ? P * stored : stored / model.IntegralRange;
    FormDataLine(q, intensity, logScale, line);
    if (const int error = PutLine(out, line)) return error;
  }
  return 0;
}

}  // namespace

void WriteResults(const BooleanModel& model) {
  const std::string name(Stripped(model.OUT));
  // A write-protected result file stays as it is, as when it is written in place.
  if (access(name.c_str(), F_OK) == 0 && access(name.c_str(), W_OK) != 0) {
    CannotWrite(name, errno);
  }
  const mode_t mode = ResultFileMode(name);

  // The old result file stays whole until the new one is complete.
  TemporaryFile temporary;
  CreateTemporary(name, temporary);
  // A large buffer: the curve goes out in few writes.
  std::vector<char> buffer(std::size_t{1} << 20);
  std::ofstream out;
  out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  errno = 0;
  out.open(temporary.path, std::ios::binary | std::ios::trunc);
  int error = StreamError(out);
  if (error == 0) error = WriteContents(out, model);
  errno = 0;
  out.close();
  if (error == 0) error = StreamError(out);
  if (error != 0) CannotWrite(name, error);
  if (chmod(temporary.path.c_str(), mode) != 0) CannotWrite(name, errno);
  if (std::rename(temporary.path.c_str(), name.c_str()) != 0) CannotWrite(name, errno);
  temporary.path.clear();
}
