// The desktop price list: start-up, then the finder window until it is closed.

#include "catalogue/EngineError.h"
#include "dialogs/qt/DialogViews.h"
#include "startup/modsqg.h"
#include "ui/Controls.h"
#include "ui/qt/QtServices.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <QWidget>

#include <cstdio>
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

// The data folder: a folder given as the first argument; else "TestData" for the sample, the
// setting, or the usual place (see ChooseDataFolder).
QString DataFolderFor(const QStringList& arguments, const QString& commandLine) {
    if (!arguments.isEmpty() && arguments.first() != QLatin1String("TestData"))
        return arguments.first();
    return modsqg::ChooseDataFolder(commandLine);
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
    if (!HaveDisplay()) {
        std::fprintf(stderr,
                     "zelt-pricelist: no display (DISPLAY is not set); start it under a desktop "
                     "session or xvfb-run, or set QT_QPA_PLATFORM.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ui::kAppTitle));
    ui::QtServices services;
    ui::SetToolkit(&services);
    dialogs::RegisterDialogViews();
    wizard::RegisterWizardView();

    // The command line as one text: the arguments after the program, joined by single blanks.
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    const QString commandLine = arguments.join(u' ');

    const QString folder = DataFolderFor(arguments, commandLine);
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
                           [&quotes] { quotes->Recheck(); }});
    wizard::SetAddToQuote([&quotes](const wizard::PartWiz& wiz) { quotes->AddFromWizard(wiz); });
    quotes->OfferRecovery();

    const int status = QApplication::exec();
    wizard::SetAddToQuote(nullptr);
    finder::SetQuoteHooks({});
    quotes.reset();
    finder.reset();
    ui::SetToolkit(nullptr);
    return status;
}
