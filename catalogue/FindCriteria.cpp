/*
 * Parses find criteria text of the form "Name op value [AND Name op value]..." into comparisons
 * and tests rows against them in memory, never through SQL. CriteriaReader walks the text once
 * with a single position and throws EngineError 3077 for anything it cannot read.
 * FindCriteria::Matches asks the caller's lookup for each term's column, throws 3070 when the
 * lookup gives null, and applies CompareTerm. TermTest keeps the operator and the wanted number
 * worked out in advance, so that repeated tests on number fields skip CompareTerm while giving the
 * same answers.
 */
#include "catalogue/FindCriteria.h"

#include "catalogue/EngineError.h"

namespace catalogue {

namespace {

// Every parse failure ends here, and the message quotes the whole criteria text rather than the
// place where reading stopped.
[[noreturn]] void Unreadable(const QString& text) {
    throw EngineError(err::InvalidCriteria,
                      QStringLiteral("Syntax error in criteria expression '%1'.").arg(text));
}

bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A small reader of "Name op value [AND Name op value]...".
class CriteriaReader final {
public:
    // Only a reference to the text is kept, so the text must outlive the reader; ParseFindCriteria
    // creates and uses the reader within one expression.
    explicit CriteriaReader(const QString& text) : text_(text) {}

    FindCriteria Read() {
        FindCriteria criteria;
        SkipBlanks();
        // Blank text is unreadable; it does not match every row.
        if (AtEnd())
            Unreadable(text_);
        for (;;) {
            criteria.terms.push_back(ReadTerm());
            SkipBlanks();
            if (AtEnd())
                break;
            // After a term only the end of the text or AND may follow, so "A = 1 OR B = 2" raises
            // 3077 here.
            if (!TakeWord(QStringLiteral("AND")))
                Unreadable(text_);
            SkipBlanks();
        }
        return criteria;
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    QChar Peek(qsizetype ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_.at(pos_ + ahead) : QChar();
    }
    void SkipBlanks() {
        while (!AtEnd() && Peek().isSpace())
            ++pos_;
    }

    // Takes a whole word (letter case ignored) when it stands next.
    bool TakeWord(const QString& word) {
        if (text_.mid(pos_, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // The word must end where the text does or at a character that cannot belong to a name: in
        // "A = 1 ANDY" the word AND is refused because 'Y' follows.
        if (IsNameChar(Peek(word.size())))
            return false;
        pos_ += word.size();
        return true;
    }

    QString ReadName() {
        // A bracketed name may hold spaces or any character but ']', and is taken exactly as
        // written between the brackets.
        if (Peek() == QLatin1Char('[')) {
            const qsizetype close = text_.indexOf(QLatin1Char(']'), pos_ + 1);
            if (close < 0)
                Unreadable(text_);
            QString name = text_.mid(pos_ + 1, close - pos_ - 1);
            pos_ = close + 1;
            if (name.isEmpty())
                Unreadable(text_);
            return name;
        }
        const qsizetype start = pos_;
        while (!AtEnd() && IsNameChar(Peek()))
            ++pos_;
        // A plain name cannot start with a digit, so "5 = Switch" fails here instead of reading 5
        // as a column.
        if (pos_ == start || text_.at(start).isDigit())
            Unreadable(text_);
        return text_.mid(start, pos_ - start);
    }

    QString ReadOperator() {
        // Two-character operators are tried before their one-character prefixes; in the other
        // order "<=" would be read as "<", and '=' would then be taken as the start of the value.
        static const char* const ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char* op : ops) {
            const QLatin1String candidate(op);
            if (text_.mid(pos_, candidate.size()) == candidate) {
                pos_ += candidate.size();
                return QString(candidate);
            }
        }
        Unreadable(text_);
    }

    Variant ReadValue() {
        const QChar quote = Peek();
        if (quote == QLatin1Char('\'') || quote == QLatin1Char('"')) {
            ++pos_;
            QString value;
            for (;;) {
                if (AtEnd())
                    Unreadable(text_);
                const QChar c = text_.at(pos_++);
                if (c == quote) {
                    // Example: 'O''Brien' gives O'Brien; the same doubling works inside double
                    // quotes.
                    if (Peek() == quote) {  // a doubled quote stands for one
                        value += c;
                        ++pos_;
                        continue;
                    }
                    break;
                }
                value += c;
            }
            return Variant::Text(value);
        }
        if (TakeWord(QStringLiteral("Null")))
            return Variant::Null();
        // True is -1 and False is 0, so they compare as numbers against number fields.
        if (TakeWord(QStringLiteral("True")))
            return Variant::Double(-1);
        if (TakeWord(QStringLiteral("False")))
            return Variant::Double(0);
        const qsizetype start = pos_;
        // Blanks between the sign and the digits are skipped here, and the spaces among them are
        // removed before conversion, so "- 5" reads as -5.
        if (Peek() == QLatin1Char('-') || Peek() == QLatin1Char('+')) {
            ++pos_;
            SkipBlanks();
        }
        const qsizetype digits = pos_;
        while (!AtEnd() && (Peek().isDigit() || Peek() == QLatin1Char('.')))
            ++pos_;
        if (pos_ == digits)
            Unreadable(text_);
        // An exponent is taken only when a digit, or a sign and then a digit, follows the E; in
        // "1e" the 'e' is left next and the name-character check below rejects it.
        if ((Peek() == QLatin1Char('E') || Peek() == QLatin1Char('e')) &&
            (Peek(1).isDigit() ||
             ((Peek(1) == QLatin1Char('-') || Peek(1) == QLatin1Char('+')) && Peek(2).isDigit()))) {
            // This steps over the E and the digit or sign after it, and the loop takes the
            // remaining digits: for "2e-3" it steps over "e-" and then takes "3".
            pos_ += 2;
            while (!AtEnd() && Peek().isDigit())
                ++pos_;
        }
        // A number run straight into a name, such as "5x", is rejected.
        if (IsNameChar(Peek()))
            Unreadable(text_);
        QString number = text_.mid(start, pos_ - start);
        number.remove(QLatin1Char(' '));
        bool ok = false;
        const double value = number.toDouble(&ok);
        // A run of digits and dots that is no number, such as "1.2.3", fails here.
        if (!ok)
            Unreadable(text_);
        return Variant::Double(value);
    }

    Comparison ReadTerm() {
        Comparison term;
        term.column = ReadName();
        SkipBlanks();
        // Is is tested before the operators, and only "Is Null" and "Is Not Null" are accepted;
        // "Is 5" fails.
        if (TakeWord(QStringLiteral("Is"))) {
            SkipBlanks();
            term.op = QStringLiteral("IS");
            if (TakeWord(QStringLiteral("Not"))) {
                term.op = QStringLiteral("IS NOT");
                SkipBlanks();
            }
            if (!TakeWord(QStringLiteral("Null")))
                Unreadable(text_);
            term.value = Variant::Null();
            return term;
        }
        term.op = ReadOperator();
        SkipBlanks();
        term.value = ReadValue();
        return term;
    }

    const QString& text_;
    qsizetype pos_ = 0;
};

bool OrderSatisfies(const QString& op, int order) {
    if (op == QLatin1String("="))
        return order == 0;
    if (op == QLatin1String("<>"))
        return order != 0;
    if (op == QLatin1String("<"))
        return order < 0;
    if (op == QLatin1String(">"))
        return order > 0;
    if (op == QLatin1String("<="))
        return order <= 0;
    if (op == QLatin1String(">="))
        return order >= 0;
    return false;
}

int CompareNumbers(double a, double b) {
    // When either side is NaN the result is 0, which "=", "<=" and ">=" take as equal.
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

bool FieldNumber(const Variant& field, double& number) {
    if (field.IsNumber()) {
        number = field.ToDouble();
        return true;
    }
    if (field.kind() != Variant::Kind::Text)
        return false;
    bool ok = false;
    // Text holding a number counts after trimming, so " 12 " gives 12; other text fails, and
    // CompareTerm then reports no match.
    number = field.ToText().trimmed().toDouble(&ok);
    return ok;
}

bool CompareTerm(const Comparison& term, const Variant& field) {
    if (term.op == QLatin1String("IS"))
        return field.IsNull();
    if (term.op == QLatin1String("IS NOT"))
        return !field.IsNull();
    // A Null or empty field satisfies no comparison, not even "<>", and a Null value never
    // matches; only IS and IS NOT test for Null.
    if (field.IsNull() || field.IsEmpty() || term.value.IsNull())
        return false;
    if (term.value.IsNumber()) {
        double number = 0;
        if (!FieldNumber(field, number))
            return false;
        return OrderSatisfies(term.op, CompareNumbers(number, term.value.ToDouble()));
    }
    const QString wanted = term.value.ToText();
    // A number field compared with a quoted value that reads as a number is compared as numbers,
    // so field 5 satisfies = '5.0'; in every other case both sides are compared as text.
    if (field.IsNumber()) {
        bool ok = false;
        const double value = wanted.trimmed().toDouble(&ok);
        if (ok)
            return OrderSatisfies(term.op, CompareNumbers(field.ToDouble(), value));
    }
    // Text order ignores letter case but is otherwise plain character order, so "10" comes before
    // "9" when both are text.
    const int order = field.ToText().compare(wanted, Qt::CaseInsensitive);
    return OrderSatisfies(term.op, order);
}

bool FindCriteria::Matches(
    const std::function<const Variant*(const QString& column)>& field) const {
    // Terms are checked in order and the first failing term ends the test, so an unknown column in
    // a later term throws only for rows that satisfy every earlier term.
    for (const Comparison& term : terms) {
        const Variant* value = field(term.column);
        if (value == nullptr) {
            throw EngineError(err::UnknownName,
                              QStringLiteral("The engine does not recognize '%1' as a valid "
                                             "field name or expression.")
                                  .arg(term.column));
        }
        if (!CompareTerm(term, *value))
            return false;
    }
    return true;
}

// Only a pointer to term is kept, so the Comparison must outlive this TermTest.
TermTest::TermTest(const Comparison& term) : term_(&term) {
    static const std::pair<const char*, Op> kOps[] = {
        {"=", Op::Equal},   {"<>", Op::NotEqual},  {"<", Op::Less},
        {">", Op::Greater}, {"<=", Op::LessEqual}, {">=", Op::GreaterEqual}};
    for (const auto& [text, op] : kOps) {
        if (term.op == QLatin1String(text))
            op_ = op;
    }
    // IS and IS NOT stay Other and always go through CompareTerm; only the comparing operators
    // with a number value take the fast path.
    if (op_ != Op::Other && term.value.IsNumber()) {
        number_ = true;
        wanted_ = term.value.ToDouble();
    }
}

FindCriteria ParseFindCriteria(const QString& text) {
    return CriteriaReader(text).Read();
}

}  // namespace catalogue
