// The text search's rows kept on disk: used only when made from the catalogue as it is, read
// again when the catalogue was replaced or the kept file was damaged, and never needed: without
// a folder to keep them in, the rows are read as before. A single search answered from the
// kept rows shows what the query shows.
#include "TestCatalogue.h"
#include "common/ScriptedToolkit.h"

#include "catalogue/generator/CatalogueGenerator.h"
#include "finder/FinderQueries.h"
#include "finder/KeptIndex.h"
#include "finder/TextSearchIndex.h"
#include "finder/qsg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Two catalogues of the same shape and size that differ only in their descriptions' letters.
QString Fixture(char letter) {
    QString sql = QStringLiteral(
        "INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES ('A', 1, -1, 1), "
        "('B', 2, -1, 2);");
    for (int i = 0; i < 40; ++i) {
        sql += QStringLiteral(
                   "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, "
                   "BoxStock, ProdGrp) VALUES ('P-%1', '%2', 'Isolator %3%3 %4', 10, "
                   "-1, 1, 1);")
                   .arg(QString::number(i), i % 3 == 0 ? QStringLiteral("A") : QStringLiteral("B"),
                        QString(QChar::fromLatin1(letter)), QString::number(i % 5));
    }
    return sql;
}

QString CatalogueFile(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("ZELT2019-1.mdb"));
}

// Every row's fields, for comparing two indexes.
QStringList AllRows(const finder::TextSearchIndex& index) {
    QStringList rows;
    for (uint32_t row = 0; row < index.RowCount(); ++row) {
        QStringList fields;
        for (int c = 0; c < index.Columns().size(); ++c) {
            const catalogue::Variant v = index.Field(row, c);
            fields << (v.IsNull() ? QStringLiteral("<null>") : v.ToText());
        }
        rows << fields.join(u'|');
    }
    return rows;
}

QStringList Found(const std::shared_ptr<const finder::TextSearchIndex>& index,
                  const QString& text) {
    finder::TextSearch search(index, text);
    while (!search.Continue(1u << 20)) {
    }
    QStringList rows;
    for (const uint32_t row : search.Found())
        rows << index->Item(row);
    return rows;
}

}  // namespace

class TestKeptIndex final : public QObject {
    Q_OBJECT

private slots:
    void keptOnceThenMapped() {
        const QString folder = MakeCatalogueFolder(Fixture('x'));
        QTemporaryDir cache;
        const auto db = OpenCatalogueDatabase(folder);
        const QString sql = finder::TextSearchSql();
        QVERIFY(!finder::kept::Load(cache.path(), *db, sql));
        const auto read = finder::kept::LoadOrRead(*db, sql, {}, cache.path());
        QVERIFY(QFileInfo::exists(finder::kept::FilePath(cache.path(), *db, sql)));
        const auto kept = finder::kept::Load(cache.path(), *db, sql);
        QVERIFY(kept);
        QCOMPARE(AllRows(*kept), AllRows(*read));
        QCOMPARE(Found(kept, QStringLiteral("XX 3")), Found(read, QStringLiteral("XX 3")));
        QCOMPARE(Found(kept, QStringLiteral("xx 3")).size(), 8);
        // Another query's rows are another file.
        QVERIFY(!finder::kept::Load(cache.path(), *db, sql + u' '));
    }

