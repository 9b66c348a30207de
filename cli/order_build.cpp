// zelt-order build: the order wizard run headless from its first page.
#include "cli/OrderCli.h"

#include "wizard/DecodeReport.h"
#include "wizard/WizardDriver.h"

namespace cli {

namespace {

// "SWREC=VALUE" of --type-in and --detail.
std::pair<long, QString> RecordAndValue(const QString& text, const QString& option) {
    // The text is split at its first '=', so the value may itself hold '=': "120=a=b" gives record
    // text "120" and value "a=b". The record part goes to RecordNumber with the option's name
    // passed along.
    const auto eq = text.indexOf(u'=');
    if (eq < 0)
        throw UsageError{option + QStringLiteral(" takes SWREC=VALUE, not \"") + text + u'"'};
    return {RecordNumber(text.left(eq), option), text.mid(eq + 1)};
}

}  // namespace

// Parses the command's arguments into a part and wizard answers, checks the part against the
// catalogue, runs the wizard from its first page, and turns the outcome into output and an exit
// status. Faults are checked before composition, and composition before the warnings about kept
// details.
int RunBuild(const QStringList& args) {
    QString part;
    bool json = false;
    wizard::BuildAnswers answers;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Moves i past the value it returns, so the loop does not read that value again as an
        // option or a part. An option given as the last argument is a usage error.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw UsageError{arg + QStringLiteral(" needs a value")};
            return args[++i];
        };
        if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--choose")) {
            answers.choose.push_back(RecordNumber(value(), arg));
        } else if (arg == QLatin1String("--type-in")) {
            const auto [rec, number] = RecordAndValue(value(), arg);
            bool ok = false;
            // Spaces around the number are allowed. A fraction such as "3.5", or any text that is
            // not a whole number, is refused.
            const long n = number.trimmed().toLong(&ok);
            if (!ok)
                throw UsageError{
                    QStringLiteral("--type-in needs a whole number after \"=\", not \"") + number +
                    u'"'};
            // The answer is stored by record, so a repeated --type-in for the same record keeps
            // the value given last.
            answers.typeIn[rec] = n;
        } else if (arg == QLatin1String("--detail")) {
            const auto [rec, texts] = RecordAndValue(value(), arg);
            // "A|B" gives two texts. An empty value still gives one empty text, because
            // QString::split keeps empty parts by default. "A|B|C|D" gives four texts and is
            // refused.
            const QStringList fields = texts.split(u'|');
            if (fields.size() > 3)
                throw UsageError{QStringLiteral("--detail takes at most three texts")};
            answers.details[rec] = fields;
        } else if (arg.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("unknown option ") + arg};
        } else if (part.isNull()) {
            part = arg;
        } else {
            throw UsageError{QStringLiteral("one part number only, not also \"") + arg + u'"'};
        }
    }
    if (part.isEmpty())
        throw UsageError{QStringLiteral("a part number is needed")};

    // The part is looked up before the wizard runs, so an unknown part ends with kExitUnknownPart
    // and no pages are walked.
    if (!wizard::CataloguePart(part)) {
        PrintError(QStringLiteral("zelt-order build: ") + wizard::NoSuchPart(part));
        return kExitUnknownPart;
    }
    wizard::WizardOutcome outcome;
    try {
        outcome = wizard::RunBuild(part, answers);
    } catch (const wizard::UnknownPart& e) {
        // A catalogue failure is raised before the wizard's own error is worded, so it takes
        // precedence over the wizard error in each of these handlers.
        ThrowIfCatalogueFailed();
        PrintError(QStringLiteral("zelt-order build: ") + part + QStringLiteral(": ") +
                   e.Message());
        return e.ExitStatus();
    } catch (const wizard::UnknownChoice& e) {
        ThrowIfCatalogueFailed();
        PrintError(QStringLiteral("zelt-order build: no page of %1 showed record %2")
                       .arg(part)
                       .arg(e.swRec));
        return e.ExitStatus();
    }
    ThrowIfCatalogueFailed();
    // Clamped values are only reported on standard error. They do not stop the build or change its
    // exit status.
    for (const wizard::WizardOutcome::Clamped& clamped : outcome.clamped)
        PrintError(QStringLiteral("zelt-order build: ") + wizard::ClampedText(clamped));
    if (!outcome.faults.isEmpty()) {
        // A page or option skipped after an error: whatever was composed is not the order.
        if (json)
            PrintLine(wizard::FaultJson(outcome, std::nullopt));
        else
            PrintError(QStringLiteral("zelt-order build: ") + wizard::FaultMessage(outcome));
        return kExitCatalogue;
    }
    if (!outcome.composed) {
        const QString error =
            QStringLiteral("no order code was composed") +
            (outcome.status.isEmpty() ? QString() : QStringLiteral(" (") + outcome.status + u')');
        // With --json the answer is one object, also when nothing was composed.
        if (json) {
            PrintLine(wizard::ErrorJson(part, std::nullopt, error));
        } else {
            PrintError(QStringLiteral("zelt-order build: ") + part + QStringLiteral(": ") + error);
        }
        return kExitRefused;
    }
    // Calibration details nobody gave are not an error, but the order should not go out with
    // them unseen.
    QStringList kept = outcome.keptDetails;
    // The same record may be listed more than once in keptDetails, so duplicates are dropped and
    // each record is named once.
    kept.removeDuplicates();
    if (!kept.isEmpty()) {
        PrintError(QStringLiteral("zelt-order build: calibration details left at their initial "
                                  "texts (give them with --detail SWREC=A|B|C): ") +
                   kept.join(QStringLiteral(", ")));
    }
    if (!outcome.unfilled.empty())
        PrintError(QStringLiteral("zelt-order build: ") + UnfilledText(outcome));
    // Every warning above went to standard error, so standard output holds only the result: the
    // JSON object or the clipboard lines.
    if (json) {
        PrintLine(wizard::ToJson(outcome));
    } else {
        for (const QString& line : outcome.lines)
            PrintLine(line);
    }
    return kExitDone;
}

}  // namespace cli
