// The guide's input list, filled from the titles alone when that gives the same rows, equals the
// list the full input query gives, record by record as the guide decodes and compares titles;
// titles whose order or decoding would tell the two apart are filled from the full query.
#include "TestCatalogue.h"
#include "common/ScriptedToolkit.h"

#include "catalogue/generator/CatalogueGenerator.h"
#include "finder/qsg.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// The full input query. `types` is added to the WHERE clause, and the rows are sorted only by
// title, so rows with equal titles come back in whatever order the database gives.
QString StartSql(const QString& types) {
    return QStringLiteral(
               "SELECT CatProdSearchTilles.Title, CatProdSearchTilles.FunGrp, "
               "CatIn.FunGrp AS InFG, CatIn.Title AS Input, CatFun.FunGrp AS InFF, "
               "CatFun.Title AS InFun, CatOut.FunGrp AS OutFF, CatOut.Title AS OutFun, "
               "ObParts.Item, ObParts.Description AS [Desc], ObPartsCat.ProdType as PT  "
               "FROM ((((ObParts "
               "INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase) "
               "INNER JOIN CatFun ON ObParts.Item = CatFun.Item) "
               "INNER JOIN CatIn ON ObParts.Item = CatIn.Item) "
               "INNER JOIN CatOut ON ObParts.Item = CatOut.Item) "
               "INNER JOIN CatProdSearchTilles ON CatIn.FunGrp = CatProdSearchTilles.FunGrp "
               "WHERE CatProdSearchTilles.Typ = 'I'") +
           types + QStringLiteral(" ORDER BY CatProdSearchTilles.Title;");
}

// Parts of every type with one classification row each; the titles are the test's.
QString Fixture(const QString& titles) {
    // P1 is in input groups 1 and 2, and P4 in groups 4 and 1, so one part reaches two titles. The
    // titles go in as one VALUES list closed by ';'.
    return QStringLiteral(
               "INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES ('A', 1, -1, 1), "
               "('B', 2, -1, 2), ('C', 3, -1, 3);"
               "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) "
               "VALUES ('P1', 'A', 'one', 1, -1, 1, 1), ('P2', 'B', 'two', 1, -1, 1, 1), "
               "('P3', 'C', 'three', 1, -1, 1, 1), ('P4', 'A', 'four', 1, -1, 1, 1), "
               "('P5', 'B', 'five', 1, -1, 1, 1), ('P6', 'A', 'six', 1, -1, 1, 1);"
               "INSERT INTO CatIn (Item, FunGrp, Title) VALUES ('P1', 1, 'x'), ('P2', 2, 'x'), "
               "('P3', 3, 'x'), ('P4', 4, 'x'), ('P5', 5, 'x'), ('P6', 6, 'x'), ('P1', 2, 'x'), "
               "('P4', 1, 'x');"
               "INSERT INTO CatFun (Item, FunGrp, Title) VALUES ('P1', 20, 'f'), ('P2', 20, 'f'), "
               "('P3', 20, 'f'), ('P4', 20, 'f'), ('P5', 20, 'f'), ('P6', 20, 'f'), "
               "('P1', 21, 'g');"
               "INSERT INTO CatOut (Item, FunGrp, Title) VALUES ('P1', 40, 'o'), ('P2', 40, 'o'), "
               "('P3', 40, 'o'), ('P4', 40, 'o'), ('P5', 40, 'o'), ('P6', 40, 'o'), "
               "('P2', 41, 'p');"
               "INSERT INTO CatProdSearchTilles (FunGrp, Title, Typ) VALUES ") +
           titles + QLatin1Char(';');
}

}  // namespace

class TestInputTitles final : public QObject {
    Q_OBJECT

    std::optional<ScriptedToolkit> toolkit;  // fresh for each test
    ui::ScriptedServices* services = nullptr;

