// zelt-order quote: a saved quote re-checked and printed, or a quote made from a list of codes.
#include "cli/OrderCli.h"

#include "quote/Company.h"
#include "quote/QuoteCatalogue.h"
#include "quote/QuoteCsv.h"
#include "quote/QuoteFile.h"
#include "quote/pdf/QuotePages.h"

#include "files/SafeFile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace cli {

namespace {

// Text is the default. --json, --csv and --pdf each choose one of the others.
enum class Output { Text, Json, Csv, Pdf };

// Prints a text that may hold line breaks (a note, a description) after its first line's
// beginning: the lines after the first are indented, so that no text can pass for a line of its
// own (a note "...\nTotal $0.00").
void PrintIndented(const QString& first, const QString& text) {
    // Built once. It splits at CRLF, a lone CR or a lone LF, so "a\r\nb" prints "a" and then an
    // indented "b". An empty text still prints the first part on its own.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);
    PrintLine(first + lines.first());
    for (qsizetype i = 1; i < lines.size(); ++i)
        PrintLine(QStringLiteral("    ") + lines[i]);
}

// Prints the header fields that have a value, one tab-separated row for each quote line followed
// by its options and notes, and then the total. A date that is not valid counts as empty and is
// left out.
void PrintText(const quote::Quote& quote) {
    auto header = [](const char* label, const QString& value) {
        if (!value.isEmpty())
            PrintIndented(QLatin1String(label) + QStringLiteral(": "), value);
    };
    header("Customer", quote.customer);
    header("Reference", quote.reference);
    header("Date", quote.date.isValid() ? quote.date.toString(Qt::ISODate) : QString());
    header("Valid until",
           quote.validUntil.isValid() ? quote.validUntil.toString(Qt::ISODate) : QString());
    header("Catalogue", quote.catalogue);
    int number = 0;
    for (const quote::QuoteLine& line : quote.lines) {
        // The row numbers count from 1 and are followed by the order code, quantity, unit price,
        // line total and description. A description with line breaks continues on indented lines.
        PrintIndented(QString(), QStringList{QString::number(++number), line.orderCode,
                                             QString::number(line.quantity), line.unitPrice.Text(),
                                             line.LineTotal().Text(), line.description}
                                     .join(u'\t'));
        for (const QString& option : line.options)
            PrintIndented(QStringLiteral("    "), option);
        for (const QString& note : line.notes)
            PrintIndented(QStringLiteral("    NOTE: "), note);
        if (!line.note.isEmpty())
            PrintIndented(QStringLiteral("    "), line.note);
    }
    PrintLine(QStringLiteral("Total\t") + quote.Total().Text());
}

// Prints or writes the quote as asked; the exit status when it could not be done.
std::optional<int> Emit(const quote::Quote& quote, Output output, const QString& pdfPath) {
    try {
        // Text, JSON and CSV go to standard output. PDF is written to pdfPath, with the company
        // settings.
        switch (output) {
            case Output::Text:
                PrintText(quote);
                break;
            case Output::Json:
                PrintBytes(quote::ToJson(quote::QuoteDocument{quote, QString(), false}, false));
                break;
            case Output::Csv:
                PrintBytes(quote::ToCsv(quote));
                break;
            case Output::Pdf:
                quote::WritePdf(pdfPath, quote, quote::CompanySettings());
                break;
        }
    } catch (const quote::QuoteFileError& e) {
        PrintError(QStringLiteral("zelt-order quote: ") + e.Message());
        return e.ExitStatus();  // not written: kExitOutput
    } catch (const quote::MoneyOverflow& e) {
        PrintError(QStringLiteral("zelt-order quote: ") + e.Message());
        return e.ExitStatus();
    }
    FlushOutput();
    return std::nullopt;
}

// The list of codes, read whole; a list that cannot be opened is a usage error, one that fails
// while it is read ends the command (exit 3): what was read is no whole list.
std::optional<QByteArray> ReadCodes(const QString& path) {
    // The whole input is read at once: the file, or standard input for "-".
    const files::Input input = files::ReadInput(path);
    const QString name = path == QLatin1String("-") ? QStringLiteral("standard input") : path;
    // A file that cannot be opened, or is too large, is refused as usage. A read error partway
    // through ends the command with nothing made.
    switch (input.status) {
        case files::Input::Status::Read:
            return input.bytes;
        case files::Input::Status::CannotOpen:
        case files::Input::Status::TooLarge:
            throw UsageError{QStringLiteral("cannot read %1: %2").arg(name, input.error)};
        case files::Input::Status::ReadError:
            break;
    }
    PrintError(QStringLiteral("zelt-order quote: cannot read %1: %2; nothing is made of it")
                   .arg(name, input.error));
    return std::nullopt;
}

// Refuses, before any work, an output file that would destroy something: a symbolic link (-o
// only; its target is not what the user named), one of the command's inputs (under any name),
// anything but a regular file, and (-o) an existing file that is not a quote unless --force.
void CheckOutput(const QString& path, const QString& option, const QStringList& inputs,
                 bool force) {
    // Called before any input is read, so that a refused output leaves nothing half done.
    const QFileInfo info(path);
    const bool quoteFile = option == QLatin1String("-o");
    if (quoteFile && info.isSymLink()) {
        throw UsageError{
            QStringLiteral("-o %1 is a symbolic link; name the file itself").arg(path)};
    }
    for (const QString& input : inputs) {
        // An empty entry is skipped: for example the -o path, when -o was not given.
        if (input.isEmpty())
            continue;
        // "-" stands for standard input and is compared with IsStandardInput. Otherwise SameFile,
        // or equal absolute paths, makes the two the same, so two spellings of one path are caught
        // even when SameFile does not match them.
        const bool same = input == QLatin1String("-")
                              ? files::IsStandardInput(path)
                              : files::SameFile(input, path) ||
                                    QFileInfo(input).absoluteFilePath() == info.absoluteFilePath();
        if (same) {
            throw UsageError{QStringLiteral("%1 %2 is a file the command reads or writes; give "
                                            "another")
                                 .arg(option, path)};
        }
    }
    // An output file that does not exist yet is always accepted.
    if (!info.exists())
        return;
    if (!info.isFile())
        throw UsageError{QStringLiteral("%1 %2 is not a regular file").arg(option, path)};
    // --pdf replaces any existing regular file. -o replaces an empty file, any file with --force,
    // and otherwise only a file that reads as a quote.
    if (!quoteFile || force || info.size() == 0)
        return;
    const files::Input existing = files::ReadInput(info.absoluteFilePath());
    // A file that cannot be read is treated as not a quote, so it is kept unless --force is given.
    if (existing.status != files::Input::Status::Read || !quote::LooksLikeQuote(existing.bytes)) {
        throw UsageError{
            QStringLiteral("-o %1 exists and is not a quote; give --force to replace it")
                .arg(path)};
    }
}

// Reads the list of codes, has it turned into a quote, and reports each line's problems and notes
// on standard error. It saves the quote with -o, then prints or writes it.
int QuoteFromCodes(const QString& path, Output output, const QString& pdfPath,
                   const QString& savePath) {
    const std::optional<QByteArray> bytes = ReadCodes(path);
    // A read failure has already been reported by ReadCodes, so only the exit status remains.
    if (!bytes)
        return kExitCatalogue;
    const quote::FromCodesResult result = quote::FromCodes(QString::fromUtf8(*bytes));
    for (const quote::CodeProblem& problem : result.problems) {
        PrintError(QStringLiteral("zelt-order quote: line %1: %2: %3")
                       .arg(problem.lineNumber)
                       .arg(problem.text, problem.message));
    }
    // lineNumbers runs parallel to the quote's lines, so each note is reported against the input
    // line it came from.
    for (size_t i = 0; i < result.quote.lines.size(); ++i) {
        const quote::QuoteLine& line = result.quote.lines[i];
        if (line.notes.isEmpty())
            continue;
        PrintError(QStringLiteral("zelt-order quote: line %1: read as %2")
                       .arg(result.lineNumbers[i])
                       .arg(line.orderCode));
        for (const QString& note : line.notes)
            PrintError(QStringLiteral("    ") + note);
    }
    // The quote file is saved before any output, so a failed save means nothing is printed or
    // written as PDF.
    if (!savePath.isEmpty()) {
        try {
            quote::SaveFile(savePath, quote::QuoteDocument{result.quote, QString(), false});
        } catch (const quote::QuoteFileError& e) {
            PrintError(QStringLiteral("zelt-order quote: ") + e.Message());
            return e.ExitStatus();  // not saved: kExitOutput
        }
    }
    if (const auto failed = Emit(result.quote, output, pdfPath))
        return *failed;
    // The quote is still produced, but any problem or rewritten code makes the exit status
    // kExitRefused.
    return result.problems.empty() && !result.rewritten ? kExitDone : kExitRefused;
}

// Loads a saved quote and rechecks it against the catalogue. The findings go to standard error
// before the quote is emitted, and any finding makes the exit status kExitRefused.
int QuoteFromFile(const QString& path, Output output, const QString& pdfPath) {
    quote::QuoteDocument document;
    try {
        document = quote::LoadFile(path);
    } catch (const quote::QuoteFileError& e) {
        PrintError(QStringLiteral("zelt-order quote: ") + e.Message());
        return e.ExitStatus();  // no quote file: kExitUsage
    }
    const quote::RecheckResult check = quote::Recheck(document.quote);
    for (const QString& text : check.Texts())
        PrintError(text);
    if (const auto failed = Emit(document.quote, output, pdfPath))
        return *failed;
    return check.Any() ? kExitRefused : kExitDone;
}

}  // namespace

