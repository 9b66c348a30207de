// The desktop price list: start-up, then the finder window until it is closed.

#include "catalogue/EngineError.h"
#include "dialogs/qt/DialogViews.h"
#include "startup/CommandLine.h"
#include "startup/modsqg.h"
#include "ui/Controls.h"
#include "ui/qt/QtServices.h"
#include "ui/qt/Translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLocale>
#include <QShortcut>
#include <QStringList>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "finder/qt/QsgView.h"
#include "finder/qt/QsgWindow.h"
#include "quote/qt/QuoteWindow.h"
#include "wizard/qt/PartWizView.h"

namespace {

bool HaveDisplay() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

const char* const kUsage =
    "Usage: zelt-pricelist [--data DIR | --test-data | FOLDER | TestData]\n"
    "       zelt-pricelist [--data DIR | --test-data | FOLDER | TestData] --version\n"
    "       zelt-pricelist -h | --help\n"
    "\n"
    "Opens the price list on the catalogue of a data folder: DIR (also --data=DIR) or FOLDER,\n"
    "the sample catalogue with --test-data or TestData, else ZELT_DATA_FOLDER, else the setting\n"
    "[data] folder=, else /opt/zelt/qsg. The workgroup account comes from ZELT_WORKGROUP_USER\n"
    "and ZELT_WORKGROUP_PASSWORD, else from [workgroup] user= and password= in the first\n"
    "settings file that sets them: ~/.config/ZELT/zelt.ini, /etc/zelt/zelt.ini, zelt.ini beside\n"
    "the program. --version prints the program's version, and with a data folder given the\n"
    "issue of that catalogue; it opens no window. Qt's own options (-platform NAME, ...) are\n"
    "taken as well.\n"
    "\n"
    "Exit status: 0 closed, 1 start-up failed (the reason on standard error) or no display,\n"
    "2 usage.\n";

// The data folder the command line chooses: --data DIR or --test-data; else a folder given as
// the first word; else "TestData" for the sample, the setting, or the usual place (see
// ChooseDataFolder), where the words are taken as one text.
struct Choice {
    QString folder;
    bool given = false;  // on the command line, not by the settings
    QString error;       // a usage error
};
Choice ChooseFolder(const QStringList& arguments) {
    Choice choice;
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--version")) {
            continue;
        } else if (argument == QLatin1String("--test-data")) {
            choice.folder = modsqg::ChooseDataFolder(QStringLiteral("TestData"));
            choice.given = true;
        } else if (argument == QLatin1String("--data") ||
                   argument.startsWith(QLatin1String("--data="))) {
            QString folder = argument.mid(7);
            if (argument == QLatin1String("--data") && i + 1 < arguments.size())
                folder = arguments.at(++i);
            if (folder.isEmpty()) {
                choice.error = QStringLiteral("--data needs a folder (--data DIR)");
                return choice;
            }
            choice.folder = folder;
            choice.given = true;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            choice.error = QStringLiteral("unknown option %1").arg(argument);
            return choice;
        } else {
            words << argument;
        }
    }
    if (choice.given)
        return choice;
    choice.given = !words.isEmpty();
    if (!words.isEmpty() && words.first() != QLatin1String("TestData"))
        choice.folder = words.first();
    else
        choice.folder = modsqg::ChooseDataFolder(words.join(u' '));
    return choice;
}

// --version: the program's version, and the issue of a catalogue chosen on the command line.
int PrintVersion(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const Choice choice = ChooseFolder(arguments);
    if (!choice.error.isEmpty()) {
        std::fprintf(stderr, "zelt-pricelist: %s\n%s", qPrintable(choice.error), kUsage);
        return 2;
    }
    if (choice.given) {
        try {
            modsqg::OpenCatalogue(choice.folder);
        } catch (const catalogue::EngineError& error) {
            std::fprintf(stderr, "zelt-pricelist: error %d: %s\n", error.Number(),
                         error.Description().toLocal8Bit().constData());
            return 1;
        }
    }
    std::fputs(startup::VersionText(QStringLiteral("zelt-pricelist")).toLocal8Bit().constData(),
               stdout);
    return 0;
}

