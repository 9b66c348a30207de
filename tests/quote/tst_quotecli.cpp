// zelt-order quote: a quote from a list of codes agrees with decode, build and detail; a saved
// quote is re-checked; the PDF (read back with pdftotext) and the CSV (parsed back) hold the
// quote's lines and totals; bad files and bad command lines are refused.
#include "QuoteFixture.h"
#include "common/RunProgram.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs zelt-order with --test-data placed before the given arguments and a two-minute timeout. A
// run that does not finish aborts the whole test program, so callers read exitCode, out and err
// without checking first.
ProgramRun Order(const QStringList& args) {
    const ProgramRun run =
        RunProgram(BuiltProgram(QStringLiteral("zelt-order")),
                   QStringList{QStringLiteral("--test-data")} + args, {.timeoutMs = 120000});
    if (!run.finished)
        qFatal("zelt-order did not finish");
    return run;
}

// Parses text as JSON. On anything but an object it only warns and returns the empty object, so
// the later comparisons fail and show the real values.
QJsonObject Object(const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        qWarning("not a JSON object: %s", qPrintable(text));
    return doc.object();
}

// Turns a JSON array into strings. A non-array value gives an empty list, and non-string items
// give empty strings, so both show up as comparison failures.
QStringList Strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << item.toString();
    return list;
}

// Writes bytes to a file in the test's temporary directory and returns its path. An open failure
// or a short write stops the test program.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Returns the file's bytes, or an empty array when it cannot be opened, so a comparison against
// expected content fails instead of aborting.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs pdftotext with -layout and "-" for standard output. Layout mode keeps each table row on one
// text line, which the row patterns below need. A failing run aborts.
QString PdfText(const QString& pdf) {
    const ProgramRun run = RunProgram(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (run.exitCode != 0)
        qFatal("pdftotext failed on %s", qPrintable(pdf));
    return run.out;
}

const char* const kCodes =
    "# a customer's list of old order codes\n"
    "WIS-CHK 3102000000 2\n"
    "WLD-4 310\n"
    "ZI-420-24 6\n"
    "\n"
    "WDP-100 3\n"
    "ZA-1R\n"
    "BOGUS-1 12\n"
    "WLD-4 9999999999\n"
    "ZZ-300\n"
    "ZI-LP 0\n";

}  // namespace

