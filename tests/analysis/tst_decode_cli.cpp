/*
 * Runs the built zelt-order program's decode command as a child process and checks its answers
 * against expected order codes, notes and comparison messages. Order builds each command line.
 * Object and Strings read the JSON that decode prints, one object per line. Header and Comparison
 * produce the exact note and message texts expected. Each data-driven slot pairs a `_data` table
 * with a checking slot that Qt Test runs once per row. brokenCatalogue swaps the sample catalogue
 * for a folder made from the SQL fixture. agreesWithTheWizard requires the command line and an
 * in-process wizard::RunDecode to agree field by field on the same code.
 */
#include "startup/modsqg.h"
#include "wizard/WizardDriver.h"

#include "common/RunProgram.h"
#include "common/ScriptedToolkit.h"
#include "common/TestCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTest>

namespace {

// Builds the command line as data-source arguments, then "decode", then args, and feeds input on
// standard input. The default data source is the sample catalogue; brokenCatalogue passes "--data
// FOLDER" instead, which is why the data list is a parameter rather than fixed.
ProgramRun Order(const QStringList& args, const QByteArray& input = {},
                 const QStringList& data = {QStringLiteral("--test-data")}) {
    const ProgramRun run =
        RunProgram(BuiltProgram(QStringLiteral("zelt-order")),
                   data + QStringList{QStringLiteral("decode")} + args, {.input = input});
    // A run that did not finish has no exit code or output worth comparing, so the whole test
    // binary stops here instead of failing later on partial output.
    if (!run.finished)
        qFatal("zelt-order did not finish");
    return run;
}

// Parses one output line as a JSON object. On a parse error or a non-object it logs the line and
// returns an empty object, so later lookups give undefined values and the QCOMPARE that follows
// fails with a readable mismatch.
QJsonObject Object(const QString& line) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning("not a JSON object: %s", qPrintable(line));
        return {};
    }
    return doc.object();
}

// Turns a JSON array into a string list in its order. A value that is not an array gives an empty
// list, and non-string items become empty strings.
QStringList Strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << item.toString();
    return list;
}

// First note of a code with superseded options. For example, Header("WLD-4", "310") gives "!!
// Part:  WLD-4-310 has superseded options !!", with two blanks after "Part:" and always '-'
// between part and suffix, even for products whose codes use '/'.
QString Header(const QString& part, const QString& suffix) {
    return QStringLiteral("!! Part:  %1-%2 has superseded options !!").arg(part, suffix);
}

// The comparison message as the box shows it, with its line breaks as newlines.
QString Comparison(const QString& entered, const QString& rebuilt, const QStringList& notes) {
    // Example with two notes: Comparison("WLD-4-310", "WLD-4-210", {h, n}) gives "Code
    // Entered:WLD-4-310\nWizard Result:WLD-4-210\nThe codes are not the same.\n\nh\nn\n". There is
    // no blank after either colon.
    QString text = QStringLiteral("Code Entered:") + entered + QStringLiteral("\nWizard Result:") +
                   rebuilt + QStringLiteral("\nThe codes are not the same.\n\n");
    // Each note ends with its own newline, so the text ends in '\n' whenever notes exist.
    for (const QString& note : notes)
        text += note + QLatin1Char('\n');
    // With no notes the fixed explanation closes the text without a trailing newline; the
    // text-form check in decode adds that newline itself.
    if (notes.isEmpty()) {
        text += QStringLiteral(
            ".. because a combination of options are required on the same order switch or the "
            "wizard details are incomplete.");
    }
    return text;
}

// Last note after a superseded option's description when the catalogue offers no direct
// replacement; batch looks for it at index 2 of the notes.
const QString kNoReplacement = QStringLiteral("NO direct replacement, consult factory.");

