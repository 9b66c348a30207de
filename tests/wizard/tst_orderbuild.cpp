// zelt-order build as the command line gives it: statuses, messages and the JSON object.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run Build(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(ZELT_BIN_DIR "/zelt-order"),
                  QStringList{QStringLiteral("--test-data"), QStringLiteral("build")} + args);
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace

class tst_OrderBuild final : public QObject {
    Q_OBJECT

private slots:
    void statuses_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("composed") << QStringList{"WSP-2"} << 0 << "";
        QTest::newRow("unknown part")
            << QStringList{"NO-SUCH"} << 4 << "zelt-order build: no part NO-SUCH in the catalogue";
        QTest::newRow("quotes in the part number") << QStringList{"W' OR 'x'='x"} << 4 << "";
        QTest::newRow("records begin with a closing record")
            << QStringList{"WPS-24"} << 1 << "There are no step details.";
        QTest::newRow("refused") << QStringList{"WAL-2R", "--choose", "11", "--choose", "22"} << 1
                                 << "ZELT Order Wizard: Cannot have;";
        QTest::newRow("a record no page showed")
            << QStringList{"WSP-2", "--choose", "77"} << 2 << "record 77";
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
    void statuses() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, stderrHas);
        const Run run = Build(args);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(stderrHas), qPrintable(run.err));
        if (status != 0)
            QVERIFY(run.out.isEmpty());
    }

    void lines() {
        const Run run = Build({"WSP-2", "--choose", "31", "--type-in", "20=12"});
        QCOMPARE(run.out, QStringLiteral("Signal splitter, up to 16 isolated outputs\n"
                                         "Part Number: WSP-2-1C1\n"
                                         "Input 01 4-20mA\n"
                                         "Channels\t 12\n"
                                         "Tagging 03 Tag plate\n"
                                         "  Tag text TAG-001\n"
                                         "Price: $336.00\n"));
    }

    void json() {
        const Run run = Build({"WAL-2R", "--choose", "41", "--detail", "41=2", "--json"});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.endsWith(u'\n'));
        QCOMPARE(run.out.count(u'\n'), 1);
        const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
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
};

QTEST_GUILESS_MAIN(tst_OrderBuild)
#include "tst_orderbuild.moc"
