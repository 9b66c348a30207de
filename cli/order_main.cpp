// zelt-order: the price list's finder, wizard and decipherer on the command line.
#include "cli/OrderCli.h"

#include "catalogue/EngineError.h"
#include "startup/CommandLine.h"
#include "startup/modsqg.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// Printed to standard output for --help and -h, and to standard error, after the message, when the
// usage is wrong.
const char* const kUsage =
    "Usage: zelt-order [--data DIR | --test-data] COMMAND ...\n"
    "       zelt-order [--data DIR | --test-data] --version\n"
    "       zelt-order -h | --help\n"
    "\n"
    "The catalogue folder is DIR, the sample catalogue with --test-data, else ZELT_DATA_FOLDER,\n"
    "else the setting [data] folder=, else /opt/zelt/qsg. The workgroup account comes from\n"
    "ZELT_WORKGROUP_USER and ZELT_WORKGROUP_PASSWORD, else from [workgroup] user= and password=\n"
    "in the first settings file that sets them: ~/.config/ZELT/zelt.ini, /etc/zelt/zelt.ini,\n"
    "zelt.ini beside the program. --version prints the program's version, and with --data or\n"
    "--test-data the issue of that catalogue. An option's value may follow it (--data DIR) or\n"
    "be joined to it (--data=DIR).\n"
    "\n"
    "Commands:\n"
    "  search TEXT\n"
    "      The rows of the text search for TEXT, one per line, as the list holds them.\n"
    "  guide [--types CODES] [INPUT [FUNCTION [OUTPUT]]]\n"
    "      The rows of the quick selection guide's list at that step: the inputs; the functions\n"
    "      of an input; the outputs; the products. INPUT, FUNCTION and OUTPUT are the group\n"
    "      numbers after a row's tab. CODES are product type codes separated by commas\n"
    "      (default 1,2).\n"
    "  detail PART\n"
    "      What the order button appends to the output pane for PART.\n"
    "  build PART [--choose SWREC]... [--type-in SWREC=N]... [--detail SWREC=A[|B[|C]]]... "
    "[--json]\n"
    "      Runs the order wizard from the first page, choosing the records named, and prints the\n"
    "      result lines as Copy puts them on the clipboard (or one JSON object).\n"
    "  decode PART SUFFIX [--choose SWREC]... [--json]\n"
    "  decode --batch FILE|-\n"
    "      Deciphers an order code suffix: the rebuilt order's lines and, when the codes differ,\n"
    "      the comparison message (or JSON; one object per line with --batch).\n"
    "  explain PART SUFFIX [--json]\n"
    "      What each position of the code means or may be: ok, superseded, invalid, excluded,\n"
    "      missing, filled or typed (or one JSON object). Exit 1 when a position is wrong.\n"
    "  quote FILE.zeltquote [--json | --csv | --pdf OUT.pdf]\n"
    "  quote --from-codes FILE|- [--json | --csv | --pdf OUT.pdf] "
    "[-o OUT.zeltquote [--force]]\n"
    "      A saved quote re-checked against the catalogue (findings on standard error, exit 1\n"
    "      when a line changed), or a quote made from lines of PART [SUFFIX] [QUANTITY], each\n"
    "      code deciphered as decode does; printed, or written as JSON, CSV or PDF.\n"
    "\n"
    "Exit status: 0 done, 1 refused / not composed / codes differ, 2 usage,\n"
    "3 catalogue or log-on error, 4 unknown part or no wizard records.\n"
    "5 the output cannot be written (standard output, -o, --pdf); a file there stays as it was.\n";

// The commands' options that take a value, which may also be joined to it with "=".
const QStringList& ValuedOptions() {
    // Built once, on first use. --data is not in this list because main splits its joined form
    // itself, before the command is known.
    static const QStringList options{QStringLiteral("--types"),     QStringLiteral("--choose"),
                                     QStringLiteral("--type-in"),   QStringLiteral("--detail"),
                                     QStringLiteral("--batch"),     QStringLiteral("--pdf"),
                                     QStringLiteral("--from-codes")};
    return options;
}

}  // namespace

