/*
 * Data-driven tests of analysis::DetermineAlternateCodes against a small catalogue built once from
 * SQL: superseded option records beside current ones, one part per situation. Each report row runs
 * one part, separator and suffix, then checks the rebuilt code, the note lines, the label caption
 * and that the mouse pointer was reset with no dialog shown. The error rows script the dlgSelOpt
 * answers through the ScriptedToolkit's queued modal handlers, one per dialog shown. A fresh
 * toolkit is made for each test, while the database is shared by all of them.
 */
#include "analysis/AlternateCodes.h"
#include "dialogs/dlgSelOpt.h"

#include "common/ScriptedToolkit.h"
#include "common/TestCatalogue.h"

#include <QTest>

#include <optional>

using analysis::AlternateCodesState;
using dialogs::dlgSelOpt;

namespace {

// Superseded records (Ns, Nv, Nw set) beside current ones, one part per situation.
const char* const kFixture = R"sql(
INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc) VALUES
    ('OUT-NEW', 'OT-', 'Output', '4-20mA'),
    ('OUT-OLD', 'OT-', 'Output', '0-5V (superseded)'),
    ('PWR-OLD', 'PW-', 'Power', '110V AC (superseded)'),
    ('CAL-OLD', 'CA-', 'Range', 'Old range'),
    ('NULL-HEAD', 'OT-', NULL, 'Heading missing');

INSERT INTO ObPartsExtention
    (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp, Ns, Nv, Nw) VALUES
    ('PA', 1, 0, 2, 2, 23, 'OUT-OLD', 'B', 2, 56, 2),
    ('PA', 2, 0, 2, 2, 56, 'OUT-NEW', 'B', NULL, NULL, NULL),
    ('PA', 3, 0, 4, 1, 4, 'NO-OPTION-ROW', 'C', 4, 9, 1),
    ('PB', 1, 0, 2, 2, 23, 'OUT-OLD', 'B', 0, 56, 2),
    ('PC', 1, 0, 5, 1, 5, 'PWR-OLD', 'C', 5, 9, 1),
    ('PC', 2, 0, 2, 2, 23, 'OUT-OLD', 'B', 2, 56, 2),
    ('PD', 1, 0, 2, 2, 56, 'OUT-NEW', 'B', NULL, NULL, NULL),
    ('PE', 1, 0, 3, 2, 7, 'CAL-OLD', 'B', 3, 8, 2),
    ('PF', 1, 0, 2, 5, 7, 'CAL-OLD', 'B', 2, 8, 5),
    ('PN', 1, 0, 2, 2, 23, 'NULL-HEAD', 'B', 2, 56, 2),
    ('PR', 1, 0, 4, 2, 45, 'OUT-OLD', 'B', 4, 67, 3),
    ('PZ', 1, 0, 0, 2, 12, 'OUT-OLD', 'B', 1, 34, 2),
    ('PW', 1, 0, 2, 0, 7, 'OUT-OLD', 'B', 2, 8, 1);
)sql";

// `count` superseded records that all match the suffix "11111": a header and `count` headings.
QString ManyMatches(const QString& part, int count) {
    // Builds one INSERT whose rows all have Switch 1, SwitchDigits 1 and SWValue 1, so every row
    // matches the "11111" suffix; only Grp and Nv change.
    QString sql = QStringLiteral(
        "INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, "
        "Grp, Ns, Nv, Nw) VALUES ");
    for (int i = 1; i <= count; ++i) {
        // arg replaces every %2 with i, so for i = 3 the row reads ('PL', 3, 0, 1, 1, 1,
        // 'OUT-OLD', 'G03', 1, 3, 1), and the last row ends the statement with ";".
        sql += QStringLiteral("('%1', %2, 0, 1, 1, 1, 'OUT-OLD', 'G%3', 1, %2, 1)%4")
                   .arg(part)
                   .arg(i)
                   .arg(i, 2, 10, QLatin1Char('0'))
                   .arg(i == count ? QStringLiteral(";\n") : QStringLiteral(",\n"));
    }
    return sql;
}

// Stops at the first empty line, so the unused note lines of the state are not compared.
QStringList Notes(const AlternateCodesState& state) {
    QStringList notes;
    for (const QString& note : state.notes) {
        if (note.isEmpty())
            break;
        notes << note;
    }
    return notes;
}

// Heading and description of OUT-OLD, joined by two blanks, as the report writes a superseded
// option.
const QString kHeading = QStringLiteral("Output  0-5V (superseded)");
const QString kNoReplacement = QStringLiteral("NO direct replacement, consult factory.");

