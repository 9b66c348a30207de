/*
 * Parses the import command's arguments into ImportOptions and hands them to the Jet importer. The
 * two plain words must be the old file and then the output folder, in that order. Errors derived
 * from errors::Error supply their own exit status; any other exception exits with 3.
 */
#include "cli/CatalogueCli.h"

#include "catalogue/OutputFolder.h"
#include "catalogue/jet/JetImport.h"
#include "errors/Error.h"

#include <cstdio>

namespace cli {

namespace {

const char* const kImportUsage =
    "Usage: zelt-catalogue import OLD.mdb OUT_DIR [--force] [--any] [--time-limit SECONDS]\n";

int Usage(const QString& problem) {
    std::fprintf(stderr, "zelt-catalogue import: %s\n%s", qPrintable(problem), kImportUsage);
    return 2;
}

}  // namespace

int RunCatalogueImport(const QStringList& args) {
    catalogue::jet::ImportOptions options;
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--force")) {
            options.force = true;
        } else if (arg == QLatin1String("--any")) {
            options.anyTables = true;
        } else if (arg == QLatin1String("--time-limit")) {
            bool ok = false;
            // A --time-limit at the end of the list leaves ok false, and "0" converts but is not
            // positive, so both are refused.
            const int seconds = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
            if (!ok || seconds <= 0)
                return Usage(QStringLiteral("--time-limit needs a number of seconds"));
            options.timeLimitSeconds = seconds;
            // Skips the value that was just read, so it is not taken as a plain word.
            ++i;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return Usage(QStringLiteral("unknown option %1").arg(arg));
        } else {
            words << arg;
        }
    }
    if (words.size() != 2)
        return Usage(QStringLiteral("give the old file and the new folder"));
    options.source = words.at(0);
    options.outDir = words.at(1);
    try {
        catalogue::jet::ImportCatalogue(options);
    } catch (const errors::Error& e) {
        // Refused or damaged (ImportError, JetError), a catalogue error, or interrupted.
        std::fprintf(stderr, "zelt-catalogue import: %s\n", e.what());
        // The status comes from the error itself, so different refusals can end with different
        // codes.
        return e.ExitStatus();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelt-catalogue import: %s\n", e.what());
        // An error outside errors::Error is reported as a catalogue error, status 3 in the usage
        // text.
        return 3;
    }
    return 0;
}

}  // namespace cli
