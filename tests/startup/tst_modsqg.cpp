/*
 * Checks the modsqg helpers by calling them in this process and comparing their results with
 * tables of expected values. Most tests come as a pair: the _data slot fills rows through QTest
 * columns, and the slot of the same name runs once per row, fetching it and comparing.
 * ProductTypeName and FieldToText take catalogue::Variant, which needs the metatype declaration
 * below to travel in a column. ChooseDataFolder reads the environment and a settings file, so its
 * test writes ZELT/zelt.ini in a temporary home, sets XDG_CONFIG_HOME and ZELT_DATA_FOLDER for
 * that one call, and restores them afterwards. The string helpers are checked on blanks, letter
 * case, missing delimiters and empty input.
 */
#include "catalogue/Variant.h"
#include "startup/ProductTypes.h"
#include "startup/modsqg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using catalogue::Variant;

// QTest keeps column values in QVariant, so addColumn<Variant> and QFETCH of a Variant only
// compile once the type is declared here.
Q_DECLARE_METATYPE(catalogue::Variant)

class tst_Modsqg final : public QObject {
    Q_OBJECT

private slots:
    void productTypeName_data() {
        QTest::addColumn<Variant>("value");
        QTest::addColumn<QString>("name");
        // A code maps to its name whether it comes as Int16, Int32 or a Double with no fraction:
        // 1.0 gives Premier, while 1.5 is refused.
        QTest::newRow("premier") << Variant::Int16(1) << "Premier";
        QTest::newRow("premier as double") << Variant::Double(1.0) << "Premier";
        QTest::newRow("standard as long") << Variant::Int32(2) << "Standard";
        QTest::newRow("niche") << Variant::Int16(3) << "Niche";
        QTest::newRow("traditional") << Variant::Int16(4) << "Traditional";
        // The spellings differ between the plain and accessory codes: 5 is "Phase-out", but 22 is
        // "Phase Out Accessory".
        QTest::newRow("phase-out spelled with hyphen") << Variant::Int16(5) << "Phase-out";
        QTest::newRow("preferred accessory") << Variant::Int16(20) << "Preferred Accessory";
        QTest::newRow("standard accessory") << Variant::Int16(21) << "Standard Accessory";
        QTest::newRow("phase out accessory") << Variant::Int16(22) << "Phase Out Accessory";
        QTest::newRow("discontinued accessory") << Variant::Int16(25) << "Discontinued Accessory";
        QTest::newRow("discontinued") << Variant::Int16(99) << "Discontinued";
        // Codes between the named ones, such as 0, 6, 23 and 98, fall back to "Product Type not
        // defined". So do null and the text "1", which is not read as a number.
        QTest::newRow("zero") << Variant::Int16(0) << "Product Type not defined";
        QTest::newRow("six") << Variant::Int16(6) << "Product Type not defined";
        QTest::newRow("twenty-three") << Variant::Int16(23) << "Product Type not defined";
        QTest::newRow("ninety-eight") << Variant::Int16(98) << "Product Type not defined";
        QTest::newRow("fraction") << Variant::Double(1.5) << "Product Type not defined";
        QTest::newRow("null") << Variant::Null() << "Product Type not defined";
        QTest::newRow("text never equals a code")
            << Variant::Text("1") << "Product Type not defined";
    }
    void productTypeName() {
        QFETCH(Variant, value);
        QFETCH(QString, name);
        QCOMPARE(modsqg::ProductTypeName(value), name);
    }

