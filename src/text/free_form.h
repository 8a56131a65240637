#pragma once
// Free-form reading of one value text of the parameter file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class ReadOutcome {
  kStored,     // the target holds the value read
  kUnchanged,  // a null value (leading comma) or a slash: the target keeps its value
  kFailed,     // nothing to read, or not of the target's form: the caller ends the run
  kTooLong,    // text only: longer than the target field; the target keeps its value
};

// Optional sign and decimal digits, within the 32-bit range.
ReadOutcome ReadFreeForm(std::string_view value, std::int32_t& target);

// Optional sign, digits with an optional point, optional exponent with E or D
// (either case). Values beyond the double range are refused.
ReadOutcome ReadFreeForm(std::string_view value, double& target);

// A name: a quoted text (apostrophe or double quote) up to the matching
// quote, or else the run of characters up to the next blank, tab or comma.
// A slash does not end a name: names are paths. Stored as a field of
// `length`, blank-padded. A name that does not fit is never cut (a cut name
// would be another name): when it is longer than `length` without its
// trailing blanks, the outcome is kTooLong. Leading blanks inside quotes
// belong to the name.
ReadOutcome ReadFreeFormText(std::string_view value, std::string& target, std::size_t length);