// Reads the global options up to the command word, chooses the catalogue folder, routes the
// scripted toolkit's message boxes to standard error and opens the catalogue. It then runs the
// command and maps each error to a message and an exit status. --help and --version without a
// chosen catalogue return before any catalogue is opened.
int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app = cli::MakeApplication(argc, argv);
    QStringList args = app->arguments();
    // Drops the program's own name, so that args starts at the first option or at the command.
    args.removeFirst();
    const auto printVersion = [] {
        std::fputs(startup::VersionText(QStringLiteral("zelt-order")).toUtf8().constData(), stdout);
        return cli::kExitDone;
    };

    QString dataFolder;
    bool dataChosen = false;
    bool version = false;
    // Only the options before the command are read here: the loop stops at the first argument that
    // neither starts with "--" nor is "-h". The command's own options come after the command.
    while (!args.isEmpty() &&
           (args.first().startsWith(QLatin1String("--")) || args.first() == QLatin1String("-h"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return cli::FinishOutput(QStringLiteral("zelt-order"), cli::kExitDone);
        } else if (option == QLatin1String("--version")) {
            version = true;
        } else if (option == QLatin1String("--test-data")) {
            // When --test-data and --data are both given, the one given last chooses the folder.
            dataFolder = modsqg::ChooseDataFolder(QStringLiteral("TestData"));
            dataChosen = true;
        } else if (option == QLatin1String("--data") ||
                   option.startsWith(QLatin1String("--data="))) {
            // "--data=" has seven characters, so "--data=/x" gives "/x", while a bare "--data"
            // gives an empty text and takes the next argument instead, even one that begins with
            // "--".
            QString folder = option.mid(7);
            if (option == QLatin1String("--data") && !args.isEmpty())
                folder = args.takeFirst();
            // A bare "--data" given as the last argument, or "--data=" with nothing after it, ends
            // here with kExitUsage.
            if (folder.isEmpty()) {
                cli::PrintError(QStringLiteral("zelt-order: --data needs a folder: the data "
                                               "folder is missing (--data DIR)\n") +
                                QString::fromLatin1(kUsage));
                return cli::kExitUsage;
            }
            dataFolder = folder;
            dataChosen = true;
        } else {
            cli::PrintError(QStringLiteral("zelt-order: unknown option %1\n").arg(option) +
                            QString::fromLatin1(kUsage));
            return cli::kExitUsage;
        }
    }
    // The version needs no catalogue; one chosen on the command line is opened and named.
    if (version && !dataChosen)
        return cli::FinishOutput(QStringLiteral("zelt-order"), printVersion());
    // Without a command there is nothing to run. The usage goes to standard error with kExitUsage.
    if (args.isEmpty() && !version) {
        std::fputs(kUsage, stderr);
        return cli::kExitUsage;
    }
    // With --version and a chosen catalogue, no command is taken. Any words left over are ignored,
    // and run stays null.
    const QString command = version ? QString() : args.takeFirst();
    // Joined values such as "--choose=120" are split only among the command's arguments, after the
    // command word has been removed.
    args = startup::SplitOptionValues(args, ValuedOptions());
    // "--help" anywhere among the command's arguments prints the usage instead of running the
    // command.
    if (args.contains(QLatin1String("--help"))) {
        std::fputs(kUsage, stdout);
        return cli::FinishOutput(QStringLiteral("zelt-order"), cli::kExitDone);
    }
    using Runner = int (*)(const QStringList&);
    Runner run = nullptr;
    if (command == QLatin1String("search"))
        run = cli::RunSearch;
    else if (command == QLatin1String("guide"))
        run = cli::RunGuide;
    else if (command == QLatin1String("detail"))
        run = cli::RunDetail;
    else if (command == QLatin1String("build"))
        run = cli::RunBuild;
    else if (command == QLatin1String("decode"))
        run = cli::RunDecode;
    else if (command == QLatin1String("explain"))
        run = cli::RunExplain;
    else if (command == QLatin1String("quote"))
        run = cli::RunQuote;
    if (!run && !version) {
        cli::PrintError(QStringLiteral("zelt-order: unknown command %1\n").arg(command) +
                        QString::fromLatin1(kUsage));
        return cli::kExitUsage;
    }
    // The default folder is chosen only after the command is known to be valid.
    if (!dataChosen)
        dataFolder = modsqg::ChooseDataFolder(QString());

    ui::ScriptedServices& services = cli::Services();
    // Message boxes of the scripted toolkit go to standard error as "title: prompt". An empty
    // title is replaced by the application title, and CRLF line breaks become single line breaks.
    ui::SetToolkit(&services);
    services.onMessageBox = [](const ui::ScriptedServices::MessageBoxCall& call) {
        const QString title =
            call.title.isEmpty() ? QString::fromLatin1(ui::kAppTitle) : call.title;
        QString prompt = call.prompt;
        prompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        cli::PrintError(title + QStringLiteral(": ") + prompt);
    };

    try {
        // The catalogue is opened before the version is printed, so --version with --data or
        // --test-data can name that catalogue's issue. An open failure is reported with its error
        // number.
        modsqg::OpenCatalogue(dataFolder);
    } catch (const catalogue::EngineError& e) {
        cli::PrintError(
            QStringLiteral("zelt-order: error %1: %2").arg(e.Number()).arg(e.Description()));
        return e.ExitStatus();
    }
    if (version)
        return cli::FinishOutput(QStringLiteral("zelt-order"), printVersion());
    int status = cli::kExitDone;
    try {
        // The checks after a normal return turn a catalogue failure, or a catalogue changed during
        // the run, into an EngineError. So a command that returned kExitDone can still end with a
        // catalogue error.
        status = run(args);
        cli::ThrowIfCatalogueFailed();
        modsqg::ThrowIfCatalogueChanged();
    } catch (const catalogue::EngineError& e) {
        // A file written over during the run fails in whatever way its torn pages do: name the
        // cause.
        const catalogue::EngineError error =
            modsqg::CatalogueChangedInPlace()
                ? catalogue::CatalogueReplacedError(modsqg::DatabasePath)
                : e;
        cli::PrintError(QStringLiteral("zelt-order: error %1: %2")
                            .arg(error.Number())
                            .arg(error.Description()));
        status = error.ExitStatus();
    } catch (const errors::Error& e) {
        // A usage error (UsageError), or an error no command words itself.
        cli::PrintError(QStringLiteral("zelt-order %1: %2").arg(command, e.Message()));
        // Each error carries its own exit status, which then passes through FinishOutput like the
        // command's own status.
        status = e.ExitStatus();
    }
    return cli::FinishOutput(QStringLiteral("zelt-order"), status);
}