QString Header(const QString& part, const QString& suffix) {
    return QStringLiteral("!! Part:  %1-%2 has superseded options !!").arg(part, suffix);
}

}  // namespace

class tst_AlternateCodes final : public QObject {
    Q_OBJECT

    std::shared_ptr<catalogue::Database> db;
    std::optional<ScriptedToolkit> toolkit;  // fresh for each test
    ui::ScriptedServices* services = nullptr;
    ui::Label labInst;

    // Seeds a leftover code, an empty caption and mouse pointer 99, so each test sees what the run
    // overwrites and resets.
    AlternateCodesState Run(const QString& part, const QString& separator, const QString& suffix) {
        AlternateCodesState state;
        state.part = part;
        state.seperatorGlob = separator;
        state.hardWayCode = QStringLiteral("left over from an earlier code");
        state.labInst = &labInst;
        labInst.Caption.clear();
        services->mousePointer = 99;
        analysis::DetermineAlternateCodes(*db, state, suffix);
        return state;
    }

private slots:
    void initTestCase() {
        // PL's 20 matching records give a header and 20 headings, exactly filling the notes; PM's
        // 21 records need one line more, which the error rows expect as "Subscript out of range".
        const QString sql = QString::fromUtf8(kFixture) + ManyMatches(QStringLiteral("PL"), 20) +
                            ManyMatches(QStringLiteral("PM"), 21);
        db = OpenCatalogueDatabase(MakeCatalogueFolder(sql));
    }
    // The services pointer points into the toolkit, so cleanup clears it when the toolkit is
    // destroyed.
    void init() { services = &toolkit.emplace().services(); }
    void cleanup() {
        toolkit.reset();
        services = nullptr;
    }

    void report_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("hardWayCode");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("labInst");

