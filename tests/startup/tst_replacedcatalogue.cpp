// A catalogue replaced while a program has it open: renamed over (the way zelt-catalogue install
// puts a new issue in place) or written over in place. The program keeps reading one file, and
// knows that a new issue is in place.
#include "TestCatalogue.h"
#include "catalogue/EngineError.h"
#include "common/ScriptedToolkit.h"
#include "startup/modsqg.h"

#include <QFile>
#include <QTest>

#include <cstdio>

namespace {

QString Fixture(int price) {
    return QStringLiteral(
               "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock) "
               "VALUES ('ZX100', 'ZX100', 'Loop indicator', %1, -1, 3);")
        .arg(price);
}

double Price() {
    std::unique_ptr<catalogue::Recordset> rs;
    if (!modsqg::OpenCatalogueRecordset(
            rs, QStringLiteral("SELECT P_Sell FROM ObParts WHERE Item = ?;"), {.moveFirst = true},
            {QStringLiteral("ZX100")}))
        return -1;
    return rs->Fields(QStringLiteral("P_Sell")).ToDouble();
}

}  // namespace

class tst_ReplacedCatalogue final : public QObject {
    Q_OBJECT

    ScriptedToolkit toolkit;  // the scripted services of every test
    ui::ScriptedServices& services = toolkit.services();

private slots:
    void cleanupTestCase() { modsqg::CatalogueDatabase.reset(); }

    void replaced_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("changedInPlace");
        QTest::addColumn<double>("priceRead");  // by the connection opened first
        QTest::newRow("left alone") << "none" << false << false << 100.0;
        QTest::newRow("renamed over") << "rename" << true << false << 100.0;
        QTest::newRow("written over") << "write" << true << true << 0.0;  // not asked
    }
    void replaced() {
        QFETCH(QString, how);
        QFETCH(bool, replaced);
        QFETCH(bool, changedInPlace);
        QFETCH(double, priceRead);
        const QString folder = MakeCatalogueFolder(Fixture(100));
        const QString newIssue =
            MakeCatalogueFolder(Fixture(250)) + QStringLiteral("/ZELT2019-1.mdb");
        OpenTestCatalogue(folder);
        QCOMPARE(Price(), 100.0);
        QVERIFY(!modsqg::CatalogueReplaced());

        const QString path = modsqg::DatabasePath;
        if (how == QLatin1String("rename")) {
            QVERIFY(std::rename(QFile::encodeName(newIssue).constData(),
                                QFile::encodeName(path).constData()) == 0);
        } else if (how == QLatin1String("write")) {
            QFile source(newIssue);
            QFile target(path);
            QVERIFY(source.open(QIODevice::ReadOnly));
            QVERIFY(target.open(QIODevice::ReadWrite | QIODevice::Truncate));
            QVERIFY(target.write(source.readAll()) > 0);
        }
        QCOMPARE(modsqg::CatalogueReplaced(), replaced);
        QCOMPARE(modsqg::CatalogueChangedInPlace(), changedInPlace);
        if (!changedInPlace) {
            // The file opened first is read to the end, whatever its name leads to now.
            QCOMPARE(Price(), priceRead);
            modsqg::ThrowIfCatalogueChanged();
        } else {
            // What was read may mix the two: a command gives up with 3197.
            try {
                modsqg::ThrowIfCatalogueChanged();
                QFAIL("no error for a catalogue written over");
            } catch (const catalogue::EngineError& e) {
                QCOMPARE(e.Number(), catalogue::err::CatalogueReplaced);
                QVERIFY(e.Description().contains(QStringLiteral("run again")));
            }
        }

        // Another connection of the same log-on (a worker thread, the search's reader) reads
        // the same file or none at all.
        const auto first = modsqg::CatalogueDatabase;
        if (!replaced) {
            modsqg::OpenCatalogueOnThisThread();
            QCOMPARE(Price(), priceRead);
        } else {
            try {
                modsqg::OpenCatalogueOnThisThread();
                QFAIL("a second connection opened another issue");
            } catch (const catalogue::EngineError& e) {
                QCOMPARE(e.Number(), catalogue::err::CatalogueReplaced);
            }
        }
        modsqg::CatalogueDatabase = first;

        // Opened anew (a new log-on), the new issue is read and nothing is replaced any more.
        OpenTestCatalogue(folder);
        QCOMPARE(Price(), how == QLatin1String("none") ? 100.0 : 250.0);
        QVERIFY(!modsqg::CatalogueReplaced());
    }

    // The window's offer, headless: asked once per new file, opened on yes, a new issue that
    // cannot be opened leaves the open one in place.
    void offerNewIssue() {
        const QString folder = MakeCatalogueFolder(Fixture(100));
        OpenTestCatalogue(folder);
        services.messageBoxes.clear();
        QVERIFY(!modsqg::OfferNewIssue());  // nothing new
        QVERIFY(services.messageBoxes.empty());

        auto putInPlace = [&](int price) {
            const QString issue =
                MakeCatalogueFolder(Fixture(price)) + QStringLiteral("/ZELT2019-1.mdb");
            QVERIFY(std::rename(QFile::encodeName(issue).constData(),
                                QFile::encodeName(modsqg::DatabasePath).constData()) == 0);
        };
        putInPlace(250);
        services.msgBoxAnswers = {ui::vbNo};
        QVERIFY(!modsqg::OfferNewIssue());
        QCOMPARE(services.messageBoxes.size(), size_t{1});
        QVERIFY(services.messageBoxes[0].prompt.contains(QStringLiteral("new issue")));
        QVERIFY(!modsqg::OfferNewIssue());  // declined: not asked again for that file
        QCOMPARE(services.messageBoxes.size(), size_t{1});
        QCOMPARE(Price(), 100.0);

        putInPlace(300);  // another new file is offered again
        services.msgBoxAnswers = {ui::vbYes};
        QVERIFY(modsqg::OfferNewIssue());
        QCOMPARE(Price(), 300.0);
        QVERIFY(!modsqg::CatalogueReplaced());

        // A damaged new issue: said so, and the issue open stays in use.
        QFile damaged(modsqg::DatabasePath + QStringLiteral(".new"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a catalogue");
        damaged.close();
        QVERIFY(std::rename(QFile::encodeName(damaged.fileName()).constData(),
                            QFile::encodeName(modsqg::DatabasePath).constData()) == 0);
        services.messageBoxes.clear();
        services.msgBoxAnswers = {ui::vbYes};
        QVERIFY(!modsqg::OfferNewIssue());
        QCOMPARE(services.messageBoxes.size(), size_t{2});
        QVERIFY(services.messageBoxes[1].prompt.contains(QStringLiteral("cannot be opened")));
        QCOMPARE(Price(), 300.0);
    }
};

QTEST_GUILESS_MAIN(tst_ReplacedCatalogue)
#include "tst_replacedcatalogue.moc"
