#include "quote/Company.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace quote {

namespace {

QStringList AddressLines(const QString& text) {
    QStringList lines;
    for (const QString& line : QString(text).replace(u'\n', u'|').split(u'|')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

// An ini value as written: the settings file reads a value with commas as a list.
QString IniText(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

}  // namespace

Company CompanySettings() {
    Company company;
    if (QCoreApplication::instance() != nullptr) {
        const QString ini =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zelt.ini"));
        if (QFileInfo::exists(ini)) {
            QSettings settings(ini, QSettings::IniFormat);
            company.name = IniText(settings, QStringLiteral("company/name"));
            company.address = AddressLines(IniText(settings, QStringLiteral("company/address")));
        }
    }
    if (qEnvironmentVariableIsSet("ZELT_COMPANY_NAME"))
        company.name = qEnvironmentVariable("ZELT_COMPANY_NAME");
    if (qEnvironmentVariableIsSet("ZELT_COMPANY_ADDRESS"))
        company.address = AddressLines(qEnvironmentVariable("ZELT_COMPANY_ADDRESS"));
    return company;
}

}  // namespace quote
