// Translation of the old engine's query dialect and its Like patterns.
#include "catalogue/JetDialect.h"

#include <QtTest>

class TestJetDialect final : public QObject {
    Q_OBJECT

private slots:
    // Each row gives Jet SQL and the exact SQLite text it must become. Null comparisons become IS
    // NULL or IS NOT NULL in any letter case, and DISTINCTROW becomes DISTINCT. Trailing
    // semicolons and blanks are dropped.
    void translate_data() {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("sqlite");
        QTest::newRow("DISTINCTROW") << "SELECT DISTINCTROW a FROM t;"
                                     << "SELECT DISTINCT a FROM t";
        QTest::newRow("= null") << "WHERE x.Ns = null AND y=NULL"
                                << "WHERE x.Ns IS NULL AND y IS NULL";
        QTest::newRow("<> null") << "WHERE Ns <> Null"
                                 << "WHERE Ns IS NOT NULL";
        // Jet stores True as -1, so = True becomes <> 0 rather than = 1, while = False becomes =
        // 0.
        QTest::newRow("= True / = False") << "WHERE (Sq = True And Cat=true AND X = False)"
                                          << "WHERE (Sq <> 0 And Cat <> 0 AND X = 0)";
        QTest::newRow("Is Not Null untouched") << "WHERE ((a.Ns) Is Not Null)"
                                               << "WHERE ((a.Ns) Is Not Null)";
        // A Like whose pattern is '*' & ? & '*' collapses to zelt_contains on the bound value,
        // with either quote style and with or without Not. Any other pattern goes to zelt_like
        // unchanged.
        QTest::newRow("containment of a bound value")
            << "WHERE (ObParts.Item Like '*' & ? & '*' OR ObParts.Description Like '*' & ? & '*') "
            << "WHERE (zelt_contains(ObParts.Item, ?) OR zelt_contains(ObParts.Description, ?))";
        QTest::newRow("Not Like") << "WHERE a Not Like \"*\" & ? & \"*\""
                                  << "WHERE NOT zelt_contains(a, ?)";
        QTest::newRow("constant pattern") << "WHERE [a b] Like 'x*'"
                                          << "WHERE zelt_like([a b], 'x*')";
        // Nothing inside a literal is rewritten. A double-quoted literal becomes single-quoted
        // with its apostrophe doubled, since SQLite quotes text with single quotes.
        QTest::newRow("quoted literals untouched")
            << "WHERE a = 'b = null; DISTINCTROW & Like' AND c = \"it's\";"
            << "WHERE a = 'b = null; DISTINCTROW & Like' AND c = 'it''s'";
        // Outside literals the Jet & operator becomes the SQL || concatenation.
        QTest::newRow("ampersand joins texts") << "SELECT a & 'x' AS b"
                                               << "SELECT a || 'x' AS b";
        // Square-bracket names and nested parenthesised joins pass through as written. The
        // expected text is only split across two C++ literals.
        QTest::newRow("brackets and nested joins kept")
            << "SELECT T.D AS [Desc] FROM ((T INNER JOIN U ON T.I = U.I) INNER JOIN V ON T.I = V.I)"
            << "SELECT T.D AS [Desc] FROM ((T INNER JOIN U ON T.I = U.I) INNER JOIN V ON T.I = "
               "V.I)";
        QTest::newRow("trailing semicolons and blanks") << "SELECT 1 ;  ; \r\n"
                                                        << "SELECT 1";
    }

    void translate() {
        QFETCH(QString, jet);
        QFETCH(QString, sqlite);
        QCOMPARE(catalogue::TranslateJetSql(jet), sqlite);
    }

    // Rows follow Jet Like rules: * is any run, ? exactly one character, # one digit, [list] one
    // listed character, [!list] one unlisted, and a-z a range. Matching ignores letter case, Ü
    // against ü included. The pattern must cover the whole text, so ab fails on abc.
    void like_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star") << "Pressure"
                              << "pre*" << true;
        QTest::newRow("star in the middle") << "Pressure"
                                            << "p*e" << true;
        QTest::newRow("question mark") << "abc"
                                       << "a?c" << true;
        QTest::newRow("question mark needs a character") << "ac"
                                                         << "a?c" << false;
        QTest::newRow("hash is a digit") << "a1"
                                         << "a#" << true;
        QTest::newRow("hash is no letter") << "ab"
                                           << "a#" << false;
        QTest::newRow("list") << "b"
                              << "[abc]" << true;
        QTest::newRow("negated list") << "b"
                                      << "[!abc]" << false;
        QTest::newRow("range") << "M"
                               << "[a-z]" << true;
        // Inside brackets * loses its wildcard meaning and matches only itself.
        QTest::newRow("bracketed star is literal") << "*"
                                                   << "[*]" << true;
        QTest::newRow("non-ASCII case") << "FÜHLER"
                                        << "*fühl*" << true;
        QTest::newRow("whole text") << "abc"
                                    << "ab" << false;
        // When the match fails, it resumes from the latest star. For aXbYab, *a*b first takes a at
        // 0 and b at 2, leaving Yab over. The second star then grows until b lands on the final
        // character.
        QTest::newRow("stars return to the last one") << "aXbYab"
                                                      << "*a*b" << true;
        // Traced for abcbc: bc first matches at 1 but text remains, so the star grows until bc
        // meets the end at 3.
        QTest::newRow("star then exact end") << "abcbc"
                                             << "*bc" << true;
        // An unclosed [ makes the pattern match nothing, even identical text.
        QTest::newRow("unclosed list matches nothing") << "[a"
                                                       << "[a" << false;
        // Fails because no b exists. Retrying every placement of the many stars would not finish
        // in test time, so this row checks that the search stays quick.
        QTest::newRow("many stars stay quick")
            << QString(3000, QLatin1Char('a')) << "*a*a*a*a*a*a*a*a*a*a*a*a*a*b" << false;
    }

    void like() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(catalogue::JetLike(text, pattern), matches);
    }
};

QTEST_GUILESS_MAIN(TestJetDialect)
#include "tst_jetdialect.moc"
