// What the zelt-order commands share: the services that answer the logic's dialogs, the checks
// that end a command on a catalogue failure, the reading of record numbers, and the application
// object.
#include "cli/OrderCli.h"

#include "startup/modsqg.h"
#include "wizard/WizardDriver.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>

namespace cli {

ui::ScriptedServices& Services() {
    static ui::ScriptedServices services;
    return services;
}

int CatalogueFailures() {
    return modsqg::CatalogueDatabase ? modsqg::CatalogueDatabase->FailureCount() : 0;
}

void ThrowIfCatalogueFailed(int failuresBefore) {
    if (CatalogueFailures() != failuresBefore && modsqg::CatalogueDatabase->LastFailure())
        throw *modsqg::CatalogueDatabase->LastFailure();
}

long RecordNumber(const QString& text, const QString& option) {
    bool ok = false;
    const long rec = text.trimmed().toLong(&ok);
    if (!ok || rec <= 0)
        throw UsageError{option + QStringLiteral(" needs a record number (SWRec), not \"") + text +
                         u'"'};
    return rec;
}

QString UnfilledText(const wizard::WizardOutcome& outcome) {
    QStringList positions;
    for (int p : outcome.unfilled)
        positions << QString::number(p);
    return QStringLiteral(
               "no option or rule of %1 writes suffix position%2 %3: the order code "
               "shows \"x\" there")
        .arg(outcome.part, positions.size() > 1 ? QStringLiteral("s") : QString(),
             positions.join(QStringLiteral(", ")));
}

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
    // Only a PDF needs fonts, and with them the window system's layer, here without a screen.
    bool quote = false;
    bool pdf = false;
    for (int i = 1; i < argc; ++i) {
        quote = quote || std::strcmp(argv[i], "quote") == 0;
        pdf = pdf || std::strcmp(argv[i], "--pdf") == 0 || std::strncmp(argv[i], "--pdf=", 6) == 0;
    }
    if (quote && pdf) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace cli
