// Log-on to the workgroup file and opening catalogue files, good and bad.
#include "TestCatalogue.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/DBEngine.h"
#include "catalogue/OldFormat.h"
#include "catalogue/Workgroup.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using catalogue::EngineError;

namespace {

// Writes raw bytes, for file content that is not made through SQLite.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Makes an SQLite file from the given statements.
void MakeSqlite(const QString& path, const QByteArray& sql) {
    // sqlite3_open creates the file if it is absent, and sqlite3_exec runs every statement in sql
    // in turn with no row callback.
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Points the engine singleton's SystemDB at the workgroup file before creating the workspace, so
// each log-on uses the file given here; failures come back as EngineError.
std::shared_ptr<catalogue::Workspace> LogOn(const QString& workgroup, const QString& user,
                                            const QString& password) {
    catalogue::DBEngine::Instance().SystemDB = workgroup;
    return catalogue::DBEngine::Instance().CreateWorkspace(QStringLiteral("ZELT"), user, password);
}

}  // namespace

class TestCatalogueOpen final : public QObject {
    Q_OBJECT

private slots:
    // One account, zeltadmin with password "secret word", in a workgroup file that all tests
    // share.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        workgroup_ = dir_.filePath(QStringLiteral("System.mdw"));
        catalogue::WriteWorkgroupFile(workgroup_, QStringLiteral("zeltadmin"),
                                      QStringLiteral("secret word"));
    }

