/*
 * Parses the generate command's arguments and makes a benchmark catalogue folder from them.
 * Options are read one by one: --parts and --seed take the next argument as their value, --force
 * is a flag, and the first plain word is the output folder. Once the folder and a part count are
 * both present, the generator is called under a timer and its summary is printed to standard
 * error. The exit status is 2 for a usage problem, 1 when generation throws, and 0 otherwise.
 */
#include "cli/CatalogueCli.h"

#include "catalogue/generator/CatalogueGenerator.h"

#include <QElapsedTimer>

#include <cstdio>
#include <exception>

namespace cli {

namespace {

const char* const kGenerateUsage =
    "Usage: zelt-catalogue generate OUT_DIR --parts N [--seed S] [--force]\n";

// Returns the usage status itself, so every check can end the command with a single return
// Usage(...).
int Usage(const QString& problem) {
    std::fprintf(stderr, "zelt-catalogue generate: %s\n%s", qPrintable(problem), kGenerateUsage);
    return 2;
}

}  // namespace

int RunCatalogueGenerate(const QStringList& args) {
    QString outDir;
    // -1 marks --parts as not given; since a valid count starts at 1, the later parts < 0 test can
    // only mean the option was missing.
    long parts = -1;
    // Without --seed every run uses seed 1, so repeated runs with the same part count ask the
    // generator for the same catalogue.
    qulonglong seed = 1;
    bool force = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--parts") || arg == QLatin1String("--seed")) {
            // A --parts or --seed at the very end of the arguments is refused here, before at(i +
            // 1) could read past the list.
            if (i + 1 >= args.size())
                return Usage(QStringLiteral("%1 needs a number").arg(arg));
            bool ok = false;
            // The pre-increment consumes the value so the loop does not see it again: for "--parts
            // 5 out", i moves from 0 to 1 here, and the loop's ++i then reads "out" as the folder.
            const QString value = args.at(++i);
            if (arg == QLatin1String("--parts")) {
                parts = value.toLong(&ok);
                // For example, "abc" fails to convert, while "0" and "10000001" convert but fall
                // outside the range; all three are refused.
                if (!ok || parts < 1 || parts > 10000000)
                    return Usage(QStringLiteral("--parts takes a number from 1 to 10000000, not %1")
                                     .arg(value));
            } else {
                seed = value.toULongLong(&ok);
                if (!ok)
                    return Usage(QStringLiteral("--seed takes a whole number, not %1").arg(value));
            }
        } else if (arg == QLatin1String("--force")) {
            force = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return Usage(QStringLiteral("unknown option %1").arg(arg));
        } else if (outDir.isEmpty()) {
            outDir = arg;
        } else {
            return Usage(QStringLiteral("one folder only (%1 and %2)").arg(outDir, arg));
        }
    }
    if (outDir.isEmpty())
        return Usage(QStringLiteral("the output folder is missing"));
    if (parts < 0)
        return Usage(QStringLiteral("--parts is missing"));

    // Started before the call so that the printed time covers the whole of GenerateDataFolder.
    QElapsedTimer clock;
    clock.start();
    try {
        const catalogue::GeneratorSummary s =
            catalogue::GenerateDataFolder(outDir, parts, seed, force);
        // Goes to standard error, leaving standard output empty; the elapsed milliseconds are
        // divided by 1000, so 1234 ms prints as 1.2 s.
        std::fprintf(stderr,
                     "zelt-catalogue generate: %ld parts over %ld item bases, %ld classification "
                     "rows, %ld parts with %ld wizard records (largest %s, %ld), %ld option rows "
                     "in %.1f s\n",
                     s.parts, s.itemBases, s.classificationRows, s.wizardParts, s.wizardRecords,
                     qPrintable(s.largestWizardPart), s.largestWizardRecords, s.optionRows,
                     static_cast<double>(clock.elapsed()) / 1000.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelt-catalogue generate: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace cli