class tst_quotecli : public QObject {
    Q_OBJECT

private:
    // Shared by every test function, so each test uses its own file names; the data-driven test
    // rewrites the same two files for every row.
    QTemporaryDir dir;

private slots:
    // Fails before any test runs when pdftotext is absent, since the PDF test reads its output
    // back through it.
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed: make deps installs it");
    }

    void fromCodesAgreesWithDecodeBuildAndDetail() {
        const QString codes = Write(dir, "codes.txt", kCodes);
        const ProgramRun run = Order({"quote", "--from-codes", codes, "--json"});
        // Exit code 1 means the quote was still made but some lines were refused or rewritten; the
        // JSON quote still goes to standard output.
        QCOMPARE(run.exitCode, 1);  // some lines unreadable, some codes rewritten
        for (const char* expected :
             {"line 8: BOGUS-1 12: BOGUS-1 is not in the catalogue",
              "line 9: WLD-4 9999999999: The suffix 9999999999 has 10 characters",
              "line 10: ZZ-300: ZZ-300 is discontinued", "line 11: ZI-LP 0: The quantity is"})
            QVERIFY2(run.err.contains(QLatin1String(expected)), qPrintable(run.err));
        QVERIFY2(run.err.contains("line 2: read as WIS-CHK/2101000000\n"
                                  "    !! Part:  WIS-CHK-3102000000 has superseded"),
                 qPrintable(run.err));

        const QJsonArray lines = Object(run.out).value("lines").toArray();
        QCOMPARE(lines.size(), 5);
        struct Expected {
            QStringList decode;  // the decode or build arguments, or the detail part
            int quantity;
        };
        // Codes without a quantity get 1, as with WLD-4 310 and ZA-1R. Codes with a suffix are
        // checked with decode, WDP-100 alone with build, and the rest with detail.
        const Expected expected[] = {{{"decode", "WIS-CHK", "3102000000"}, 2},
                                     {{"decode", "WLD-4", "310"}, 1},
                                     {{"detail", "ZI-420-24"}, 6},
                                     {{"build", "WDP-100"}, 3},
                                     {{"detail", "ZA-1R"}, 1}};
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject line = lines[i].toObject();
            const Expected& want = expected[i];
            QCOMPARE(line.value("quantity").toInt(), want.quantity);
            if (want.decode[0] == QLatin1String("detail")) {
                const ProgramRun detail = Order(want.decode);
                QCOMPARE(line.value("kind").toString(), QStringLiteral("part"));
                // The text after "Price: " keeps its leading "$" and loses its thousands commas.
                // For example, "$1,189.00" becomes "$1189.00", which equals "$" plus the quote's
                // plain decimal.
                const QString price = detail.out.section("Price: ", 1).trimmed();
                QCOMPARE("$" + line.value("unitPrice").toString(),
                         price.left(1) + price.mid(1).remove(','));
                QVERIFY(detail.out.startsWith(line.value("description").toString()));
                continue;
            }
            // Decode names its code "rebuilt" and carries notes, so its object is reshaped into
            // build's orderCode/lines form. For build, notes stay empty.
            const ProgramRun other = Order(want.decode + QStringList{"--json"});
            QJsonObject outcome = Object(other.out);
            QStringList notes;
            if (want.decode[0] == QLatin1String("decode")) {
                notes = Strings(outcome.value("notes"));
                outcome = QJsonObject{{"orderCode", outcome.value("rebuilt")},
                                      {"lines", outcome.value("lines")}};
            }
            // In the command's lines, index 0 is the description and options start at index 2,
            // with the price line right after them; index 1 is not checked. With two options, the
            // price sits at index 4.
            const QStringList result = Strings(outcome.value("lines"));
            QCOMPARE(line.value("orderCode").toString(), outcome.value("orderCode").toString());
            QCOMPARE(Strings(line.value("notes")), notes);
            QCOMPARE(line.value("description").toString(), result.value(0));
            const QString priceLine = "Price: $" + line.value("unitPrice").toString();
            const QStringList options = Strings(line.value("options"));
            QCOMPARE(result.mid(2, options.size()), options);
            QVERIFY2(result.value(2 + options.size()).remove(',') == priceLine,
                     qPrintable(result.join('\n')));
        }
    }

    void savedQuoteIsRecheckedAndPrinted() {
        const QString codes = Write(dir, "plain.txt", "ZI-420-24 6\nWLD-4 210\n");
        const QString saved = dir.filePath("plain.zeltquote");
        const ProgramRun made = Order({"quote", "--from-codes", codes, "-o", saved});
        QCOMPARE(made.exitCode, 0);
        // The total has a thousands comma and starts with 1, so it lies between $1,000 and
        // $1,999.99.
        QVERIFY2(made.out.contains("Total\t$1,"), qPrintable(made.out));

        const ProgramRun same = Order({"quote", saved});
        QCOMPARE(same.exitCode, 0);
        // Re-reading an unchanged saved quote must print exactly what making it printed, with
        // nothing on standard error.
        QCOMPARE(same.out, made.out);
        QVERIFY(same.err.isEmpty());

        QByteArray stale = Read(saved);
        // Edits the saved JSON as text. This needs the writer to put one space after the colon and
        // ZI-420-24 to cost 189.00. If nothing is replaced, stale equals the saved file and the
        // exit-code check below fails.
        stale.replace("\"unitPrice\": \"189.00\"", "\"unitPrice\": \"150.00\"");
        const QString stalePath = Write(dir, "stale.zeltquote", stale);
        const ProgramRun changed = Order({"quote", stalePath, "--json"});
        QCOMPARE(changed.exitCode, 1);
        QVERIFY2(
            changed.err.contains("Line 1, ZI-420-24: the price changed from $150.00 to $189.00."),
            qPrintable(changed.err));
        // The output keeps the saved 150.00 while the message names the current 189.00.
        QCOMPARE(Object(changed.out).value("lines").toArray()[0].toObject().value("unitPrice"),
                 QJsonValue("150.00"));  // printed as saved; the file is not changed
        QCOMPARE(Read(stalePath), stale);
    }

    // Each row gives arguments, the expected exit code and a fragment of the error message.
    // "@truncated" and "@newer" are replaced with temporary file paths at run time.
    void badFilesAndCommandLines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QStringList{"quote"} << 2 << "expected";
        QTest::newRow("two outputs")
            << QStringList{"quote", "x.zeltquote", "--json", "--csv"} << 2 << "one of";
        QTest::newRow("-o without codes")
            << QStringList{"quote", "x.zeltquote", "-o", "y"} << 2 << "-o goes with --from-codes";
        QTest::newRow("missing file")
            << QStringList{"quote", "/nonexistent/q.zeltquote"} << 2 << "cannot be opened";
        QTest::newRow("truncated file") << QStringList{"quote", "@truncated"} << 2 << "damaged";
        QTest::newRow("newer format") << QStringList{"quote", "@newer"} << 2 << "newer version";
    }
    void badFilesAndCommandLines() {
        QFETCH(QStringList, args);
        // A minimal quote file. Cutting it to 20 bytes ends it inside a JSON string, and raising
        // the version to 2 makes it newer than the program reads.
        const QByteArray good = "{\"format\": \"zeltquote\", \"version\": 1, \"lines\": []}";
        const QString truncated = Write(dir, "t.zeltquote", good.left(20));
        const QString newer =
            Write(dir, "n.zeltquote", QByteArray(good).replace("\"version\": 1", "\"version\": 2"));
        args.replaceInStrings("@truncated", truncated);
        args.replaceInStrings("@newer", newer);
        const ProgramRun run = Order(args);
        QTEST(run.exitCode, "exitCode");
        QFETCH(QString, message);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Reading a damaged file must leave its bytes untouched.
        QCOMPARE(Read(truncated), good.left(20));
    }

    void pdfAndCsvHoldTheLinesAndTotals() {
        // Enough lines for several pages, text that spreadsheets would run, a wizard line with
        // option lines.
        QByteArray codes = "WIS-CHK 2101000000 2\nWDP-100\n";
        // Forty-five part lines cycle through five parts with quantities 1 to 45. With the two
        // wizard lines, this gives the 47 lines checked below.
        const char* const parts[] = {"ZI-420-24", "ZA-1R", "ZC-POT", "ZT-PT", "ZTU-100"};
        for (int i = 0; i < 45; ++i)
            codes += QByteArray(parts[i % 5]) + ' ' + QByteArray::number(i + 1) + '\n';
        const QString list = Write(dir, "many.txt", codes);
        const QString saved = dir.filePath("many.zeltquote");
        QCOMPARE(Order({"quote", "--from-codes", list, "-o", saved}).exitCode, 0);
        // The expected values come from reading the saved file back, the same file the PDF and CSV
        // are made from.
        const QJsonObject quote = Object(Order({"quote", saved, "--json"}).out);
        const QJsonArray lines = quote.value("lines").toArray();
        QCOMPARE(lines.size(), 47);

        const QString pdf = dir.filePath("many.pdf");
        const ProgramRun written = Order({"quote", saved, "--pdf", pdf});
        QCOMPARE(written.exitCode, 0);
        QVERIFY2(!written.err.contains("zelt-order"), qPrintable(written.err));
        const QString text = PdfText(pdf);
        const QStringList rows = text.split('\n');
        // Turns the quote's plain decimal into its displayed text. An unparsable value gives an
        // empty string, which then fails to match.
        auto money = [](const QJsonValue& decimal) {
            const auto amount = quote::Money::Parse(decimal.toString());
            return amount ? amount->Text() : QString();
        };
        // Each quote line starts a row with its code, quantity, unit price and line total, in
        // the quote's order.
        qsizetype at = 0;
        for (const QJsonValue& value : lines) {
            const QJsonObject line = value.toObject();
            const QRegularExpression row(
                "^\\s*" + QRegularExpression::escape(line.value("orderCode").toString()) +
                "\\s.*\\s" + QString::number(line.value("quantity").toInt()) + "\\s+" +
                QRegularExpression::escape(money(line.value("unitPrice"))) + "\\s+" +
                QRegularExpression::escape(money(line.value("lineTotal"))) + "\\s*$");
            const qsizetype found = rows.indexOf(row, at);
            QVERIFY2(found >= 0, qPrintable(line.value("orderCode").toString() + "\n" + text));
            at = found + 1;
        }
        const QStringList options = Strings(lines[0].toObject().value("options"));
        QVERIFY(!options.isEmpty());
        // The option lines as the customer reads them: without the option group's key.
        QVERIFY2(options.join('\n').contains("Input 01 "), qPrintable(options.join('\n')));
        for (const QString& option : options)
            QVERIFY2(text.simplified().contains(quote::ShownOption(option).simplified()),
                     qPrintable(option));
        QVERIFY2(!text.contains("Input 01"), qPrintable(text));
        QVERIFY2(text.contains(
                     QRegularExpression("Priced on the catalogue ZELT Price List 2019 Issue 1 of "
                                        "\\d{4}-\\d\\d-\\d\\d\\.")),
                 qPrintable(text));
        QVERIFY(QRegularExpression("Total\\s+" +
                                   QRegularExpression::escape(money(quote.value("total"))))
                    .match(text)
                    .hasMatch());
        // pdftotext ends each page with a form feed, so the count is the page count. Every page
        // from 1 to that count must carry "Page N of M".
        const int pages = int(text.count('\f'));
        QVERIFY2(pages >= 2, "the quote takes more than one page");
        for (int page = 1; page <= pages; ++page)
            QVERIFY(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)));

        const ProgramRun csv = Order({"quote", saved, "--csv"});
        QCOMPARE(csv.exitCode, 0);
        // The table has one row before the quote lines and one after. The final row carries the
        // total in cell 6.
        const QList<QStringList> table = quotetest::ParseCsv(csv.outBytes);
        QCOMPARE(table.size(), lines.size() + 2);
        // Cells 1 to 6 hold code, description, options joined by newlines, quantity, unit price
        // and line total. Every line row has 11 cells, and cell 10 names the catalogue.
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject line = lines[i].toObject();
            const QStringList& cells = table[i + 1];
            QCOMPARE(cells[1], line.value("orderCode").toString());
            QCOMPARE(cells[2], line.value("description").toString());
            QCOMPARE(cells[3], Strings(line.value("options")).join('\n'));
            QCOMPARE(cells[4], QString::number(line.value("quantity").toInt()));
            QCOMPARE(cells[5], money(line.value("unitPrice")));
            QCOMPARE(cells[6], money(line.value("lineTotal")));
            QCOMPARE(cells.size(), 11);
            QVERIFY2(cells[10].startsWith("ZELT Price List 2019 Issue 1 of "),
                     qPrintable(cells[10]));
        }
        QCOMPARE(table.last()[6], money(quote.value("total")));
    }
};

// Runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(tst_quotecli)
#include "tst_quotecli.moc"