    // Error 3029 is the refusal of a log-on. The last row shows that quote characters in a name
    // are treated like any unknown name.
    void logOn_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("error");  // 0: accepted
        QTest::newRow("right account") << "zeltadmin"
                                       << "secret word" << 0;
        QTest::newRow("user name ignores letter case") << "ZeltAdmin"
                                                       << "secret word" << 0;
        QTest::newRow("password keeps letter case") << "zeltadmin"
                                                    << "Secret word" << 3029;
        QTest::newRow("wrong password") << "zeltadmin"
                                        << "secret" << 3029;
        QTest::newRow("empty password") << "zeltadmin"
                                        << "" << 3029;
        QTest::newRow("unknown user") << "guest"
                                      << "secret word" << 3029;
        QTest::newRow("SQL in the user name") << "x' OR '1'='1"
                                              << "secret word" << 3029;
    }

    void logOn() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, error);
        try {
            auto workspace = LogOn(workgroup_, user, password);
            // Reached only when the log-on succeeded, so it fails any row that expected an error.
            QCOMPARE(0, error);
            // The workspace was created as ZELT and is found under zelt, so the lookup ignores
            // letter case and returns the same shared pointer.
            QCOMPARE(catalogue::DBEngine::Instance().WorkspaceNamed(QStringLiteral("zelt")),
                     workspace);
        } catch (const EngineError& e) {
            QCOMPARE(e.Number(), error);
            if (error == 3029)
                QCOMPARE(e.Description(), QStringLiteral("Not a valid account name or password."));
            // The description must not repeat the password given; an empty password is contained
            // in any text, so that case is exempt.
            QVERIFY(!e.Description().contains(password) || password.isEmpty() ||
                    password == QLatin1String("secret"));
        }
    }

    // Each faulty workgroup yields WorkgroupMissing with the path in its text: no file, plain
    // text, an SQLite file with other tables, a file with the Workgroup format row but no account
    // rows, and an empty path.
    void workgroupFileFaults() {
        const QString missing = dir_.filePath(QStringLiteral("missing.mdw"));
        const QString text = dir_.filePath(QStringLiteral("text.mdw"));
        WriteBytes(text, "just text");
        const QString otherDb = dir_.filePath(QStringLiteral("other.mdw"));
        MakeSqlite(otherDb, "CREATE TABLE t (a);");
        const QString noAccounts = dir_.filePath(QStringLiteral("empty.mdw"));
        MakeSqlite(noAccounts,
                   "CREATE TABLE Workgroup (Format TEXT); INSERT INTO Workgroup VALUES ('ZELT "
                   "workgroup 1');"
                   "CREATE TABLE Accounts (Name TEXT, Salt BLOB, Iterations INTEGER, Hash BLOB);");
        for (const QString& path : {missing, text, otherDb, noAccounts, QString()}) {
            try {
                LogOn(path, QStringLiteral("zeltadmin"), QStringLiteral("secret word"));
                QFAIL(qPrintable(QStringLiteral("logged on with ") + path));
            } catch (const EngineError& e) {
                QCOMPARE(e.Number(), catalogue::err::WorkgroupMissing);
                QVERIFY2(e.Description().contains(path), qPrintable(e.Description()));
            }
        }
    }

    // Content codes: empty for no file, "zero" for a zero-length file, "sql:" followed by
    // statements for an SQLite file, and anything else written as raw bytes.
    void openFaults_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("mentions");
        // A zeroed 2048-byte block with the old format's signature text put at offset 4. The two
        // rows check different parts of the old-format message tested in oldFormatMessage.
        QByteArray jet(2048, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QByteArray ace(2048, '\0');
        ace.replace(4, 15, "Standard ACE DB");
        QTest::newRow("missing file") << QByteArray() << 3024 << "Could not find file '";
        QTest::newRow("zero-length file")
            << QByteArray("zero") << 3343 << "Unrecognized database format '";
        QTest::newRow("random bytes")
            << QByteArray(5000, '\x5a') << 3343 << "Unrecognized database format '";
        QTest::newRow("old Jet file") << jet << 3343 << "zelt-catalogue import ";
        QTest::newRow("old ACE file") << ace << 3343 << "old Access (Jet) format";
        QTest::newRow("SQLite without catalogue tables")
            << QByteArray("sql:CREATE TABLE x (a);") << 3343 << "ObPartsCat";
        // The full schema with CatOut replaced by a two-column table, so the error must name the
        // missing column FunGrp.
        QTest::newRow("catalogue table without a column")
            << ("sql:" + catalogue::SchemaSql().toUtf8() +
                "DROP TABLE CatOut; CREATE TABLE CatOut (Item, Title);")
            << 3343 << "FunGrp";
        // Starts with the SQLite header text and a NUL, so only its first bytes look like SQLite;
        // it must still be refused as unrecognized.
        QByteArray damaged = QByteArray("SQLite format 3") + '\0' + QByteArray(4000, '\x7f');
        QTest::newRow("damaged SQLite file") << damaged << 3343 << "Unrecognized database format '";
    }

    void openFaults() {
        QFETCH(QByteArray, content);
        QFETCH(int, error);
        QFETCH(QString, mentions);
        // Each row gets its own file named after its data tag, and any file left from an earlier
        // run is removed so the missing-file row really has none.
        const QString path =
            dir_.filePath(QStringLiteral("catalogue %1.mdb").arg(QTest::currentDataTag()));
        QFile::remove(path);
        if (content == "zero")
            WriteBytes(path, QByteArray());
        else if (content.startsWith("sql:"))
            MakeSqlite(path, content.mid(4));
        else if (!content.isEmpty())
            WriteBytes(path, content);
        // The log-on itself must succeed; only OpenDatabase may throw.
        auto workspace =
            LogOn(workgroup_, QStringLiteral("zeltadmin"), QStringLiteral("secret word"));
        try {
            workspace->OpenDatabase(path);
            QFAIL("the file was opened");
        } catch (const EngineError& e) {
            QCOMPARE(e.Number(), error);
            QVERIFY2(e.Description().contains(mentions), qPrintable(e.Description()));
            // Every description also names the file that failed.
            QVERIFY2(e.Description().contains(path), qPrintable(e.Description()));
        }
    }

    void oldFormatMessage() {
        QCOMPARE(
            catalogue::OldFormatMessage(QStringLiteral("/data/ZELT2019-1.mdb")),
            QStringLiteral(
                "The catalogue '/data/ZELT2019-1.mdb' is in the old Access (Jet) format. "
                "Convert it with: zelt-catalogue import '/data/ZELT2019-1.mdb' NEW_FOLDER -- then "
                "use NEW_FOLDER as the data folder (ZELT_DATA_FOLDER), or copy its two files "
                "here."));
    }

    void pathWithUriCharacters() {
        // Characters that mean something in a URI stay part of the file name.
        const QString folder = dir_.filePath(QStringLiteral("odd ?name#%20&x"));
        QVERIFY(QDir().mkpath(folder));
        // A catalogue built elsewhere is copied into the odd folder; it must open, hold the one
        // inserted row and report exactly the path it was opened with.
        const QString built =
            MakeCatalogueFolder(QStringLiteral("INSERT INTO CatIn VALUES ('A', 1, 'T');"));
        const QString target = QDir(folder).filePath(QStringLiteral("ZELT2019-1.mdb"));
        QVERIFY(QFile::copy(QDir(built).filePath(QStringLiteral("ZELT2019-1.mdb")), target));
        auto workspace =
            LogOn(workgroup_, QStringLiteral("zeltadmin"), QStringLiteral("secret word"));
        auto db = workspace->OpenDatabase(target);
        QCOMPARE(db->OpenRecordset(QStringLiteral("SELECT Title FROM CatIn"))->RecordCount(), 1L);
        QCOMPARE(db->Name(), target);
    }

    void settingsAccount() {
        // Environment variables take precedence over the settings file; they are removed
        // afterwards so the second lookup falls back to zelt.ini.
        qputenv("ZELT_WORKGROUP_USER", "envuser");
        qputenv("ZELT_WORKGROUP_PASSWORD", "envpass");
        const catalogue::Account fromEnvironment = catalogue::SettingsAccount();
        QCOMPARE(fromEnvironment.userName, QStringLiteral("envuser"));
        QCOMPARE(fromEnvironment.password, QStringLiteral("envpass"));
        qunsetenv("ZELT_WORKGROUP_USER");
        qunsetenv("ZELT_WORKGROUP_PASSWORD");
        // Beside the test programs lies the shipped zelt.ini.
        const catalogue::Account fromSettings = catalogue::SettingsAccount();
        QCOMPARE(fromSettings.userName, QStringLiteral("zeltadmin"));
        // Only a non-empty password is checked for the shipped settings.
        QVERIFY(!fromSettings.password.isEmpty());
    }

    void workgroupKeepsNoPassword() {
        QFile file(workgroup_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The workgroup file written in initTestCase must not hold the password as plain bytes.
        QVERIFY(!file.readAll().contains("secret word"));
    }

private:
    // Lives as long as the test object, so the workgroup file made in initTestCase stays for every
    // test.
    QTemporaryDir dir_;
    QString workgroup_;
};

QTEST_GUILESS_MAIN(TestCatalogueOpen)
#include "tst_catalogueopen.moc"
