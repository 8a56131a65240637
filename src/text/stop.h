#pragma once
// The two ways a run ends before its last step.
//
// Both are exceptions so that the code under test never exits the process:
// the program's entry turns them into the exit status.

#include <string>

// The program itself ends the run (after a message of its own, or at the
// end of a normal run). Exit status 0: front ends read the outcome from the
// console lines, not from the status.
struct RunStopped {};

// The run cannot go on for a reason outside the program's own messages: a
// value that cannot be read, a file that cannot be written, memory that
// cannot be had. The message is one line for standard error; exit status 2.
struct RunFailed {
  std::string message;
};

[[noreturn]] void StopRun();
[[noreturn]] void FailRun(std::string message);

// Ends the run on memory that cannot be had: "cannot allocate 8.0 GiB for "
// followed by what it was for.
[[noreturn]] void FailAllocation(double bytes, const std::string& purpose);
