/*
 * Checks json::Writer, a builder in which each call appends one token and returns the writer, so
 * keys, values and nested objects and arrays are written in one chained expression with the commas
 * placed for the caller. The result is read as std::string through Bytes, as QByteArray through
 * ByteArray, as QString through Text, or through Take, which leaves the writer empty. The default
 * escaping is line-safe. ShortNames escaping is checked against Qt's own JSON document output, and
 * numbers are checked against QString::number. Output is compact by default, with an indented
 * layout as the alternative.
 */
#include "json/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>

// The one JSON writer: the escapes every output has always had, numbers as the command line
// writes them, and the two layouts.
class TestJsonWriter final : public QObject {
    Q_OBJECT

private slots:
    // Escaping of the command line, the server and the quote file.
    void lineSafe_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain") << QStringLiteral("WTT-420") << QByteArray(R"("WTT-420")");
        QTest::newRow("empty") << QString() << QByteArray(R"("")");
        QTest::newRow("quote and backslash")
            << QStringLiteral("1/2\" \\ x") << QByteArray("\"1/2\\\" \\\\ x\"");
        QTest::newRow("named controls")
            << QStringLiteral("a\tb\r\nc") << QByteArray(R"("a\tb\r\nc")");
        QTest::newRow("other controls, backspace and form feed by number")
            << QString(QChar(0x00)) + QChar(0x01) + QChar(0x08) + QChar(0x0C) + QChar(0x1F)
            << QByteArray(R"("\u0000\u0001\u0008\u000c\u001f")");
        // DEL lies above the 0x20 control range, so it passes through unescaped.
        QTest::newRow("DEL as it is") << QString(QChar(0x7F)) << QByteArray("\"\x7F\"");
        // The line and paragraph separators are escaped even though JSON allows them raw.
        QTest::newRow("line and paragraph separators")
            << QString(QChar(0x2028)) + QChar(0x2029) << QByteArray(R"("\u2028\u2029")");
        QTest::newRow("two- and three-byte characters as they are")
            << QStringLiteral("°F µA ±5 € Ω") << QStringLiteral("\"°F µA ±5 € Ω\"").toUtf8();
        // A surrogate pair is combined into one four-byte UTF-8 sequence rather than written as
        // two escapes.
        QTest::newRow("beyond the BMP as four bytes")
            << QString::fromUcs4(U"a\U0001F600b\U00010000")
            << QByteArray(
                   "\"a\xF0\x9F\x98\x80"
                   "b\xF0\x90\x80\x80\"");
        // Every surrogate without a partner becomes one ?, including a low unit followed by a high
        // one, which is the wrong order to form a pair.
        QTest::newRow("lone surrogates as ?")
            << QString(QChar(0xD83D)) + u'x' + QChar(0xDE00) + QChar(0xDE00) + QChar(0xD83D)
            << QByteArray(R"("?x???")");
    }
    void lineSafe() {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        QCOMPARE(json::Writer().String(text).ByteArray(), json);
        // What the writer's strings replaced: the text built as a QString, then made UTF-8.
        QCOMPARE(json::Writer().String(text).Text().toUtf8(), json);
    }

    // Long texts are written eight units a step while they are plain: a unit to escape or
    // encode at every place of such a run comes out as it does alone.
    void longRuns() {
        const QString runs = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789~ ");
        // Units at each boundary that matters: controls and the first printable character, the two
        // escaped ASCII characters, the ends of the one-, two- and three-byte UTF-8 ranges, a line
        // separator, and a lone high surrogate.
        const char16_t units[] = {0x00, 0x1F,  0x20,  u'"',  u'\\',  0x7E,   0x7F,   0x80,
                                  0xFF, 0x100, 0x7FF, 0x800, 0x2028, 0x8000, 0xD83D, 0xFFFF};
        for (const json::Escaping escaping :
             {json::Escaping::LineSafe, json::Escaping::ShortNames}) {
            for (const char16_t unit : units) {
                QByteArray alone = json::Writer(json::Layout::Compact, escaping)
                                       .String(QStringView(&unit, 1))
                                       .ByteArray();
                // Strips the surrounding quotes, leaving only the unit's own encoding to splice
                // into the expected text.
                alone = alone.mid(1, alone.size() - 2);
                // Texts written on the stack and in the output itself.
                for (const QString& plain : {runs.left(21), runs + runs}) {
                    // The unit is inserted at every position, from before the first character to
                    // after the last, so it lands at each offset within an eight-unit step.
                    for (qsizetype at = 0; at <= plain.size(); ++at) {
                        const QString text = plain.left(at) + QChar(unit) + plain.mid(at);
                        // The plain parts are ASCII, so Latin-1 gives exactly their UTF-8 bytes.
                        const QByteArray expected = '"' + plain.left(at).toLatin1() + alone +
                                                    plain.mid(at).toLatin1() + '"';
                        QCOMPARE(
                            json::Writer(json::Layout::Compact, escaping).String(text).ByteArray(),
                            expected);
                    }
                }
            }
        }
    }

    // The catalogue check's report keeps the escapes of the Qt JSON document it was written with.
    void shortNames_data() {
        QTest::addColumn<QString>("text");
        // All 32 controls, 0x00 to 0x1F, plus DEL, built in an immediately called lambda.
        QTest::newRow("controls") << [] {
            QString all;
            for (char16_t c = 0; c < 0x20; ++c)
                all += QChar(c);
            return all + QChar(0x7F);
        }();
        QTest::newRow("quote and backslash") << QStringLiteral("1/2\" \\ x");
        QTest::newRow("separators as they are") << QString(QChar(0x2028)) + QChar(0x2029);
        QTest::newRow("non-ASCII") << QString::fromUcs4(U"°F € \U0001F600");
        QTest::newRow("lone surrogates")
            << QString(QChar(0xD800)) + u'x' + QChar(0xDC00) + QChar(0xDBFF);
    }
    void shortNames() {
        QFETCH(QString, text);
        QJsonObject object;
        object.insert(QStringLiteral("t"), text);
        json::Writer writer(json::Layout::Compact, json::Escaping::ShortNames);
        writer.BeginObject().Key(u"t").String(text).EndObject();
        // Qt's compact output for a one-key object is the reference, so each escape and each
        // handling of a surrogate must match Qt's byte for byte.
        QCOMPARE(writer.ByteArray(), QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative zero") << -0.0;
        QTest::newRow("whole") << 1250.0;
        QTest::newRow("negative whole") << -7.0;
        QTest::newRow("fraction") << 12.5;
        QTest::newRow("amount") << 1234.56;
        QTest::newRow("a third") << 1.0 / 3;
        QTest::newRow("largest with 15 digits") << 999999999999999.0;
        QTest::newRow("10^15") << 1e15;
        QTest::newRow("more than 15 digits") << 123456789012345678.0;
        QTest::newRow("small") << 1e-5;
        QTest::newRow("tiny") << 5e-324;
        QTest::newRow("huge") << 1e300;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    }
    void numbers() {
        QFETCH(double, value);
        // The text must match 'g' formatting with 15 significant digits: 999999999999999 keeps all
        // its digits, while 1e15 needs a sixteenth digit and switches to exponent form.
        QCOMPARE(json::Writer().Number(value).Text(), QString::number(value, 'g', 15));
    }

    void integers() {
        QCOMPARE(json::Writer().Integer(0).Text(), u"0");
        // The extremes of long long, including the minimum, whose magnitude is one more than the
        // maximum, must print as QString::number prints them.
        QCOMPARE(json::Writer().Integer(std::numeric_limits<long long>::min()).Text(),
                 QString::number(std::numeric_limits<long long>::min()));
        QCOMPARE(json::Writer().Integer(std::numeric_limits<long long>::max()).Text(),
                 QString::number(std::numeric_limits<long long>::max()));
    }

    void compact() {
        json::Writer writer;
        // Key accepts both char16_t and char literals, Strings writes a whole array of texts, Raw
        // inserts its text unchanged, and empty objects and arrays print with nothing inside.
        writer.BeginObject()
            .Key(u"part")
            .String(u"WTT")
            .Key("record")
            .Integer(12)
            .Key(u"empty")
            .BeginObject()
            .EndObject()
            .Key(u"none")
            .BeginArray()
            .EndArray()
            .Key(u"lines")
            .Strings({QStringLiteral("a"), QStringLiteral("b")})
            .Key(u"rows")
            .BeginArray()
            .BeginObject()
            .Key(u"ok")
            .Bool(true)
            .EndObject()
            .Null()
            .Raw(R"({"x":1})")
            .Bool(false)
            .EndArray()
            .EndObject();
        QCOMPARE(writer.Bytes(), std::string(R"({"part":"WTT","record":12,"empty":{},"none":[],)"
                                             R"("lines":["a","b"],)"
                                             R"("rows":[{"ok":true},null,{"x":1},false]})"));
        // Taken, the writer starts again empty.
        writer.Take();
        // After Take no container or comma is pending, so a lone value comes out bare.
        QCOMPARE(writer.Integer(3).Bytes(), std::string("3"));
    }

    // A text far longer than the writer starts with, written amid others: nothing written
    // before it or after it is lost as the writer grows, or in room reserved before.
    void growing() {
        QString longText;
        // 2000 repeats of four units give 8000 units; each repeat adds a two-byte µ and a quote
        // that has to be escaped.
        for (int i = 0; i < 2000; ++i)
            longText += QStringLiteral("ab\u00b5\"");
        const auto write = [&](json::Writer& writer) {
            writer.BeginArray();
            for (int i = 0; i < 300; ++i)
                writer.Integer(i);
            writer.String(longText).Bool(true).EndArray();
        };
        json::Writer writer;
        write(writer);
        json::Writer reserved;
        // Reserve returns the writer itself, so it is passed straight to write; the reserved
        // writer must then yield the same bytes as the plain one.
        write(reserved.Reserve(1 << 16));
        QCOMPARE(reserved.Take(), writer.Bytes());
        QJsonParseError error{};
        // Parsing the output back with Qt checks the content: 300 integers, the long text and the
        // bool make 302 elements.
        const QJsonDocument read = QJsonDocument::fromJson(writer.ByteArray(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray array = read.array();
        QCOMPARE(array.size(), 302);
        QCOMPARE(array.at(299).toInt(), 299);
        QCOMPARE(array.at(300).toString(), longText);
        QCOMPARE(array.at(301).toBool(), true);
        QCOMPARE(writer.Text().toUtf8(), writer.ByteArray());
        QCOMPARE(writer.Bytes(), writer.ByteArray().toStdString());
    }

    // The indented layout uses two spaces per level and a space after each colon; empty arrays and
    // objects stay on one line as [] and {}, while a nonempty one puts each element on its own
    // line.
    void indented() {
        json::Writer writer(json::Layout::Indented);
        writer.BeginObject()
            .Key(u"format")
            .String(u"x")
            .Key(u"lines")
            .BeginArray()
            .BeginObject()
            .Key(u"options")
            .Strings({})
            .Key("notes")
            .Strings({QStringLiteral("n")})
            .EndObject()
            .EndArray()
            .Key(u"autosave")
            .BeginObject()
            .EndObject()
            .EndObject();
        QCOMPARE(writer.Text(), QStringLiteral("{\n"
                                               "  \"format\": \"x\",\n"
                                               "  \"lines\": [\n"
                                               "    {\n"
                                               "      \"options\": [],\n"
                                               "      \"notes\": [\n"
                                               "        \"n\"\n"
                                               "      ]\n"
                                               "    }\n"
                                               "  ],\n"
                                               "  \"autosave\": {}\n"
                                               "}"));
    }
};

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "tst_jsonwriter.moc"
