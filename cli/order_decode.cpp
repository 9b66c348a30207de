// zelt-order decode: deciphers entered order code suffixes through the headless wizard.
#include "cli/OrderCli.h"

#include "analysis/CodeExplanation.h"
#include "catalogue/EngineError.h"
#include "wizard/DecodeReport.h"
#include "wizard/WizardDriver.h"

#include "files/LineReader.h"
#include "files/SafeFile.h"

#include <QFile>

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace cli {

namespace {

// Decodes each line of a file, or of standard input when the path is "-". It prints one result per
// line and returns kExitCatalogue on a read failure or any catalogue error, kExitRefused when any
// decoded line differed, and kExitDone otherwise, including when the input holds no lines.
int DecodeBatch(const QString& path) {
    const bool stream = path == QLatin1String("-");
    const QString name = stream ? QStringLiteral("standard input") : path;
    // By descriptor: the buffered stream's line reading stops at a NUL byte.
    QString why;
    const int fd = files::OpenInput(path, why);
    if (fd < 0)
        throw UsageError{QStringLiteral("cannot read %1: %2").arg(path, why)};
    const files::InputDescriptor closer(fd);
    files::LineReader reader(fd);
    bool allIdentical = true;
    bool catalogueError = false;
    long lineNumber = 0;
    QByteArray bytes;
    for (;;) {
        // End and Error both end the loop. A read error is told apart afterwards by a non-empty
        // ErrorString.
        const files::LineReader::Result read = reader.Next(bytes);
        if (read == files::LineReader::Result::End || read == files::LineReader::Result::Error)
            break;
        // Blank lines and too-long lines are counted as well, so each line number matches the
        // line's place in the input.
        ++lineNumber;
        wizard::BatchResult result;
        if (read == files::LineReader::Result::TooLong) {
            // Kept to a line's limit, so that memory stays flat however long a line is.
            result.text =
                wizard::BatchErrorJson(lineNumber, {}, {}, files::LineReader::TooLongText());
        } else {
            // A line of only white space is skipped. A line that holds a NUL byte is still
            // decoded, so it gets an answer of its own instead of vanishing.
            if (QString::fromUtf8(bytes).trimmed().isEmpty() && !bytes.contains('\0'))
                continue;
            result = wizard::DecodeBatchLine(lineNumber, bytes);
        }
        PrintLine(result.text);
        // Both flags only ever move one way: a single line that is not identical makes the run
        // refused, and a single catalogue error makes it kExitCatalogue.
        allIdentical = allIdentical && result.identical;
        catalogueError = catalogueError || result.catalogueError;
        // Each line's message boxes were printed when shown: the run keeps no record of them,
        // so that memory stays flat however long the input.
        Services().messageBoxes.clear();
        Services().modalShown.clear();
        // Nothing more is decoded once the answers can no longer be written.
        if (!FlushOutput())
            return kExitOutput;
    }
    // A failed read is no end of the input: the lines after it were never decoded.
    if (!reader.ErrorString().isEmpty()) {
        PrintError(QStringLiteral("zelt-order decode: cannot read %1 after line %2: %3")
                       .arg(name)
                       .arg(lineNumber)
                       .arg(reader.ErrorString()));
        return kExitCatalogue;
    }
    // The order of these checks sets the precedence: a read failure first, then a catalogue error,
    // then differing codes.
    if (catalogueError)
        return kExitCatalogue;
    return allIdentical ? kExitDone : kExitRefused;
}

// Checks, in this order, the part's form, its presence in the catalogue and the suffix's form,
// then deciphers. It prints the rebuilt lines or one JSON object and returns kExitDone only when
// the entered and rebuilt codes are the same.
int DecodeOne(const QString& part, const QString& suffix, const std::vector<long>& choose,
              bool json) {
    // A malformed part is reported before the catalogue is searched for it.
    if (const auto problem = wizard::PartProblem(part)) {
        PrintError(QStringLiteral("zelt-order decode: ") + *problem);
        return kExitUnknownPart;
    }
    if (!wizard::CataloguePart(part)) {
        ThrowIfCatalogueFailed();
        PrintError(QStringLiteral("zelt-order decode: ") + wizard::NoSuchPart(part));
        return kExitUnknownPart;
    }
    // Refused before or while deciphering: with --json the answer is still one object.
    auto refuse = [&](const QString& error) {
        // In the JSON answer the suffix is given in upper case, whatever case was typed.
        if (json)
            PrintLine(wizard::ErrorJson(part, suffix.toUpper(), error));
        else
            PrintError(QStringLiteral("zelt-order decode: ") + error);
        return kExitRefused;
    };
    if (const auto problem = wizard::SuffixProblem(suffix))
        return refuse(*problem);
    wizard::DecodeOutcome outcome;
    analysis::ProductRecords records;
    try {
        // Product records are gathered only for --json, where the explanation needs them.
        // Otherwise a null pointer is passed.
        outcome = wizard::RunDecode(part, suffix, choose, json ? &records : nullptr);
    } catch (const wizard::UnknownPart& e) {
        ThrowIfCatalogueFailed();
        PrintError(QStringLiteral("zelt-order decode: ") + part + QStringLiteral(": ") +
                   e.Message());
        return e.ExitStatus();
    } catch (const wizard::BadSuffix& e) {
        ThrowIfCatalogueFailed();
        return refuse(e.Message());
    } catch (const wizard::UnknownChoice& e) {
        ThrowIfCatalogueFailed();
        // An unknown record here can only have come from --choose, so it becomes a usage error
        // that names that option.
        throw UsageError{e.Message() + QStringLiteral(" (--choose)")};
    }
    ThrowIfCatalogueFailed();
    // When the rebuilt order has faults, its lines are not printed: the command ends with
    // kExitCatalogue instead.
    if (!outcome.rebuilt.faults.isEmpty()) {
        if (json)
            PrintLine(wizard::FaultJson(outcome.rebuilt, outcome.entered));
        else
            PrintError(QStringLiteral("zelt-order decode: ") +
                       wizard::FaultMessage(outcome.rebuilt));
        return kExitCatalogue;
    }
    if (json) {
        const analysis::Explanation explanation = analysis::Explain(records, outcome.entered);
        PrintLine(wizard::DecodeJson(outcome, std::nullopt, &explanation));
    } else {
        for (const QString& line : outcome.rebuilt.lines)
            PrintLine(line);
        if (outcome.message) {
            QString text = wizard::MessageText(*outcome.message);
            // One trailing line break is dropped from the comparison message before it is printed
            // as a line.
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            PrintLine(text);
        }
    }
    // This is only a warning. The exit status still comes from whether the codes are the same.
    if (!outcome.rebuilt.composed) {
        PrintError(
            QStringLiteral("zelt-order decode: the wizard stopped before it composed an "
                           "order code; a page waits for a choice (--choose SWREC)"));
    }
    return outcome.same ? kExitDone : kExitRefused;
}

}  // namespace

// Collects words, --choose records and at most one --batch path. It then runs either a batch
// decode or a single decode of PART SUFFIX.
int RunDecode(const QStringList& args) {
    std::vector<long> choose;
    QStringList words;
    std::optional<QString> batch;
    bool json = false;
    bool optionsEnded = false;  // after "--" a suffix may begin with a sign
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Once "--" is seen, every later argument is a word, even "--json", so a suffix such as
        // "-5A" can be given.
        if (optionsEnded) {
            words << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--choose") || arg == QLatin1String("--batch")) {
            if (i + 1 >= args.size())
                throw UsageError{arg + QStringLiteral(" needs a value")};
            // The next argument is always taken as the value, even when it begins with "--".
            const QString value = args[++i];
            if (arg == QLatin1String("--choose")) {
                choose.push_back(RecordNumber(value, arg));
            } else {
                // A repeated --batch keeps the path given last.
                batch = value;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("unknown option ") + arg};
        } else {
            words << arg;
        }
    }
    if (batch) {
        // --json may be given with --batch. It is not passed on, because each batch answer is
        // already one JSON object per line.
        if (!words.isEmpty() || !choose.empty()) {
            throw UsageError{QStringLiteral("--batch takes a file (or -) and nothing else")};
        }
        return DecodeBatch(*batch);
    }
    if (words.size() != 2) {
        throw UsageError{QStringLiteral("expected PART SUFFIX [--choose SWREC]... [--json]")};
    }
    return DecodeOne(words[0], words[1], choose, json);
}

}  // namespace cli