    // The list and the message boxes the full query gives, as the guide fills from it.
    std::pair<QStringList, int> Expected(finder::qsg& form, const QString& types) {
        // Boxes are counted before the query, so the result holds only the boxes it raised.
        const int boxes = static_cast<int>(services->messageBoxes.size());
        std::unique_ptr<catalogue::Recordset> rs;
        QStringList rows;
        // A query that cannot be opened gives an empty list and no boxes.
        if (!modsqg::OpenCatalogueRecordset(rs, StartSql(types),
                                            {.moveFirst = true, .quiet = true}))
            return {rows, 0};
        QString last;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString funGrp = modsqg::FieldToText(rs->Fields(QStringLiteral("FunGrp")));
            const QString t =
                form.ConvertHTMLtoText(modsqg::FieldToText(rs->Fields(QStringLiteral("Title"))));
            // Rows collapse while the decoded, untrimmed title stays the same. For example,
            // 'Volts' for groups 1 and 2 in a row gives one row keyed by the first group. '  Volts
            // ' and 'Volts' stay two rows, even though both show as Volts after Trim.
            if (t != last) {
                rows << vb::Trim(t) + QLatin1Char('\t') + funGrp;
                last = t;
            }
        }
        return {rows, static_cast<int>(services->messageBoxes.size()) - boxes};
    }

    // titlesAlone: whether the first list (Premier and Standard) comes from the titles alone.
    void Check(const QString& folder, bool titlesAlone) {
        OpenTestCatalogue(folder);
        finder::qsg form;
        form.Form_Load();
        // Four type choices: boxes 0 and 1, box 0, boxes 1 and 2, and all eight.
        for (const QList<int>& ticked : {QList<int>{0, 1}, QList<int>{0}, QList<int>{1, 2},
                                         QList<int>{0, 1, 2, 3, 4, 5, 6, 7}}) {
            for (int i = 0; i < 8; ++i)
                form.chkProdTypes[i].Value = ticked.contains(i) ? 1 : 0;
            // The expected list is read before StartQSG, so the box count compared below covers
            // only StartQSG.
            const auto [rows, boxes] = Expected(form, form.AndCatProductType());
            const size_t before = services->messageBoxes.size();
            form.StartQSG();
            QCOMPARE(form.lstQSG[0].Items, rows);
            QCOMPARE(static_cast<int>(services->messageBoxes.size() - before), boxes);
            // The status caption is empty exactly when the list has rows.
            QCOMPARE(form.ReportStatus.Caption.isEmpty(), !rows.isEmpty());
            if (ticked == QList<int>{0, 1}) {
                // Reading from the titles alone shows as a current list of two columns. It is
                // checked only for the first type choice.
                const bool fromTitles =
                    form.CurrentList && form.CurrentList->ColumnNames().size() == 2;
                QCOMPARE(fromTitles, titlesAlone);
            }
        }
    }

private slots:
    // A new toolkit for each test, with services taken from it.
    void init() { services = &toolkit.emplace().services(); }
    void cleanup() {
        toolkit.reset();
        services = nullptr;
    }

    void sameListAsTheFullQuery_data() {
        QTest::addColumn<QString>("titles");
        QTest::addColumn<bool>("titlesAlone");
        QTest::newRow("distinct titles")
            << "(1, 'Volts', 'I'), (2, 'Amps', 'I'), (3, 'Ohms', 'I')" << true;
        // Titles equal but for case keep the list from being read from the titles alone.
        QTest::newRow("titles equal but for case")
            << "(1, 'volts', 'I'), (2, 'Volts', 'I'), (3, 'VOLTS', 'I'), (4, 'Amps', 'I')" << false;
        QTest::newRow("one title for two groups")
            << "(1, 'Volts', 'I'), (2, 'Volts', 'I'), (3, 'Amps', 'I'), (5, 'Volts', 'I')" << false;
        // A title repeated for the same group still allows reading from the titles alone.
        QTest::newRow("a title twice for one group")
            << "(1, 'Volts', 'I'), (1, 'Volts', 'I'), (2, 'Amps', 'I')" << true;
        QTest::newRow("entities, known and unknown")
            << "(1, 'Amps &gt; 20', 'I'), (2, 'Amps > 20', 'I'), (3, 'R &amp; D', 'I'), "
               "(4, 'Open &gt', 'I')"
            << false;
        QTest::newRow("blank, empty and missing titles")
            << "(1, '  Volts  ', 'I'), (2, 'Volts', 'I'), (3, '', 'I'), (4, NULL, 'I'), "
               "(6, NULL, 'I')"
            << false;
        QTest::newRow("lower-case kind and other kinds")
            << "(1, 'Volts', 'i'), (2, 'Amps', 'F'), (3, 'Ohms', 'I')" << true;
        // No titles of kind 'I': the list stays empty, so the status caption is set.
        QTest::newRow("no titles") << "(1, 'Volts', 'F')" << false;
    }
    void sameListAsTheFullQuery() {
        QFETCH(QString, titles);
        QFETCH(bool, titlesAlone);
        Check(MakeCatalogueFolder(Fixture(titles)), titlesAlone);
    }

    void generatedCatalogue() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        catalogue::GenerateDataFolder(dir.path(), 1500, 3, false);
        // The generated catalogue must be read from the titles alone for the first type choice.
        Check(dir.path(), true);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestInputTitles)
#include "tst_inputtitles.moc"
