#include "driver/parameters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "model/boolean_model.h"
#include "text/free_form.h"
#include "text/stop.h"
#include "text/text_field.h"

namespace {

constexpr std::size_t kLineLength = 512;  // characters of a line that count
constexpr std::size_t kMaxLines = 127;    // lines read after the two skipped ones
constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kValueLength = 256;

// Ends the run on a parameter file that exists but cannot be read.
[[noreturn]] void FailReading(const std::string& path, int error) {
  FailRun("cannot read parameter file " + path + ": " + std::strerror(error));
}

// The parameter file, open for the duration of the reading only.
class ParameterFile {
 public:
  // Opens for reading and writing so that a missing file is created empty;
  // falls back to reading only. Not open when the file does not exist and
  // cannot be created. A file that exists but cannot be opened ends the run.
  explicit ParameterFile(const std::string& path) : path_(path) {
    // A FIFO is opened for reading only: opened for writing too, the program
    // would count as a writer itself and never see the end of what is sent.
    // The open waits for a writer, as reading a FIFO does.
    struct stat status {};
    const bool fifo = stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    int fd = fifo ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return;
      FailReading(path, errno);
    }
    file_ = fdopen(fd, "r");
    if (file_ == nullptr) {
      const int error = errno;
      close(fd);
      FailReading(path, error);
    }
  }
  ~ParameterFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  ParameterFile(const ParameterFile&) = delete;
  ParameterFile& operator=(const ParameterFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }

