// zelt-catalogue: tools for the people who prepare and maintain catalogue folders.
#include "cli/CatalogueCli.h"
#include "cli/StandardOutput.h"

#include "startup/CommandLine.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Printed to standard error when no arguments are given or the command is unknown, and to standard
// output for help; the usage tells the user that an option's value may be joined with "=".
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
    "Exit status: 0 done (clean), 1 faults found or refused, 2 usage, 3 catalogue error,\n"
    "5 the output cannot be written (standard output; an install is in place all the same),\n"
    "128 + N interrupted by signal N (build, import).\n";

// The program name passed to VersionText and to FinishOutput.
const QString kProgram = QStringLiteral("zelt-catalogue");

}  // namespace

int main(int argc, char** argv) {
    // The application object is created first so that arguments() can be read; its first entry is
    // the program itself, which is removed on the next line.
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString command = args.takeFirst();
    // Help is found anywhere among the arguments, so "zelt-catalogue install --help" prints the
    // usage with status 0 and does not run install.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help") || args.contains(QLatin1String("--help")) ||
        args.contains(QLatin1String("-h"))) {
        cli::PrintBytes(kUsage);
        // The status goes through FinishOutput, which the usage text links to status 5 when
        // standard output cannot be written.
        return cli::FinishOutput(kProgram, 0);
    }
    if (command == QLatin1String("--version")) {
        cli::PrintBytes(startup::VersionText(kProgram).toUtf8());
        return cli::FinishOutput(kProgram, 0);
    }
    // The commands' options that take a value may also be joined to it with "=".
    args = startup::SplitOptionValues(args, {QStringLiteral("--time-limit"),
                                             QStringLiteral("--parts"), QStringLiteral("--seed")});
    using Runner = int (*)(const QStringList&);
    // Stays null for an unrecognised command, and the message below handles that case.
    Runner run = nullptr;
    if (command == QLatin1String("build"))
        run = cli::RunCatalogueBuild;
    else if (command == QLatin1String("check"))
        run = cli::RunCatalogueCheck;
    else if (command == QLatin1String("import"))
        run = cli::RunCatalogueImport;
    else if (command == QLatin1String("generate"))
        run = cli::RunCatalogueGenerate;
    else if (command == QLatin1String("install"))
        run = cli::RunCatalogueInstall;
    // A command's own status also goes through FinishOutput, because check and install write to
    // standard output.
    if (run)
        return cli::FinishOutput(kProgram, run(args));
    // An unknown command is named and followed by the full usage, then ends with status 2.
    std::fprintf(stderr, "zelt-catalogue: unknown command %s\n\n%s", qPrintable(command), kUsage);
    return 2;
}
