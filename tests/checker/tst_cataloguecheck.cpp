// The catalogue check: every seeded fault of the fixture parts is listed, the clean parts give
// nothing, and zelt-catalogue check reports and exits as its users expect.
#include "TestCatalogue.h"
#include "common/RunProgram.h"

#include "checker/CatalogueCheck.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Reads a whole file as UTF-8. qFatal ends the run when the file cannot be opened, so a missing
// fixture never turns into an empty expectation.
QString ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// "where|check" for each fault, so a table row names what it expects without its wording.
QStringList Keys(const std::vector<checker::Fault>& faults) {
    // Sorted, so comparison against a sorted table row ignores the order CheckPart reports in. A
    // fault without a record has an empty where and gives keys such as |pages.
    QStringList keys;
    for (const checker::Fault& fault : faults)
        keys << fault.where + u'|' + fault.check;
    keys.sort();
    return keys;
}

// FaultLine text in report order, used both as failure messages and for comparing exact wording.
QStringList Lines(const std::vector<checker::Fault>& faults) {
    QStringList lines;
    for (const checker::Fault& fault : faults)
        lines << checker::FaultLine(fault);
    return lines;
}

// Runs the built zelt-catalogue program. A run that did not finish stops everything, so the exit
// codes checked below come from a real exit.
ProgramRun CatalogueTool(const QStringList& args) {
    const ProgramRun run = RunProgram(BuiltProgram(QStringLiteral("zelt-catalogue")), args);
    if (!run.finished)
        qFatal("zelt-catalogue did not finish");
    return run;
}

}  // namespace

