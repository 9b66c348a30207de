/*
 * Builds the --version text and rewrites "--name=value" arguments into two words before options
 * are parsed.
 */
#include "startup/CommandLine.h"

#include "startup/modsqg.h"

#ifndef ZELT_VERSION
// Used when the build defines no version.
#define ZELT_VERSION "unknown"
#endif

namespace startup {

QString VersionText(const QString& program) {
    QString text = program + u' ' + QStringLiteral(ZELT_VERSION) + u'\n';
    const QString issue = modsqg::CatalogueIssue();
    if (!issue.isEmpty())
        text += QStringLiteral("catalogue %1 in %2\n").arg(issue, modsqg::DataFolder);
    return text;
}

QStringList SplitOptionValues(const QStringList& args, const QStringList& valued) {
    QStringList split;
    bool optionsEnded = false;
    for (const QString& arg : args) {
        // Once a "--" is seen this stays true; the "--" itself is kept as it is.
        optionsEnded = optionsEnded || arg == QLatin1String("--");
        const qsizetype eq = arg.indexOf(u'=');
        // eq > 2 needs a name before "=", so "--=x" is kept whole; with valued {"--folder"},
        // "--folder=/a=b" becomes "--folder" and "/a=b".
        if (!optionsEnded && arg.startsWith(QLatin1String("--")) && eq > 2 &&
            valued.contains(arg.left(eq))) {
            split << arg.left(eq) << arg.mid(eq + 1);
        } else {
            split << arg;
        }
    }
    return split;
}

}  // namespace startup
