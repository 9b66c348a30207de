/*
 * Rewrites query text in the old engine's SQL dialect into SQL that SQLite runs, and supplies the
 * two SQL functions that the rewrite calls. TranslateJetSql tokenizes the text and copies the
 * tokens into an output list. On the way it replaces DISTINCTROW, comparisons with Null, True or
 * False, the bare True and False literals, `&` concatenation and Like tests, and then joins the
 * output back into text. Each Like test becomes a call to zelt_contains (for the '*' & ? & '*'
 * form) or to zelt_like, so RegisterJetFunctions must have been run on a connection before a
 * translated query holding a Like test is prepared there. Both functions ignore letter case, and
 * both return Null when either argument is Null.
 */
#include "catalogue/JetDialect.h"

#include <sqlite3.h>

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <vector>

namespace catalogue {

namespace {

// Space tokens are kept so that text the translation leaves alone is written back with its spacing
// unchanged.
enum class TokenKind { Space, Word, Text, Bracket, Param, Punct };

struct Token {
    TokenKind kind;
    QString text;  // for Text: the whole literal in single quotes, escaped for SQLite
};

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Splits a query into tokens. Quoted literals stay whole; a literal in double quotes (which the
// old engine read as text) becomes a single-quoted one.
std::vector<Token> Tokenize(const QString& sql) {
    std::vector<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            qsizetype j = i;
            while (j < n && sql.at(j).isSpace())
                ++j;
            tokens.push_back({TokenKind::Space, sql.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        value += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                value += sql.at(j);
            }
            // An unclosed literal is kept as it stands so that SQLite reports it.
            if (j >= n) {
                // The unclosed rest of the text becomes a single Punct token, so nothing after the
                // quote is rewritten.
                tokens.push_back({TokenKind::Punct, sql.mid(i)});
                i = n;
                continue;
            }
            value.replace(QLatin1String("'"), QLatin1String("''"));
            tokens.push_back({TokenKind::Text, QLatin1Char('\'') + value + QLatin1Char('\'')});
            i = j + 1;
        } else if (c == QLatin1Char('[')) {
            // An unclosed bracket takes the rest of the text; a bracketed name is kept with its
            // brackets, which SQLite also reads as a quoted name.
            qsizetype j = sql.indexOf(QLatin1Char(']'), i + 1);
            j = j < 0 ? n : j + 1;
            tokens.push_back({TokenKind::Bracket, sql.mid(i, j - i)});
            i = j;
        } else if (IsWordChar(c)) {
            qsizetype j = i;
            // A dot joins a word only when the word began with a digit, so 1.5 stays one token
            // while T.Col splits into T, '.', Col, which TakeOperand and ReadPattern join again.
            while (j < n && (IsWordChar(sql.at(j)) ||
                             (sql.at(j) == QLatin1Char('.') && sql.at(i).isDigit())))
                ++j;
            tokens.push_back({TokenKind::Word, sql.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('?')) {
            tokens.push_back({TokenKind::Param, QStringLiteral("?")});
            ++i;
        } else {
            // Two-character operators stay whole, so the '=' in "<=" or ">=" is never taken for
            // the '=' that TranslateJetSql rewrites.
            static const char* const pairs[] = {"<>", "<=", ">=", "!=", "||"};
            QString punct(c);
            for (const char* pair : pairs) {
                if (sql.mid(i, 2) == QLatin1String(pair)) {
                    punct = QLatin1String(pair);
                    break;
                }
            }
            tokens.push_back({TokenKind::Punct, punct});
            i += punct.size();
        }
    }
    return tokens;
}

bool IsWord(const Token& t, const char* word) {
    return t.kind == TokenKind::Word &&
           t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
bool IsPunct(const Token& t, const char* punct) {
    return t.kind == TokenKind::Punct && t.text == QLatin1String(punct);
}

// Gives the index of the next token that is not blank, or tokens.size() when only blanks remain.
qsizetype NextSolid(const std::vector<Token>& tokens, qsizetype from) {
    while (from < static_cast<qsizetype>(tokens.size()) && tokens[from].kind == TokenKind::Space)
        ++from;
    return from;
}

void DropTrailingSpace(std::vector<Token>& out) {
    while (!out.empty() && out.back().kind == TokenKind::Space)
        out.pop_back();
}

// Takes the operand that ends the output so far: a (qualified) column name, or a parenthesised
// expression with the function name before it.
QString TakeOperand(std::vector<Token>& out) {
    DropTrailingSpace(out);
    std::vector<Token> operand;  // gathered backwards
    // For a parenthesised operand, tokens are popped until the parentheses balance: an output
    // ending in "Trim(Name)" gives up ")", "Name" and "(", and then the word Trim in front of
    // them.
    if (!out.empty() && IsPunct(out.back(), ")")) {
        int depth = 0;
        while (!out.empty()) {
            Token t = out.back();
            out.pop_back();
            if (IsPunct(t, ")"))
                ++depth;
            if (IsPunct(t, "("))
                --depth;
            operand.push_back(std::move(t));
            if (depth == 0)
                break;
        }
        // The word before '(' is taken as a function name unless it is a logical keyword, so in
        // "WHERE (A) Like" WHERE stays in the output.
        if (!out.empty() && out.back().kind == TokenKind::Word && !IsWord(out.back(), "AND") &&
            !IsWord(out.back(), "OR") && !IsWord(out.back(), "NOT") &&
            !IsWord(out.back(), "WHERE")) {
            operand.push_back(out.back());
            out.pop_back();
        }
    } else {
        // A plain operand is one name, literal or parameter, extended backwards over parts joined
        // by '.', as in T.[Col]; a blank between the parts ends it.
        while (!out.empty() &&
               (out.back().kind == TokenKind::Word || out.back().kind == TokenKind::Bracket ||
                out.back().kind == TokenKind::Text || out.back().kind == TokenKind::Param)) {
            operand.push_back(out.back());
            out.pop_back();
            if (!out.empty() && IsPunct(out.back(), ".")) {
                operand.push_back(out.back());
                out.pop_back();
                continue;
            }
            break;
        }
    }
    QString text;
    // The operand was gathered last token first, so it is read back in reverse to restore its
    // order.
    for (auto t = operand.rbegin(); t != operand.rend(); ++t)
        text += t->text;
    return text;
}

// Reads the pattern after Like: literals, parameters and names joined by `&`. Returns the index
// after it; `pattern` receives the tokens.
qsizetype ReadPattern(const std::vector<Token>& tokens, qsizetype from,
                      std::vector<Token>& pattern) {
    qsizetype i = NextSolid(tokens, from);
    const qsizetype n = static_cast<qsizetype>(tokens.size());
    for (;;) {
        if (i >= n)
            break;
        const Token& t = tokens[i];
        if (t.kind != TokenKind::Text && t.kind != TokenKind::Param && t.kind != TokenKind::Word &&
            t.kind != TokenKind::Bracket)
            break;
        pattern.push_back(t);
        ++i;
        // Names qualified with dots, such as T.Col, are taken whole as one part of the pattern.
        while (
            i + 1 < n && IsPunct(tokens[i], ".") &&
            (tokens[i + 1].kind == TokenKind::Word || tokens[i + 1].kind == TokenKind::Bracket)) {
            pattern.push_back(tokens[i]);
            pattern.push_back(tokens[i + 1]);
            i += 2;
        }
        const qsizetype next = NextSolid(tokens, i);
        // `&` and `||` both join parts and are both written as `||`; the joiner and the blanks
        // after it are consumed.
        if (next < n && (IsPunct(tokens[next], "&") || IsPunct(tokens[next], "||"))) {
            pattern.push_back({TokenKind::Punct, QStringLiteral("||")});
            i = NextSolid(tokens, next + 1);
            continue;
        }
        break;
    }
    // The index returned points just past the last part, so blanks after the pattern are still
    // copied by the caller.
    return i;
}

bool IsContainmentPattern(const std::vector<Token>& p) {
    // Only exactly five tokens match: '*', a joiner, one parameter, a joiner, '*'. A pattern
    // written with double quotes also qualifies, because Tokenize has already rewritten it in
    // single quotes.
    return p.size() == 5 && p[0].kind == TokenKind::Text && p[0].text == QLatin1String("'*'") &&
           p[2].kind == TokenKind::Param && p[4].kind == TokenKind::Text &&
           p[4].text == QLatin1String("'*'");
}

}  // namespace

QString TranslateJetSql(const QString& jetSql) {
    const std::vector<Token> tokens = Tokenize(jetSql);
    std::vector<Token> out;
    out.reserve(tokens.size());
    int likes = 0;
    const qsizetype n = static_cast<qsizetype>(tokens.size());
    for (qsizetype i = 0; i < n; ++i) {
        const Token& t = tokens[i];
        if (IsWord(t, "DISTINCTROW")) {
            out.push_back({TokenKind::Word, QStringLiteral("DISTINCT")});
            continue;
        }
        // Example: "Active = True" becomes "Active <> 0", so any nonzero value counts as true; "=
        // False" becomes "= 0", and "X <> Null" becomes "X IS NOT NULL". Setting i to next drops
        // the value together with the blanks before it.
        if (IsPunct(t, "=") || IsPunct(t, "<>")) {
            const qsizetype next = NextSolid(tokens, i + 1);
            if (next < n) {
                const bool equal = IsPunct(t, "=");
                const Token& value = tokens[next];
                QString replacement;
                if (IsWord(value, "NULL"))
                    replacement = equal ? QStringLiteral("IS NULL") : QStringLiteral("IS NOT NULL");
                else if (IsWord(value, "TRUE"))
                    replacement = equal ? QStringLiteral("<> 0") : QStringLiteral("= 0");
                else if (IsWord(value, "FALSE"))
                    replacement = equal ? QStringLiteral("= 0") : QStringLiteral("<> 0");
                if (!replacement.isEmpty()) {
                    // A space goes in only when the output does not already end in one, so
                    // "X=Null" becomes "X IS NULL".
                    if (!out.empty() && out.back().kind != TokenKind::Space)
                        out.push_back({TokenKind::Space, QStringLiteral(" ")});
                    out.push_back({TokenKind::Word, replacement});
                    i = next;
                    continue;
                }
            }
        }
        // A True or False that is not the value of "=" or "<>" becomes the number the old engine
        // used for it.
        if (IsWord(t, "TRUE")) {
            out.push_back({TokenKind::Word, QStringLiteral("-1")});
            continue;
        }
        if (IsWord(t, "FALSE")) {
            out.push_back({TokenKind::Word, QStringLiteral("0")});
            continue;
        }
        if (IsPunct(t, "&")) {
            out.push_back({TokenKind::Punct, QStringLiteral("||")});
            continue;
        }
        // A query has a few Like tests; past that many the text is no query of the program's
        // and is handed on untranslated rather than rewritten at growing cost.
        if (IsWord(t, "LIKE") && ++likes <= 64) {
            // Blanks before Like are dropped first so that a NOT and then the operand sit directly
            // at the end of the output.
            DropTrailingSpace(out);
            bool negate = false;
            // "Name Not Like ..." turns into "NOT zelt_like(...)" around the whole call.
            if (!out.empty() && IsWord(out.back(), "NOT")) {
                negate = true;
                out.pop_back();
            }
            const QString operand = TakeOperand(out);
            std::vector<Token> pattern;
            const qsizetype after = ReadPattern(tokens, i + 1, pattern);
            // When no operand or pattern was found, the operand (which may be empty) is put back
            // with Like after it, and the tokens after Like are copied unchanged on later turns of
            // the loop.
            if (operand.isEmpty() || pattern.empty()) {
                // Not a form this translation knows: leave it for SQLite to judge.
                out.push_back({TokenKind::Word, operand});
                out.push_back({TokenKind::Space, QStringLiteral(" ")});
                out.push_back(t);
                continue;
            }
            QString call;
            // A space is needed only when the call would otherwise touch the token before it;
            // after a blank or '(' none is added.
            if (!out.empty() && out.back().kind != TokenKind::Space && !IsPunct(out.back(), "("))
                call += QLatin1Char(' ');
            if (negate)
                call += QLatin1String("NOT ");
            if (IsContainmentPattern(pattern)) {
                // The single '?' stays in its place, so bound values keep their positions: "Name
                // Like '*' & ? & '*'" becomes "zelt_contains(Name, ?)".
                call += QLatin1String("zelt_contains(") + operand + QLatin1String(", ?)");
            } else {
                QString patternText;
                for (const Token& p : pattern)
                    patternText += p.text;
                // Any other pattern is passed on as an SQL expression for zelt_like to read at run
                // time: "Code Like 'A' & ?" becomes "zelt_like(Code, 'A'||?)".
                call += QLatin1String("zelt_like(") + operand + QLatin1String(", ") + patternText +
                        QLatin1Char(')');
            }
            out.push_back({TokenKind::Word, call});
            // The loop's own ++i then lands on the first token after the pattern.
            i = after - 1;
            continue;
        }
        out.push_back(t);
    }
    // A trailing `;` (and blanks) ends the one statement.
    for (;;) {
        // Several semicolons, with blanks between them, are all removed from the end.
        DropTrailingSpace(out);
        if (!out.empty() && IsPunct(out.back(), ";")) {
            out.pop_back();
            continue;
        }
        break;
    }
    QString sql;
    for (const Token& t : out)
        sql += t.text;
    return sql;
}

namespace {

// One element of a Like pattern; every kind but Star stands for exactly one character.
struct LikeElement {
    enum class Kind { Star, Any, Digit, Set, Literal } kind = Kind::Literal;
    char16_t literal = 0;  // case-folded
    QString set;           // case-folded members; ranges as three characters "a-z"
    bool negate = false;
};

// Reads a pattern; false for an unclosed character list, which matches nothing.
bool ParseLike(const QString& pattern, std::vector<LikeElement>& elements) {
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar p = pattern.at(i);
        LikeElement e;
        if (p == QLatin1Char('*')) {
            // A run of stars collapses into one, so "a**b" is read as a*b and the walk in JetLike
            // has only one star to return to.
            if (!elements.empty() && elements.back().kind == LikeElement::Kind::Star)
                continue;
            e.kind = LikeElement::Kind::Star;
        } else if (p == QLatin1Char('?')) {
            e.kind = LikeElement::Kind::Any;
        } else if (p == QLatin1Char('#')) {
            e.kind = LikeElement::Kind::Digit;
        } else if (p == QLatin1Char('[')) {
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                return false;
            e.kind = LikeElement::Kind::Set;
            // A set holds whatever stands up to the next ']': "[]" is an empty set that matches no
            // character, "[!]" matches any one character, and "[*]" matches a literal star.
            e.set = pattern.mid(i + 1, close - i - 1).toCaseFolded();
            if (e.set.startsWith(QLatin1Char('!'))) {
                e.negate = true;
                e.set.remove(0, 1);
            }
            // Reading continues after the ']', because the loop's own ++i steps past it.
            i = close;
        } else {
            e.literal = p.toCaseFolded().unicode();
        }
        elements.push_back(std::move(e));
    }
    return true;
}

bool ElementMatches(const LikeElement& e, QChar c) {
    switch (e.kind) {
        case LikeElement::Kind::Any:
            return true;
        case LikeElement::Kind::Digit:
            // QChar::isDigit counts decimal digits of any script, not only 0 to 9.
            return c.isDigit();
        case LikeElement::Kind::Literal:
            return c.toCaseFolded().unicode() == e.literal;
        case LikeElement::Kind::Set: {
            const QChar folded = c.toCaseFolded();
            bool in = false;
            for (qsizetype k = 0; k < e.set.size() && !in; ++k) {
                // A '-' forms a range only when it stands between two members, so "[a-]" holds 'a'
                // and '-'; a range compares case-folded UTF-16 code units.
                if (k + 2 < e.set.size() && e.set.at(k + 1) == QLatin1Char('-')) {
                    in = folded >= e.set.at(k) && folded <= e.set.at(k + 2);
                    k += 2;
                } else {
                    in = folded == e.set.at(k);
                }
            }
            return in != e.negate;
        }
        case LikeElement::Kind::Star:
            break;
    }
    return false;
}

// The part to look for, prepared once per statement run.
struct Needle {
    QByteArray lowerAscii;  // when the part is ASCII
    QString text;           // otherwise (and for haystacks the byte search cannot judge)
    bool ascii = true;
    bool foldsFromOutside = false;  // holds k or s, which U+212A and U+017F fold to
};

bool IsAscii(const unsigned char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i] >= 0x80)
            return false;
    return true;
}

unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Whether a UTF-8 text holds KELVIN SIGN or LATIN SMALL LETTER LONG S, the only characters
// outside ASCII whose case folding is an ASCII letter.
bool HoldsAsciiFoldingSign(const unsigned char* s, int n) {
    // The bytes tested are the UTF-8 forms of U+017F (C5 BF) and U+212A (E2 84 AA).
    for (int i = 0; i + 1 < n; ++i) {
        if (s[i] == 0xC5 && s[i + 1] == 0xBF)
            return true;
        if (s[i] == 0xE2 && i + 2 < n && s[i + 1] == 0x84 && s[i + 2] == 0xAA)
            return true;
    }
    return false;
}

// Case-insensitive search of an ASCII part in UTF-8 text. Bytes of characters outside ASCII
// are all 0x80 or above, so they never meet a byte of the part.
bool ContainsAsciiFolded(const unsigned char* hay, int hn, const QByteArray& needle) {
    const int nn = static_cast<int>(needle.size());
    // An empty part is found in every text.
    if (nn == 0)
        return true;
    if (nn > hn)
        return false;
    const auto* n = reinterpret_cast<const unsigned char*>(needle.constData());
    const unsigned char lower = n[0];
    const unsigned char upper = (lower >= 'a' && lower <= 'z') ? lower - 32 : lower;
    const unsigned char* p = hay;
    // Example: with a 10-byte text and a 3-byte part, the last start is 7.
    const unsigned char* const last = hay + (hn - nn);  // the last place the part can start
    while (p <= last) {
        const auto span = static_cast<size_t>(last - p + 1);
        // Both letter cases of the first byte are searched and the earlier hit is taken, so no
        // possible start is skipped; the rest of the part is then compared with the text's bytes
        // lowered.
        const auto* a = static_cast<const unsigned char*>(std::memchr(p, lower, span));
        const auto* b = upper == lower
                            ? nullptr
                            : static_cast<const unsigned char*>(std::memchr(p, upper, span));
        const unsigned char* at = a == nullptr ? b : (b == nullptr || a < b ? a : b);
        if (at == nullptr)
            return false;
        int j = 1;
        while (j < nn && LowerAscii(at[j]) == n[j])
            ++j;
        if (j == nn)
            return true;
        // The search resumes one byte past the candidate, so overlapping starts are tried: "aab"
        // is found to hold "ab".
        p = at + 1;
    }
    return false;
}

void DeleteNeedle(void* p) {
    delete static_cast<Needle*>(p);
}

void ContainsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // When either side is Null the result is Null, so a row whose column is Null passes neither
    // the Like test nor NOT applied to it.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLite keeps this cache across rows only while the second argument stays the same for the
    // statement, as a bound parameter does; when it is not kept, the needle is built again for the
    // next row.
    auto* needle = static_cast<Needle*>(sqlite3_get_auxdata(ctx, 1));
    if (needle == nullptr) {
        needle = new Needle;
        const auto* s = sqlite3_value_text(argv[1]);
        // The byte count is read after the text, so it counts the UTF-8 text that SQLite made,
        // including when the argument was a number.
        const int n = sqlite3_value_bytes(argv[1]);
        needle->ascii = IsAscii(s, n);
        needle->text = QString::fromUtf8(reinterpret_cast<const char*>(s), n);
        if (needle->ascii) {
            needle->lowerAscii = QByteArray(reinterpret_cast<const char*>(s), n).toLower();
            needle->foldsFromOutside =
                needle->lowerAscii.contains('k') || needle->lowerAscii.contains('s');
        }
        sqlite3_set_auxdata(ctx, 1, needle, DeleteNeedle);
        // SQLite may free the needle during set_auxdata by calling DeleteNeedle, so the pointer is
        // fetched again rather than reusing the local one.
        needle = static_cast<Needle*>(sqlite3_get_auxdata(ctx, 1));
        if (needle == nullptr) {  // SQLite could not keep it; work without the cache
            const QString hay =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                  sqlite3_value_bytes(argv[0]));
            const QString part =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])),
                                  sqlite3_value_bytes(argv[1]));
            sqlite3_result_int(ctx, hay.contains(part, Qt::CaseInsensitive) ? 1 : 0);
            return;
        }
    }
    const auto* hay = sqlite3_value_text(argv[0]);
    const int hn = sqlite3_value_bytes(argv[0]);
    // The byte search is used unless the part holds k or s and the text holds one of the signs
    // that fold to them; for example, part "kg" against text with KELVIN SIGN before "g" goes
    // through the QString search instead.
    if (needle->ascii && (!needle->foldsFromOutside || !HoldsAsciiFoldingSign(hay, hn))) {
        sqlite3_result_int(ctx, ContainsAsciiFolded(hay, hn, needle->lowerAscii) ? 1 : 0);
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(hay), hn);
    sqlite3_result_int(ctx, text.contains(needle->text, Qt::CaseInsensitive) ? 1 : 0);
}

void LikeFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Both arguments are decoded, and the pattern parsed, on every call; nothing is cached between
    // rows.
    const QString text = QString::fromUtf8(
        reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    const QString pattern = QString::fromUtf8(
        reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1]));
    sqlite3_result_int(ctx, JetLike(text, pattern) ? 1 : 0);
}

}  // namespace

bool JetLike(const QString& text, const QString& pattern) {
    std::vector<LikeElement> elements;
    // A pattern with an unclosed '[' matches no text at all, including text it would otherwise
    // match.
    if (!ParseLike(pattern, elements))
        return false;
    // Greedy walk that returns to the last star on a mismatch: time grows with the product of
    // the two lengths, never exponentially.
    const size_t pn = elements.size();
    const qsizetype tn = text.size();
    size_t pi = 0;
    qsizetype ti = 0;
    // SIZE_MAX means no star has been met yet; mark is the text position where the last star's
    // match currently ends.
    size_t star = SIZE_MAX;
    qsizetype mark = 0;
    // Worked example, text "abcb" against "*b": the star sets mark 0; 'a' fails, so mark 1; 'b'
    // matches; 'c' finds no element left, so the walk returns to the star with mark 2; 'c' fails,
    // so mark 3; 'b' matches, and the text ends with every element used.
    while (ti < tn) {
        if (pi < pn && elements[pi].kind == LikeElement::Kind::Star) {
            star = pi++;
            mark = ti;
        } else if (pi < pn && ElementMatches(elements[pi], text.at(ti))) {
            ++pi;
            ++ti;
        } else if (star != SIZE_MAX) {
            pi = star + 1;
            ti = ++mark;
        } else {
            // A mismatch with no earlier star fails, so the pattern must match from the first
            // character of the text.
            return false;
        }
    }
    while (pi < pn && elements[pi].kind == LikeElement::Kind::Star)
        ++pi;
    // Only trailing stars may remain unmatched, so the match also reaches the end of the text:
    // "ab" against the pattern "a" is false, and an empty pattern matches only empty text.
    return pi == pn;
}

void RegisterJetFunctions(sqlite3* db) {
    // The flags declare text arguments in UTF-8, the same result for the same arguments, and no
    // side effects.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // The names must be exactly the ones TranslateJetSql writes, and each function takes two
    // arguments, the operand and then the pattern or part.
    sqlite3_create_function_v2(db, "zelt_contains", 2, flags, nullptr, ContainsFunction, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "zelt_like", 2, flags, nullptr, LikeFunction, nullptr, nullptr,
                               nullptr);
}

}  // namespace catalogue