  // Reads the next line into `line`: its first kLineLength characters, a CR
  // at its end dropped. A last line without LF counts as a line. False at
  // the end of the file; a read that fails ends the run.
  bool ReadLine(std::string& line) {
    line.clear();
    std::size_t length = 0;
    bool ends_with_cr = false;
    int c = 0;
    while ((c = std::getc(file_)) != EOF && c != '\n') {
      if (line.size() < kLineLength) line.push_back(static_cast<char>(c));
      ++length;
      ends_with_cr = c == '\r';
    }
    if (std::ferror(file_) != 0) FailReading(path_, errno);
    if (c == EOF && length == 0) return false;
    if (ends_with_cr) --length;
    line.resize(std::min({line.size(), length, kLineLength}));
    return true;
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

// The lines after the first two, up to and including "</Root>", at most kMaxLines.
std::vector<std::string> ReadEntryLines(const std::string& path) {
  std::vector<std::string> lines;
  ParameterFile file(path);
  if (!file.IsOpen()) return lines;
  std::string line;
  if (!file.ReadLine(line) || !file.ReadLine(line)) return lines;
  while (lines.size() < kMaxLines && file.ReadLine(line)) {
    lines.push_back(line);
    if (TextEqual(line, "</Root>")) break;
  }
  return lines;
}

// 1-based position of the first occurrence of `what`, 0 when there is none.
std::ptrdiff_t FirstPosition(std::string_view text, std::string_view what) {
  const std::size_t pos = text.find(what);
  return pos == std::string_view::npos ? 0 : static_cast<std::ptrdiff_t>(pos) + 1;
}

// Characters `first` to `last` (1-based, inclusive) of `text`.
std::string_view Characters(std::string_view text, std::ptrdiff_t first, std::ptrdiff_t last) {
  return text.substr(static_cast<std::size_t>(first - 1),
                     static_cast<std::size_t>(last - first + 1));
}

struct Entry {
  std::string key;    // kKeyLength characters
  std::string value;  // the whole value, up to the line's last double quote
};

// The key between the first "<" and the first " Value", and the value
// between the first `Value="` and the line's last double quote. The line is
// taken as padded with blanks to kLineLength.
Entry SplitEntry(std::string_view raw) {
  const std::string line = TextField(raw, kLineLength);
  const std::ptrdiff_t p = FirstPosition(line, "<");
  const std::ptrdiff_t m = FirstPosition(line, " Value");
  const std::ptrdiff_t o = FirstPosition(line, "Value=\"");
  const std::size_t quote = line.rfind('"');
  const std::ptrdiff_t c = quote == std::string::npos ? 0 : static_cast<std::ptrdiff_t>(quote) + 1;
  Entry entry;
  entry.key =
      TextField(m - p < 2 ? std::string_view() : Characters(line, p + 1, m - 1), kKeyLength);
  if (c - 1 >= o + 7) entry.value = Characters(line, o + 7, c - 1);
  return entry;
}

enum class Conversion { kInteger, kReal, kLaw, kModOp, kName, kFlag };

struct KeyRow {
  std::string_view key;
  Conversion conversion;
  std::int32_t ParameterSet::*integer = nullptr;
  std::array<double, 3> ParameterSet::*reals = nullptr;
  std::size_t element = 0;
  bool ParameterSet::*given = nullptr;
};

using P = ParameterSet;
constexpr KeyRow kKeys[] = {
    {"nFFT", Conversion::kInteger, &P::nFFT, nullptr, 0, &P::givenNFFT},
    {"mFFT", Conversion::kInteger, &P::mFFT, nullptr, 0, &P::givenMFFT},
    {"Ns", Conversion::kInteger, &P::Ns, nullptr, 0, &P::givenNs},
    {"Vv1", Conversion::kReal, nullptr, &P::Vv, 0},
    {"Vv2", Conversion::kReal, nullptr, &P::Vv, 1},
    {"Vv3", Conversion::kReal, nullptr, &P::Vv, 2},
    {"Mu1", Conversion::kReal, nullptr, &P::Mu, 0},
    {"Mu2", Conversion::kReal, nullptr, &P::Mu, 1},
    {"Mu3", Conversion::kReal, nullptr, &P::Mu, 2},
    {"Sig1", Conversion::kReal, nullptr, &P::Sig, 0},
    {"Sig2", Conversion::kReal, nullptr, &P::Sig, 1},
    {"Sig3", Conversion::kReal, nullptr, &P::Sig, 2},
    {"Law", Conversion::kLaw, &P::Law},
    {"ModOp", Conversion::kModOp, &P::ModOp},
    {"OUT", Conversion::kName, nullptr, nullptr, 0, &P::givenOUT},
    {"LogScale", Conversion::kFlag, &P::LogScale},
    {"AbsScale", Conversion::kFlag, &P::AbsScale},
};

struct NamedCode {
  std::string_view name;
  std::int32_t code;
};

constexpr NamedCode kLaws[] = {
    {"Exponential", kLawExponential}, {"Gamma", kLawGamma}, {"Log-Normal", kLawLogNormal}};

constexpr NamedCode kOperations[] = {{"Union", kOpUnion},
                                     {"Intersection", kOpIntersection},
                                     {"(S1 n S2) u (Compl(S1) n S3)", kOpS1S2UnionNotS1S3},
                                     {"(S1 n S2) u S3", kOpS1S2UnionS3}};

template <std::size_t n>
std::int32_t CodeOf(std::string_view value, const NamedCode (&table)[n], std::int32_t otherwise) {
  for (const NamedCode& named : table) {
    if (TextEqual(value, named.name)) return named.code;
  }
  return otherwise;
}

// The value as its key reads it. A name is read from the whole value, so
// that a name longer than its field is refused rather than cut to another
// name; every other value from a field of kValueLength characters.
std::string KeyValue(const KeyRow& row, std::string_view value) {
  return row.conversion == Conversion::kName ? std::string(value) : TextField(value, kValueLength);
}

// Ends the run on a value that cannot be read as what its key needs. The
// value comes from the file: its control bytes are shown escaped, never sent
// to the terminal.
[[noreturn]] void RefuseValue(std::string_view file, const KeyRow& row, std::string_view value) {
  std::string_view expected = "a number";
  if (row.conversion == Conversion::kInteger) expected = "an integer";
  if (row.conversion == Conversion::kName) expected = "a file name";
  FailRun(std::string(file) + ": value \"" + Printable(Trimmed(value)) + "\" of " +
          std::string(row.key) + " is not " + std::string(expected));
}

// Ends the run on a file name that does not fit in its field.
[[noreturn]] void RefuseLongName(std::string_view file, const KeyRow& row) {
  FailRun(std::string(file) + ": the file name of " + std::string(row.key) + " is longer than " +
          std::to_string(kNameLength) + " characters");
}

void Apply(std::string_view file, const KeyRow& row, std::string_view value, ParameterSet& params) {
  ReadOutcome outcome = ReadOutcome::kStored;
  switch (row.conversion) {
    case Conversion::kInteger:
      outcome = ReadFreeForm(value, params.*row.integer);
      break;
    case Conversion::kReal:
      outcome = ReadFreeForm(value, (params.*row.reals)[row.element]);
      break;
    case Conversion::kName:
      outcome = ReadFreeFormText(value, params.OUT, kNameLength);
      break;
    case Conversion::kLaw:
      params.*row.integer = CodeOf(value, kLaws, kLawConstant);
      break;
    case Conversion::kModOp:
      params.*row.integer = CodeOf(value, kOperations, kOpSingle);
      break;
    case Conversion::kFlag:
      params.*row.integer = TextEqual(value, "true") ? 1 : 0;
      break;
  }
  if (outcome == ReadOutcome::kFailed) RefuseValue(file, row, value);
  if (outcome == ReadOutcome::kTooLong) RefuseLongName(file, row);
  // A null value leaves the field as it was, given or not.
  if (outcome == ReadOutcome::kStored && row.given != nullptr) params.*row.given = true;
}

}  // namespace

void ReadParameters(const std::string& name, ParameterSet& params) {
  const std::string file(Stripped(name));
  // The file is closed before any entry is applied, so that a refused value
  // leaves no file open.
  for (const std::string& line : ReadEntryLines(file)) {
    const Entry entry = SplitEntry(line);
    for (const KeyRow& row : kKeys) {
      if (TextEqual(entry.key, row.key)) {
        Apply(file, row, KeyValue(row, entry.value), params);
        break;
      }
    }
  }
}