        const QString busy = QStringLiteral("Determine Alternate Codes...");
        QTest::newRow("direct replacement; current record and option-less record ignored")
            << "PA"
            << "-"
            << "12345"
            << "PA-15645" << QStringList{Header("PA", "12345"), kHeading} << busy;
        QTest::newRow("old code not at its position writes nothing")
            << "PA"
            << "-"
            << "19945"
            << "PA-19945" << QStringList{} << busy;
        QTest::newRow("no direct replacement keeps the old digits")
            << "PB"
            << "-"
            << "12345"
            << "PB-12345" << QStringList{Header("PB", "12345"), kHeading, kNoReplacement} << busy;
        QTest::newRow("two superseded options: one header, both replaced; header always uses -")
            << "PC"
            << "/"
            << "12345"
            << "PC/15649"
            << QStringList{Header("PC", "12345"), kHeading,
                           QStringLiteral("Power  110V AC (superseded)")}
            << busy;
        // An empty separator joins part and code directly, while the header still shows "-".
        QTest::newRow("only the first of two is carried")
            << "PC"
            << ""
            << "12346"
            << "PC15646" << QStringList{Header("PC", "12346"), kHeading} << busy;
        QTest::newRow("no superseded records: suffix as entered, untrimmed")
            << "PD"
            << "-"
            << " 12345 "
            << "PD- 12345 " << QStringList{} << "No alternate codes";
        QTest::newRow("unknown part: no alternate codes")
            << "NOSUCH'PART"
            << "-"
            << "12345"
            << "NOSUCH'PART-12345" << QStringList{} << "No alternate codes";
        QTest::newRow("replaced code is trimmed")
            << "PA"
            << "-"
            << "12345 "
            << "PA-15645" << QStringList{Header("PA", "12345 "), kHeading} << busy;
        QTest::newRow("SWValue 7 in two digits is 07")
            << "PE"
            << "-"
            << "1207"
            << "PE-1208" << QStringList{Header("PE", "1207"), QStringLiteral("Range  Old range")}
            << busy;
        QTest::newRow("SWValue 7 in five digits is 0007 and never matches five characters")
            << "PF"
            << "-"
            << "100007"
            << "PF-100007" << QStringList{} << busy;
        QTest::newRow("SWValue 7 in five digits does not match four characters left at the end")
            << "PF"
            << "-"
            << "10007"
            << "PF-10007" << QStringList{} << busy;
        QTest::newRow("an old option of no characters is never carried")
            << "PW"
            << "-"
            << "12345"
            << "PW-12345" << QStringList{} << busy;
        QTest::newRow("twenty-one notes fill every line")
            << "PL"
            << "-"
            << "11111"
            << "PL-01111" << (QStringList{Header("PL", "11111")} + QStringList(20, kHeading))
            << busy;
    }
    void report() {
        QFETCH(QString, part);
        QFETCH(QString, separator);
        QFETCH(QString, suffix);
        QFETCH(QString, hardWayCode);
        QFETCH(QStringList, notes);
        QFETCH(QString, labInst);

        const AlternateCodesState state = Run(part, separator, suffix);
        QCOMPARE(state.hardWayCode, hardWayCode);
        QCOMPARE(Notes(state), notes);
        QCOMPARE(this->labInst.Caption, labInst);
        // The pointer set to 99 in Run must be back at the default after every run.
        QCOMPARE(services->mousePointer, ui::vbDefault);
        // A run without errors shows no dialog at all.
        QVERIFY(services->modalShown.empty());
    }

    // Errors are offered with Retry (preselected) and Skip; Retry runs the failed statement
    // again, anything else gives the report up with the code as entered and the notes so far.
    void errors_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("answers");  // R retry, S skip, C cancel, T title bar
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("notes");

        const QStringList header{Header("PN", "12345")};
        QTest::newRow("null heading, Skip") << "PN"
                                            << "S"
                                            << "Invalid use of Null" << header;
        QTest::newRow("null heading, Retry twice then Skip") << "PN"
                                                             << "RRS"
                                                             << "Invalid use of Null" << header;
        QTest::newRow("null heading, Cancel") << "PN"
                                              << "C"
                                              << "Invalid use of Null" << header;
        QTest::newRow("null heading, title bar") << "PN"
                                                 << "T"
                                                 << "Invalid use of Null" << header;
        QTest::newRow("replacement past the end of the code")
            << "PR"
            << "S"
            << "Invalid procedure call or argument" << QStringList{Header("PR", "12345"), kHeading};
        QTest::newRow("switch position before the first character")
            << "PZ"
            << "S"
            << "Invalid procedure call or argument" << QStringList{};
        QTest::newRow("a 22nd note line")
            << "PM"
            << "RS"
            << "Subscript out of range"
            << (QStringList{Header("PM", "12345")} + QStringList(20, kHeading));
    }
    void errors() {
        QFETCH(QString, part);
        QFETCH(QString, answers);
        QFETCH(QString, message);
        QFETCH(QStringList, notes);

        const QString suffix = QStringLiteral("12345");
        // One handler is queued per answer and used in order, so "RRS" answers three dialogs in
        // turn.
        for (const QChar answer : answers) {
            services->modalHandlers.push_back([=](ui::Form& form) {
                // A reference cast, so any form other than dlgSelOpt throws instead of being
                // answered.
                auto& dlg = dynamic_cast<dlgSelOpt&>(form);
                QCOMPARE(dlg.Caption, QStringLiteral("Select Alternate Codes"));
                QVERIFY2(dlg.TxtMsg.Text.startsWith(message), qPrintable(dlg.TxtMsg.Text));
                QCOMPARE(dlg.OneOfTheFollowing.size(), std::size_t(2));
                QCOMPARE(dlg.OneOfTheFollowing[0].Caption, QStringLiteral("Retry ?"));
                QCOMPARE(dlg.OneOfTheFollowing[1].Caption, QStringLiteral("Skip  ?"));
                QVERIFY(dlg.OneOfTheFollowing[0].Value);
                // Skip is chosen before OK; Retry needs no choice because it is preselected.
                if (answer == QLatin1Char('S'))
                    dlg.Choose(1);
                if (answer == QLatin1Char('C')) {
                    dlg.CmdCancel_Click();
                } else if (answer == QLatin1Char('T')) {
                    dlg.CloseFromTitleBar();
                } else {
                    dlg.OK_Click();
                }
            });
        }
        const AlternateCodesState state = Run(part, QStringLiteral("-"), suffix);
        // One dialog per scripted answer, and every handler used, proves Retry showed the error
        // again and nothing else was asked.
        QCOMPARE(services->modalShown.size(), std::size_t(answers.size()));
        QVERIFY(services->modalHandlers.empty());
        // Whatever the answers, the code given back is the part, "-" and the suffix as entered.
        QCOMPARE(state.hardWayCode, part + QStringLiteral("-") + suffix);
        QCOMPARE(Notes(state), notes);
        QCOMPARE(services->mousePointer, ui::vbDefault);
    }
};

// Runs the tests with a core application only, since the scripted toolkit shows no windows.
QTEST_GUILESS_MAIN(tst_AlternateCodes)
#include "tst_alternatecodes.moc"