// Parses the output format, the paths and --force, checks that the combination is allowed and that
// any output file may be replaced, and then makes the quote from codes or from a saved file.
int RunQuote(const QStringList& args) {
    // Deciphering shows its comparison box for every rewritten code; the quote reports the
    // rewrites itself, line by line.
    auto& services = Services();
    // The handler main installed is kept and still called for every other box. It may be empty,
    // which is why print is tested before the call.
    const auto print = services.onMessageBox;
    services.onMessageBox = [print](const ui::ScriptedServices::MessageBoxCall& call) {
        if (print && call.purpose != ui::Purpose::CodeComparison)
            print(call);
    };
    Output output = Output::Text;
    QString pdfPath;
    QString codesPath;
    QString savePath;
    QString file;
    bool force = false;
    // Repeating the same format is allowed. A second, different format is refused, whichever of
    // the two comes first.
    auto setOutput = [&output](Output wanted, const QString& arg) {
        if (output != Output::Text && output != wanted)
            throw UsageError{QStringLiteral("one of --json, --csv and --pdf only, not also ") +
                             arg};
        output = wanted;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw UsageError{arg + QStringLiteral(" needs a value")};
            return args[++i];
        };
        if (arg == QLatin1String("--json")) {
            setOutput(Output::Json, arg);
        } else if (arg == QLatin1String("--csv")) {
            setOutput(Output::Csv, arg);
        } else if (arg == QLatin1String("--pdf")) {
            setOutput(Output::Pdf, arg);
            pdfPath = value();
        } else if (arg == QLatin1String("--from-codes")) {
            codesPath = value();
        } else if (arg == QLatin1String("-o")) {
            savePath = value();
        } else if (arg == QLatin1String("--force")) {
            force = true;
        } else if (arg.startsWith(QLatin1String("--")) ||
                   (arg.startsWith(u'-') && arg != QLatin1String("-"))) {
            throw UsageError{QStringLiteral("unknown option ") + arg};
        } else if (file.isNull()) {
            file = arg;
        } else {
            throw UsageError{QStringLiteral("one quote file only, not also \"") + arg + u'"'};
        }
    }
    if (force && savePath.isEmpty())
        throw UsageError{QStringLiteral("--force goes with -o")};
    if (!codesPath.isEmpty()) {
        if (!file.isNull())
            throw UsageError{
                QStringLiteral("--from-codes takes its own file; no quote file besides")};
        // The -o file is checked against the codes file, and the PDF against both the codes file
        // and the -o file, so the two outputs cannot be one file either.
        if (!savePath.isEmpty())
            CheckOutput(savePath, QStringLiteral("-o"), {codesPath}, force);
        if (!pdfPath.isEmpty())
            CheckOutput(pdfPath, QStringLiteral("--pdf"), {codesPath, savePath}, force);
        return QuoteFromCodes(codesPath, output, pdfPath, savePath);
    }
    if (file.isEmpty()) {
        throw UsageError{QStringLiteral(
            "expected FILE.zeltquote [--json | --csv | --pdf OUT.pdf], or --from-codes FILE")};
    }
    // A saved quote is only printed or written as JSON, CSV or PDF, never saved again.
    if (!savePath.isEmpty())
        throw UsageError{QStringLiteral("-o goes with --from-codes")};
    // Only the PDF needs checking here. --force without -o was already refused above.
    if (!pdfPath.isEmpty())
        CheckOutput(pdfPath, QStringLiteral("--pdf"), {file}, force);
    return QuoteFromFile(file, output, pdfPath);
}

}  // namespace cli
