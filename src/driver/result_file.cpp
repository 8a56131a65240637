#include "driver/result_file.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/output_file.h"
#include "text/lines.h"
#include "text/number_fields.h"
#include "text/stop.h"
#include "text/text_field.h"

namespace {

// The name comes from the parameter file: its control bytes are shown escaped.
[[noreturn]] void CannotWrite(const std::string& name, int error) {
  FailRun("cannot write result file " + Printable(name) + ": " + std::strerror(error));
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
// written.
void WriteContents(std::ostream& out, const BooleanModel& model) {
  for (const char* line : {"NEW", "2", "0", "0", "0", "255"}) WriteLine(out, line);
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
    WriteLine(out, line);
    if (!out) return;
  }
}

}  // namespace

void WriteResults(const BooleanModel& model) {
  const std::string name(Stripped(model.OUT));
  OutputFile file;
  if (const int error = file.Open(name)) CannotWrite(name, error);
  WriteContents(file.Stream(), model);
  if (const int error = file.Commit()) CannotWrite(name, error);
}
