// Quote logic: exact money and quantities, the quote file (round trip, damaged and foreign
// files, atomic saves), CSV, the editor's undo and autosave, and re-checking against the
// catalogue.
#include "QuoteFixture.h"
#include "TestCatalogue.h"
#include "common/FileSizeLimit.h"
#include "quote/Company.h"
#include "quote/QuoteCatalogue.h"
#include "quote/QuoteCsv.h"
#include "quote/QuoteEditor.h"
#include "quote/QuoteFile.h"
#include "wizard/WizardDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace quote;
using quotetest::PartLine;

namespace {

// A file that cannot be opened reads as empty.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open is recorded as a test failure and returns from this helper only; the calling test
// goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A line as the wizard composes it: part, separator and suffix joined give orderCode. The second
// option holds leading blanks, a tab, quotes and a comma, all of which CSV and the option display
// must keep. The price of 1,780,000 ten-thousandths is $178.00, and two of them are $356.00.
QuoteLine WizardLine() {
    QuoteLine line;
    line.kind = LineKind::Wizard;
    line.part = QStringLiteral("WIS-CHK");
    line.separator = QStringLiteral("/");
    line.suffix = QStringLiteral("3102000000");
    line.orderCode = QStringLiteral("WIS-CHK/3102000000");
    line.description = QStringLiteral("Isolator with field-selectable options, 4-20mA out");
    line.options = {QStringLiteral("Input 1-5V"), QStringLiteral("  Tag text\tPUMP \"A\", 2")};
    line.unitPrice = Money::FromTenThousandths(1780000);
    line.quantity = 2;
    return line;
}

// The customer holds a non-ASCII letter, a comma and quotes. The first line is 6 × $189.00 =
// $1,134.00 and the wizard line is $356.00, so the total is $1,490.00, which fileRoundTrip expects
// in the file.
Quote SampleQuote() {
    Quote quote;
    quote.customer = QStringLiteral("Acme Wärme, \"Nord\"");
    quote.reference = QStringLiteral("Q-2019-017");
    quote.date = QDate(2019, 3, 1);
    quote.validUntil = QDate(2019, 3, 31);
    quote.catalogue = QStringLiteral("ZELT2019-1.mdb of 2019-02-28 09:00");
    quote.lines.push_back(
        PartLine("ZI-420-24", "Isolator 4-20mA in, 4-20mA out, 24VDC supply", 18900, 6));
    quote.lines.push_back(WizardLine());
    quote.lines.back().notes = {QStringLiteral("Input 1-5V now 0-10V")};
    // A note with a line break, which CSV must keep inside one cell.
    quote.lines.back().note = QStringLiteral("spare\nfor line 2");
    return quote;
}

}  // namespace

class tst_quote : public QObject {
    Q_OBJECT

private slots:
    // ZELT_TESTDATA_DIR is set when the test is built. The re-check and wizard tests need this
    // catalogue open.
    void initTestCase() { OpenTestCatalogue(QStringLiteral(ZELT_TESTDATA_DIR)); }

