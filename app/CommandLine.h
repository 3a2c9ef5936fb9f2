#pragma once

#include <optional>

// What `zavik` says about itself on the command line, before any window is
// made (so it works without a display): `--help` and `--version` print and
// end with status 0, an option it does not know ends with status 2 and one
// line on standard error. Options of one dash are the toolkit's (-platform,
// -style) and pass; "--" ends the options. Returns the status to end with,
// or nothing when the program should start.
std::optional<int> AnswerCommandLine(int argc, char** argv);

// The texts, as the manual page says them too.
const char* ZavikHelpText();
const char* ZavikVersionText();
