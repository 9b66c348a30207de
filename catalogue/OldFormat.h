#pragma once

#include <QString>

namespace catalogue {

// True when the file is a catalogue in the old Access (Jet 3/4 or ACE) format, by its header.
bool IsOldFormatFile(const QString& path);

// The start-up message for such a file, naming the zelt-catalogue import command that converts it.
QString OldFormatMessage(const QString& path);

// The start-up message for a data folder whose files are (some of them) still in the old format:
// the catalogue, the workgroup file (a Jet file too) or both. It says which, and names the import
// command; empty when neither file is in the old format.
QString OldFormatFolderMessage(const QString& cataloguePath, const QString& workgroupPath);

// Why the import does not convert a workgroup file: it makes a new one.
QString WorkgroupNotConvertedMessage(const QString& path);

}  // namespace catalogue