    // The company at a quote's head is read as written in the settings, commas, semicolons and
    // all; the user's file comes before the one beside the program, the variables before both.
    void companyFromSettings_data() {
        QTest::addColumn<QByteArray>("userFile");
        QTest::addColumn<QString>("nameVariable");  // null: not set
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("address");
        QTest::addColumn<QString>("terms");
        // A '|' in the address splits it into lines, while commas and semicolons stay part of the
        // text.
        QTest::newRow("commas and a semicolon")
            << QByteArray(
                   "[company]\nname=Smith, Jones; Sons\naddress=1 High St, Unit 2|Leeds\n"
                   "[quote]\nterms=Net 30; prices ex VAT, FOB Leeds\n")
            << QString() << "Smith, Jones; Sons" << QStringList{"1 High St, Unit 2", "Leeds"}
            << "Net 30; prices ex VAT, FOB Leeds";
        // Quotes keep the blanks around the name, and an empty terms value reads as an empty
        // string.
        QTest::newRow("quoted name keeps its blanks")
            << QByteArray("[company]\nname=\" Smith \"\n[quote]\nterms=\n") << QString()
            << " Smith " << QStringList{} << QString();
        QTest::newRow("variable first")
            << QByteArray("[company]\nname=Smith, Jones; Sons\n") << "Acme, Inc."
            << "Acme, Inc." << QStringList{} << QString();
        // An empty user file gives no name, so the name comes from the settings file beside the
        // program.
        QTest::newRow("beside the program")
            << QByteArray() << QString() << "ZELT Instrumentation" << QStringList{} << QString();
    }
    void companyFromSettings() {
        QFETCH(QByteArray, userFile);
        QFETCH(QString, nameVariable);
        QFETCH(QString, name);
        QFETCH(QStringList, address);
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("ZELT")));
        // An empty userFile still writes an empty zelt.ini, so the user's file is always present.
        WriteAll(home.filePath(QStringLiteral("ZELT/zelt.ini")), userFile);
        const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        if (!nameVariable.isNull())
            qputenv("ZELT_COMPANY_NAME", nameVariable.toUtf8());
        // The environment is restored before any comparison, because a failed QCOMPARE returns at
        // once and would otherwise leave it changed for the tests that follow.
        const Company company = CompanySettings();
        qunsetenv("ZELT_COMPANY_NAME");
        qputenv("XDG_CONFIG_HOME", savedHome);
        QCOMPARE(company.name, name);
        QCOMPARE(company.address, address);
        QTEST(company.terms, "terms");
    }

    // The catalogue is named for the customer by its issue, not by its file.
    void catalogueIssueName_data() {
        QTest::addColumn<QString>("issue");
        QTest::addColumn<QString>("name");
        // Year and issue come from the file name and the date is kept without its time:
        // "ZELT2019-1.mdb of 2026-12-13 08:27" gives Issue 1 of 2026-12-13.
        QTest::newRow("the catalogue") << "ZELT2019-1.mdb of 2026-12-13 08:27"
                                       << "ZELT Price List 2019 Issue 1 of 2026-12-13";
        // The leading zero of "03" is dropped, giving Issue 3.
        QTest::newRow("a later issue") << "ZELT2021-03.mdb of 2021-06-30 17:05"
                                       << "ZELT Price List 2021 Issue 3 of 2021-06-30";
        // A file name of another form keeps its name without the .mdb ending and gains no "Price
        // List".
        QTest::newRow("another file") << "Special.prices.mdb of 2020-01-02 03:04"
                                      << "Special.prices of 2020-01-02";
        QTest::newRow("no catalogue") << ""
                                      << "";
        // Text without the " of " form comes back unchanged.
        QTest::newRow("another form kept") << "the 2019 list"
                                           << "the 2019 list";
    }
    void catalogueIssueName() {
        QFETCH(QString, issue);
        Quote quote;
        quote.catalogue = issue;
        QTEST(CatalogueName(quote), "name");
    }

    // The quote's own layout leaves out the option group's key and the wizard's tab; other
    // texts that only look like a key stay.
    void shownOptions_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("shown");
        // Rows pair a stored option with the text shown. Zero-led two-digit keys (01, 02, 03)
        // after the heading go, while a number such as 24 stays.
        QTest::newRow("keyed") << "Input 01 0-10V"
                               << "Input 0-10V";
        QTest::newRow("keyed, words") << "Tagging 03 Tag plate"
                                      << "Tagging Tag plate";
        QTest::newRow("two-word heading") << "Order options 02 Fast"
                                          << "Order options Fast";
        QTest::newRow("no key") << "Options Tag plate (engraved)"
                                << "Options Tag plate (engraved)";
        QTest::newRow("a number of the option") << "Supply 24 VDC"
                                                << "Supply 24 VDC";
        // Only the first of two numbers is taken as the key.
        QTest::newRow("a number after a key") << "Supply 02 05 VDC"
                                              << "Supply 05 VDC";
        // A line that starts with blanks stays whole, key-like number and all.
        QTest::newRow("calibration line") << "  Tag text 01 A"
                                          << "  Tag text 01 A";
        // The tab shows as blanks.
        QTest::newRow("typed in") << "Channels\t 12"
                                  << "Channels   12";
        // A key with nothing after it stays.
        QTest::newRow("key at the end") << "Input 01"
                                        << "Input 01";
    }
    void shownOptions() {
        QFETCH(QString, option);
        QTEST(ShownOption(option), "shown");
    }

    // The customer's address: optional in the file (files without it open, a quote without it
    // writes no key), kept line by line, limited as the window takes it.
    void customerAddress() {
        Quote quote = SampleQuote();
        // A quote with no address writes no customerAddress key at all, and such a file reads back
        // with an empty address.
        const QByteArray without = ToJson(QuoteDocument{quote, QString(), false});
        QVERIFY(!without.contains("customerAddress"));
        QCOMPARE(FromJson(without).quote.customerAddress, QString());

        quote.customerAddress = QStringLiteral("Unit 4, \"Harbour\" Park\n12 Quay Road\nHull");
        const QByteArray with = ToJson(QuoteDocument{quote, QString(), false});
        QCOMPARE(FromJson(with).quote, quote);
        QVERIFY(with.contains(
            "\"customerAddress\": \"Unit 4, \\\"Harbour\\\" Park\\n12 Quay Road\\nHull\""));
        // An address that is a JSON array instead of a string makes the whole file refused.
        QByteArray wrong = with;
        wrong.replace("\"Unit 4, \\\"Harbour\\\" Park\\n12 Quay Road\\nHull\"", "[1]");
        QVERIFY_THROWS_EXCEPTION(QuoteFileError, FromJson(wrong));

        // Each line is trimmed, empty lines are dropped, and CR LF, LF and a lone CR all end a
        // line.
        QCOMPARE(TidyAddress(QStringLiteral("  1 High St \r\n\n\rLeeds\n ")),
                 QStringLiteral("1 High St\nLeeds"));
        // Twelve lines of 200 characters each are cut both in count and in length.
        const QString many = QStringList(12, QString(200, u'x')).join(u'\n');
        const QStringList kept = TidyAddress(many).split(u'\n');
        QCOMPARE(kept.size(), kMaxAddressLines);
        QCOMPARE(kept.front().size(), kMaxAddressLineLength);
    }

    void money_data() {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<qint64>("tenThousandths");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // Amounts are held as ten-thousandths: "1234567.5" becomes 12,345,675,000. Text rounds to
        // cents with thousands separators and puts the minus before the "$".
        QTest::newRow("whole") << "189" << qint64(1890000) << "$189.00"
                               << "189.00";
        QTest::newRow("thousands") << "1234567.5" << qint64(12345675000) << "$1,234,567.50"
                                   << "1234567.50";
        // DecimalText keeps the four places of 0.0125, while Text rounds it to $0.01.
        QTest::newRow("four decimals") << "0.0125" << qint64(125) << "$0.01"
                                       << "0.0125";
        QTest::newRow("negative") << "-12.34" << qint64(-123400) << "-$12.34"
                                  << "-12.34";
    }
    void money() {
        QFETCH(QString, decimal);
        QFETCH(qint64, tenThousandths);
        const auto money = Money::Parse(decimal);
        QVERIFY(money);
        QCOMPARE(money->TenThousandths(), tenThousandths);
        QTEST(money->Text(), "text");
        QTEST(money->DecimalText(), "written");
    }

    void moneyRefusesWhatIsNoAmount() {
        // Refused: empty text, five decimals, an exponent, a currency sign, a grouping comma,
        // seventeen digits and a leading blank. Quantities, unlike money, accept blanks.
        for (const char* text : {"", "1.23456", "1e3", "$1.00", "1,000", "12345678901234567", " 1"})
            QVERIFY2(!Money::Parse(QString::fromLatin1(text)), text);
    }

    void moneyPastTheRangeIsRefusedNotWrapped() {
        // The int64 maximum in ten-thousandths is 922,337,203,685,477.5807, the largest amount
        // there is.
        const Money largest = Money::FromTenThousandths(std::numeric_limits<int64_t>::max());
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, largest.Plus(Money::FromTenThousandths(1)));
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, largest.Times(2));
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, Money::FromDouble(1e300));
        // Text in the file's form whose amount is past the range: refused, never wrapped.
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow,
                                 Money::Parse(QStringLiteral("999999999999999.9999")));
        // The minimum is -922,337,203,685,477.5808, so a whole-number amount one larger in size is
        // past it.
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, Money::Parse(QStringLiteral("-922337203685478")));
        // The largest amount parses exactly, with no step through a double.
        QCOMPARE(Money::Parse(QStringLiteral("922337203685477.5807"))->TenThousandths(),
                 std::numeric_limits<int64_t>::max());
        // The double nearest the largest amount lies past it, for the quote and the finder alike.
        QVERIFY_THROWS_EXCEPTION(MoneyOverflow, Money::FromDouble(922337203685477.5807));
        // The line total is 2 × (max / 3), about two thirds of the range, so TotalProblem finds
        // nothing.
        Quote quote;
        quote.lines.push_back(PartLine("A", "a", 1));
        quote.lines.back().unitPrice =
            Money::FromTenThousandths(std::numeric_limits<int64_t>::max() / 3);
        quote.lines.back().quantity = 2;
        QVERIFY(TotalProblem(quote).isEmpty());
        // A second equal line brings the sum to about four thirds of the range, and TotalProblem
        // reports a problem.
        quote.lines.push_back(quote.lines.back());
        QVERIFY(!TotalProblem(quote).isEmpty());
    }

    void exactText_data() {
        QTest::addColumn<qint64>("tenThousandths");
        QTest::addColumn<QString>("text");
        // ExactText keeps digits below a cent but drops trailing zeros after two places: 1,890,040
        // gives $189.004 and 1,890,001 gives $189.0001.
        QTest::newRow("whole cents") << qint64(1890000) << "$189.00";
        QTest::newRow("a tenth of a cent") << qint64(1890040) << "$189.004";
        QTest::newRow("a hundredth of a cent") << qint64(1890001) << "$189.0001";
        QTest::newRow("negative") << qint64(-1890040) << "-$189.004";
        QTest::newRow("below a cent, negative") << qint64(-40) << "-$0.004";
    }
    void exactText() {
        QFETCH(qint64, tenThousandths);
        QTEST(Money::FromTenThousandths(tenThousandths).ExactText(), "text");
    }

    void quantities_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("quantity");  // 0: refused
        // Blanks, a plus sign and leading zeros are accepted up to 1,000,000. Every refusal, even
        // of empty text, names that bound.
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("blanks and plus") << " +25 " << 25;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("the largest") << "1000000" << 1000000;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-3" << 0;
        QTest::newRow("fractional") << "1.5" << 0;
        QTest::newRow("absurd") << "1000001" << 0;
        QTest::newRow("past any integer") << "99999999999999999999999" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("text") << "six" << 0;
    }
    void quantities() {
        QFETCH(QString, typed);
        QFETCH(int, quantity);
        const QuantityInput input = ParseQuantity(typed);
        if (quantity == 0) {
            QVERIFY(!input.quantity);
            QVERIFY(input.error.contains(QStringLiteral("1,000,000")));
        } else {
            // value_or(-1) makes an empty optional fail the comparison instead of throwing.
            QCOMPARE(input.quantity.value_or(-1), quantity);
        }
    }

    void fileRoundTrip() {
        const Quote quote = SampleQuote();
        // The indented and the compact form both read back to the same quote. Only the indented
        // form has more than one line break.
        for (bool indented : {true, false}) {
            const QByteArray json = ToJson(QuoteDocument{quote, QString(), false}, indented);
            const QuoteDocument read = FromJson(json);
            QCOMPARE(read.quote, quote);
            QVERIFY(!read.unsaved);
            QCOMPARE(json.count('\n') > 1, indented);
        }
        const QByteArray json = ToJson(QuoteDocument{quote, QString(), false});
        QVERIFY(json.contains("\"version\": 1"));
        // Money is written as a decimal string, and the total is written as well: 6 × 189 + 2 ×
        // 178 = 1490.00.
        QVERIFY(json.contains("\"unitPrice\": \"189.00\""));
        QVERIFY(json.contains("\"total\": \"1490.00\""));
    }

    void badFiles_data() {
        // message is a case-insensitive part of the expected error.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray good = ToJson(QuoteDocument{SampleQuote(), QString(), false});
        QByteArray line = good;
        QTest::newRow("empty") << QByteArray() << "empty";
        // Half of a good file, cut in the middle of its JSON.
        QTest::newRow("truncated") << good.left(good.size() / 2) << "damaged";
        QTest::newRow("foreign text") << QByteArray("%PDF-1.4 ...") << "not a quote file";
        QTest::newRow("foreign JSON") << QByteArray("{\"name\": \"x\"}") << "not a quote file";
        QTest::newRow("newer format")
            << QByteArray(good).replace("\"version\": 1", "\"version\": 7") << "newer version";
        QTest::newRow("quantity 0")
            << QByteArray(good).replace("\"quantity\": 6", "\"quantity\": 0") << "quantity";
        QTest::newRow("fractional quantity")
            << QByteArray(good).replace("\"quantity\": 6", "\"quantity\": 1.5") << "quantity";
        QTest::newRow("absurd quantity")
            << QByteArray(good).replace("\"quantity\": 6", "\"quantity\": 1e9") << "quantity";
        // Money must be a string in the file; a JSON number is refused.
        QTest::newRow("price as a number")
            << QByteArray(good).replace("\"unitPrice\": \"189.00\"", "\"unitPrice\": 189")
            << "unitPrice";
        QTest::newRow("total past the range")
            << QByteArray(good).replace("\"unitPrice\": \"189.00\"",
                                        "\"unitPrice\": \"900000000000000\"")
            << "range";
        // This unit price is past the range by itself, and the message names both the line and the
        // text read.
        QTest::newRow("unit price past the range")
            << QByteArray(good).replace("\"unitPrice\": \"189.00\"",
                                        "\"unitPrice\": \"999999999999999.9999\"")
            << "line 1's unit price 999999999999999.9999 is past the range of money";
        QTest::newRow("lines not a list")
            << QByteArray("{\"format\":\"zeltquote\",\"version\":1,\"lines\":{}}") << "lines";
    }
    // Loading must throw QuoteFileError, and the bad file's bytes must come through unchanged.
    void badFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.zeltquote"));
        WriteAll(path, bytes);
        try {
            LoadFile(path);
            QFAIL("the file was read");
        } catch (const QuoteFileError& e) {
            QVERIFY2(e.Message().contains(message, Qt::CaseInsensitive), qPrintable(e.Message()));
        }
        QCOMPARE(ReadAll(path), bytes);
    }

    void aFailedSaveLeavesThePreviousFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.zeltquote"));
        SaveFile(path, QuoteDocument{SampleQuote(), QString(), false});
        const QByteArray before = ReadAll(path);
        Quote overflowing = SampleQuote();
        // At the int64 maximum, the line total for six pieces overflows, so the save throws before
        // anything is written over the file.
        overflowing.lines[0].unitPrice =
            Money::FromTenThousandths(std::numeric_limits<int64_t>::max());
        QVERIFY_THROWS_EXCEPTION(QuoteFileError,
                                 SaveFile(path, QuoteDocument{overflowing, QString(), false}));
        // A folder that does not exist also makes the save throw.
        QVERIFY_THROWS_EXCEPTION(
            QuoteFileError, SaveFile(dir.filePath(QStringLiteral("no/such/folder/q.zeltquote")),
                                     QuoteDocument{SampleQuote(), QString(), false}));
        QCOMPARE(ReadAll(path), before);
        // Neither failed save leaves another file in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"q.zeltquote"});
    }

    // A full disk (a file size limit stands in for it) while the editor saves or autosaves.
    void aFullDiskLeavesTheSavedFilesAsTheyWere() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.zeltquote"));
        const QString autosave = dir.filePath(QStringLiteral("autosave.zeltquote"));
        // The first AddLine after the save leaves the editor with changes, so both the saved file
        // and the autosave hold content.
        QuoteEditor editor(autosave);
        editor.AddLine(PartLine("ZI-420-24", "Isolator", 18900, 3));
        editor.Save(path);
        editor.AddLine(PartLine("ZA-1R", "Relay", 4500));
        const QByteArray saved = ReadAll(path);
        const QByteArray autosaved = ReadAll(autosave);
        QVERIFY(!saved.isEmpty() && !autosaved.isEmpty());
        {
            // The size limit holds only inside these braces.
            const FileSizeLimit full(0);
            // The change starts an autosave that fails. The editor reports it through
            // AutosaveError and does not throw.
            editor.SetNote(0, QStringLiteral("call first"));
            QVERIFY2(editor.AutosaveError().contains(QStringLiteral("File too large")),
                     qPrintable(editor.AutosaveError()));
            try {
                editor.Save(path);
                QFAIL("the save went through");
            } catch (const QuoteFileError& e) {
                QVERIFY2(e.Message().contains(QStringLiteral("File too large; the file there is as "
                                                             "it was.")),
                         qPrintable(e.Message()));
            }
        }
        QCOMPARE(ReadAll(path), saved);
        QCOMPARE(ReadAll(autosave), autosaved);
        // Hidden files are listed too, so a temporary file left by either failed write would show
        // here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"autosave.zeltquote", "q.zeltquote"}));
    }

    // 10,000 lines at most: the editor refuses the next one with a message.
    void editorHoldsAtMostTenThousandLines() {
        QTemporaryDir dir;
        Quote large = SampleQuote();
        // A quote with exactly kMaxLines lines, saved and then opened by the editor.
        large.lines.assign(static_cast<size_t>(kMaxLines), PartLine("ZA-1R", "Relay", 4500));
        const QString path = dir.filePath(QStringLiteral("large.zeltquote"));
        SaveFile(path, QuoteDocument{large, QString(), false});
        QuoteEditor editor(dir.filePath(QStringLiteral("a.zeltquote")));
        editor.Open(path);
        // AddLine refuses with its message and does not throw; the line count stays the same.
        QCOMPARE(editor.AddLine(PartLine("ZA-1R", "Relay", 4500)),
                 QStringLiteral("The quote holds 10,000 lines, the most a quote holds; no line is "
                                "added."));
        QCOMPARE(editor.Current().lines.size(), static_cast<size_t>(kMaxLines));
    }

    void csvHoldsTheLinesAsText() {
        Quote quote = SampleQuote();
        // Cells that start with =, +, - or @ gain a leading apostrophe so that a spreadsheet shows
        // them as text.
        quote.lines.push_back(PartLine("=HYPERLINK(\"x\")", "+1 spare, \"boxed\"", 1050, 3));
        quote.lines.back().note = QStringLiteral("@SUM(A1) -2");
        quote.lines.push_back(PartLine("ZA-1R", "-10 to 50°C", 20500, 1));
        const QList<QStringList> rows = quotetest::ParseCsv(ToCsv(quote));
        // One header row, one row per line and one total row.
        QCOMPARE(rows.size(), int(quote.lines.size()) + 2);
        QCOMPARE(rows[0], CsvColumns());
        for (size_t i = 0; i < quote.lines.size(); ++i) {
            const QuoteLine& line = quote.lines[i];
            const QStringList& row = rows[int(i) + 1];
            QCOMPARE(row.size(), CsvColumns().size());
            QCOMPARE(row[0], QString::number(i + 1));
            QCOMPARE(row[4], QString::number(line.quantity));
            QCOMPARE(row[5], line.unitPrice.Text());
            QCOMPARE(row[6], line.LineTotal().Text());
            // Column 3 joins the options with line breaks inside one quoted cell.
            QCOMPARE(row[3], line.options.join(u'\n'));
        }
        QCOMPARE(rows[1][1], QStringLiteral("ZI-420-24"));
        // Rows 3 and 4 hold the two lines added here, after the two sample lines.
        QCOMPARE(rows[3][1], QStringLiteral("'=HYPERLINK(\"x\")"));
        QCOMPARE(rows[3][2], QStringLiteral("'+1 spare, \"boxed\""));
        QCOMPARE(rows[3][7], QStringLiteral("'@SUM(A1) -2"));
        // A leading minus gets the apostrophe even in ordinary text.
        QCOMPARE(rows[4][2], QStringLiteral("'-10 to 50°C"));
        // A note's line break is kept inside its cell.
        QCOMPARE(rows[2][7], QStringLiteral("spare\nfor line 2"));
        QCOMPARE(rows.last()[2], QStringLiteral("Total"));
        QCOMPARE(rows.last()[6], quote.Total().Text());
        // Every row ends with the quote's customer, reference and catalogue issue.
        for (const QStringList& row : rows.mid(1)) {
            // The catalogue column shows the issue name, not the file name stored in the quote.
            QCOMPARE(row.mid(8), (QStringList{QStringLiteral("Acme Wärme, \"Nord\""),
                                              QStringLiteral("Q-2019-017"),
                                              QStringLiteral("ZELT Price List 2019 Issue 1 of "
                                                             "2019-02-28")}));
        }
    }

    // The CSV's bytes: the first eight columns as they always were, the quote's cells after them.
    void csvBytes() {
        Quote quote;
        quote.customer = QStringLiteral("=Acme");
        quote.lines.push_back(PartLine("ZI-420-24", "Isolator", 18900, 2));
        quote.lines.push_back(WizardLine());
        // Rows end with CR LF. A cell is quoted only when it holds a comma, a quote or a line
        // break, and quotes inside it are doubled. Empty reference and catalogue give empty
        // trailing cells. 2 × $189 = $378 and 2 × $178 = $356 make $734.
        QCOMPARE(ToCsv(quote),
                 QByteArray("Line,Order code,Description,Options,Quantity,Unit price,Line total,"
                            "Note,Customer,Reference,Catalogue\r\n"
                            "1,ZI-420-24,Isolator,,2,$189.00,$378.00,,'=Acme,,\r\n"
                            "2,WIS-CHK/3102000000,\"Isolator with field-selectable options, "
                            "4-20mA out\",\"Input 1-5V\n  Tag text\tPUMP \"\"A\"\", 2\",2,"
                            "$178.00,$356.00,,'=Acme,,\r\n"
                            ",,Total,,,,$734.00,,'=Acme,,\r\n"));
    }

    void editorUndoAndAutosave() {
        QTemporaryDir dir;
        // The data folder does not exist yet; the first autosave has to create it.
        const QString autosave = dir.filePath(QStringLiteral("data/autosave.zeltquote"));
        const QString saved = dir.filePath(QStringLiteral("mine.zeltquote"));
        {
            QuoteEditor editor(autosave);
            // The autosave file first appears once the first line is added.
            QVERIFY(!QFile::exists(autosave));
            QVERIFY(editor.AddLine(PartLine("ZI-420-24", "Isolator", 18900)).isEmpty());
            QVERIFY(editor.AddLine(PartLine("ZA-1R", "Alarm trip", 20500)).isEmpty());
            QVERIFY(QFile::exists(autosave));
            QVERIFY(editor.SetQuantity(0, QStringLiteral("6")).isEmpty());
            // 6 × $189.00 + $205.00 = $1,339.00.
            QCOMPARE(editor.TotalText(), QStringLiteral("$1,339.00"));

            // A refused quantity changes nothing and leaves no undo step.
            const QString undoBefore = editor.UndoText();
            QVERIFY(!editor.SetQuantity(0, QStringLiteral("2.5")).isEmpty());
            QCOMPARE(editor.Current().lines[0].quantity, 6);
            QCOMPARE(editor.UndoText(), undoBefore);

            // MoveDown(0) puts the relay first; Remove(1) then takes out the isolator.
            QVERIFY(editor.MoveDown(0));
            QCOMPARE(editor.Current().lines[0].part, QStringLiteral("ZA-1R"));
            editor.Remove(1);
            QCOMPARE(editor.Current().lines.size(), size_t(1));
            // The first Undo brings the isolator back with its quantity of 6; the second reverses
            // the move.
            editor.Undo();
            QCOMPARE(editor.Current().lines[1].part, QStringLiteral("ZI-420-24"));
            QCOMPARE(editor.Current().lines[1].quantity, 6);
            editor.Undo();
            QCOMPARE(editor.Current().lines[0].part, QStringLiteral("ZI-420-24"));

            editor.Save(saved);
            QVERIFY(!editor.Modified());
            // Saving clears Modified and removes the autosave. The customer change after it brings
            // the autosave back.
            QVERIFY2(!QFile::exists(autosave), "a saved quote leaves nothing to recover");
            editor.SetCustomer(QStringLiteral("Harbour Works"));
            QVERIFY(QFile::exists(autosave));
            // The editor goes away without a save: the next one finds the autosave copy.
        }
        QuoteEditor next(autosave);
        QString error;
        // The autosave records the path of the last save, held as an absolute path.
        const auto pending = next.PendingRecovery(error);
        QVERIFY2(pending, qPrintable(error));
        QCOMPARE(pending->savedPath, QFileInfo(saved).absoluteFilePath());
        QCOMPARE(pending->quote.customer, QStringLiteral("Harbour Works"));
        // Recover takes that path and leaves the quote marked as changed. The saved file on disk
        // still has no customer.
        next.Recover(*pending);
        QCOMPARE(next.Path(), QFileInfo(saved).absoluteFilePath());
        QVERIFY(next.Modified());
        QCOMPARE(LoadFile(saved).quote.customer, QString());
    }

    void editorRefusesATotalPastTheRange() {
        QTemporaryDir dir;
        QuoteEditor editor(dir.filePath(QStringLiteral("a.zeltquote")));
        QuoteLine huge = PartLine("A", "a", 1);
        // One million pieces at max / 1000 come to about 1,000 times the range.
        huge.unitPrice = Money::FromTenThousandths(std::numeric_limits<int64_t>::max() / 1000);
        QVERIFY(editor.AddLine(huge).isEmpty());
        // The refusal leaves the quantity at 1.
        QVERIFY(!editor.SetQuantity(0, QStringLiteral("1000000")).isEmpty());
        QCOMPARE(editor.Current().lines[0].quantity, 1);
    }

    void recheckFlagsWhatChanged() {
        Quote quote;
        quote.lines.push_back(PartLine("ZI-420-24", "Isolator 4-20mA in, 4-20mA out, 24VDC supply",
                                       15000, 2));  // price
        quote.lines.push_back(PartLine("ZA-1R",
                                       "Alarm trip 4-20mA in, one relay, adjustable setpoint",
                                       20500));                                           // as is
        quote.lines.push_back(PartLine("ZI-GONE", "A part that was dropped", 1000));      // gone
        quote.lines.push_back(PartLine("ZZ-300", "Isolator 4-20mA, 300 series", 19900));  // 99
        quote.lines.push_back(PartLine("ZX-400",
                                       "Isolator 4-20mA, 400 series (replaced by ZI-420-24)",
                                       24500));  // phase out
        quote.lines.push_back(WizardLine());     // superseded
        // The suffix "1G0" is read back as written, so this line has no finding.
        QuoteLine typed = WizardLine();          // as is: 16 is written "G" and read back
        typed.part = QStringLiteral("WSP-2");
        typed.separator = QStringLiteral("-");
        typed.suffix = QStringLiteral("1G0");
        typed.orderCode = QStringLiteral("WSP-2-1G0");
        typed.unitPrice = Money::FromTenThousandths(3300000);
        quote.lines.push_back(typed);
        quote.lines.push_back(PartLine("ZI-420-24", "Isolator 4-20mA in, 4-20mA out, 24VDC supply",
                                       18900));  // a tenth of a cent apart
        // The price differs from the catalogue's $189.00 by 40 ten-thousandths, less than a cent,
        // and is still reported.
        quote.lines.back().unitPrice = Money::FromTenThousandths(1890040);
        const RecheckResult result = Recheck(quote);
        // std::map so lines without findings have no entry. Each count check comes before any
        // operator[] on that index, since operator[] would insert an empty entry.
        std::map<size_t, std::vector<FindingKind>> kinds;
        for (const LineCheck& check : result.lines) {
            for (const Finding& finding : check.findings)
                kinds[check.index].push_back(finding.kind);
        }
        QCOMPARE(kinds[0], std::vector<FindingKind>{FindingKind::PriceChanged});
        QVERIFY(!kinds.count(1));
        QCOMPARE(kinds[2], std::vector<FindingKind>{FindingKind::Gone});
        QCOMPARE(kinds[3], std::vector<FindingKind>{FindingKind::Discontinued});
        QCOMPARE(kinds[4], std::vector<FindingKind>{FindingKind::PhasedOut});
        // The superseded line may carry other findings; only Superseded is counted.
        QVERIFY(std::count(kinds[5].begin(), kinds[5].end(), FindingKind::Superseded) == 1);
        QVERIFY(!kinds.count(6));
        QCOMPARE(kinds[7], std::vector<FindingKind>{FindingKind::PriceChanged});
        const QStringList texts = result.Texts();
        QVERIFY2(texts.contains("Line 1, ZI-420-24: the price changed from $150.00 to $189.00."),
                 qPrintable(texts.join('\n')));
        // The old price is shown with its exact digits through ExactText, so $189.004 is not
        // printed as $189.00.
        QVERIFY2(texts.contains("Line 8, ZI-420-24: the price changed from $189.004 to $189.00."),
                 qPrintable(texts.join('\n')));

        // The rebuilt code, price and notes are those decode gives.
        const wizard::DecodeOutcome decoded =
            wizard::RunDecode(QStringLiteral("WIS-CHK"), QStringLiteral("3102000000"), {});
        // Accept returns a new quote. The superseded line is rebuilt with the code, notes and
        // price that decode gives, and the quantity 2 is kept.
        const Quote accepted = Accept(quote, result);
        const QuoteLine& rebuilt = accepted.lines[5];
        QCOMPARE(rebuilt.orderCode, decoded.rebuilt.orderCode);
        QCOMPARE(rebuilt.orderCode, QStringLiteral("WIS-CHK/2101000000"));
        QCOMPARE(rebuilt.notes, decoded.notes);
        // The decoded price is a double, turned into Money the same way the quote does it.
        QCOMPARE(rebuilt.unitPrice, Money::FromDouble(decoded.rebuilt.price));
        QCOMPARE(rebuilt.quantity, 2);
        QCOMPARE(accepted.lines[0].unitPrice.Text(), QStringLiteral("$189.00"));
        QCOMPARE(accepted.lines[0].quantity, 2);
        // A line that is gone is left as it was.
        QCOMPARE(accepted.lines[2], quote.lines[2]);
        // Nothing changed in the quote checked.
        QCOMPARE(quote.lines[0].unitPrice.Text(), QStringLiteral("$150.00"));
        // Accept fixes prices and superseded codes; gone, discontinued and phased-out lines still
        // have findings.
        QVERIFY(!Recheck(accepted).lines.empty());  // gone, discontinued and phase-out stay
    }

    // The re-check rebuilds a wizard line with the details typed when it was composed: two
    // spare modules stay two (the catalogue's default would price one and report a change).
    void recheckKeepsTypedDetails() {
        wizard::BuildAnswers answers;
        answers.choose = {41};
        answers.details[41] = QStringList{QStringLiteral("2")};
        // The choice and its typed detail are what the re-check must reproduce. The detail "2"
        // prices the line at $290.00.
        const wizard::WizardOutcome built = wizard::RunBuild(QStringLiteral("WAL-2R"), answers);
        QVERIFY(built.composed);
        Quote quote;
        quote.lines.push_back(LineFromOutcome(built));
        QCOMPARE(quote.lines[0].unitPrice.Text(), QStringLiteral("$290.00"));
        // Every line's findings must be empty. A default detail of one would show up as a change
        // of price.
        const RecheckResult result = Recheck(quote);
        for (const LineCheck& check : result.lines)
            QVERIFY2(check.findings.empty(), qPrintable(result.Texts().join('\n')));
    }
};

// The tests need no GUI, only an event loop.
QTEST_GUILESS_MAIN(tst_quote)
#include "tst_quote.moc"
