// zelt-order build as the command line gives it: statuses, messages and the JSON object.
#include "common/RunProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Passes --test-data ahead of the subcommand and then the caller's arguments, so every test here
// starts the built zelt-order program the same way and reads back its exit code, standard output
// and standard error.
ProgramRun Order(const QString& command, const QStringList& args) {
    return RunProgram(BuiltProgram(QStringLiteral("zelt-order")),
                      QStringList{QStringLiteral("--test-data"), command} + args);
}

// Shorthand for the build subcommand. The round-trip and explain tests call Order directly to
// reach decode and explain.
ProgramRun Build(const QStringList& args) {
    return Order(QStringLiteral("build"), args);
}

}  // namespace

class tst_OrderBuild final : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the arguments, the exit status expected and a text that standard error must
    // contain. An empty text matches any error output, because QString::contains is true for an
    // empty needle. The rows use 0 for a composed order, 4 for a part the catalogue lacks, 1 when
    // the wizard's data or rules stop the build, and 2 for arguments the command line rejects.
    void statuses_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("composed") << QStringList{"WSP-2"} << 0 << "";
        QTest::newRow("unknown part")
            << QStringList{"NO-SUCH"} << 4 << "zelt-order build: no part NO-SUCH in the catalogue";
        // Quotes and query-like text in the part number are looked up as an ordinary part number
        // and get the unknown-part status.
        QTest::newRow("quotes in the part number") << QStringList{"W' OR 'x'='x"} << 4 << "";
        QTest::newRow("records begin with a closing record")
            << QStringList{"WPS-24"} << 1 << "There are no step details.";
        // Records 11 and 22 of WAL-2R clash under a refusal rule. Standard error carries the
        // wizard's message title, a colon, then the start of its prompt.
        QTest::newRow("refused") << QStringList{"WAL-2R", "--choose", "11", "--choose", "22"} << 1
                                 << "ZELT Order Wizard: Cannot have;";
        QTest::newRow("a record no page showed")
            << QStringList{"WSP-2", "--choose", "77"} << 2 << "record 77";
        // Record 22 of WTT-420 belongs to a grouping other than the one in force, so no page
        // offers it and choosing it is an argument error like record 77.
        QTest::newRow("hidden by the grouping chosen")
            << QStringList{"WTT-420", "--choose", "22"} << 2 << "record 22";
        QTest::newRow("type-in without a number")
            << QStringList{"WSP-2", "--type-in", "20"} << 2 << "SWREC=VALUE";
        // Record numbers start at 1, as decode reads them.
        QTest::newRow("a record number below 1")
            << QStringList{"WSP-2", "--choose", "-11"} << 2
            << "--choose needs a record number (SWRec), not \"-11\"";
        QTest::newRow("type-in for a record number below 1")
            << QStringList{"WSP-2", "--type-in", "0=5"} << 2 << "--type-in needs a record number";
        QTest::newRow("no part") << QStringList{"--json"} << 2 << "part number";
        QTest::newRow("unknown option") << QStringList{"WSP-2", "--pick", "1"} << 2 << "--pick";
    }
    // Besides the status and the message, a failing run must print nothing on standard output, so
    // no partial lines or JSON reach a caller.
    void statuses() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, stderrHas);
        const ProgramRun run = Build(args);
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
        if (status != 0)
            QVERIFY(run.out.isEmpty());
    }

    // WSP-2 has a "-" separator, so the code is part, hyphen, suffix. The 12 typed for record 20
    // appears in the suffix 1C1 as C, while its line keeps the number after a tab. The detail of
    // record 31 follows on its own line, indented two spaces.
    void lines() {
        const ProgramRun run = Build({"WSP-2", "--choose", "31", "--type-in", "20=12"});
        QCOMPARE(run.out, QStringLiteral("Signal splitter, up to 16 isolated outputs\n"
                                         "Part Number: WSP-2-1C1\n"
                                         "Input 01 4-20mA\n"
                                         "Channels\t 12\n"
                                         "Tagging 03 Tag plate\n"
                                         "  Tag text TAG-001\n"
                                         "Price: $336.00\n"));
    }

    void json() {
        const ProgramRun run = Build({"WAL-2R", "--choose", "41", "--detail", "41=2", "--json"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.endsWith(u'\n'));
        QCOMPARE(run.out.count(u'\n'), 1);
        const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
        // Eight keys when no number was clamped. clampedNumbers shows that "clamped" is added
        // after "notes" only when a typed number was changed.
        QCOMPARE(object.keys().size(), 8);
        QCOMPARE(object.value("part").toString(), QStringLiteral("WAL-2R"));
        QCOMPARE(object.value("separator").toString(), QString());
        QCOMPARE(object.value("suffix").toString(), QStringLiteral("110501"));
        QCOMPARE(object.value("orderCode").toString(), QStringLiteral("WAL-2R110501"));
        QCOMPARE(object.value("price").toDouble(), 290.0);
        QCOMPARE(object.value("priceText").toString(), QStringLiteral("$290.00"));
        const QJsonArray lines = object.value("lines").toArray();
        QCOMPARE(lines.at(5).toString(),
                 QStringLiteral("Accessories Spare relay module ( 2 x $12.50 = $25.00)"));
        QCOMPARE(lines.at(6).toString(), QStringLiteral("  Tag SPARE"));
        QCOMPARE(object.value("notes").toArray().size(), 0);
        // The keys in the documented order.
        QVERIFY(run.out.startsWith(
            QStringLiteral("{\"part\":\"WAL-2R\",\"separator\":\"\",\"suffix\"")));
    }

    // Every number the one-character channel position takes comes back from its code: 10 to 16
    // are written as letters and read back as the same numbers (0 is brought up to 1 first).
    void typedNumberRoundTrip_data() {
        QTest::addColumn<int>("typed");
        for (int n = 0; n <= 16; ++n)
            QTest::addRow("typed %d", n) << n;
    }
    // Round trip through two runs. build encodes the number into the three-character suffix, then
    // decode reads that suffix back; it must rebuild the same code with WSP-2's hyphen and list
    // the channel count. The count expected is max(typed, 1) because 0 lies below the page's
    // minimum of 1.
    void typedNumberRoundTrip() {
        QFETCH(int, typed);
        const ProgramRun built =
            Build({"WSP-2", "--type-in", QStringLiteral("20=%1").arg(typed), "--json"});
        QCOMPARE(built.exitCode, 0);
        const QString suffix =
            QJsonDocument::fromJson(built.out.toUtf8()).object().value("suffix").toString();
        QCOMPARE(suffix.size(), 3);
        const ProgramRun decoded = Order(QStringLiteral("decode"), {"WSP-2", suffix, "--json"});
        QCOMPARE(decoded.exitCode, 0);
        const QJsonObject object = QJsonDocument::fromJson(decoded.out.toUtf8()).object();
        QCOMPARE(object.value("rebuilt").toString(), QStringLiteral("WSP-2-") + suffix);
        QVERIFY(object.value("lines").toArray().contains(
            QStringLiteral("Channels\t %1").arg(std::max(typed, 1))));
    }

    // In the suffix 1G0 the channel position holds G. explain must report it as the number 16,
    // together with the page's range.
    void explainReadsALetterAsItsNumber() {
        const ProgramRun run = Order(QStringLiteral("explain"), {"WSP-2", "1G0"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("typed   the number 16 (1 to 16)")),
                 qPrintable(run.out));
    }

    // A number outside the type-in's bounds is brought within them and said so, on standard
    // error and in the JSON; a number within them changes nothing of the object.
    void clampedNumbers_data() {
        // The typed value is a string so that a number too large for int reaches the command line
        // unchanged.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("used");
        QTest::newRow("above the maximum") << "17" << 16;
        QTest::newRow("below the minimum") << "-1" << 1;
        // 99999999999 overflows int, so typed.toInt() gives 0 here and this row takes the clamped
        // branch below, like the two before it.
        QTest::newRow("far beyond any range") << "99999999999" << 16;
        QTest::newRow("within") << "16" << 16;
    }
    void clampedNumbers() {
        QFETCH(QString, typed);
        QFETCH(int, used);
        const ProgramRun run = Build({"WSP-2", "--type-in", "20=" + typed, "--json"});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
        const QJsonArray clamped = object.value("clamped").toArray();
        // A row is "within" when the typed number equals the number used. Then the object has no
        // "clamped" key and standard error stays empty.
        if (typed.toInt() == used) {
            QVERIFY(!object.contains("clamped"));
            QVERIFY(run.err.isEmpty());
            return;
        }
        QCOMPARE(clamped.size(), 1);
        QCOMPARE(clamped.at(0).toObject().value("record").toInt(), 20);
        // Compared as doubles, because JSON numbers are doubles and 99999999999 would not survive
        // a conversion to int.
        QCOMPARE(clamped.at(0).toObject().value("typed").toDouble(), typed.toDouble());
        QCOMPARE(clamped.at(0).toObject().value("used").toInt(), used);
        QVERIFY2(run.err.contains(QStringLiteral("the number typed for record 20, %1, was changed "
                                                 "to %2 (the page takes 1 to 16)")
                                      .arg(typed)
                                      .arg(used)),
                 qPrintable(run.err));
        // The added key leaves the order of the others alone: "part" still comes first, and
        // "clamped" follows directly after "notes".
        QVERIFY(run.out.startsWith(QStringLiteral("{\"part\":\"WSP-2\"")));
        QVERIFY(run.out.contains(QStringLiteral("\"notes\":[],\"clamped\":[")));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The program under test runs as a
// separate process, so no widgets are needed.
QTEST_GUILESS_MAIN(tst_OrderBuild)
#include "tst_orderbuild.moc"
