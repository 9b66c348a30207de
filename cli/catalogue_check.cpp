#include "cli/CatalogueCli.h"
#include "cli/StandardOutput.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/EngineError.h"
#include "checker/CatalogueCheck.h"
#include "startup/modsqg.h"

#include <QDir>

#include <cstdio>
#include <exception>
#include <iterator>

namespace cli {

namespace {

const char* const kCheckUsage = "Usage: zelt-catalogue check DIR [--json]\n";

// An engine error names the file it concerns: the workgroup file for a refused log-on, the
// catalogue otherwise.
QString ErrorText(const catalogue::EngineError& e, const QString& folder) {
    const bool workgroup = e.Number() == catalogue::err::WorkgroupMissing ||
                           e.Number() == catalogue::err::InvalidAccount;
    const QString file = QDir(folder).filePath(
        QLatin1String(workgroup ? catalogue::kWorkgroupFileName : catalogue::kCatalogueFileName));
    if (e.Description().contains(file))
        return e.Description();
    return file + QStringLiteral(": ") + e.Description();
}

}  // namespace

int RunCatalogueCheck(const QStringList& args) {
    bool json = false;
    QStringList words;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "zelt-catalogue check: unknown option %s\n%s", qPrintable(arg),
                         kCheckUsage);
            return 2;
        } else {
            words << arg;
        }
    }
    if (words.size() != 1) {
        std::fputs(kCheckUsage, stderr);
        return 2;
    }
    const QString folder = words.first();
    if (!QDir(folder).exists()) {
        std::fprintf(stderr, "zelt-catalogue check: no folder %s\n", qPrintable(folder));
        return 3;
    }

    std::vector<checker::Fault> faults;
    try {
        modsqg::OpenCatalogue(folder, modsqg::FolderHint::None);
        // Damage to the file itself comes first; the wizard data of a damaged file is checked
        // as far as it can still be read.
        faults = checker::CheckIntegrity(modsqg::CatalogueDatabase->Name());
        try {
            std::vector<checker::Fault> data = checker::CheckCatalogue(*modsqg::CatalogueDatabase);
            faults.insert(faults.end(), std::make_move_iterator(data.begin()),
                          std::make_move_iterator(data.end()));
        } catch (const catalogue::EngineError& e) {
            if (faults.empty())
                throw;
            std::fprintf(stderr, "zelt-catalogue check: the wizard data cannot be read: %s\n",
                         qPrintable(ErrorText(e, folder)));
        }
    } catch (const catalogue::EngineError& e) {
        std::fprintf(stderr, "zelt-catalogue check: %s\n", qPrintable(ErrorText(e, folder)));
        return 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelt-catalogue check: %s\n", e.what());
        return 3;
    }

    // As they are: a fault line quotes the catalogue's own texts.
    if (json) {
        PrintBytes(checker::FaultsJson(folder, faults).toUtf8() + '\n');
    } else {
        for (const checker::Fault& fault : faults)
            PrintBytes(checker::FaultLine(fault).toUtf8() + '\n');
    }
    if (!faults.empty() && !json) {
        std::fprintf(stderr, "%zu fault%s found in %s\n", faults.size(),
                     faults.size() == 1 ? "" : "s", qPrintable(folder));
    }
    // A note, not a fault: such a file reads as before, only a flipped byte goes unnoticed.
    const QString file = QDir(folder).filePath(QLatin1String(catalogue::kCatalogueFileName));
    if (!checker::HasContentCheck(file)) {
        std::fprintf(stderr,
                     "zelt-catalogue check: note: %s has no content check (it was built by an "
                     "older version), so damage to its contents may go unnoticed; build it again "
                     "or install it with zelt-catalogue install to add one\n",
                     qPrintable(file));
    }
    return faults.empty() ? 0 : 1;
}

}  // namespace cli
