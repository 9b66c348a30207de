// zelt-order quote: a saved quote re-checked and printed, or a quote made from a list of codes.
#include "cli/OrderCli.h"

#include "quote/Company.h"
#include "quote/QuoteCatalogue.h"
#include "quote/QuoteCsv.h"
#include "quote/QuoteFile.h"
#include "quote/pdf/QuotePages.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace cli {

namespace {

enum class Output { Text, Json, Csv, Pdf };

void WriteOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void PrintText(const quote::Quote& quote) {
    auto header = [](const char* label, const QString& value) {
        if (!value.isEmpty())
            PrintLine(QLatin1String(label) + QStringLiteral(": ") + value);
    };
    header("Customer", quote.customer);
    header("Reference", quote.reference);
    header("Date", quote.date.isValid() ? quote.date.toString(Qt::ISODate) : QString());
    header("Valid until",
           quote.validUntil.isValid() ? quote.validUntil.toString(Qt::ISODate) : QString());
    header("Catalogue", quote.catalogue);
    int number = 0;
    for (const quote::QuoteLine& line : quote.lines) {
        PrintLine(QStringList{QString::number(++number), line.orderCode,
                              QString::number(line.quantity), line.unitPrice.Text(),
                              line.LineTotal().Text(), line.description}
                      .join(u'\t'));
        for (const QString& option : line.options)
            PrintLine(QStringLiteral("    ") + option);
        for (const QString& note : line.notes)
            PrintLine(QStringLiteral("    NOTE: ") + note);
        if (!line.note.isEmpty())
            PrintLine(QStringLiteral("    ") + line.note);
    }
    PrintLine(QStringLiteral("Total\t") + quote.Total().Text());
}

// Prints or writes the quote as asked; false when the output could not be written.
bool Emit(const quote::Quote& quote, Output output, const QString& pdfPath) {
    try {
        switch (output) {
            case Output::Text:
                PrintText(quote);
                break;
            case Output::Json:
                WriteOut(quote::ToJson(quote::QuoteDocument{quote, QString(), false}, false));
                break;
            case Output::Csv:
                WriteOut(quote::ToCsv(quote));
                break;
            case Output::Pdf:
                quote::WritePdf(pdfPath, quote, quote::CompanySettings());
                break;
        }
    } catch (const quote::QuoteFileError& e) {
        PrintError(QStringLiteral("zelt-order quote: ") + e.message);
        return false;
    } catch (const quote::MoneyOverflow& e) {
        PrintError(QStringLiteral("zelt-order quote: ") + e.message);
        return false;
    }
    std::fflush(stdout);
    return true;
}

QByteArray ReadInput(const QString& path) {
    QFile file;
    bool opened = false;
    if (path == QLatin1String("-")) {
        opened = file.open(fileno(stdin), QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throw UsageError{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    return file.readAll();
}

int QuoteFromCodes(const QString& path, Output output, const QString& pdfPath,
                   const QString& savePath) {
    const QByteArray bytes = ReadInput(path);
    const quote::FromCodesResult result = quote::FromCodes(QString::fromUtf8(bytes));
    for (const quote::CodeProblem& problem : result.problems) {
        PrintError(QStringLiteral("zelt-order quote: line %1: %2: %3")
                       .arg(problem.lineNumber)
                       .arg(problem.text, problem.message));
    }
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
    if (!savePath.isEmpty()) {
        try {
            quote::SaveFile(savePath, quote::QuoteDocument{result.quote, QString(), false});
        } catch (const quote::QuoteFileError& e) {
            PrintError(QStringLiteral("zelt-order quote: ") + e.message);
            return kExitRefused;
        }
    }
    if (!Emit(result.quote, output, pdfPath))
        return kExitRefused;
    return result.problems.empty() && !result.rewritten ? kExitDone : kExitRefused;
}

int QuoteFromFile(const QString& path, Output output, const QString& pdfPath) {
    quote::QuoteDocument document;
    try {
        document = quote::LoadFile(path);
    } catch (const quote::QuoteFileError& e) {
        PrintError(QStringLiteral("zelt-order quote: ") + e.message);
        return kExitUsage;
    }
    const quote::RecheckResult check = quote::Recheck(document.quote);
    for (const QString& text : check.Texts())
        PrintError(text);
    if (!Emit(document.quote, output, pdfPath))
        return kExitRefused;
    return check.Any() ? kExitRefused : kExitDone;
}

}  // namespace

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
    // Only a PDF needs fonts, and with them the window system's layer, here without a screen.
    bool quote = false;
    bool pdf = false;
    for (int i = 1; i < argc; ++i) {
        quote = quote || std::strcmp(argv[i], "quote") == 0;
        pdf = pdf || std::strcmp(argv[i], "--pdf") == 0 || std::strncmp(argv[i], "--pdf=", 6) == 0;
    }
    if (quote && pdf) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

int RunQuote(const QStringList& args) {
    // Deciphering shows its comparison box for every rewritten code; the quote reports the
    // rewrites itself, line by line.
    auto& services = Services();
    const auto print = services.onMessageBox;
    services.onMessageBox = [print](const ui::ScriptedServices::MessageBoxCall& call) {
        if (print && !call.prompt.startsWith(QLatin1String("Code Entered:")))
            print(call);
    };
    Output output = Output::Text;
    QString pdfPath;
    QString codesPath;
    QString savePath;
    QString file;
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
        } else if (arg.startsWith(QLatin1String("--")) ||
                   (arg.startsWith(u'-') && arg != QLatin1String("-"))) {
            throw UsageError{QStringLiteral("unknown option ") + arg};
        } else if (file.isNull()) {
            file = arg;
        } else {
            throw UsageError{QStringLiteral("one quote file only, not also \"") + arg + u'"'};
        }
    }
    if (!codesPath.isEmpty()) {
        if (!file.isNull())
            throw UsageError{
                QStringLiteral("--from-codes takes its own file; no quote file besides")};
        return QuoteFromCodes(codesPath, output, pdfPath, savePath);
    }
    if (file.isEmpty()) {
        throw UsageError{QStringLiteral(
            "expected FILE.zeltquote [--json | --csv | --pdf OUT.pdf], or --from-codes FILE")};
    }
    if (!savePath.isEmpty())
        throw UsageError{QStringLiteral("-o goes with --from-codes")};
    return QuoteFromFile(file, output, pdfPath);
}

}  // namespace cli
