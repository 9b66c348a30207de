// zelt-catalogue: tools for the people who prepare and maintain catalogue folders.
#include "cli/CatalogueCli.h"

#include "startup/CommandLine.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char* const kUsage =
    "Usage: zelt-catalogue COMMAND ...\n"
    "       zelt-catalogue -h | --help | --version\n"
    "\n"
    "An option's value may follow it (--parts N) or be joined to it (--parts=N). Building or\n"
    "importing writes the workgroup account of the settings: ZELT_WORKGROUP_USER and\n"
    "ZELT_WORKGROUP_PASSWORD, else [workgroup] user= and password= in the first settings file\n"
    "that sets them: ~/.config/ZELT/zelt.ini, /etc/zelt/zelt.ini, zelt.ini beside the program.\n"
    "\n"
    "Commands:\n"
    "  build OUT_DIR FILE.sql... [--force]\n"
    "      Makes a data folder: ZELT2019-1.mdb from the schema and the SQL data files, and\n"
    "      System.mdw with the workgroup account of the settings. Existing files are kept\n"
    "      unless --force is given.\n"
    "  check DIR [--json]\n"
    "      Lists every fault the order wizard would meet at run time, one line per fault.\n"
    "  import OLD.mdb OUT_DIR [--force] [--any] [--time-limit SECONDS]\n"
    "      Converts a catalogue in the old Access (Jet) format into a data folder (never the\n"
    "      old file's own folder; the old file is only read). Existing files are kept unless\n"
    "      --force is given. --any copies the tables of a file that is not a catalogue.\n"
    "      A damaged file is given up after SECONDS (default 30, and 2 more per MB).\n"
    "  generate OUT_DIR --parts N [--seed S] [--force]\n"
    "      Writes a large, plausible catalogue folder for benchmarks (the same for a seed).\n"
    "      Existing files are kept unless --force is given.\n"
    "  install SOURCE DATA_DIR [--time-limit SECONDS]\n"
    "      Puts a new catalogue issue (a data folder, or an old .mdb file, imported first)\n"
    "      into DATA_DIR safely while programs read it: written beside, checked, then renamed\n"
    "      over the old files. A damaged issue is refused (status 3) and DATA_DIR is unchanged.\n"
    "\n"
    "Exit status: 0 done (clean), 1 faults found or refused, 2 usage, 3 catalogue error.\n";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help") || args.contains(QLatin1String("--help")) ||
        args.contains(QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == QLatin1String("--version")) {
        std::fputs(startup::VersionText(QStringLiteral("zelt-catalogue")).toUtf8().constData(),
                   stdout);
        return 0;
    }
    // The commands' options that take a value may also be joined to it with "=".
    args = startup::SplitOptionValues(args, {QStringLiteral("--time-limit"),
                                             QStringLiteral("--parts"), QStringLiteral("--seed")});
    if (command == QLatin1String("build"))
        return cli::RunCatalogueBuild(args);
    if (command == QLatin1String("check"))
        return cli::RunCatalogueCheck(args);
    if (command == QLatin1String("import"))
        return cli::RunCatalogueImport(args);
    if (command == QLatin1String("generate"))
        return cli::RunCatalogueGenerate(args);
    if (command == QLatin1String("install"))
        return cli::RunCatalogueInstall(args);
    std::fprintf(stderr, "zelt-catalogue: unknown command %s\n\n%s", qPrintable(command), kUsage);
    return 2;
}
