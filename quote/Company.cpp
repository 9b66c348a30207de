/*
 * Reads the quote's sender from the settings. Each of name, address and terms is filled only when
 * its setting is found, and stays empty otherwise.
 */
#include "quote/Company.h"

#include "settings/Settings.h"

namespace quote {

namespace {

QStringList CompanyAddressLines(const QString& text) {
    QStringList lines;
    // A line break counts as a separator like "|", so "1 Main St|Town" and a two-line value read
    // alike; blank pieces are dropped.
    for (const QString& line : QString(text).replace(u'\n', u'|').split(u'|')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

}  // namespace

Company CompanySettings() {
    const settings::Settings found;
    Company company;
    if (const auto name = found.Find(QStringLiteral("company"), QStringLiteral("name")))
        company.name = name->text;
    if (const auto address = found.Find(QStringLiteral("company"), QStringLiteral("address")))
        company.address = CompanyAddressLines(address->text);
    if (const auto terms = found.Find(QStringLiteral("quote"), QStringLiteral("terms")))
        company.terms = terms->text.trimmed();
    return company;
}

}  // namespace quote
