#include "catalogue/OldFormat.h"

#include <QFile>

namespace catalogue {

bool IsOldFormatFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(19);
    if (header.size() < 19)
        return false;
    const QByteArray tag = header.mid(4, 15);
    return tag == "Standard Jet DB" || tag == "Standard ACE DB";
}

QString OldFormatMessage(const QString& path) {
    return QStringLiteral(
               "The catalogue '%1' is in the old Access (Jet) format. Convert it with: "
               "zelt-catalogue import '%1' NEW_FOLDER -- then use NEW_FOLDER as the data folder "
               "(ZELT_DATA_FOLDER), or copy its two files here.")
        .arg(path);
}

}  // namespace catalogue
