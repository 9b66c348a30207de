#include "cli/CatalogueCli.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/OutputFolder.h"

#include <cstdio>
#include <exception>

namespace cli {

int RunCatalogueBuild(const QStringList& args) {
    bool force = false;
    QStringList words;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--force")) {
            force = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "zelt-catalogue build: unknown option %s\n", qPrintable(arg));
            std::fputs("Usage: zelt-catalogue build OUT_DIR FILE.sql... [--force]\n", stderr);
            return 2;
        } else {
            words << arg;
        }
    }
    if (words.size() < 2) {
        std::fputs("Usage: zelt-catalogue build OUT_DIR FILE.sql... [--force]\n", stderr);
        return 2;
    }
    const QString outDir = words.takeFirst();
    try {
        catalogue::BuildDataFolder(outDir, words, force);
    } catch (const catalogue::Interrupted& e) {
        std::fprintf(stderr, "zelt-catalogue build: %s\n", e.what());
        return 128 + e.signal;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelt-catalogue build: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace cli