class tst_CatalogueCheck final : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this before the other slots. It builds a catalogue folder from the fixture SQL
    // and opens it once into db_, which the part checks share.
    void initTestCase() {
        folder_ = MakeCatalogueFolder(ReadFile(QStringLiteral(ZELT_FIXTURES_DIR "/parts.sql")));
        db_ = OpenCatalogueDatabase(folder_);
    }

    // Each row names a fixture part and the where|check keys it must produce; an empty list means
    // no fault. One record may give several checks: NOOPT record 11 gives both duplicate-record
    // and options-row.
    void seededFaults_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("clean: list, option group, check box, Empty, superseded")
            << "OK-1" << QStringList{};
        QTest::newRow("clean: twelve options, six per functional grouping")
            << "OK-MENU" << QStringList{};
        // Settled for the wizard, but deciphering cannot choose both boxes again.
        QTest::newRow("two check boxes on one position with Double")
            << "OK-DOUBLE" << QStringList{"record 2|ambiguous"};
        QTest::newRow("clean: one switch record is priced, never run")
            << "OK-PRICED" << QStringList{};
        QTest::newRow("no SuffixWidth, records run out inside the page")
            << "NO-SW" << QStringList{"|suffix-width", "record 10|pages"};
        QTest::newRow("SuffixWidth without Z, and a second one")
            << "SW-TWO" << QStringList{"record 1|suffix-width", "record 2|suffix-width"};
        QTest::newRow("SuffixWidth with two digits")
            << "SW-DIGITS" << QStringList{"record 1|suffix-width"};
        QTest::newRow("rule Grp that is no number, empty, or a row past 13")
            << "PARSE"
            << QStringList{"record 2|directive", "record 3|directive", "record 4|directive"};
        QTest::newRow("fill rule name in the wrong letter case")
            << "CASE" << QStringList{"record 2|directive"};
        QTest::newRow("options past the width and past position 13")
            << "PAST" << QStringList{"record 10|position", "record 11|position"};
        QTest::newRow("fourteen option pages") << "PAGES" << QStringList{"|pages"};
        QTest::newRow("tenth option, third heading, ninth check box")
            << "CAP"
            << QStringList{"record 19|capacity", "record 21|capacity", "record 38|capacity"};
        QTest::newRow("type-in maximum not numeric, not above minimum, too wide")
            << "TYPEIN"
            << QStringList{"record 10|type-in", "record 11|type-in", "record 12|type-in"};
        QTest::newRow("a position nothing fills") << "UNFILL" << QStringList{"|unfilled"};
        QTest::newRow("list and check box on one position without Double")
            << "DOUBLE" << QStringList{"record 20|double"};
        QTest::newRow("superseded: replacement past the suffix, Nv missing")
            << "SUPER" << QStringList{"record 30|superseded", "record 31|superseded"};
        QTest::newRow("SWCode without options row, and with two")
            << "NOOPT"
            << QStringList{"record 10|options-row", "record 11|duplicate-record",
                           "record 11|options-row"};
        QTest::newRow("record number used twice")
            << "DUPREC" << QStringList{"record 10|duplicate-record"};
        QTest::newRow("options sorted after the closing record")
            << "ZFIRST" << QStringList{"|pages", "record 10|pages"};
        QTest::newRow("null heading, null switch, text value")
            << "NULLS" << QStringList{"record 10|null", "record 11|null", "record 12|not-a-number"};
        QTest::newRow("values that do not fit their digits")
            << "VALUE" << QStringList{"record 10|value", "record 20|value"};
        QTest::newRow("record number 0") << "ZERO" << QStringList{"record 0|record-number"};
        QTest::newRow("added price beyond any amount of money")
            << "PRICE" << QStringList{"record 11|price"};
        QTest::newRow("added prices that together pass the range of money")
            << "SUMPRICE" << QStringList{"|price"};
        QTest::newRow("two entries of a page writing the same characters")
            << "SAME" << QStringList{"record 11|ambiguous"};
    }

    void seededFaults() {
        QFETCH(QString, part);
        QFETCH(QStringList, expected);
        // Sorting here lets the table list keys in any order, since Keys sorts too.
        expected.sort();
        const std::vector<checker::Fault> faults = checker::CheckPart(*db_, part);
        // On a mismatch, the message lists the faults actually found, in full wording.
        QVERIFY2(Keys(faults) == expected, qPrintable(Lines(faults).join(u'\n')));
        // Every fault must carry the part that was checked.
        for (const checker::Fault& fault : faults)
            QCOMPARE(fault.part, part);
    }

    // The wording the maintainers read: part, record, what is wrong.
    void faultLines() {
        // Beyond the keys, these fix the exact message text: the ranges of suffix positions, the
        // record lists, and the x and ? that the order code shows.
        QCOMPARE(
            Lines(checker::CheckPart(*db_, QStringLiteral("PAST"))),
            (QStringList{"PAST record 10: writes suffix positions 3 to 4, past the suffix "
                         "width 3",
                         "PAST record 11: writes suffix positions 13 to 14, past position 13"}));
        QCOMPARE(Lines(checker::CheckPart(*db_, QStringLiteral("UNFILL"))),
                 (QStringList{"UNFILL: suffix position 3 is written by no option, fill rule or "
                              "\"Empty\" record: the order code shows \"x\" there"}));
        QCOMPARE(Lines(checker::CheckPart(*db_, QStringLiteral("DOUBLE"))),
                 (QStringList{"DOUBLE record 20: can be chosen together with records 10, 11 and "
                              "both write suffix position 1, but there is no \"Double\" record "
                              "for that position: the order code shows \"?\""}));
    }

    // Counts entity problems in a title. Of the entities shown, only &gt; is accepted, while &lt;
    // and &amp; each count one. An & with no closing ; counts one. a&b;c&d gives two: the unknown
    // &b; and the unterminated &d.
    void titles_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("problems");
        QTest::newRow("known entity") << "DC Current &gt; 20mA" << 0;
        QTest::newRow("no entity") << "4-20mA" << 0;
        QTest::newRow("unknown entity") << "Isolator &amp; splitter" << 1;
        QTest::newRow("two unknown entities") << "&lt;a&amp;" << 2;
        QTest::newRow("ampersand without semicolon") << "Open &gt" << 1;
        QTest::newRow("unknown, then no end") << "a&b;c&d" << 2;
    }

    void titles() {
        QFETCH(QString, title);
        QFETCH(int, problems);
        QCOMPARE(static_cast<int>(checker::TitleEntityFaults(title).size()), problems);
    }

    // Title lines begin with their table and group rather than a part.
    void wholeCatalogue() {
        const std::vector<checker::Fault> faults = checker::CheckCatalogue(*db_);
        QStringList titleLines;
        for (const checker::Fault& fault : faults) {
            if (fault.check == QLatin1String("title"))
                titleLines << checker::FaultLine(fault);
        }
        // Each title once, however many parts carry it.
        QCOMPARE(titleLines.size(), 2);
        QVERIFY(titleLines[0].startsWith("CatProdSearchTilles group 2: title \"Open &gt\""));
        QVERIFY(titleLines[1].startsWith("CatFun group 20: title \"Isolator &amp; splitter\""));
        // The parts come in part-number order, every part's faults together.
        QStringList parts;
        // Records each part where a new run of faults starts. If one part's faults were split by
        // another part, it would appear twice and differ from the sorted, deduplicated copy.
        // Faults with an empty part are skipped.
        for (const checker::Fault& fault : faults) {
            if (!fault.part.isEmpty() && (parts.isEmpty() || parts.last() != fault.part))
                parts << fault.part;
        }
        QStringList sorted = parts;
        // The expected part-number order is a case-insensitive sort.
        sorted.sort(Qt::CaseInsensitive);
        sorted.removeDuplicates();
        QCOMPARE(parts, sorted);
        // A clean fixture part must not appear at all.
        QVERIFY(!parts.contains("OK-1"));
        // Prices that are no amount of money, plain parts included; never written "1.#INF".
        QStringList priceLines;
        for (const checker::Fault& fault : faults) {
            if (fault.where == QLatin1String("P_Sell"))
                priceLines << checker::FaultLine(fault);
        }
        // The range bounds are the 64-bit count of ten-thousandths, 9223372036854775807 / 10000,
        // shown to the cent.
        QCOMPARE(
            priceLines,
            (QStringList{"INFPRICE P_Sell: the catalogue gives INFPRICE a price past the range "
                         "of money (-$922,337,203,685,477.58 to $922,337,203,685,477.58): the "
                         "finder shows no price and quotes refuse the part",
                         "NOPRICE P_Sell: the catalogue gives NOPRICE no price: the finder "
                         "shows no price and quotes refuse the part"}));
    }

    // The sample catalogue shows two capacity limits on purpose (WFQ-CNV's third heading and
    // WIS-CHK's ninth check box); anything else is a fault of the sample.
    void sampleCatalogue() {
        // Opens the shipped sample data rather than the fixture folder.
        const std::shared_ptr<catalogue::Database> sample =
            OpenCatalogueDatabase(QStringLiteral(ZELT_TESTDATA_DIR));
        const std::vector<checker::Fault> faults = checker::CheckCatalogue(*sample);
        std::vector<checker::Fault> limits;
        QStringList ambiguous;
        // Ambiguous faults are set aside as "part where" text, in report order. Everything else
        // must be exactly the two capacity limits.
        for (const checker::Fault& fault : faults) {
            if (fault.check == QLatin1String("ambiguous"))
                ambiguous << fault.part + u' ' + fault.where;
            else
                limits.push_back(fault);
        }
        QCOMPARE(Keys(limits), (QStringList{"record 24|capacity", "record 29|capacity"}));
        // QCOMPARE returns from the slot on failure, so limits holds exactly two faults here.
        // Their parts are checked in report order, which puts WFQ-CNV before WIS-CHK.
        QCOMPARE(limits[0].part, QStringLiteral("WFQ-CNV"));
        QCOMPARE(limits[1].part, QStringLiteral("WIS-CHK"));
        // The two "Double" positions of the sample, which no code holding them deciphers back.
        QCOMPARE(ambiguous, (QStringList{"WLD-4 record 2", "WTT-420 record 2"}));
    }

    void commandLine() {
        // Text mode exits 1 when faults exist, writes one fault per line to standard output, and
        // writes a summary to standard error.
        const ProgramRun found = CatalogueTool({"check", folder_});
        QCOMPARE(found.exitCode, 1);
        // The leading newline requires this line to start after an earlier line of output.
        QVERIFY(found.out.contains("\nPAST record 11: writes suffix positions 13 to 14"));
        QVERIFY(found.err.contains("faults found"));

        const ProgramRun json = CatalogueTool({"check", folder_, "--json"});
        QCOMPARE(json.exitCode, 1);
        const QJsonObject report = QJsonDocument::fromJson(json.out.toUtf8()).object();
        // count must equal the array length, and the array length must equal the number of
        // newlines in the text output. So each text fault is exactly one newline-terminated line.
        const QJsonArray list = report.value("faults").toArray();
        QCOMPARE(report.value("count").toInt(), list.size());
        QCOMPARE(list.size(), found.out.count(u'\n'));
        bool seen = false;
        // In JSON the record is a number: CAP record 38, the ninth check box in the table above,
        // must carry the capacity check.
        for (const QJsonValue& value : list) {
            const QJsonObject fault = value.toObject();
            if (fault.value("part").toString() == "CAP" && fault.value("record").toInt() == 38) {
                QCOMPARE(fault.value("check").toString(), QStringLiteral("capacity"));
                seen = true;
            }
        }
        QVERIFY(seen);

        // Exit code 3 is for a folder that cannot be opened; 2 is for a missing folder argument or
        // an unknown option.
        const QString missing = QDir(folder_).filePath("no-such-folder");
        QCOMPARE(CatalogueTool({"check", missing}).exitCode, 3);
        QCOMPARE(CatalogueTool({"check"}).exitCode, 2);
        QCOMPARE(CatalogueTool({"check", folder_, "--bogus"}).exitCode, 2);
    }

    // Damage to the file itself is reported first (each page whose checksum fails), then the
    // wizard data as far as it can be read.
    void damagedFile() {
        QString sql;
        // The three sample SQL files are concatenated in this order into a fresh folder.
        for (const char* name : {"10_catalogue.sql", "20_wizard.sql", "30_superseded.sql"})
            sql += ReadFile(QStringLiteral(ZELT_SOURCE_DIR "/sample/") + QLatin1String(name));
        const QString folder = MakeCatalogueFolder(sql);
        const QString file = QDir(folder).filePath(QStringLiteral("ZELT2019-1.mdb"));
        // Page number of the CatIn_FunGrp root in the SQLite file, read through the engine before
        // any byte is changed.
        int root = 0;
        {
            // Scoped so the database is released before the file is rewritten underneath it.
            const std::shared_ptr<catalogue::Database> db = OpenCatalogueDatabase(folder);
            const auto rs = db->OpenRecordset(
                QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'CatIn_FunGrp'"));
            root = static_cast<int>(rs->Fields(QStringLiteral("rootpage")).ToDouble());
        }
        QFile bytes(file);
        QVERIFY(bytes.open(QIODevice::ReadWrite));
        QByteArray data = bytes.readAll();
        // SQLite keeps the page size big-endian in header bytes 16 and 17.
        const int pageSize = (static_cast<uchar>(data[16]) << 8) | static_cast<uchar>(data[17]);
        // A byte of the last entry of one index: the index no longer matches its table.
        data[root * pageSize - 10] = static_cast<char>(data[root * pageSize - 10] ^ 1);
        // Writes the whole file back from offset 0; the size is unchanged, so nothing needs
        // truncating.
        QVERIFY(bytes.seek(0));
        QCOMPARE(bytes.write(data), data.size());
        bytes.close();

        const ProgramRun run = CatalogueTool({"check", folder});
        // Damage still exits 1. The first line must name the edited page, and wizard faults such
        // as WIS-CHK record 29 must still be reported after it.
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty() &&
                     lines[0] == QStringLiteral(
                                     "catalogue file: damaged: page %1 does not match its checksum")
                                     .arg(root),
                 qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("\nWIS-CHK record 29:")), qPrintable(run.out));

        const ProgramRun json = CatalogueTool({"check", folder, "--json"});
        QCOMPARE(json.exitCode, 1);
        const QJsonArray faults =
            QJsonDocument::fromJson(json.out.toUtf8()).object().value("faults").toArray();
        QVERIFY(!faults.isEmpty());
        // In JSON the integrity fault is likewise the first entry.
        QCOMPARE(faults[0].toObject().value("check").toString(), QStringLiteral("integrity"));
    }

    void cleanFolderExitsZero() {
        // A single plain part with a price and Sq -1, expected to give no fault.
        const QString clean = MakeCatalogueFolder(
            QStringLiteral("INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq) VALUES "
                           "('P1', 'K', 'Plain part', 5, -1);"));
        const ProgramRun run = CatalogueTool({"check", clean});
        // A clean folder exits 0 and writes nothing to standard output. With --json it still
        // prints a report, with count 0.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString());
        const ProgramRun json = CatalogueTool({"check", clean, "--json"});
        QCOMPARE(json.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).object().value("count").toInt(), 0);
    }

    // The report's bytes are those of the Qt JSON document it was first written with: members
    // in the order of their names, its escapes, a fault without a record as null.
    void faultsJsonBytes() {
        // Text that exercises escaping: tab, quotes, backslash, backspace, form feed, a control
        // character, U+2028, a non-ASCII sign, a lone high surrogate and a character outside the
        // basic plane.
        const QString odd = QStringLiteral("tab\t \"quoted\" \\ \b\f\x01 \u2028 °C ") +
                            QChar(0xD800) + QString::fromUcs4(U"\U0001F600");
        // One fault with a record, and one without a record whose part is the odd text.
        const std::vector<checker::Fault> faults{
            {QStringLiteral("WTT-420"), 29, QStringLiteral("record 29"), QStringLiteral("pages"),
             odd},
            {odd, std::nullopt, QString(), QStringLiteral("suffix-width"), QStringLiteral("x")},
        };
        QJsonArray list;
        for (const checker::Fault& fault : faults) {
            QJsonObject object;
            object.insert("part", fault.part);
            // QJsonValue holds numbers as double; a missing record becomes JSON null.
            object.insert("record", fault.record ? QJsonValue(static_cast<double>(*fault.record))
                                                 : QJsonValue(QJsonValue::Null));
            object.insert("where", fault.where);
            object.insert("check", fault.check);
            object.insert("message", fault.message);
            list.append(object);
        }
        // QJsonObject keeps members sorted by name, so the expected bytes put count, faults,
        // folder in that order whatever the insert order.
        QJsonObject report;
        report.insert("folder", odd);
        report.insert("count", static_cast<int>(faults.size()));
        report.insert("faults", list);
        // Compared as UTF-8 bytes against Compact output, so spacing, escapes and member order
        // must all match exactly.
        QCOMPARE(checker::FaultsJson(odd, faults).toUtf8(),
                 QJsonDocument(report).toJson(QJsonDocument::Compact));
    }

private:
    // Built in initTestCase from the fixture parts. It is also the folder handed to the
    // command-line runs.
    QString folder_;
    // Opened once in initTestCase and shared by every slot that checks fixture parts.
    std::shared_ptr<catalogue::Database> db_;
};

QTEST_GUILESS_MAIN(tst_CatalogueCheck)
#include "tst_cataloguecheck.moc"