// Start-up: choose the folder, log on, open the catalogue, show the finder. Any failure is the
// engine's error and ends the program before a window shows.
std::unique_ptr<QWidget> Main(const QString& folder) {
    modsqg::OpenCatalogue(folder);
    std::unique_ptr<QWidget> finder(CreateQsgWindow());
    finder->show();
    return finder;
}

// The run-time error box that ends a failed start-up, also written to standard error so that a
// start without anyone watching the screen leaves a trace. Its last line names the folder looked
// in and how to choose another, whatever file the engine's text speaks of.
int StartupFailed(int number, const QString& description, const QString& folder) {
    const QString text = QStringLiteral(
                             "Run-time error '%1':\n\n%2\n\nData folder looked in: %3 (set "
                             "ZELT_DATA_FOLDER or give the folder as the first argument to choose "
                             "another, or start with TestData for the sample catalogue)")
                             .arg(number)
                             .arg(description, QDir::toNativeSeparators(folder));
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    // A box on a screen that nobody sees would wait for ever.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        ui::Toolkit().MsgBox(text, ui::vbCritical, QString());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Help and the version need no display and open no window.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0)
            return PrintVersion(argc, argv);
    }
    if (!HaveDisplay()) {
        std::fprintf(stderr,
                     "zelt-pricelist: no display (DISPLAY is not set); start it under a desktop "
                     "session or xvfb-run, or set QT_QPA_PLATFORM.\n");
        return 1;
    }
    QApplication app(argc, argv);
    // Qt's own texts (standard buttons, the file and print dialogs) in the desktop's language.
    const std::unique_ptr<QTranslator> qtTexts = ui::InstallQtTranslations(QLocale());
    QApplication::setApplicationName(QString::fromLatin1(ui::kAppTitle));
    // The desktop entry this program belongs to, so the desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZELT_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral(ZELT_APP_ID), QIcon(QStringLiteral(":/icons/" ZELT_APP_ID ".png"))));
    ui::QtServices services;
    ui::SetToolkit(&services);
    dialogs::RegisterDialogViews();
    wizard::RegisterWizardView();

    // The arguments after the program, without the options Qt took for itself.
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    const Choice choice = ChooseFolder(arguments);
    if (!choice.error.isEmpty()) {
        std::fprintf(stderr, "zelt-pricelist: %s\n%s", qPrintable(choice.error), kUsage);
        return 2;
    }
    const QString& folder = choice.folder;
    std::unique_ptr<QWidget> finder;
    try {
        finder = Main(folder);
    } catch (const catalogue::EngineError& error) {
        return StartupFailed(error.Number(), error.Description(), folder);
    } catch (const std::exception& error) {
        return StartupFailed(5, QString::fromLocal8Bit(error.what()), folder);
    }
    // The quote window beside the finder: it never keeps the program open on its own.
    auto quotes = std::make_unique<quote::QuoteWindow>();
    quotes->setAttribute(Qt::WA_QuitOnClose, false);
    finder::SetQuoteHooks({[&quotes](const QString& part) { quotes->AddPart(part); },
                           [&quotes] {
                               quotes->show();
                               quotes->raise();
                               quotes->activateWindow();
                           },
                           [&quotes] { quotes->Recheck(); },
                           [&quotes] { return quotes->ConfirmClose(); }});
    wizard::SetAddToQuote([&quotes](const wizard::PartWiz& wiz) { quotes->AddFromWizard(wiz); });
    // F1 in the quote window opens the user guide at its section on quotes.
    if (auto* view = dynamic_cast<finder::QsgView*>(finder.get())) {
        auto* guideKey = new QShortcut(QKeySequence(Qt::Key_F1), quotes.get());
        QObject::connect(guideKey, &QShortcut::activated, view,
                         [view] { view->ShowUserGuide(QStringLiteral("quotes")); });
    }
    quotes->OfferRecovery();

    const int status = QApplication::exec();
    wizard::SetAddToQuote(nullptr);
    finder::SetQuoteHooks({});
    quotes.reset();
    finder.reset();
    ui::SetToolkit(nullptr);
    return status;
}