    // The command line's --types and the server's types= name include boxes by their codes.
    void parseIncludeCodes_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("unknown");
        // The boxes ticked at start are 1 and 2. Blanks around each code are dropped, and a blank
        // list succeeds with no codes rather than being refused.
        QTest::newRow("the boxes ticked at start") << "1,2" << QStringList{"1", "2"} << "";
        QTest::newRow("blanks round codes") << " 3 , 20 " << QStringList{"3", "20"} << "";
        QTest::newRow("blank list names none") << "  " << QStringList{} << "";
        // A refused list reports its first bad entry as written. " 99" keeps its blank, "01" is
        // refused although it reads as 1, and the empty entry in "1,,2" reports an empty string.
        QTest::newRow("a type no box offers, as written") << "1, 99" << QStringList{} << " 99";
        QTest::newRow("empty entry") << "1,,2" << QStringList{} << "";
        QTest::newRow("a code written otherwise") << "01" << QStringList{} << "01";
        QTest::newRow("no number") << "2,x" << QStringList{} << "x";
    }
    void parseIncludeCodes() {
        QFETCH(QString, list);
        QFETCH(QStringList, codes);
        QFETCH(QString, unknown);
        // bad starts as "unset" so that a row expecting an empty string shows the parser really
        // wrote it.
        QString bad = QStringLiteral("unset");
        const std::optional<QStringList> parsed = modsqg::ParseIncludeCodes(list, bad);
        // Success is expected exactly when the row lists codes or the list is blank. Otherwise
        // parsed holds no value, and only bad is compared.
        const bool known = codes.size() > 0 || list.trimmed().isEmpty();
        QCOMPARE(parsed.has_value(), known);
        if (known)
            QCOMPARE(*parsed, codes);
        else
            QCOMPARE(bad, unknown);
        // The messages that refuse a code list these, in the boxes' order.
        QCOMPARE(modsqg::IncludeCodes().join(u','), QStringLiteral("1,2,3,4,5,20,21,22"));
    }

    void getDelimitedPart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("part");
        // The text is trimmed and then split at the first delimiter, which matches in any letter
        // case. The two parts are not trimmed again, so "a ; b" before ";" gives "a ". Without the
        // delimiter, either side returns the whole trimmed text.
        QTest::newRow("after, blanks round") << "  ab;cd  "
                                             << ";" << false << "cd";
        QTest::newRow("before, blanks round") << "  ab;cd  "
                                              << ";" << true << "ab";
        QTest::newRow("delimiter missing gives trimmed text") << "  ab;cd  "
                                                              << "#" << false << "ab;cd";
        QTest::newRow("delimiter missing, before") << " ab;cd "
                                                   << "#" << true << "ab;cd";
        QTest::newRow("empty text") << "   "
                                    << ";" << true << "";
        QTest::newRow("letter case ignored") << "partXsuffix"
                                             << "x" << false << "suffix";
        // "one--two--three" splits at the first "--" only, so the part after it is "two--three",
        // kept whole.
        QTest::newRow("longer delimiter") << "one--two--three"
                                          << "--" << false << "two--three";
        QTest::newRow("parts not trimmed again") << "a ; b"
                                                 << ";" << true << "a ";
        QTest::newRow("first occurrence") << "a\tb\tc"
                                          << "\t" << false << "b\tc";
    }
    void getDelimitedPart() {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(bool, before);
        QFETCH(QString, part);
        QCOMPARE(modsqg::GetDelimitedPart(text, delimiter, before), part);
    }

    void getFieldAfter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("endDelimiter");
        QTest::addColumn<QString>("field");
        // The field runs from just after the n-th delimiter up to the next end delimiter. In A, B,
        // 3, X joined by tabs, the second tab is followed by 3; the third is followed by X, with
        // no tab after it.
        QTest::newRow("second tab") << "A\tB\t3\tX"
                                    << "\t" << 2 << "\t"
                                    << "3";
        QTest::newRow("third tab") << "A\tB\t3\tX"
                                   << "\t" << 3 << "\t"
                                   << "X";
        QTest::newRow("first tab") << "A\tB\t3\tX"
                                   << "\t" << 1 << "\t"
                                   << "B";
        // Fewer delimiters than n, or blank text, gives an empty string rather than a failure.
        QTest::newRow("fewer delimiters than n") << "A\tB"
                                                 << "\t" << 2 << "\t"
                                                 << "";
        QTest::newRow("empty text") << "  "
                                    << "\t" << 1 << "\t"
                                    << "";
        // Delimiters match exactly in case. In "aXbxc" the first lowercase x is followed by "c",
        // and since no "X" follows, the rest, "c", is returned.
        QTest::newRow("case-sensitive delimiter") << "aXbxc"
                                                  << "x" << 1 << "X"
                                                  << "c";
        QTest::newRow("trailing tab gives empty field") << "Item\t"
                                                        << "\t" << 1 << "\t"
                                                        << "";
        // With no end delimiter after the field, the rest of the text is trimmed, so " 12 "
        // becomes "12".
        QTest::newRow("end delimiter missing gives the rest trimmed") << "Part\t 12 "
                                                                      << "\t" << 1 << "|"
                                                                      << "12";
    }
    void getFieldAfter() {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(int, n);
        QFETCH(QString, endDelimiter);
        QFETCH(QString, field);
        // The column holds an int, and the helper is called with an int16_t count.
        QCOMPARE(modsqg::GetFieldAfter(text, delimiter, int16_t(n), endDelimiter), field);
    }

    void getWordAfter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("word");
        // Blanks after the tab are skipped and the word ends at the next blank. So the tab then "
        // 17" gives "17", and "PART 20 more" gives "PART".
        QTest::newRow("record number after caption") << "Output 4-20mA\t 17" << 1 << "17";
        QTest::newRow("stops at a blank") << "X\tPART 20 more" << 1 << "PART";
        QTest::newRow("second tab") << "Desc\tPART\t3" << 2 << "3";
        QTest::newRow("no such tab") << "Desc" << 1 << "";
    }
    void getWordAfter() {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, word);
        // Each row uses a tab as the delimiter.
        QCOMPARE(modsqg::GetWordAfter(text, QStringLiteral("\t"), int16_t(n)), word);
    }

    void fieldToText_data() {
        QTest::addColumn<Variant>("value");
        QTest::addColumn<QString>("text");
        // An empty Variant and a null one both give an empty string.
        QTest::newRow("empty") << Variant() << "";
        QTest::newRow("null") << Variant::Null() << "";
        QTest::newRow("integer without blank") << Variant::Int16(7) << "7";
        QTest::newRow("negative long") << Variant::Int32(-12) << "-12";
        // Numbers print with no leading blank and no leading zero, so 0.25 gives ".25". Currency
        // gets a dollar sign, a thousands comma and two decimals. Booleans read Yes or No, text
        // keeps its blanks, and dates come back as stored.
        QTest::newRow("double") << Variant::Double(0.25) << ".25";
        QTest::newRow("currency") << Variant::Currency(12345000) << "$1,234.50";
        QTest::newRow("yes") << Variant::Bool(true) << "Yes";
        QTest::newRow("no") << Variant::Bool(false) << "No";
        QTest::newRow("text untrimmed") << Variant::Text(" a b ") << " a b ";
        QTest::newRow("date as text") << Variant::Date("2019-03-01") << "2019-03-01";
    }
    void fieldToText() {
        QFETCH(Variant, value);
        QFETCH(QString, text);
        QCOMPARE(modsqg::FieldToText(value), text);
    }

    void chooseDataFolder_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("setting");     // ZELT_DATA_FOLDER
        QTest::addColumn<QString>("fileFolder");  // [data] folder= in the user's settings file
        QTest::addColumn<QString>("folder");
        const QString testData = QStringLiteral(ZELT_TESTDATA_DIR);
        // none is a null QString, unlike the "" in other rows, which is empty but not null. For
        // none the file gets no [data] section at all; for "" it gets an empty folder= line.
        const QString none;
        // Only the exact argument TestData picks the test data folder, and it wins over both other
        // settings. A different letter case, a leading blank or a further word falls through, and
        // with nothing else set lands on /opt/zelt/qsg.
        QTest::newRow("TestData") << "TestData"
                                  << "" << none << testData;
        QTest::newRow("TestData beats the setting") << "TestData"
                                                    << "/srv/cat"
                                                    << "/srv/file" << testData;
        QTest::newRow("letter case differs") << "testdata"
                                             << "" << none << "/opt/zelt/qsg";
        QTest::newRow("leading blank") << " TestData"
                                       << "" << none << "/opt/zelt/qsg";
        QTest::newRow("further word") << "TestData x"
                                      << "" << none << "/opt/zelt/qsg";
        QTest::newRow("no arguments") << ""
                                      << "" << none << "/opt/zelt/qsg";
        // ZELT_DATA_FOLDER comes before the file's folder, and a trailing slash is dropped from
        // either.
        QTest::newRow("setting") << ""
                                 << "/srv/cat" << none << "/srv/cat";
        QTest::newRow("setting trailing slash") << "other"
                                                << "/srv/cat/" << none << "/srv/cat";
        QTest::newRow("variable before the file") << ""
                                                  << "/srv/cat"
                                                  << "/srv/file"
                                                  << "/srv/cat";
        QTest::newRow("file") << ""
                              << ""
                              << "/srv/file/"
                              << "/srv/file";
        // A relative folder in a settings file lies beside that file.
        QTest::newRow("file, relative folder") << ""
                                               << ""
                                               << "catalogue"
                                               << "HOME/ZELT/catalogue";
        // An empty folder= counts as unset and gives /opt/zelt/qsg.
        QTest::newRow("empty in the file: the usual place") << ""
                                                            << ""
                                                            << ""
                                                            << "/opt/zelt/qsg";
    }
    void chooseDataFolder() {
        QFETCH(QString, commandLine);
        QFETCH(QString, setting);
        QFETCH(QString, fileFolder);
        QFETCH(QString, folder);
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("ZELT")));
        QFile file(home.filePath(QStringLiteral("ZELT/zelt.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is created even when fileFolder is null, so it always exists and only its
        // content changes between rows.
        if (!fileFolder.isNull())
            file.write("[data]\nfolder=" + fileFolder.toUtf8() + "\n");
        file.close();
        // ChooseDataFolder runs in this process and reads the environment, so both variables are
        // set here just for the call and put back after it.
        const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        if (setting.isEmpty()) {
            qunsetenv("ZELT_DATA_FOLDER");
        } else {
            qputenv("ZELT_DATA_FOLDER", setting.toLocal8Bit());
        }
        const QString chosen = modsqg::ChooseDataFolder(commandLine);
        qunsetenv("ZELT_DATA_FOLDER");
        qputenv("XDG_CONFIG_HOME", savedHome);
        // The word HOME in the expected folder is replaced by the temporary home's path. So the
        // relative row expects <home>/ZELT/catalogue, beside the settings file.
        QCOMPARE(chosen, QString(folder).replace(QLatin1String("HOME"), home.path()));
    }

    void setListTabStop() {
        ui::ListBox list;
        // The count given to the helper must land unchanged in TabStopChars.
        modsqg::SetListTabStop(list, 26);
        QCOMPARE(list.TabStopChars, 26);
    }
};

QTEST_GUILESS_MAIN(tst_Modsqg)
#include "tst_modsqg.moc"
