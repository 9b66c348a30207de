#pragma once

#include <QString>
#include <QStringList>

namespace quote {

// The company a quote is sent from, printed at its head: the settings' [company] name and
// address (address lines separated by "|"), or ZELT_COMPANY_NAME and ZELT_COMPANY_ADDRESS (the
// places and their order: settings/Settings.h).
struct Company {
    QString name;
    QStringList address;
};
Company CompanySettings();

}  // namespace quote
