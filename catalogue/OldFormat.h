#pragma once

#include <QString>

namespace catalogue {

// True when the file is a catalogue in the old Access (Jet 3/4 or ACE) format, by its header.
bool IsOldFormatFile(const QString& path);

// The start-up message for such a file, naming the zelt-catalogue import command that converts it.
QString OldFormatMessage(const QString& path);

}  // namespace catalogue
