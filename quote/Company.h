#pragma once

#include <QString>
#include <QStringList>

namespace quote {

// The company a quote is sent from, printed at its head: the settings' [company] name and
// address (address lines separated by "|"), or ZELT_COMPANY_NAME and ZELT_COMPANY_ADDRESS (the
// places and their order: settings/Settings.h); and the terms printed under the total, the
// settings' [quote] terms (ZELT_QUOTE_TERMS), none when unset.
struct Company {
    QString name;
    QStringList address;
    QString terms;
};
Company CompanySettings();

}  // namespace quote
