// zelt-order explain on the sample catalogue, and the command line answering in kind.
#include "common/RunProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Every call here passes the subcommand (explain, decode, build, detail, guide) as the first
// argument after the sample-catalogue flag. A run that did not finish stops the whole test binary.
ProgramRun Order(const QStringList& args, const QByteArray& input = {}) {
    const ProgramRun run =
        RunProgram(BuiltProgram(QStringLiteral("zelt-order")),
                   QStringList{QStringLiteral("--test-data")} + args, {.input = input});
    if (!run.finished)
        qFatal("zelt-order did not finish");
    return run;
}

// Parses one output line as a JSON object. On failure it logs the line and returns an empty
// object, so the comparison that follows fails visibly.
QJsonObject Object(const QString& line) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning("not a JSON object: %s", qPrintable(line));
        return {};
    }
    return doc.object();
}

// "position:status" of every entry, e.g. "1:ok 2:invalid 3-4:typed".
QString Statuses(const QJsonArray& positions) {
    QStringList parts;
    for (const QJsonValue& v : positions) {
        const QJsonObject e = v.toObject();
        const int first = e.value("position").toInt();
        const int width = e.value("width").toInt();
        // A width above 1 gives an inclusive range, for example position 3 with width 2 becomes
        // "3-4"; a width of 1 or less gives the position alone.
        const QString where = width > 1 ? QStringLiteral("%1-%2").arg(first).arg(first + width - 1)
                                        : QString::number(first);
        parts << where + u':' + e.value("status").toString();
    }
    return parts.join(u' ');
}

// Finds the entry whose "position" equals the number. For a multi-position entry that is only its
// first position, so "4" finds nothing in a "3-4" entry. An empty object means no entry.
QJsonObject Entry(const QJsonObject& explanation, int position) {
    for (const QJsonValue& v : explanation.value("positions").toArray()) {
        if (v.toObject().value("position").toInt() == position)
            return v.toObject();
    }
    return {};
}

// The "characters" of each offered choice, in the order the entry lists them.
QStringList ChoiceCharacters(const QJsonObject& entry) {
    QStringList list;
    for (const QJsonValue& c : entry.value("choices").toArray())
        list << c.toObject().value("characters").toString();
    return list;
}

// Closing text of a comparison message that has no notes, the case where every position agrees and
// the codes still differ.
const QString kAllAgree = QStringLiteral(
    ".. because a combination of options are required on the same order switch or the "
    "wizard details are incomplete.");

}  // namespace

