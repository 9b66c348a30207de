#pragma once

#include "cli/StandardOutput.h"
#include "ui/ScriptedServices.h"

#include <QString>
#include <QStringList>

#include <memory>

class QCoreApplication;

namespace wizard {
struct WizardOutcome;
}

// Shared by the zelt-order commands. Exit status of every command.
namespace cli {

using errors::kExitCatalogue;  // catalogue or log-on error
using errors::kExitDone;
using errors::kExitRefused;  // refused, not composed, codes differ
using errors::kExitUnknownPart;
using errors::kExitUsage;  // bad command line, unknown --choose record
// kExitOutput (5, StandardOutput.h): the output (standard output, a PDF, a quote file) not written

// Thrown by a command for a usage error; main prints the message after the command's name and
// ends with exit 2 (as it does for every error that comes to it).
struct UsageError : errors::Error {
    explicit UsageError(const QString& message)
        : errors::Error(message, errors::kExitUsage, errors::kHttpBadRequest) {}
};

// Services of a command run: message boxes are printed on standard error as their title and
// text and answered OK (Yes for yes/no, Cancel for retry/cancel); option dialogs are answered
// with the skip choice; other modal forms are closed.
ui::ScriptedServices& Services();

// Ends the command with the engine's last error (main prints it, exit 3) when a query failed in
// the engine since failuresBefore (Database::FailureCount): the logic below a command goes on
// as the window does, after a message box or with an empty list, but damage is never a result.
int CatalogueFailures();
void ThrowIfCatalogueFailed(int failuresBefore = 0);

// A record number (SWRec) given on the command line (--choose, and the SWREC of --type-in and
// --detail): a whole number from 1 up, as the wizard's records are numbered (0 is the wizard's
// "no answer"). Throws UsageError naming the option.
long RecordNumber(const QString& text, const QString& option);

// The positions a composed code left "x", in words (build says it on standard error).
QString UnfilledText(const wizard::WizardOutcome& outcome);

// Commands; args are the words after the command name. The catalogue is already open.
int RunSearch(const QStringList& args);
int RunGuide(const QStringList& args);
int RunDetail(const QStringList& args);
int RunBuild(const QStringList& args);
int RunDecode(const QStringList& args);
int RunExplain(const QStringList& args);
int RunQuote(const QStringList& args);

// The application object for the command line: a PDF is drawn with fonts, which need the
// window system's layer (run without a screen); everything else needs only the core.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv);

}  // namespace cli
