// The settings reader: which place wins for each key, how a file's values are read, and what it
// says about a file it cannot read.
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tests how settings::Settings reads and ranks its places, and how settings::DefaultPlaces picks
// them. initTestCase points the three file places into one temporary directory that lives for the
// whole run, so files written by one test stay for the next. Each test writes the files it needs
// with Write, sets or clears variables with Variable, and then builds a Settings from the places.
// It then checks what Find returns, where Where says the value came from, and what Problems
// reports.
void Write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Sets or removes an environment variable for the life of the object.
class Variable final {
public:
    // A null value unsets the variable and an empty one sets it to nothing; the "empty variable"
    // rows depend on the difference.
    Variable(const char* name, const QString& value) : name_(name) {
        if (value.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, value.toUtf8());
    }
    // Always unsets rather than restoring an earlier value, which is why defaultPlaces saves and
    // restores its variables itself.
    ~Variable() { qunsetenv(name_); }
    // Copying is forbidden so that each name is unset exactly once.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    // Only the pointer is kept; every caller passes a string literal, which outlives the object.
    const char* name_;
};

}  // namespace

class tst_Settings final : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Filled once in initTestCase and shared by every test; tests that need other places copy it
    // or build their own.
    settings::Places places_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The nested folders need not exist yet, because Write creates a file's parent folders
        // before opening it.
        places_.user = dir_.filePath(QStringLiteral("user/ZELT/zelt.ini"));
        places_.system = dir_.filePath(QStringLiteral("etc/zelt/zelt.ini"));
        places_.program = dir_.filePath(QStringLiteral("bin/zelt.ini"));
    }

    // For each key the first place that sets it: the variable, the user's file, the machine's,
    // the program's. A column holds the value that place gives the key (null: not set there).
    void precedence_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("winner");  // user, system, program, variable, or none
        // A default QString is null, which marks "not set"; the "" literals below are empty but
        // not null.
        const QString unset;
        QTest::newRow("all four") << "env"
                                  << "u"
                                  << "s"
                                  << "p"
                                  << "variable";
        QTest::newRow("user over system") << unset << "u"
                                          << "s"
                                          << "p"
                                          << "user";
        QTest::newRow("system over program") << unset << unset << "s"
                                             << "p"
                                             << "system";
        QTest::newRow("program alone") << unset << unset << unset << "p"
                                       << "program";
        QTest::newRow("variable alone") << "env" << unset << unset << unset << "variable";
        QTest::newRow("nowhere") << unset << unset << unset << unset << "none";
        // An empty value is a value: it hides the places after it.
        QTest::newRow("empty variable") << ""
                                        << "u" << unset << unset << "variable";
        // The user's empty value hides the machine's "s", so Find returns empty text from the
        // user's file.
        QTest::newRow("empty in the user's file") << unset << ""
                                                  << "s" << unset << "user";
    }
    void precedence() {
        QFETCH(QString, variable);
        QFETCH(QString, user);
        QFETCH(QString, system);
        QFETCH(QString, program);
        QFETCH(QString, winner);
        // Each file also sets a second key of its own, which must be found in it whatever wins
        // the first: first found wins per key, not per file.
        const auto file = [](const QString& path, const QString& value, const char* own) {
            QByteArray text = QByteArrayLiteral("[probe]\n") + own + "=" + own + "\n";
            if (!value.isNull())
                text += "key=" + value.toUtf8() + "\n";
            Write(path, text);
        };
        file(places_.user, user, "fromuser");
        file(places_.system, system, "fromsystem");
        file(places_.program, program, "fromprogram");
        const Variable env("ZELT_PROBE_KEY", variable);

        const settings::Settings found(places_);
        const std::optional<settings::Value> value =
            found.Find(QStringLiteral("probe"), QStringLiteral("key"));
        // Maps the winner's name to the value its column gave; "none" has no entry and is handled
        // separately.
        const QMap<QString, QString> expected{{QStringLiteral("variable"), variable},
                                              {QStringLiteral("user"), user},
                                              {QStringLiteral("system"), system},
                                              {QStringLiteral("program"), program}};
        if (winner == QLatin1String("none")) {
            QVERIFY(!value);
        } else {
            QVERIFY(value);
            QCOMPARE(value->text, expected.value(winner));
            // A variable is reported by its name, a file by its path plus the section and key, for
            // example places_.user + " ([probe] key)".
            const QString where = winner == QLatin1String("variable")
                                      ? QStringLiteral("ZELT_PROBE_KEY")
                                      : (winner == QLatin1String("user")     ? places_.user
                                         : winner == QLatin1String("system") ? places_.system
                                                                             : places_.program) +
                                            QStringLiteral(" ([probe] key)");
            QCOMPARE(value->Where(), where);
        }
        // Each file's own key must come from that file even when another file won "key".
        for (const char* own : {"fromuser", "fromsystem", "fromprogram"}) {
            const auto other = found.Find(QStringLiteral("probe"), QString::fromLatin1(own));
            QVERIFY(other);
            QCOMPARE(other->text, QString::fromLatin1(own));
        }
    }

    // With Empty::Skipped, the empty variable and the user's empty value are passed over, so the
    // machine's "/srv/s" is found; the program's file is blank.
    void emptySkipped() {
        Write(places_.user, "[probe]\nkey=\n");
        Write(places_.system, "[probe]\nkey=/srv/s\n");
        Write(places_.program, "");
        const Variable env("ZELT_PROBE_KEY", QStringLiteral(""));
        const settings::Settings found(places_);
        const auto value = found.Find(QStringLiteral("probe"), QStringLiteral("key"),
                                      settings::Settings::Empty::Skipped);
        QVERIFY(value);
        QCOMPARE(value->text, QStringLiteral("/srv/s"));
        QCOMPARE(value->file, places_.system);
    }

    // A value is read as written: what the old list reading cut at a comma is kept whole.
    void values_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("value");  // of [company] name; null: not set
        // Commas and semicolons inside a value are kept.
        QTest::newRow("commas and a semicolon")
            << QByteArray("[company]\nname=Smith, Jones; Sons\n") << "Smith, Jones; Sons";
        QTest::newRow("blanks around the key and value")
            << QByteArray("[company]\n  name  =  A & B  \n") << "A & B";
        QTest::newRow("equals sign in the value") << QByteArray("[company]\nname=a=b\n") << "a=b";
        // Outside quotes a backslash is an ordinary character, so both backslash pairs stay as
        // written.
        QTest::newRow("backslashes as written")
            << QByteArray("[company]\nname=a\\,b\\\\\n") << "a\\,b\\\\";
        QTest::newRow("quoted: blanks, quote and backslash")
            << QByteArray("[company]\nname=\" a,\\\"b\\\\ \"\n") << " a,\"b\\ ";
        // Quoting that is not well formed falls back to the raw text, with the quotes kept.
        QTest::newRow("quote not closed: as written")
            << QByteArray("[company]\nname=\"a b\n") << "\"a b";
        QTest::newRow("text after the closing quote: as written")
            << QByteArray("[company]\nname=\"a\" b\n") << "\"a\" b";
        QTest::newRow("comments") << QByteArray("; name=x\n[company]\n# name=y\nname=z\n") << "z";
        QTest::newRow("letter case of section and key")
            << QByteArray("[Company]\nNAME=Acme\n") << "Acme";
        // Within one file the last line wins, unlike across places, where the first place wins.
        QTest::newRow("last of two wins") << QByteArray("[company]\nname=a\nname=b\n") << "b";
        QTest::newRow("CR LF lines and a byte order mark")
            << QByteArray("\xEF\xBB\xBF[company]\r\nname=Acme Ltd\r\n") << "Acme Ltd";
        QTest::newRow("UTF-8") << QByteArray("[company]\nname=M\xC3\xBCller\n")
                               << QStringLiteral("M\u00fcller");
        // A null expectation means Find must return no value at all.
        QTest::newRow("other section") << QByteArray("[workgroup]\nname=x\n") << QString();
        QTest::newRow("before any section") << QByteArray("name=x\n[company]\n") << QString();
        QTest::newRow("empty value") << QByteArray("[company]\nname=\n") << "";
    }
    void values() {
        QFETCH(QByteArray, file);
        QFETCH(QString, value);
        const QString path = dir_.filePath(QStringLiteral("values.ini"));
        Write(path, file);
        // Only the program place is set, so this file alone is read.
        settings::Places one;
        one.program = path;
        const auto found =
            settings::Settings(one).Find(QStringLiteral("company"), QStringLiteral("name"));
        // Tells null from empty: the "empty value" row expects a value with empty text.
        QCOMPARE(found.has_value(), !value.isNull());
        if (found)
            QCOMPARE(found->text, value);
    }

    // A file in the way that cannot be read is named, and the places after it are still read.
    void unreadableFile() {
        // A folder with a file's name stands in the user's place, so the file there cannot be
        // read.
        const QString folder = dir_.filePath(QStringLiteral("folder.ini"));
        QVERIFY(QDir().mkpath(folder));
        Write(places_.system, "[probe]\nkey=s\n");
        settings::Places places = places_;
        places.user = folder;
        const settings::Settings found(places);
        // The message names the path exactly, and no other problem is listed.
        QCOMPARE(found.Problems(), QStringList{folder + QStringLiteral(" is not a regular file")});
        // The machine's file is still read after the user's place failed.
        QCOMPARE(found.Find(QStringLiteral("probe"), QStringLiteral("key"))->text,
                 QStringLiteral("s"));
        // A missing file is no problem: most places are empty.
        settings::Places missing;
        missing.user = dir_.filePath(QStringLiteral("none.ini"));
        // Every other place is left empty, and a missing user file adds nothing to Problems.
        QVERIFY(settings::Settings(missing).Problems().isEmpty());
    }

    // The places follow XDG_CONFIG_HOME and ZELT_SYSTEM_SETTINGS, so that tests and users can
    // move them.
    void defaultPlaces_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("userFile");
        QTest::addColumn<QString>("systemFile");
        const QString home = QDir::homePath();
        QTest::newRow("set") << "/tmp/cfg"
                             << "/tmp/etc/z.ini"
                             << "/tmp/cfg/ZELT/zelt.ini"
                             << "/tmp/etc/z.ini";
        // With neither variable set, the user's file is under the home folder's .config and the
        // machine's file is under /etc/zelt.
        QTest::newRow("not set") << QString() << QString() << home + "/.config/ZELT/zelt.ini"
                                 << "/etc/zelt/zelt.ini";
        // A relative XDG_CONFIG_HOME is not used.
        QTest::newRow("relative") << "cfg"
                                  << "" << home + "/.config/ZELT/zelt.ini"
                                  << "/etc/zelt/zelt.ini";
    }
    void defaultPlaces() {
        QFETCH(QString, config);
        QFETCH(QString, system);
        QFETCH(QString, userFile);
        QFETCH(QString, systemFile);
        // Saved first because Variable unsets on destruction instead of restoring.
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        const QByteArray savedSystem = qgetenv("ZELT_SYSTEM_SETTINGS");
        {
            // The inner block makes both Variables unset their names before the saved values are
            // put back.
            const Variable a("XDG_CONFIG_HOME", config);
            const Variable b("ZELT_SYSTEM_SETTINGS", system);
            const settings::Places places = settings::DefaultPlaces();
            QCOMPARE(places.user, userFile);
            QCOMPARE(places.system, systemFile);
            // The program's file always sits beside the executable, whatever the variables say.
            QCOMPARE(places.program, QCoreApplication::applicationDirPath() + "/zelt.ini");
        }
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qputenv("ZELT_SYSTEM_SETTINGS", savedSystem);
    }
};

// A QCoreApplication is needed here, because applicationDirPath depends on one.
QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
