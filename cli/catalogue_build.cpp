#include "cli/CatalogueCli.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/OutputFolder.h"
#include "files/SafeFile.h"

#include <cstdio>
#include <exception>

namespace cli {

namespace {

// A data file is read whole into memory; a catalogue's data is far smaller.
constexpr qint64 kLargestDataFile = qint64{1024} * 1024 * 1024;

}  // namespace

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
    // Each data file is read through once before anything is written: a pipe or a device named
    // as one would otherwise hold the build forever or fill memory, and a read that fails halfway
    // would build a catalogue from part of a file.
    for (const QString& name : words) {
        const files::Input input = files::ReadInput(
            name == QLatin1String("-") ? QStringLiteral("./-") : name, kLargestDataFile);
        if (input.status != files::Input::Status::Read) {
            std::fprintf(stderr, "zelt-catalogue build: %s: cannot be read: %s\n", qPrintable(name),
                         qPrintable(input.error));
            return 1;
        }
    }
    try {
        catalogue::BuildDataFolder(outDir, words, force);
    } catch (const catalogue::Interrupted& e) {
        std::fprintf(stderr, "zelt-catalogue build: %s\n", e.what());
        return e.ExitStatus();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelt-catalogue build: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace cli