    // A new issue under the same name, written over the old one in place with the same size and
    // modification time, or renamed over it: the kept rows are the old issue's and are not used.
    void replacedCatalogueIsStale_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("written over, same size and time") << true;
        QTest::newRow("renamed over") << false;
    }
    void replacedCatalogueIsStale() {
        QFETCH(bool, inPlace);
        const QString folder = MakeCatalogueFolder(Fixture('x'));
        const QString other = MakeCatalogueFolder(Fixture('y'));
        QTemporaryDir cache;
        const QString sql = finder::TextSearchSql();
        const QString path = CatalogueFile(folder);
        {
            const auto db = OpenCatalogueDatabase(folder);
            QVERIFY(finder::kept::LoadOrRead(*db, sql, {}, cache.path()));
            QVERIFY(finder::kept::Load(cache.path(), *db, sql));
        }
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        if (inPlace) {
            QFile source(CatalogueFile(other));
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QByteArray bytes = source.readAll();
            QCOMPARE(bytes.size(), static_cast<qsizetype>(before.st_size));
            QFile target(path);
            QVERIFY(target.open(QIODevice::ReadWrite));
            QCOMPARE(target.write(bytes), bytes.size());
            target.close();
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        } else {
            QVERIFY(QFile::copy(CatalogueFile(other), path + QStringLiteral(".new")));
            QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                             QFile::encodeName(path).constData()) == 0);
        }
        const auto db = OpenCatalogueDatabase(folder);
        QVERIFY(!finder::kept::Load(cache.path(), *db, sql));
        const auto rows = finder::kept::LoadOrRead(*db, sql, {}, cache.path());
        QCOMPARE(Found(rows, QStringLiteral("yy")).size(), 40);
        QVERIFY(Found(rows, QStringLiteral("xx")).isEmpty());
        // Kept anew for the new issue.
        const auto kept = finder::kept::Load(cache.path(), *db, sql);
        QVERIFY(kept);
        QCOMPARE(AllRows(*kept), AllRows(*rows));
    }

    // A damaged kept file is read as missing, and the rows are read and kept again.
    void damagedFileIsRebuilt_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<double>("where");  // the share of the file where it is damaged
        QTest::newRow("byte flipped in the header") << QStringLiteral("flip") << 0.0;
        QTest::newRow("byte flipped in the key") << QStringLiteral("flip") << 0.02;
        QTest::newRow("byte flipped in the rows") << QStringLiteral("flip") << 0.5;
        QTest::newRow("last byte flipped") << QStringLiteral("flip") << 1.0;
        QTest::newRow("cut in half") << QStringLiteral("cut") << 0.5;
        QTest::newRow("cut to a few bytes") << QStringLiteral("cut") << 0.01;
        QTest::newRow("empty") << QStringLiteral("cut") << 0.0;
        QTest::newRow("a byte more") << QStringLiteral("grow") << 1.0;
    }
    void damagedFileIsRebuilt() {
        QFETCH(QString, damage);
        QFETCH(double, where);
        const QString folder = MakeCatalogueFolder(Fixture('x'));
        QTemporaryDir cache;
        const auto db = OpenCatalogueDatabase(folder);
        const QString sql = finder::TextSearchSql();
        const auto read = finder::kept::LoadOrRead(*db, sql, {}, cache.path());
        const QString file = finder::kept::FilePath(cache.path(), *db, sql);
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QByteArray bytes = kept.readAll();
        kept.close();
        const auto at =
            std::min<qsizetype>(static_cast<qsizetype>(where * bytes.size()), bytes.size() - 1);
        if (damage == QLatin1String("flip"))
            bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        else if (damage == QLatin1String("cut"))
            bytes.truncate(at);
        else
            bytes.append('\0');
        QVERIFY(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(kept.write(bytes), bytes.size());
        kept.close();

        QVERIFY(!finder::kept::Load(cache.path(), *db, sql));
        const auto again = finder::kept::LoadOrRead(*db, sql, {}, cache.path());
        QCOMPARE(AllRows(*again), AllRows(*read));
        const auto rebuilt = finder::kept::Load(cache.path(), *db, sql);
        QVERIFY(rebuilt);
        QCOMPARE(AllRows(*rebuilt), AllRows(*read));
    }

    // No folder, or one that cannot be made: the rows are read as without the kept file.
    void unwritableFolderStillWorks() {
        const QString folder = MakeCatalogueFolder(Fixture('x'));
        QTemporaryDir cache;
        QFile blocker(cache.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unwritable = blocker.fileName() + QStringLiteral("/zelt");
        const auto db = OpenCatalogueDatabase(folder);
        const QString sql = finder::TextSearchSql();
        const finder::TextSearchIndex plain(*db, sql);
        for (const QString& place : {unwritable, QString()}) {
            const auto rows = finder::kept::LoadOrRead(*db, sql, {}, place);
            QVERIFY(rows);
            QCOMPARE(AllRows(*rows), AllRows(plain));
            QVERIFY(!finder::kept::Keep(place, *db, plain).isEmpty());
        }
        QVERIFY(!QFileInfo::exists(unwritable));
    }

    // The finder's first search (a single search on the command line) answered from kept rows
    // lists what the query lists, in the same order, ties included.
    void singleSearchFromKeptRows_data() {
        QTest::addColumn<int>("parts");  // 0: the fixture
        QTest::newRow("fixture") << 0;
        QTest::newRow("generated") << 2000;
    }
    void singleSearchFromKeptRows() {
        QFETCH(int, parts);
        const ScriptedToolkit toolkit;
        QTemporaryDir generated;
        QString folder;
        if (parts == 0) {
            folder = MakeCatalogueFolder(Fixture('x'));
        } else {
            catalogue::GenerateDataFolder(generated.path(), parts, 7, false);
            folder = generated.path();
        }
        QTemporaryDir cache;
        qputenv("ZELT_CACHE_FOLDER", QFile::encodeName(cache.path()));
        OpenTestCatalogue(folder);
        const QStringList texts = {QStringLiteral("isolator"), QStringLiteral("XX 1"),
                                   QStringLiteral("-1"),       QStringLiteral("in"),
                                   QStringLiteral("out"),      QStringLiteral("no such text")};
        auto firstSearch = [&](const QString& text) {
            finder::qsg form;
            form.FirstActivation = false;
            form.Filter.Text = text;
            form.RunTextSearch();
            return form.SearchLines();
        };
        QStringList byQuery;
        for (const QString& text : texts)
            byQuery << firstSearch(text).join(u'\n');
        {
            const auto db = OpenCatalogueDatabase(folder);
            QVERIFY(finder::kept::LoadOrRead(*db, finder::TextSearchSql(), {}, cache.path()));
        }
        // The kept rows served: the form holds them, so asking for its rows reads nothing and
        // keeps nothing anew.
        {
            finder::qsg form;
            form.FirstActivation = false;
            form.Filter.Text = texts.first();
            form.RunTextSearch();
            const auto db = OpenCatalogueDatabase(folder);
            const QString file = finder::kept::FilePath(cache.path(), *db, finder::TextSearchSql());
            QVERIFY(QFile::remove(file));
            QVERIFY(form.TextSearchRows());
            QVERIFY(!QFileInfo::exists(file));
            QVERIFY(finder::kept::LoadOrRead(*db, finder::TextSearchSql(), {}, cache.path()));
        }
        int nonEmpty = 0;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString lines = firstSearch(texts[i]).join(u'\n');
            QVERIFY2(lines == byQuery[i], qPrintable(texts[i]));
            nonEmpty += lines.isEmpty() ? 0 : 1;
        }
        QVERIFY(nonEmpty >= 3);
        qunsetenv("ZELT_CACHE_FOLDER");
    }
};

QTEST_GUILESS_MAIN(TestKeptIndex)
#include "tst_keptindex.moc"
