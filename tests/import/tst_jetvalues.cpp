// The decoders of old-format value bytes.
#include "catalogue/jet/JetValues.h"

#include <QTest>

#include <cmath>

using namespace catalogue::jet;

// Data-driven Qt tests: each slot ending in _data fills a table, and the slot with the same name
// minus that suffix runs once per row, reading the columns with QFETCH by the names given to
// addColumn.
class tst_JetValues final : public QObject {
    Q_OBJECT

private slots:
    void text_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // Two bytes per character, low byte first, so each ASCII letter is followed by a zero
        // byte; the length 10 is given because the literal holds embedded zeros.
        QTest::newRow("plain UTF-16") << QByteArray(
                                             "S\0I\0"
                                             "1\0"
                                             "0\0"
                                             "0\0",
                                             10)
                                      << QStringLiteral("SI100");
        QTest::newRow("empty") << QByteArray() << QString();
        // A high and a low surrogate, each stored low byte first, must combine into one character
        // beyond the 16-bit range.
        QTest::newRow("surrogate pair")
            << QByteArray("\x3d\xd8\x00\xde", 4) << QStringLiteral("\U0001F600");
        // A high surrogate followed by an ordinary unit cannot pair, so it becomes U+FFFD and the
        // unit after it is still decoded.
        QTest::newRow("unpaired surrogate") << QByteArray(
                                                   "\x3d\xd8"
                                                   "a\0",
                                                   4)
                                            << QStringLiteral(
                                                   "\uFFFD"
                                                   "a");
        // Three bytes hold one whole unit and half of another; the half is dropped.
        QTest::newRow("odd trailing byte ignored") << QByteArray("a\0b", 3) << QStringLiteral("a");
        // Bytes FF FE mark the compressed form, in which each following byte is one Latin-1
        // character.
        QTest::newRow("compressed Latin-1") << QByteArray(
                                                   "\xff\xfe"
                                                   "f\xfcr",
                                                   5)
                                            << QStringLiteral("f\u00fcr");
        // In the compressed form a zero byte toggles the mode: after the first zero the pair 13 20
        // gives U+2013, and the second zero switches back to single bytes for b.
        QTest::newRow("compressed, switching to two-byte characters and back")
            << QByteArray(
                   "\xff\xfe"
                   "a\0\x13\x20\0b",
                   8)
            << QStringLiteral("a\u2013b");
        // The zero switches to two-byte units but only one byte remains, so that partial unit is
        // dropped.
        QTest::newRow("compressed, cut in a two-byte character") << QByteArray(
                                                                        "\xff\xfe"
                                                                        "a\0\x13",
                                                                        5)
                                                                 << QStringLiteral("a");
    }
    void text() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // The decoder takes a raw pointer and a length and returns UTF-8, which is turned back
        // into a QString so the rows can state their expectations as Unicode text.
        const std::string utf8 =
            Jet4TextToUtf8(reinterpret_cast<const unsigned char*>(bytes.constData()),
                           static_cast<size_t>(bytes.size()));
        QCOMPARE(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), expected);
    }

    // Amounts are whole ten-thousandths: 124000 / 10000 is 12.4000, and the trailing zeros are
    // dropped, along with a bare point, so 3890000 prints as 389.
    void currency_data() {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << qint64(3890000) << QStringLiteral("389");
        QTest::newRow("one decimal") << qint64(124000) << QStringLiteral("12.4");
        QTest::newRow("four decimals") << qint64(1) << QStringLiteral("0.0001");
        QTest::newRow("negative fraction") << qint64(-5000) << QStringLiteral("-0.5");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
        // The most negative value has no positive counterpart in 64 bits, yet its full digits are
        // expected.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min()
                                  << QStringLiteral("-922337203685477.5808");
        QTest::newRow("largest") << std::numeric_limits<qint64>::max()
                                 << QStringLiteral("922337203685477.5807");
    }
    void currency() {
        QFETCH(qint64, amount);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(CurrencyText(amount)), expected);
    }

    void decimal_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("expected");
        // Sign byte, then four little-endian words, the most significant first.
        QTest::newRow("negative, 18 digits")
            << QByteArray::fromHex("8000000000000000004b9bb6014ef330a6") << 4
            << QStringLiteral("-12345678901234.5678");
        QTest::newRow("all nines") << QByteArray::fromHex("000000000000000000b3b6e00dffff63a7") << 4
                                   << QStringLiteral("99999999999999.9999");
        QTest::newRow("below one") << QByteArray::fromHex("0000000000000000000000000001000000") << 4
                                   << QStringLiteral("0.0001");
        // Sign byte 80 marks a negative value; the last word holds 0x1388 = 5000, which at scale 4
        // is 0.5000 and loses its trailing zeros.
        QTest::newRow("trailing zeros dropped")
            << QByteArray::fromHex("8000000000000000000000000088130000") << 4
            << QStringLiteral("-0.5");
        QTest::newRow("negative zero") << QByteArray::fromHex("8000000000000000000000000000000000")
                                       << 2 << QStringLiteral("0");
        QTest::newRow("no decimals") << QByteArray::fromHex("0000000000000000000000000007000000")
                                     << 0 << QStringLiteral("7");
        // Every magnitude bit set gives 2^128 - 1, the largest magnitude the sixteen bytes can
        // hold.
        QTest::newRow("all 128 bits")
            << QByteArray::fromHex("00ffffffffffffffffffffffffffffffff") << 0
            << QStringLiteral("340282366920938463463374607431768211455");
    }
    void decimal() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, scale);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(
                     DecimalText(reinterpret_cast<const unsigned char*>(bytes.constData()), scale)),
                 expected);
    }

    // Days count from 1899-12-30 as day zero, and the fraction is the time of day; a midnight time
    // is left out of the text.
    void date_data() {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("expected");  // empty: outside the old engine's range
        QTest::newRow("day zero") << 0.0 << QStringLiteral("1899-12-30");
        QTest::newRow("a day with a time") << 43525.5 << QStringLiteral("2019-03-01T12:00:00");
        // For negative days the whole part counts back and the fraction still counts forward:
        // -1.25 is day -1, 1899-12-29, plus a quarter day, 06:00.
        QTest::newRow("before day zero, time counted forward")
            << -1.25 << QStringLiteral("1899-12-29T06:00:00");
        QTest::newRow("leap day, last second")
            << 45351.99998842592 << QStringLiteral("2024-02-29T23:59:59");
        QTest::newRow("last second of 9999")
            << 2958465.9999884259 << QStringLiteral("9999-12-31T23:59:59");
        // 0.9999999999 days is about 86399.99999 seconds, which rounds up to the following
        // midnight, so no time is printed.
        QTest::newRow("rounds up to the next day") << 0.9999999999 << QStringLiteral("1899-12-31");
        QTest::newRow("year 100") << -657434.0 << QStringLiteral("0100-01-01");
        QTest::newRow("before year 100") << -657435.0 << QString();
        QTest::newRow("after 9999") << 2958466.0 << QString();
        QTest::newRow("not a number") << std::nan("") << QString();
    }
    void date() {
        QFETCH(double, days);
        QFETCH(QString, expected);
        std::string text;
        const bool ok = DateText(days, text);
        // Success must match whether the row expects a text; on failure the output string is not
        // compared.
        QCOMPARE(ok, !expected.isEmpty());
        if (ok)
            QCOMPARE(QString::fromStdString(text), expected);
    }

    void guid() {
        // The first three groups come out with their bytes reversed, 1c3b1b6f becoming 6F1B3B1C,
        // while the last eight bytes keep their order; hex is upper case inside braces.
        const QByteArray bytes = QByteArray::fromHex("1c3b1b6f8c0e1e4a9c5b2a7a1b2c3d4e");
        QCOMPARE(QString::fromStdString(
                     GuidText(reinterpret_cast<const unsigned char*>(bytes.constData()))),
                 QStringLiteral("{6F1B3B1C-0E8C-4A1E-9C5B-2A7A1B2C3D4E}"));
    }
};

QTEST_GUILESS_MAIN(tst_JetValues)
#include "tst_jetvalues.moc"
