#pragma once

#include "errors/Error.h"

#include <QByteArray>
#include <QString>

// Standard output of the command-line programs: every write is checked, so that output lost to a
// full disk or a closed pipe ends the run with kExitOutput and a message instead of success.
namespace cli {

// The status of a run whose standard output (or a file it writes) could not be written whole;
// the same in every program.
using errors::kExitOutput;

// Prints one line on standard output (UTF-8, newline ended); a CR LF or CR inside becomes a
// newline.
void PrintLine(const QString& line);
// Writes bytes on standard output as they are.
void PrintBytes(const QByteArray& bytes);
// Flushes standard output; false once a write on it failed (a full disk), so that a command that
// prints much may stop early.
bool FlushOutput();
// The exit status of a run: its own, or kExitOutput with "PROGRAM: cannot write the output: ..."
// on standard error when its standard output could not be written whole (checked after a last
// flush, so that text written with the C library's own functions is checked as well).
int FinishOutput(const QString& program, int status);
// Prints a text on standard error, newline ended.
void PrintError(const QString& text);

}  // namespace cli
