/*
 * Tells by the first bytes of a file whether it is in the old Jet or ACE format, and builds the
 * start-up and import messages that name the conversion command. OldFormatFolderMessage checks
 * both files with IsOldFormatFile and picks one of three messages, or none. Each conversion
 * message ends with the same sentence about NEW_FOLDER.
 */
#include "catalogue/OldFormat.h"

#include <QFile>
#include <QFileInfo>

namespace catalogue {

namespace {

// The common tail of the conversion messages, filled in as their last argument.
const char* const kUseNewFolder =
    "then use NEW_FOLDER as the data folder (ZELT_DATA_FOLDER), or copy its two files here.";

}  // namespace

bool IsOldFormatFile(const QString& path) {
    QFile file(path);
    // Only a regular file is opened: a pipe in its place would keep the caller waiting.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Nineteen bytes cover the 15-byte tag that starts at offset 4; a shorter file, an empty one
    // included, is not in the old format.
    const QByteArray header = file.read(19);
    if (header.size() < 19)
        return false;
    const QByteArray tag = header.mid(4, 15);
    return tag == "Standard Jet DB" || tag == "Standard ACE DB";
}

QString OldFormatMessage(const QString& path) {
    return QStringLiteral(
               "The catalogue '%1' is in the old Access (Jet) format. Convert it with: "
               "zelt-catalogue import '%1' NEW_FOLDER -- %2")
        .arg(path, QLatin1String(kUseNewFolder));
}

QString OldFormatFolderMessage(const QString& cataloguePath, const QString& workgroupPath) {
    const bool catalogueOld = IsOldFormatFile(cataloguePath);
    const bool workgroupOld = IsOldFormatFile(workgroupPath);
    // Both files are tested before either alone, so that one message names both when both are old.
    if (catalogueOld && workgroupOld)
        return QStringLiteral(
                   "The data folder is in the old Access (Jet) format: both the catalogue '%1' "
                   "and the workgroup file '%2'. Convert it with: zelt-catalogue import '%1' "
                   "NEW_FOLDER -- the import makes a new workgroup file too; %3")
            .arg(cataloguePath, workgroupPath, QLatin1String(kUseNewFolder));
    if (catalogueOld)
        return OldFormatMessage(cataloguePath);
    if (workgroupOld)
        return QStringLiteral(
                   "The data folder is in the old Access (Jet) format: the workgroup file '%1' "
                   "is an old one. A workgroup file is not converted: zelt-catalogue import "
                   "OLD.mdb NEW_FOLDER converts the old catalogue and makes a new workgroup file "
                   "beside it; %2")
            .arg(workgroupPath, QLatin1String(kUseNewFolder));
    // An empty string means neither file is in the old format.
    return QString();
}

QString WorkgroupNotConvertedMessage(const QString& path) {
    return QStringLiteral(
               "%1 is a workgroup file; a workgroup file is not converted. Give the old "
               "catalogue instead (ZELT2019-1.mdb): the import makes a new workgroup file beside "
               "it, with the account of the settings (zelt.ini)")
        .arg(path);
}

}  // namespace catalogue
