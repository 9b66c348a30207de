// Find criteria: parsing and matching, never handed to SQL.
#include "catalogue/EngineError.h"
#include "catalogue/FindCriteria.h"

#include <QtTest>

#include <map>

using catalogue::Variant;

Q_DECLARE_METATYPE(catalogue::Variant)

namespace {

// Holds the one catalogue row that every matching case is tested against. It is built once on the
// first call, and all its keys are lower case so that a lowercased name finds them.
const std::map<QString, Variant>& Row() {
    static const std::map<QString, Variant> row = {
        {QStringLiteral("swrec"), Variant::Int32(12)},
        {QStringLiteral("switch"), Variant::Int16(3)},
        {QStringLiteral("typ"), Variant::Text(QStringLiteral("ZZZ"))},
        {QStringLiteral("swcode"), Variant::Text(QStringLiteral("Double"))},
        {QStringLiteral("swvalue"), Variant::Double(-3)},
        {QStringLiteral("numtext"), Variant::Text(QStringLiteral("42"))},
        {QStringLiteral("grp"), Variant::Null()},
        {QStringLiteral("price"), Variant::Currency(125000)},
        {QStringLiteral("sq"), Variant::Bool(true)},
        {QStringLiteral("name with blank"), Variant::Text(QStringLiteral("x"))},
    };
    return row;
}

// Lookup callback handed to Matches. It yields the named column's value, or nullptr when the row
// has no such column. The unknownColumn case expects a nullptr to surface as an UnknownName error.
const Variant* Field(const QString& column) {
    // Lowercasing makes column names case-insensitive: "SWRec" and "swrec" both find the Int32 12.
    const auto found = Row().find(column.toLower());
    return found == Row().end() ? nullptr : &found->second;
}

}  // namespace

// Drives ParseFindCriteria and Matches against the fixed row above.
class TestFindCriteria final : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs criteria with the outcome expected against Row(). Column names, And/AND and
    // text values match regardless of letter case, and numbers compare across text and number
    // fields in either quoting. A Null field fails both = and <> and matches only Is Null.
    void matching_data() {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<bool>("matches");
        QTest::newRow("number") << "SWRec = 12" << true;
        QTest::newRow("number after Str's blank") << "SWRec =  12" << true;
        QTest::newRow("other number") << "SWRec = 13" << false;
        QTest::newRow("negative number") << "SWValue = -3" << true;
        QTest::newRow("two terms with trailing blank") << "Switch = 3 And Typ = 'ZZZ' " << true;
        QTest::newRow("upper-case AND") << "SWCode = 'Double' AND Switch = 3" << true;
        QTest::newRow("text ignores letter case") << "swcode = 'DOUBLE'" << true;
        QTest::newRow("one term fails") << "SWCode = 'Double' AND Switch = 4" << false;
        QTest::newRow("text field holding a number") << "NumText = 42" << true;
        QTest::newRow("number field against quoted number") << "Switch = '3'" << true;
        QTest::newRow("Null matches nothing") << "Grp = 'Z'" << false;
        QTest::newRow("Null matches no inequality either") << "Grp <> 'Z'" << false;
        QTest::newRow("Is Null") << "Grp Is Null" << true;
        QTest::newRow("not equal") << "Switch <> 3" << false;
        QTest::newRow("less or equal") << "Switch <= 3" << true;
        QTest::newRow("greater") << "SWValue > -4.5" << true;
        QTest::newRow("text order") << "Typ < 'zzzz'" << true;
        // Currency(125000) is expected to equal 12.5, so the currency value counts
        // ten-thousandths: 125000 / 10000 = 12.5.
        QTest::newRow("money") << "Price = 12.5" << true;
        QTest::newRow("yes/no") << "Sq = True" << true;
        // 'Z''Z' reads as the text Z'Z, which differs from ZZZ. The doubled quote must become one
        // quote rather than end the literal.
        QTest::newRow("doubled quote") << "Typ = 'Z''Z'" << false;
        QTest::newRow("bracketed name") << "[name with blank] = 'X'" << true;
    }

    void matching() {
        QFETCH(QString, criteria);
        QFETCH(bool, matches);
        QCOMPARE(catalogue::ParseFindCriteria(criteria).Matches(Field), matches);
    }

    // Each row must be refused while parsing, before any row is looked at.
    void unreadable_data() {
        QTest::addColumn<QString>("criteria");
        QTest::newRow("empty") << "";
        QTest::newRow("no operator") << "SWRec 12";
        QTest::newRow("no value") << "SWRec = ";
        QTest::newRow("no name") << "= 12";
        QTest::newRow("open quote") << "Typ = 'ZZZ";
        QTest::newRow("OR is not offered") << "SWRec = 1 OR SWRec = 2";
        QTest::newRow("dangling AND") << "SWRec = 1 AND";
        QTest::newRow("SQL after the value") << "SWRec = 1; DROP TABLE ObParts";
        QTest::newRow("word as value") << "Typ = ZZZ";
    }

    // QFAIL is reached only if parsing returns normally. An error number other than
    // InvalidCriteria fails the comparison, and an exception that is not an EngineError escapes
    // the slot.
    void unreadable() {
        QFETCH(QString, criteria);
        try {
            catalogue::ParseFindCriteria(criteria);
            QFAIL("criteria were read");
        } catch (const catalogue::EngineError& e) {
            QCOMPARE(e.Number(), catalogue::err::InvalidCriteria);
        }
    }

    // Parsing accepts any name. The unknown column is expected to be reported only by Matches,
    // once Field returns nullptr for it.
    void unknownColumn() {
        try {
            catalogue::ParseFindCriteria(QStringLiteral("Nope = 1")).Matches(Field);
            QFAIL("an unknown column was accepted");
        } catch (const catalogue::EngineError& e) {
            QCOMPARE(e.Number(), catalogue::err::UnknownName);
        }
    }
};

QTEST_GUILESS_MAIN(TestFindCriteria)
#include "tst_findcriteria.moc"
