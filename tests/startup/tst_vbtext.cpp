/*
 * Table-driven tests of the vb routines. They cover NumberText and Str formatting, Val reading,
 * IsNumeric on text and Variants, CInt and CLng rounding and overflow, FormatCurrency on doubles
 * and Variants, and the trim and substring routines. Each _data slot supplies named rows that the
 * slot of the same name fetches and checks. Errors are expected as catalogue::EngineError
 * exceptions.
 */
#include "catalogue/EngineError.h"
#include "catalogue/Variant.h"
#include "startup/VbText.h"

#include <QTest>

#include <cmath>

using catalogue::Variant;

// Lets QTest::addColumn and QFETCH carry Variant values in the formatCurrencyVariant table.
Q_DECLARE_METATYPE(catalogue::Variant)

class tst_VbText final : public QObject {
    Q_OBJECT

private slots:
    // Str matches NumberText except for a leading space on values that are not negative. Zero and
    // negative zero both print "0", and there is no zero before the point. Output is cut to 15
    // significant digits, so 0.1+0.2 prints ".3". Fixed notation reaches down to 0.0001, while
    // 0.00001 switches to "1E-05". A 15-digit whole number stays fixed, while 1e16 becomes
    // "1E+16". NaN prints "0".
    void numberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("str");
        QTest::newRow("whole positive") << 7.0 << "7"
                                        << " 7";
        QTest::newRow("whole negative") << -7.0 << "-7"
                                        << "-7";
        QTest::newRow("zero") << 0.0 << "0"
                              << " 0";
        QTest::newRow("negative zero") << -0.0 << "0"
                                       << " 0";
        QTest::newRow("half has no leading zero") << 0.5 << ".5"
                                                  << " .5";
        QTest::newRow("negative half") << -0.5 << "-.5"
                                       << "-.5";
        QTest::newRow("decimal") << 1.5 << "1.5"
                                 << " 1.5";
        QTest::newRow("binary fraction noise cut at 15 digits") << 0.1 + 0.2 << ".3"
                                                                << " .3";
        QTest::newRow("small still fixed") << 0.0001 << ".0001"
                                           << " .0001";
        QTest::newRow("small scientific") << 0.00001 << "1E-05"
                                          << " 1E-05";
        QTest::newRow("fifteen digits fixed") << 999999999999999.0 << "999999999999999"
                                              << " 999999999999999";
        QTest::newRow("sixteen digits scientific") << 1e16 << "1E+16"
                                                   << " 1E+16";
        QTest::newRow("scientific mantissa") << -1.25e20 << "-1.25E+20"
                                             << "-1.25E+20";
        QTest::newRow("record number") << 12345.0 << "12345"
                                       << " 12345";
        QTest::newRow("fifteen digits negative") << -999999999999999.0 << "-999999999999999"
                                                 << "-999999999999999";
        QTest::newRow("not a number") << std::nan("") << "0"
                                      << " 0";
    }
    void numberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(QString, str);
        QCOMPARE(vb::NumberText(value), text);
        QCOMPARE(vb::Str(value), str);
    }

    // Val reads only a leading number. It skips leading blanks and tabs and ignores blanks between
    // digits, so "1 2" is 12. It stops at the first character that cannot continue the number, so
    // "1.2.3" is 1.2. An E with no digits adds nothing, and "&H10" reads as 0.
    void val_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("leading blanks and tab") << " \t 42abc" << 42.0;
        QTest::newRow("blanks inside digits") << "1 2" << 12.0;
        QTest::newRow("signed decimal") << "-3.25x" << -3.25;
        QTest::newRow("plus sign") << "+8" << 8.0;
        QTest::newRow("second point ends it") << "1.2.3" << 1.2;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("exponent") << "1.5E3" << 1500.0;
        QTest::newRow("negative exponent") << "25e-1" << 2.5;
        QTest::newRow("exponent without digits") << "7E" << 7.0;
        QTest::newRow("hex prefix not read") << "&H10" << 0.0;
        QTest::newRow("list row number before tab") << " 12\tX" << 12.0;
    }
    void val() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(vb::Val(text), value);
    }

    void valOverflow() {
        // An exponent beyond the double range throws instead of giving infinity.
        QVERIFY_THROWS_EXCEPTION(catalogue::EngineError, vb::Val(QStringLiteral("1E400")));
    }

    // Unlike Val, IsNumeric needs the whole text, apart from blanks at its ends, to be one number.
    // A lone point, a dangling E, trailing text, an inner blank, two points or an out-of-range
    // value make it false, while a trailing point is accepted. Each row is checked both as a
    // QString and as Variant::Text.
    void isNumeric_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks only") << "   " << false;
        QTest::newRow("whole") << "12" << true;
        QTest::newRow("blanks round") << "  12  " << true;
        QTest::newRow("signed decimal") << "-1.5" << true;
        QTest::newRow("point only") << "." << false;
        QTest::newRow("leading point") << ".5" << true;
        QTest::newRow("trailing point") << "5." << true;
        QTest::newRow("exponent") << "1E5" << true;
        QTest::newRow("dangling exponent") << "1E" << false;
        QTest::newRow("text after") << "12a" << false;
        QTest::newRow("blank inside") << "1 2" << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("overflow") << "1E400" << false;
    }
    void isNumeric() {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(vb::IsNumeric(text), numeric);
        QCOMPARE(vb::IsNumeric(Variant::Text(text)), numeric);
    }

    void isNumericVariant() {
        QVERIFY(vb::IsNumeric(Variant::Int16(3)));
        QVERIFY(vb::IsNumeric(Variant::Double(2.5)));
        // The currency rows below put the scale at 10000 per unit: 12345000 formats as $1,234.50,
        // so this value is 1.
        QVERIFY(vb::IsNumeric(Variant::Currency(10000)));
        QVERIFY(!vb::IsNumeric(Variant::Null()));
    }

    void cint_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        // Halves round to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. -32768.5 rounds to
        // -32768, which is still in range, so it does not overflow. Every row also goes through
        // CLng.
        QTest::newRow("half to even down") << 2.5 << 2;
        QTest::newRow("half to even up") << 3.5 << 4;
        QTest::newRow("negative half") << -2.5 << -2;
        QTest::newRow("below half") << 2.49 << 2;
        QTest::newRow("upper bound") << 32767.0 << 32767;
        QTest::newRow("lower bound by rounding") << -32768.5 << -32768;
    }
    void cint() {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(int(vb::CInt(value)), expected);
        QCOMPARE(int(vb::CLng(value)), expected);
    }

    void overflow() {
        // 32767.5 rounds to the even 32768, which is past the 16-bit limit, so it throws.
        QVERIFY_THROWS_EXCEPTION(catalogue::EngineError, vb::CInt(32767.5));
        QVERIFY_THROWS_EXCEPTION(catalogue::EngineError, vb::CInt(-32769));
        QVERIFY_THROWS_EXCEPTION(catalogue::EngineError, vb::CLng(2147483648.0));
        QVERIFY_THROWS_EXCEPTION(catalogue::EngineError, vb::CInt(std::nan("")));
        // -2^31 fits in CLng while +2^31 on the line above throws.
        QCOMPARE(vb::CLng(-2147483648.0), int32_t(-2147483647 - 1));
        try {
            vb::CInt(40000);
            QFAIL("no overflow");
        } catch (const catalogue::EngineError& error) {
            // The overflow error carries number 6 and the description "Overflow".
            QCOMPARE(error.Number(), 6);
            QCOMPARE(error.Description(), QStringLiteral("Overflow"));
        }
    }

    void formatCurrency_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // The minus sign goes before the dollar sign, with a comma every three digits and two
        // decimals. Halves round away from zero on the decimal value, so 1.005 gives $1.01 and
        // -2.675 gives -$2.68. An amount that rounds to zero loses its sign, as -0.001 shows.
        QTest::newRow("thousands") << 1234.5 << "$1,234.50";
        QTest::newRow("negative") << -1234.5 << "-$1,234.50";
        QTest::newRow("zero") << 0.0 << "$0.00";
        QTest::newRow("under a dollar") << 0.5 << "$0.50";
        QTest::newRow("millions") << 1234567.891 << "$1,234,567.89";
        QTest::newRow("decimal half rounds up") << 1.005 << "$1.01";
        QTest::newRow("negative half away from zero") << -2.675 << "-$2.68";
        QTest::newRow("tiny negative is zero") << -0.001 << "$0.00";
        QTest::newRow("exact hundred") << 100.0 << "$100.00";
        QTest::newRow("half cent") << 0.005 << "$0.01";
    }
    void formatCurrency() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(vb::FormatCurrency(amount), text);
    }

    void formatCurrencyVariant_data() {
        QTest::addColumn<Variant>("money");
        QTest::addColumn<QString>("text");
        // Currency values are divided by 10000: 12350 is 1.235, which rounds to $1.24, and -49 is
        // -0.0049, which gives $0.00 with no sign. Doubles, whole numbers and numeric text are
        // formatted as amounts. Other text comes back as it stands, and Null gives an empty
        // string.
        QTest::newRow("currency exact") << Variant::Currency(12345000) << "$1,234.50";
        QTest::newRow("currency half cent away from zero") << Variant::Currency(12350) << "$1.24";
        QTest::newRow("currency negative half cent") << Variant::Currency(-12350) << "-$1.24";
        QTest::newRow("currency negative billions")
            << Variant::Currency(-12345678900500) << "-$1,234,567,890.05";
        QTest::newRow("currency negative rounds to zero") << Variant::Currency(-49) << "$0.00";
        QTest::newRow("currency below half cent") << Variant::Currency(12349) << "$1.23";
        QTest::newRow("double") << Variant::Double(99.9) << "$99.90";
        QTest::newRow("whole number") << Variant::Int32(1500) << "$1,500.00";
        QTest::newRow("numeric text") << Variant::Text("12.5") << "$12.50";
        QTest::newRow("other text as it stands") << Variant::Text("POA") << "POA";
        QTest::newRow("null") << Variant::Null() << "";
    }
    void formatCurrencyVariant() {
        QFETCH(Variant, money);
        QFETCH(QString, text);
        QCOMPARE(vb::FormatCurrency(money), text);
    }

    void textRoutines() {
        // Trim, LTrim and RTrim remove only spaces, so the tabs stay.
        QCOMPARE(vb::Trim(QStringLiteral("  a b  ")), QStringLiteral("a b"));
        QCOMPARE(vb::Trim(QStringLiteral("\ta\t")), QStringLiteral("\ta\t"));  // blanks only
        QCOMPARE(vb::LTrim(QStringLiteral("  a ")), QStringLiteral("a "));
        QCOMPARE(vb::RTrim(QStringLiteral("  a ")), QStringLiteral("  a"));
        QCOMPARE(vb::Left(QStringLiteral("abc"), 5), QStringLiteral("abc"));
        // Left and Right clamp their count: a negative count gives an empty string, and a count
        // past the end gives the whole string.
        QCOMPARE(vb::Left(QStringLiteral("abc"), -1), QString());
        QCOMPARE(vb::Right(QStringLiteral("abc"), 2), QStringLiteral("bc"));
        QCOMPARE(vb::Right(QStringLiteral("abc"), 9), QStringLiteral("abc"));
        // Mid counts from 1: start 2 with length 3 gives "bcd". A start past the end gives an
        // empty string, and start 0 acts like 1 here.
        QCOMPARE(vb::Mid(QStringLiteral("abcdef"), 2, 3), QStringLiteral("bcd"));
        QCOMPARE(vb::Mid(QStringLiteral("abcdef"), 4), QStringLiteral("def"));
        QCOMPARE(vb::Mid(QStringLiteral("abc"), 7), QString());
        QCOMPARE(vb::Mid(QStringLiteral("abc"), 0, 2), QStringLiteral("ab"));
    }
};

QTEST_GUILESS_MAIN(tst_VbText)
#include "tst_vbtext.moc"