// XN: a superseded option without a description; XS: no "SuffixWidth" record; XD: an option
// whose SwitchDigits no order code can have (a 32-bit sum of it overflows).
const char* const kBrokenFixture = R"sql(
INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES ('X', 1, -1, 1);
INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) VALUES
    ('XN', 'X', 'Superseded option without a description', 10, -1, 1, 1),
    ('XS', 'X', 'No suffix width record', 10, -1, 1, 1),
    ('XD', 'X', 'Huge SwitchDigits', 10, -1, 1, 1),
    ('XA', 'X', 'An added price past the range of money', 100, -1, 1, 1),
    ('XU', 'X', 'A position nothing writes', 10, -1, 1, 1);
INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc, AddPrice) VALUES
    ('SuffixWidth', 'ZZZ', 'Order code', 'Width', 0),
    ('X-1', 'IN', 'Input', 'One', 0),
    ('X-2', 'IN', 'Input', 'Two', 0),
    ('X-OLD', 'IN', 'Input', NULL, 0),
    ('X-DEAR', 'IN', 'Input', 'Dear', 1e20);
INSERT INTO ObPartsExtention
    (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp, Ns, Nv, Nw) VALUES
    ('XN', 1, 0, 1, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('XN', 10, 0, 1, 1, 1, 'X-1', '01', NULL, NULL, NULL),
    ('XN', 11, 0, 1, 1, 2, 'X-2', '01', NULL, NULL, NULL),
    ('XN', 900, 0, 1, 1, 3, 'X-OLD', '01', 1, 1, 1),
    ('XS', 10, 0, 1, 1, 1, 'X-1', '01', NULL, NULL, NULL),
    ('XS', 11, 0, 1, 1, 2, 'X-2', '01', NULL, NULL, NULL),
    ('XD', 1, 0, 1, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('XD', 10, 0, 1, 1, 1, 'X-1', '01', NULL, NULL, NULL),
    ('XD', 11, 0, 1, 2147483641, 2, 'X-2', '01', NULL, NULL, NULL),
    ('XA', 1, 0, 1, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('XA', 10, 0, 1, 1, 1, 'X-DEAR', '01', NULL, NULL, NULL),
    ('XA', 11, 0, 1, 1, 2, 'X-1', '01', NULL, NULL, NULL),
    ('XU', 1, 0, 2, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('XU', 10, 0, 1, 1, 1, 'X-1', '01', NULL, NULL, NULL);
)sql";

}  // namespace

// Each slot named foo_data fills a table of rows; Qt Test then runs foo once per row, and foo
// reads that row's columns with QFETCH.
class tst_DecodeCli final : public QObject {
    Q_OBJECT

private slots:
    // Codes of the sample catalogue; the comparison message is checked whole.
    void decode_data() {
        // Arguments placed after "decode"; decode adds "--json" in front for its JSON run.
        QTest::addColumn<QStringList>("args");
        // 0 when the rebuilt code equals the entered one, 1 when it differs.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("enteredCode");  // part, separator, upper-cased suffix
        // The entered code with superseded options swapped for their direct replacements. Where no
        // replacement exists, the entered characters stay, as in the 50IC0S row.
        QTest::addColumn<QString>("hardWayCode");
        // The order code the wizard composes from the deciphered options.
        QTest::addColumn<QString>("rebuilt");
        // Expected notes in order: the header, one description per superseded option, and
        // kNoReplacement where there is no replacement.
        QTest::addColumn<QStringList>("notes");

        QTest::newRow("identical rebuild") << QStringList{"WLD-4", "210"} << 0 << "WLD-4-210"
                                           << "WLD-4-210"
                                           << "WLD-4-210" << QStringList{};
        // The superseded "3" is replaced by "2", so hardWayCode and rebuilt agree with each other
        // but not with the entered code, and the exit is 1.
        QTest::newRow("superseded option with a direct replacement")
            << QStringList{"WLD-4", "310"} << 1 << "WLD-4-310"
            << "WLD-4-210"
            << "WLD-4-210" << QStringList{Header("WLD-4", "310"), "Enclosure  Aluminium IP65"};
        // The superseded two-character value "05" becomes "01", so the replacement keeps its
        // leading zero rather than shrinking to "1".
        QTest::newRow("two-character replacement keeps its zero")
            << QStringList{"WFQ-CNV", "05IC0S"} << 1 << "WFQ-CNV-05IC0S"
            << "WFQ-CNV-01IC0S"
            << "WFQ-CNV-01IC0S"
            << QStringList{Header("WFQ-CNV", "05IC0S"), "Frequency range  0-5kHz"};
        // With no replacement, hardWayCode keeps 50IC0S while rebuilt falls back to 01IC0S, and
        // the notes close with kNoReplacement.
        QTest::newRow("superseded option without a direct replacement")
            << QStringList{"WFQ-CNV", "50IC0S"} << 1 << "WFQ-CNV-50IC0S"
            << "WFQ-CNV-50IC0S"
            << "WFQ-CNV-01IC0S"
            << QStringList{Header("WFQ-CNV", "50IC0S"), "Frequency range  0-50kHz", kNoReplacement};
        // This product writes '/' between part and suffix in enteredCode and rebuilt, yet Header
        // still uses '-'; two superseded positions give one description note each.
        QTest::newRow("two superseded options in one code; header always with -")
            << QStringList{"WIS-CHK", "3102000000"} << 1 << "WIS-CHK/3102000000"
            << "WIS-CHK/2101000000"
            << "WIS-CHK/2101000000"
            << QStringList{Header("WIS-CHK", "3102000000"), "Input  1-5V",
                           "Options  Fast response (50ms)"};
        // The entered suffix is reported upper-cased, so 01ic0s rebuilds identically and the exit
        // is 0.
        QTest::newRow("lower case is read in upper case")
            << QStringList{"WFQ-CNV", "01ic0s"} << 0 << "WFQ-CNV-01IC0S"
            << "WFQ-CNV-01IC0S"
            << "WFQ-CNV-01IC0S" << QStringList{};
        QTest::newRow("grouping page keeps the code's pre-selection")
            << QStringList{"WTT-420", "23110"} << 0 << "WTT-420-23110"
            << "WTT-420-23110"
            << "WTT-420-23110" << QStringList{};
        // Answering the grouping page with record 10 replaces the pre-selection, so rebuilt
        // becomes 11110. The codes differ without any superseded option, so notes is empty and the
        // message ends with the fixed explanation.
        QTest::newRow("grouping page answered by --choose")
            << QStringList{"WTT-420", "23110", "--choose", "10"} << 1 << "WTT-420-23110"
            << "WTT-420-23110"
            << "WTT-420-11110" << QStringList{};
        QTest::newRow("superseded range on the grouping-page product")
            << QStringList{"WTT-420", "25110"} << 1 << "WTT-420-25110"
            << "WTT-420-23110"
            << "WTT-420-23110" << QStringList{Header("WTT-420", "25110"), "Range  0 to 400°C"};
        // "--" ends option parsing, so "--1" is read as the suffix; enteredCode is the part, the
        // separator and "--1", while the wizard rebuilds WLD-4-100.
        QTest::newRow("a suffix beginning with a sign after --")
            << QStringList{"--", "WLD-4", "--1"} << 1 << "WLD-4---1"
            << "WLD-4---1"
            << "WLD-4-100" << QStringList{};
        // Characters the product never writes are still accepted and reported as entered; the
        // rebuild falls back to WLD-4-100 with no notes.
        QTest::newRow("signs the product never writes")
            << QStringList{"WLD-4", "?!*"} << 1 << "WLD-4-?!*"
            << "WLD-4-?!*"
            << "WLD-4-100" << QStringList{};
    }
    // Checks one code twice: first the single JSON object under --json, then the plain text form,
    // which must be the JSON's lines followed by the same message.
    void decode() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, enteredCode);
        QFETCH(QString, hardWayCode);
        QFETCH(QString, rebuilt);
        QFETCH(QStringList, notes);

        // The part is the first argument, or the second when the row starts with "--".
        const QString part = args[0] == QLatin1String("--") ? args[1] : args[0];
        // "--json" goes first so it stays an option even in the row whose later arguments follow
        // "--".
        const ProgramRun json = Order(QStringList{QStringLiteral("--json")} + args);
        QCOMPARE(json.exitCode, exitCode);
        // The whole answer must be exactly one newline-terminated line, that is, one JSON object.
        QVERIFY2(json.out.endsWith(QLatin1Char('\n')) && json.out.count(QLatin1Char('\n')) == 1,
                 qPrintable(json.out));
        const QJsonObject object = Object(json.out);
        QCOMPARE(object.keys().size(), 9);  // positions: see tst_explain_cli
        QCOMPARE(object.value("part").toString(), part);
        // "entered" holds only the suffix, so the separator is taken from enteredCode at the
        // part's length. Example: "WIS-CHK" + "/" + "3102000000" must give "WIS-CHK/3102000000".
        QCOMPARE(object.value("part").toString() + enteredCode.mid(part.size(), 1) +
                     object.value("entered").toString(),
                 enteredCode);
        QCOMPARE(object.value("hardWayCode").toString(), hardWayCode);
        QCOMPARE(object.value("rebuilt").toString(), rebuilt);
        // "same" must be true exactly when the expected exit code is 0.
        QCOMPARE(object.value("same").toBool(), exitCode == 0);
        QCOMPARE(Strings(object.value("notes")), notes);
        const QStringList lines = Strings(object.value("lines"));
        // The result lines must carry the rebuilt code after "Part Number: ".
        QVERIFY(lines.contains(QStringLiteral("Part Number: ") + rebuilt));
        const QString message = Comparison(enteredCode, rebuilt, notes);
        // When the codes agree, no message is shown, so "message" is null; otherwise it must equal
        // the whole comparison text, notes included.
        if (exitCode == 0) {
            QVERIFY(object.value("message").isNull());
        } else {
            QCOMPARE(object.value("message").toString(), message);
        }

        // Without --json: the result lines, then the message as the box shows it.
        const ProgramRun text = Order(args);
        QCOMPARE(text.exitCode, exitCode);
        // Text form: each result line followed by '\n', then the message only when the codes
        // differ, ending in '\n' even when the notes are empty.
        QString expected = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        if (exitCode != 0) {
            expected += message;
            if (!expected.endsWith(QLatin1Char('\n')))
                expected += QLatin1Char('\n');
        }
        QCOMPARE(text.out, expected);
    }

    // Characters the suffix may hold that the product never writes: a blank between others, and a
    // non-ASCII letter that upper-casing turns into É.
    void unusualCharactersAreDeciphered_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("entered");
        QTest::newRow("blank inside") << "2 0"
                                      << "2 0";
        QTest::newRow("non-ASCII, upper-cased") << "2é0"
                                                << "2É0";
    }
    void unusualCharactersAreDeciphered() {
        // The code dialog takes any character; the comparison then tells what differs.
        QFETCH(QString, suffix);
        QFETCH(QString, entered);
        // Text form only; the checks look for fragments of the comparison message rather than the
        // whole output.
        const ProgramRun run = Order({"WLD-4", suffix});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.contains(QStringLiteral("Code Entered:WLD-4-") + entered),
                 qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("The codes are not the same.")),
                 qPrintable(run.out));
    }

    // Inputs decode refuses. "error" is a fragment of standard error, and standard output must
    // stay empty. The rows expect exit 1 for a bad suffix or a product without one, 2 for a bad
    // command line or a record no page offered, and 4 for a part the catalogue lookup rejects.
    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");  // part of the message on standard error

        QTest::newRow("suffix longer than the product's")
            << QStringList{"WLD-4", "2100"} << 1 << "The suffix 2100 has 4 characters; WLD-4 has 3";
        QTest::newRow("empty suffix") << QStringList{"WLD-4", ""} << 1 << "the suffix is empty";
        // A suffix of only blanks counts as empty, unlike the blank inside a suffix in
        // unusualCharactersAreDeciphered.
        QTest::newRow("blank suffix") << QStringList{"WLD-4", "   "} << 1 << "the suffix is empty";
        QTest::newRow("tab inside") << QStringList{"WLD-4", "2\t0"} << 1 << "control character";
        QTest::newRow("unknown part")
            << QStringList{"NOPE", "12"} << 4 << "no part NOPE in the catalogue";
        QTest::newRow("empty part number") << QStringList{"", "12"} << 4 << "part number is empty";
        // Part numbers holding quotes are refused by name with exit 4, like any unknown part, and
        // the error text repeats them as given.
        QTest::newRow("part number with a quote") << QStringList{"CBL-6'", "1"} << 4 << "CBL-6'";
        QTest::newRow("quotes meant for SQL")
            << QStringList{"X' OR '1'='1", "1"} << 4 << "X' OR '1'='1";
        QTest::newRow("product without a suffix code")
            << QStringList{"WDP-100", "1"} << 1 << "This product does not use a suffix code.";
        // --choose must name a record one of the shown pages offered; 999 is refused with a usage
        // exit naming it.
        QTest::newRow("record no page showed")
            << QStringList{"WTT-420", "23110", "--choose", "999"} << 2 << "999";
        QTest::newRow("--choose without a number")
            << QStringList{"WTT-420", "23110", "--choose", "x"} << 2 << "--choose";
        QTest::newRow("no suffix") << QStringList{"WLD-4"} << 2 << "PART SUFFIX";
        QTest::newRow("unknown option") << QStringList{"WLD-4", "210", "--jsn"} << 2 << "--jsn";
        // --batch takes its codes from a file or "-", so giving a part beside it is a usage error.
        QTest::newRow("batch and a code") << QStringList{"WLD-4", "--batch", "-"} << 2 << "--batch";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        const ProgramRun run = Order(args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        QCOMPARE(run.out, QString());
    }

    // One object per line in the input's order; a bad line gives an error and the run goes on.
    void batch() {
        // Eleven input lines: a match, a blank line, a tab separator with CRLF and lower case, a
        // part without a suffix, an unknown part, a suffix too long, a suffix split by blanks, a
        // product without a suffix code, UTF-8 é, padding blanks, and a NUL. The é literal is
        // split into two strings so that "0" is not read as part of the \xa9 hex escape.
        QByteArray input =
            "WLD-4 210\n"
            "\n"
            "WFQ-CNV\t50ic0s\r\n"
            "WLD-4\n"
            "NOPE 12\n"
            "WLD-4 2100\n"
            "WLD-4 2 1 0\n"
            "WDP-100 1\n"
            "WLD-4 2\xc3\xa9"
            "0\n"
            "   WTT-420    23110   \n";
        // Appended with an explicit length because the embedded NUL would end a plain C string;
        // "WLD-4 2\0\n" is 9 bytes.
        input.append("WLD-4 2\0\n", 9);
        const ProgramRun run = Order({QStringLiteral("--batch"), QStringLiteral("-")}, input);
        // A batch exits 1 when any line fails or differs, yet every other line is still answered.
        QCOMPARE(run.exitCode, 1);
        const QStringList out = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Ten objects: the blank second line gives none.
        QCOMPARE(out.size(), 10);
        QList<int> lineNumbers;
        for (const QString& line : out)
            lineNumbers << Object(line).value("line").toInt();
        // "line" counts input lines, blank ones included, so numbering skips 2.
        QCOMPARE(lineNumbers, (QList<int>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

        QCOMPARE(Object(out[0]).value("same").toBool(), true);
        const QJsonObject superseded = Object(out[1]);
        QCOMPARE(superseded.value("entered").toString(), QStringLiteral("50IC0S"));
        QCOMPARE(Strings(superseded.value("notes")).value(2), kNoReplacement);
        QCOMPARE(superseded.value("same").toBool(), false);
        for (int i = 2; i <= 6; ++i) {
            QVERIFY2(!Object(out[i]).value("error").toString().isEmpty(), qPrintable(out[i]));
            QVERIFY(!Object(out[i]).contains("same"));
        }
        // The UTF-8 é is decoded and upper-cased to É before comparison.
        QCOMPARE(Object(out[7]).value("entered").toString(), QStringLiteral("2\u00c90"));
        QCOMPARE(Object(out[7]).value("same").toBool(), false);
        // A part number alone on a line gets this error in place of the usage message the
        // single-code form prints.
        QCOMPARE(Object(out[2]).value("error").toString(),
                 QStringLiteral("no suffix after the part number"));
        QCOMPARE(Object(out[3]).value("part").toString(), QStringLiteral("NOPE"));
        QVERIFY(Object(out[4]).value("error").toString().contains(QStringLiteral("4 characters")));
        // Blanks around and between the fields are ignored, so the padded line decodes as WTT-420
        // 23110.
        QCOMPARE(Object(out[8]).value("rebuilt").toString(), QStringLiteral("WTT-420-23110"));
        QCOMPARE(Object(out[8]).value("same").toBool(), true);
        QCOMPARE(Object(out[9]).value("error").toString(),
                 QStringLiteral("the line holds a NUL character"));
    }

    // Codes may also come from a file. The file is closed so its contents are flushed before the
    // program reads them; the QTemporaryFile object keeps the name valid until the slot ends.
    void batchFromAFile() {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("WLD-4 210\nWFQ-CNV 01IC0S\n");
        file.close();
        const ProgramRun same = Order({QStringLiteral("--batch"), file.fileName()});
        QCOMPARE(same.exitCode, 0);
        // Two matching codes give exit 0 and one line each.
        QCOMPARE(same.out.count(QLatin1Char('\n')), 2);

        // An unreadable batch file is a usage error with exit 2.
        const ProgramRun missing = Order({QStringLiteral("--batch"), file.fileName() + "-missing"});
        QCOMPARE(missing.exitCode, 2);
        QVERIFY(missing.err.contains(QStringLiteral("cannot read")));
    }

    // Broken catalogue data gives a clear outcome and never stops the program.
    void brokenCatalogue() {
        // A catalogue folder built from kBrokenFixture, given in place of the sample catalogue.
        const QStringList data{QStringLiteral("--data"),
                               MakeCatalogueFolder(QString::fromUtf8(kBrokenFixture))};

        // The report's error is skipped: the code is replayed as entered, the header note stays.
        const ProgramRun skipped = Order({"XN", "3", "--json"}, {}, data);
        QCOMPARE(skipped.exitCode, 1);
        const QJsonObject object = Object(skipped.out);
        QCOMPARE(object.value("hardWayCode").toString(), QStringLiteral("XN-3"));
        QCOMPARE(Strings(object.value("notes")), QStringList{Header("XN", "3")});
        QCOMPARE(object.value("rebuilt").toString(), QStringLiteral("XN-1"));
        QVERIFY2(skipped.err.contains(QStringLiteral("Select Alternate Codes: ")),
                 qPrintable(skipped.err));

        // Without a "SuffixWidth" record, XS is refused: exit 1, an error naming the record on
        // standard error, nothing on standard output.
        const ProgramRun noWidth = Order({"XS", "1"}, {}, data);
        QCOMPARE(noWidth.exitCode, 1);
        QVERIFY2(noWidth.err.contains(QStringLiteral("\"SuffixWidth\"")), qPrintable(noWidth.err));
        QCOMPARE(noWidth.out, QString());

        // In a batch, the XS failure becomes that line's error and the run goes on to XN 1, which
        // matches; the exit is still 1.
        const ProgramRun batch = Order({"--batch", "-"}, "XS 1\nXN 1\n", data);
        QCOMPARE(batch.exitCode, 1);
        const QStringList lines = batch.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(Object(lines[0]).value("error").toString().contains("SuffixWidth"));
        QCOMPARE(Object(lines[1]).value("same").toBool(), true);

        // The record that cannot fit is named, and a replay that went past it is no answer.
        const ProgramRun huge = Order({"XD", "1", "--json"}, {}, data);
        // A catalogue fault exits 3. The error names the record and its SwitchDigits, and the
        // object holds no "rebuilt", because a replay past that record gives no answer.
        QCOMPARE(huge.exitCode, 3);
        QVERIFY2(huge.err.contains(QStringLiteral("record 11 has a SwitchDigits of 2147483641")),
                 qPrintable(huge.err));
        QVERIFY(!Object(huge.out).contains("rebuilt"));

        // An option priced past the range of money stops its page: decode and build compose
        // nothing and say why, one JSON object under --json.
        const ProgramRun dear = Order({"XA", "2", "--json"}, {}, data);
        QCOMPARE(dear.exitCode, 3);
        const QJsonObject fault = Object(dear.out);
        // keys() comes back sorted, so this compares the exact key set: no "rebuilt", "notes" or
        // "same", only the fault fields.
        QCOMPARE(fault.keys(), (QStringList{"entered", "error", "faults", "part"}));
        QCOMPARE(fault.value("entered").toString(), QStringLiteral("2"));
        QVERIFY2(fault.value("error").toString().contains(QStringLiteral("Overflow (error 6)")),
                 qPrintable(dear.out));
        // Without --json the same fault prints nothing on standard output; the reason goes to
        // standard error.
        const ProgramRun dearText = Order({"XA", "2"}, {}, data);
        QCOMPARE(dearText.exitCode, 3);
        QCOMPARE(dearText.out, QString());
        QVERIFY(
            dearText.err.contains(QStringLiteral("zelt-order decode: the order wizard met "
                                                 "errors in the catalogue data of XA")));
        // Runs the build command directly, since Order always adds "decode". It returns the exit
        // code and standard output followed by standard error; the callers read the first line of
        // that text as JSON.
        const auto build = [&](const QString& part) {
            const ProgramRun run = RunProgram(BuiltProgram(QStringLiteral("zelt-order")),
                                              data + QStringList{"build", part, "--json"});
            return std::pair(run.exitCode, run.out + run.err);
        };
        // Building XA meets the same overflow: exit 3 and an object holding only the error, the
        // faults and the part.
        const auto [builtStatus, builtText] = build(QStringLiteral("XA"));
        QCOMPARE(builtStatus, 3);
        QCOMPARE(Object(builtText.section(u'\n', 0, 0)).keys(),
                 (QStringList{"error", "faults", "part"}));
        // A position nothing writes is composed "x", and said so.
        const auto [unfilledStatus, unfilledText] = build(QStringLiteral("XU"));
        // XU's SuffixWidth record sets Switch to 2 while only X-1 writes position 1, so position 2
        // is composed as "x" and listed in "unfilled". The build still exits 0.
        QCOMPARE(unfilledStatus, 0);
        const QJsonObject unfilled = Object(unfilledText.section(u'\n', 0, 0));
        QCOMPARE(unfilled.value("orderCode").toString(), QStringLiteral("XU-1x"));
        QCOMPARE(unfilled.value("unfilled").toArray(), QJsonArray{2});
        QVERIFY2(unfilledText.contains(QStringLiteral("no option or rule of XU writes suffix "
                                                      "position 2")),
                 qPrintable(unfilledText));
        // A quote refuses the line, naming the fault.
        const ProgramRun quote =
            RunProgram(BuiltProgram(QStringLiteral("zelt-order")),
                       data + QStringList{"quote", "--from-codes", "-"}, {.input = "XA 2\n"});
        QVERIFY(quote.finished);
        // The refused line is reported with its line number and code, and the quote exits 1.
        QCOMPARE(quote.exitCode, 1);
        QVERIFY(
            quote.err.contains(QStringLiteral("line 1: XA 2: the order wizard met errors in the "
                                              "catalogue data of XA")));
        // A batch line that meets the fault makes the whole batch exit 3, and its object's error
        // mentions the overflow.
        const ProgramRun dearBatch = Order({"--batch", "-"}, "XA 2\n", data);
        QCOMPARE(dearBatch.exitCode, 3);
        QVERIFY(
            Object(dearBatch.out).value("error").toString().contains(QStringLiteral("Overflow")));

        // A data folder that does not exist is a catalogue failure: exit 3 and nothing on standard
        // output.
        const ProgramRun noFolder = Order({"XN", "1"}, {}, {"--data", data[1] + "-missing"});
        QCOMPARE(noFolder.exitCode, 3);
        QCOMPARE(noFolder.out, QString());
    }

    // The command line prints what the wizard itself deciphers from the same code.
    void agreesWithTheWizard_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("suffix");
        // Record numbers passed with --choose, one flag each, and also given to the wizard in the
        // same order.
        QTest::addColumn<QList<long>>("choose");
        QTest::newRow("identical") << "WFQ-CNV"
                                   << "01ic0s" << QList<long>{};
        QTest::newRow("two superseded") << "WIS-CHK"
                                        << "3102000000" << QList<long>{};
        QTest::newRow("no replacement") << "WFQ-CNV"
                                        << "50IC0S" << QList<long>{};
        QTest::newRow("grouping page, degree signs") << "WTT-420"
                                                     << "25110" << QList<long>{};
        QTest::newRow("grouping page chosen") << "WTT-420"
                                              << "23110" << QList<long>{10};
    }
    void agreesWithTheWizard() {
        QFETCH(QString, part);
        QFETCH(QString, suffix);
        QFETCH(QList<long>, choose);

        QStringList args{part, suffix, QStringLiteral("--json")};
        for (long record : choose)
            args << QStringLiteral("--choose") << QString::number(record);
        const QJsonObject cli = Object(Order(args).out);

        // The scripted toolkit lives only while the wizard decodes. The sample catalogue is opened
        // from ZELT_TESTDATA_DIR, and the choices are passed as a std::vector<long> in their list
        // order.
        const wizard::DecodeOutcome wizard = [&] {
            const ScriptedToolkit toolkit;
            OpenTestCatalogue(QStringLiteral(ZELT_TESTDATA_DIR));
            return wizard::RunDecode(part, suffix, std::vector<long>(choose.begin(), choose.end()));
        }();

        QCOMPARE(cli.value("entered").toString(), wizard.entered);
        QCOMPARE(cli.value("hardWayCode").toString(), wizard.hardWayCode);
        QCOMPARE(cli.value("rebuilt").toString(), wizard.rebuilt.orderCode);
        QCOMPARE(cli.value("same").toBool(), wizard.same);
        QCOMPARE(Strings(cli.value("notes")), wizard.notes);
        QCOMPARE(Strings(cli.value("lines")), wizard.rebuilt.lines);
        // A message the wizard did not produce compares as an empty string, which is also what a
        // null "message" gives. The wizard's message breaks lines with "\r\n", while the command
        // line prints "\n", so they are normalized before comparing.
        QString message = wizard.message.value_or(QString());
        message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(cli.value("message").toString(), message);
    }
};

// A QObject test with no GUI; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(tst_DecodeCli)
#include "tst_decode_cli.moc"
