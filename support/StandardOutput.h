#pragma once

// Standard output as every program of ours writes it: each write flushed at once for whoever
// reads it through a pipe, and checked. A write that fails (a full disk, a closed pipe,
// /dev/full) is kept with its reason; the program then ends with status 1, saying on standard
// error that its output could not be written and why (see watchStandardOutput), whatever it
// did besides. Nothing a program prints goes to standard output another way.

#include <string>
#include <string_view>

namespace tandrel::tools {

// Writes the text. False when it could not be written, now or before (a pipe closed once stays
// closed): the program's end says why.
bool printText(std::string_view text);
// The same for text made by a format of printf.
bool printFormatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A line that may hold names from libraries, the editor panel or a server: it reaches the
// terminal as one bounded line with the controls it holds raw shown, as a log line does
// (shownLogLine).
bool printLine(const std::string &text);

// Makes the program's end check its standard output: from now on a closed pipe is a failed
// write rather than the end of the process (SIGPIPE is ignored), and when the program ends
// (returns from main or calls exit) with output that could not be written, it says
// "PROGRAM: standard output could not be written: REASON" on standard error and ends with
// status 1. Every program calls it first, through its ToolCommandLine; a second call changes
// nothing.
void watchStandardOutput(std::string_view program);

} // namespace tandrel::tools