// Runs the explain subcommand and checks how the other subcommands answer.
class tst_ExplainCli final : public QObject {
    Q_OBJECT

private slots:
    // Every status on the sample catalogue. `detail` names the entry checked further as
    // "position:key=value".
    void statuses_data() {
        // In detail, an empty position, as in ":extra=0", checks a field of the whole explanation
        // rather than of one entry.
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QString>("detail");

        // Position 5 is unticked, so it is filled by the Empty rule with "0"; the code still
        // rebuilds, giving exit 0.
        QTest::newRow("clean code, an unticked box filled by Empty")
            << "WTT-420"
            << "23110" << 0 << "1:ok 2:ok 3:ok 4:ok 5:filled"
            << "5:expected=0";
        // The "7" in position 4 is not an option there, so that entry is invalid and offers the
        // characters 1 and 2.
        QTest::newRow("typo in one position: the choices are offered")
            << "WTT-420"
            << "23170" << 1 << "1:ok 2:ok 3:ok 4:invalid 5:filled"
            << "4:choices=1,2";
        // A three-character code leaves positions 4 and 5 missing, and their entries report an
        // empty "entered".
        QTest::newRow("code too short") << "WTT-420"
                                        << "231" << 1 << "1:ok 2:ok 3:ok 4:missing 5:missing"
                                        << "4:entered=";
        // The fourth character of a three-position suffix is reported in the top-level "extra"
        // object.
        QTest::newRow("code too long: the extra characters") << "WLD-4"
                                                             << "2100" << 1 << "1:ok 2-3:ok"
                                                             << ":extra=0";
        // "replacement=2" compares the replacement's characters.
        QTest::newRow("superseded with a direct replacement") << "WLD-4"
                                                              << "310" << 1 << "1:superseded 2-3:ok"
                                                              << "1:replacement=2";
        // A two-character superseded value with no replacement gives a null "replacement".
        QTest::newRow("superseded without a replacement")
            << "WFQ-CNV"
            << "50IC0S" << 1 << "1-2:superseded 3:ok 4:ok 5:filled 6:filled"
            << "1:replacement=null";
        // The "N" in position 5 is not what the fill rule writes, so "expected" is 0; the status
        // stays "filled" while the exit becomes 1.
        QTest::newRow("filled position that disagrees with the rule")
            << "WFQ-CNV"
            << "01ICNS" << 1 << "1-2:ok 3:ok 4:ok 5:filled 6:filled"
            << "5:expected=0";
        // Positions 3 and 4 form one typed entry whose number, 50 from "50", lies within its
        // bounds, so the code rebuilds and exits 0.
        QTest::newRow("type-in within its bounds")
            << "WAL-2R"
            << "115000" << 0 << "1:ok 2:ok 3-4:typed 5:filled 6:filled"
            << "3:number=50";
        // A typed value outside its bounds keeps the "typed" status, but it sets inBounds to false
        // and exits 1.
        QTest::newRow("type-in out of bounds")
            << "WAL-2R"
            << "119900" << 1 << "1:ok 2:ok 3-4:typed 5:filled 6:filled"
            << "3:inBounds=false";
        QTest::newRow("fill rule reading another position")
            << "WAL-2R"
            << "145009" << 0 << "1:ok 2:ok 3-4:typed 5:filled 6:filled"
            << "6:rule=Fill_if_Row_Col";
        // Both options in positions 1 and 2 are "excluded" because a rule refuses their pairing;
        // position 2 names record 1 as the one refused with it.
        QTest::newRow("options excluded by a rule (Refuse_RowCol>)")
            << "WAL-2R"
            << "225000" << 1 << "1:excluded 2:excluded 3-4:typed 5:filled 6:filled"
            << "2:refusedWith=1";
        QTest::newRow("options excluded by a rule (RefuseIf_RowCol)")
            << "WTT-420"
            << "23220" << 1 << "1:ok 2:ok 3:excluded 4:excluded 5:filled"
            << "3:reason=rule";
        // The functional grouping hides the chosen option, and the entry offers the characters 3,
        // 4 and 9 instead.
        QTest::newRow("option hidden by the functional grouping")
            << "WTT-420"
            << "21110" << 1 << "1:ok 2:excluded 3:ok 4:ok 5:filled"
            << "2:choices=3,4,9";
        // Deciphering cannot choose both boxes again: the code does not rebuild from itself.
        QTest::newRow("two check boxes written by the Double directive")
            << "WTT-420"
            << "23113" << 1 << "1:ok 2:ok 3:ok 4:ok 5:filled"
            << "5:rule=Double";
        QTest::newRow("a Double position is no agreement")
            << "WTT-420"
            << "23113" << 1 << "1:ok 2:ok 3:ok 4:ok 5:filled"
            << "5:agrees=false";
        QTest::newRow("a Double position says why")
            << "WTT-420"
            << "23113" << 1 << "1:ok 2:ok 3:ok 4:ok 5:filled"
            << "5:replay=written by the \"Double\" record 2 when two options are chosen "
               "together; deciphering cannot choose both, so the code does not rebuild from "
               "itself";
        // A whole code may be given; the top-level separator object reports the "/" entered, and
        // the exit is 1.
        QTest::newRow("whole code with the wrong separator")
            << "WTT-420"
            << "WTT-420/23110" << 1 << "1:ok 2:ok 3:ok 4:ok 5:filled"
            << ":separator=/";
        // A whole code in lower case is read like the upper-case one, with '-' as separator, and
        // exits 0.
        QTest::newRow("whole code, lower case")
            << "WTT-420"
            << "wtt-420-23110" << 0 << "1:ok 2:ok 3:ok 4:ok 5:filled"
            << ":separator=-";
    }
    // Runs one row with --json, checks the exact top-level keys and every position's status, then
    // checks the field named in detail.
    void statuses() {
        QFETCH(QString, part);
        QFETCH(QString, code);
        QFETCH(int, exitCode);
        QFETCH(QString, statuses);
        QFETCH(QString, detail);

        const ProgramRun run =
            Order({QStringLiteral("explain"), part, code, QStringLiteral("--json")});
        QCOMPARE(run.exitCode, exitCode);
        // One newline-terminated line: the explanation is a single JSON object.
        QVERIFY2(run.out.count(u'\n') == 1, qPrintable(run.out));
        const QJsonObject x = Object(run.out);
        // keys() is sorted, so this requires exactly these six top-level fields.
        QCOMPARE(x.keys(), (QStringList{"entered", "extra", "part", "positions", "separator",
                                        "suffixLength"}));
        QCOMPARE(x.value("part").toString(), part);
        QCOMPARE(Statuses(x.value("positions").toArray()), statuses);

        // detail splits into position, key and value. section(u'=', 1) keeps everything after the
        // first '=', so a value may itself contain '='.
        const int colon = detail.indexOf(u':');
        const QString key = detail.mid(colon + 1).section(u'=', 0, 0);
        const QString value = detail.mid(colon + 1).section(u'=', 1);
        if (colon == 0) {
            const QJsonValue v = x.value(key);
            // Top-level fields such as "extra" and "separator" are objects compared by their
            // "entered" text; plain strings are compared as they are.
            QCOMPARE(v.isObject() ? v.toObject().value("entered").toString() : v.toString(), value);
            return;
        }
        // "3:number=50" looks up the entry at position 3; failing to find it fails the row with
        // the detail text.
        const QJsonObject e = Entry(x, detail.left(colon).toInt());
        QVERIFY2(!e.isEmpty(), qPrintable(detail));
        if (key == QLatin1String("choices")) {
            QCOMPARE(ChoiceCharacters(e).join(u','), value);
        } else if (key == QLatin1String("replacement")) {
            const QJsonValue r = e.value(key);
            QCOMPARE(
                r.isNull() ? QStringLiteral("null") : r.toObject().value("characters").toString(),
                value);
        } else {
            const QJsonValue v = e.value(key);
            // Values are turned into the detail's spelling: booleans as "true" or "false", numbers
            // through toInt, so 50 is written "50", and anything else as its string.
            const QString text = v.isBool()     ? (v.toBool() ? "true" : "false")
                                 : v.isDouble() ? QString::number(v.toInt())
                                                : v.toString();
            QCOMPARE(text, value);
        }
        // Text and JSON agree on the answer.
        QCOMPARE(Order({QStringLiteral("explain"), part, code}).exitCode, exitCode);
    }

