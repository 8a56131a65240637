#pragma once
// A file that receives a program's whole output and takes its place only
// when complete.
//
// - An ordinary file (or a new one) is replaced whole: the output goes to a
//   temporary in the file's own directory, unnamed where the file system
//   allows it, and is renamed over the file at the end. The new file has a
//   new inode, with the old file's permissions.
// - A symbolic link stays; the file that it names is the one replaced (or
//   created), in that file's own directory.
// - A file that is not an ordinary file (a FIFO, a device, a socket) is
//   written in place, in order; it is never removed or replaced.
// - An ordinary file in a directory that allows no new file, but which
//   itself may be written, is written in place.
// While the output is open, SIGINT, SIGTERM and SIGHUP remove a named
// temporary before they end the process as usual, and a file-size limit
// makes the writing fail (EFBIG) instead of killing the process.

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

// How the temporary is made. Only tests ask for a named one.
enum class TemporaryKind { kUnnamedWherePossible, kNamed };

class OutputFile {
 public:
  OutputFile();
  // Discards the output unless Commit succeeded: a temporary is removed, a
  // file written in place keeps what was written.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the output for `name`. Returns 0, or the error number of what failed.
  int Open(const std::string& name, TemporaryKind kind = TemporaryKind::kUnnamedWherePossible);

  // The buffered stream that receives the output; its failure state is set
  // by the first write that fails.
  std::ostream& Stream();

  // Writes out what is buffered, closes the file and, for a replacement,
  // puts it in place. Returns 0, or the error number of the first failure
  // of the writing or of this step.
  int Commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