    // The entries in full for one code: option, price, choices, replacement.
    void entryInFull() {
        // WLD-4 310: position 1 holds the superseded "3", whose replacement at the same position
        // is record 11, priced 85, with the choices 1 and 2.
        const ProgramRun run = Order({"explain", "WLD-4", "310", "--json"});
        const QJsonObject e = Entry(Object(run.out), 1);
        QCOMPARE(e.value("entered").toString(), QStringLiteral("3"));
        QCOMPARE(e.value("heading").toString(), QStringLiteral("Enclosure 01"));
        QCOMPARE(e.value("option").toObject().value("description").toString(),
                 QStringLiteral("Aluminium IP65"));
        const QJsonObject replacement = e.value("replacement").toObject();
        QCOMPARE(replacement.value("position").toInt(), 1);
        const QJsonObject option = replacement.value("option").toObject();
        QCOMPARE(option.value("description").toString(), QStringLiteral("Stainless steel IP66"));
        QCOMPARE(option.value("price").toDouble(), 85.0);
        QCOMPARE(option.value("record").toInt(), 11);
        QCOMPARE(ChoiceCharacters(e), (QStringList{"1", "2"}));
    }

    // The text form: a header and one aligned line per position, then what is past the suffix.
    void text() {
        // "2300" is one character longer than WLD-4's three positions, so the exit is 1, yet
        // explain writes nothing on standard error.
        const ProgramRun run = Order({"explain", "WLD-4", "2300"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString());
        // The text is split on '\n', and value() returns an empty string for a missing line, so a
        // short output fails the comparisons instead of crashing.
        const QStringList lines = run.out.split(u'\n');
        QCOMPARE(lines.value(0), QStringLiteral("WLD-4-2300"));
        QCOMPARE(lines.value(1),
                 QStringLiteral("position  entered  heading       status  meaning"));
        QCOMPARE(lines.value(2),
                 QStringLiteral(
                     "1         2        Enclosure 01  ok      Stainless steel IP66 ($85.00)"));
        // Written by the "Double" record: deciphering cannot choose both boxes again.
        QVERIFY2(lines.value(3).startsWith(QStringLiteral(
                     "2-3       30       Options       filled  written by the \"Double\" record 2 "
                     "when two options are chosen together; deciphering cannot choose both")),
                 qPrintable(lines.value(3)));
        // Characters past the suffix are listed after the positions, with the product's suffix
        // length.
        QCOMPARE(lines.value(4), QStringLiteral("extra: 0 (WLD-4 has 3 suffix positions)"));
    }

    // Here the whole of standard error is compared, including the "zelt-order explain: " prefix
    // and the final newline.
    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown part") << QStringList{"explain", "NOPE", "1"} << 4
                                      << "zelt-order explain: no part NOPE in the catalogue\n";
        QTest::newRow("no suffix code")
            << QStringList{"explain", "WDP-100", "1"} << 1
            << "zelt-order explain: This product does not use a suffix code.\n";
        QTest::newRow("missing suffix") << QStringList{"explain", "WLD-4"} << 2
                                        << "zelt-order explain: expected PART SUFFIX [--json]\n";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        const ProgramRun run = Order(args);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.err, error);
        QCOMPARE(run.out, QString());
    }

    // With --json an answer ending with exit 0 or 1 is one JSON object on standard output, also
    // when the code cannot be deciphered.
    void jsonAlsoOnFailure_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("decode, product without a suffix code")
            << QStringList{"decode", "WDP-100", "1", "--json"}
            << "This product does not use a suffix code.";
        QTest::newRow("decode, suffix too long")
            << QStringList{"decode", "WLD-4", "2100", "--json"}
            << "The suffix 2100 has 4 characters; WLD-4 has 3 digits in the suffix.";
        QTest::newRow("decode, blank suffix")
            << QStringList{"decode", "WLD-4", "  ", "--json"} << "the suffix is empty";
        QTest::newRow("explain, product without a suffix code")
            << QStringList{"explain", "WDP-100", "1", "--json"}
            << "This product does not use a suffix code.";
    }
    void jsonAlsoOnFailure() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const ProgramRun run = Order(args);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.count(u'\n') == 1, qPrintable(run.out));
        const QJsonObject object = Object(run.out);
        QCOMPARE(object.keys(), (QStringList{"entered", "error", "part"}));
        QCOMPARE(object.value("part").toString(), args[1]);
        // "entered" is the suffix upper-cased; the blank suffix "  " comes back unchanged.
        QCOMPARE(object.value("entered").toString(), args[2].toUpper());
        QCOMPARE(object.value("error").toString(), error);
        QCOMPARE(run.err, QString());
    }

    // Choosing records 11 and 21 together is refused by the product's rules. The JSON then carries
    // only the part and an error, and the exit is 1.
    void buildJsonWhenNothingComposed() {
        const ProgramRun run =
            Order({"build", "WAL-2R", "--choose", "11", "--choose", "21", "--json"});
        QCOMPARE(run.exitCode, 1);
        const QJsonObject object = Object(run.out);
        QCOMPARE(object.keys(), (QStringList{"error", "part"}));
        QCOMPARE(object.value("error").toString(),
                 QStringLiteral("no order code was composed (Step; 4)"));
        // The refusal itself is a message box: on standard error only.
        QVERIFY2(run.err.startsWith(QStringLiteral("ZELT Order Wizard: Cannot have;")),
                 qPrintable(run.err));
    }

    // The comparison message comes on standard output only, with or without --choose finishing
    // a refused composition by hand.
    void comparisonMessageOnce_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("refused composition") << QStringList{"decode", "WAL-2R", "225000"};
        QTest::newRow("refused composition finished by --choose")
            << QStringList{"decode", "WAL-2R", "225000", "--choose", "40"};
        QTest::newRow("codes differ") << QStringList{"decode", "WLD-4", "310"};
    }
    void comparisonMessageOnce() {
        QFETCH(QStringList, args);
        const ProgramRun run = Order(args);
        // Each run differs from its entered code, so the exit is 1 and the message appears exactly
        // once.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out.count(QStringLiteral("Code Entered:")), 1);
        QCOMPARE(run.err.count(QStringLiteral("Code Entered:")), 0);
        // For WAL-2R nothing is composed, so the Wizard Result is the bare part; "Code Entered"
        // joins part and suffix with no separator, and the message ends with kAllAgree and a
        // newline.
        if (args[1] == QLatin1String("WAL-2R")) {
            QVERIFY2(
                run.out.endsWith(QStringLiteral("Code Entered:WAL-2R225000\nWizard Result:WAL-2R\n"
                                                "The codes are not the same.\n\n") +
                                 kAllAgree + u'\n'),
                qPrintable(run.out));
        }
    }

    // decode --json and --batch carry the same positions as explain.
    void decodePositions() {
        // decode --json has nine fields, and its "positions" must match explain's for the same
        // code.
        const ProgramRun explain = Order({"explain", "WLD-4", "310", "--json"});
        const ProgramRun decode = Order({"decode", "WLD-4", "310", "--json"});
        QCOMPARE(Object(decode.out).value("positions"), Object(explain.out).value("positions"));
        QCOMPARE(Object(decode.out).keys().size(), 9);

        // The batch is called with "decode" explicitly because Order here adds no subcommand; an
        // unknown part becomes that line's error rather than stopping the run.
        const ProgramRun batch = Order({"decode", "--batch", "-"}, "WLD-4 310\nNOPE 1\n");
        const QStringList lines = batch.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(Object(lines[0]).value("positions"), Object(explain.out).value("positions"));
        // An unknown part gives the message detail and build give.
        QCOMPARE(Object(lines[1]).value("error").toString(),
                 QStringLiteral("no part NOPE in the catalogue"));
        // detail and build give the same sentence for an unknown part, each prefixed with its own
        // command name; build exits 4.
        const ProgramRun detail = Order({"detail", "NOPE"});
        const ProgramRun build = Order({"build", "NOPE"});
        QCOMPARE(detail.err, QStringLiteral("zelt-order detail: no part NOPE in the catalogue\n"));
        QCOMPARE(build.err, QStringLiteral("zelt-order build: no part NOPE in the catalogue\n"));
        QCOMPARE(build.exitCode, 4);
    }

    void guideWithoutRows() {
        // A guide with no matching products still exits 0; it says so on standard error and prints
        // nothing on standard output.
        const ProgramRun run = Order({"guide", "999"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QStringLiteral("No products match\n"));
    }

    void detailSpellsThePartAsTheCatalogue() {
        // The part is found whatever its case, and the output spells it as the catalogue does, so
        // both runs print the same text.
        const ProgramRun lower = Order({"detail", "zi-v10-24"});
        const ProgramRun upper = Order({"detail", "ZI-V10-24"});
        QCOMPARE(lower.exitCode, 0);
        QVERIFY2(lower.out.contains(QStringLiteral("Part Number: ZI-V10-24\n")),
                 qPrintable(lower.out));
        QCOMPARE(lower.out, upper.out);
    }

    void buildWarnsOfInitialDetails() {
        // Choosing record 21 without --detail leaves its tag text at the initial empty value. The
        // build succeeds, prints the blank tag line, and warns on standard error naming the
        // record.
        const ProgramRun run = Order({"build", "WIS-CHK", "--choose", "21"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("\n  Tag text \n")), qPrintable(run.out));
        QCOMPARE(run.err, QStringLiteral("zelt-order build: calibration details left at their "
                                         "initial texts (give them with --detail SWREC=A|B|C): "
                                         "21: Tag text \"\"\n"));
        // Giving the detail as "21=TT-1" silences the warning.
        const ProgramRun given =
            Order({"build", "WIS-CHK", "--choose", "21", "--detail", "21=TT-1"});
        QCOMPARE(given.err, QString());
    }
};

// A QObject test with no GUI; the moc include is needed for the Q_OBJECT class declared in this
// .cpp file.
QTEST_GUILESS_MAIN(tst_ExplainCli)
#include "tst_explain_cli.moc"
