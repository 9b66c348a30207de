#pragma once

#include "catalogue/Variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace catalogue {

// A find criteria text parsed into column comparisons joined by AND, e.g.
// "SWCode = 'Double' AND Switch = 5". Never handed to SQL.
struct Comparison {
    QString column;
    QString op;     // "=", "<>", "<", ">", "<=", ">=", or "IS" / "IS NOT" with a Null value
    Variant value;  // Text for quoted literals, Double for numbers, Null for Null
};

struct FindCriteria {
    std::vector<Comparison> terms;
    // True when the row satisfies every term. Text compares without regard to letter case;
    // a Null field satisfies nothing.
    bool Matches(const std::function<const Variant*(const QString& column)>& field) const;
};

// True when one field value satisfies one comparison (the rules of FindCriteria::Matches).
bool CompareTerm(const Comparison& term, const Variant& field);
// The number a field holds for a comparison with a number, when it holds one (a Text field
// holding a number counts).
bool FieldNumber(const Variant& field, double& number);

// One comparison made ready to test many fields: the answers of CompareTerm, with a number
// compared to a number field without the general path (a find runs it on row after row).
class TermTest final {
public:
    explicit TermTest(const Comparison& term);
    // True for "= number": then a field satisfies it exactly when FieldNumber gives a number
    // that is neither less nor greater than `wanted` (equal, or not a number).
    bool EqualsNumber(double& wanted) const {
        wanted = wanted_;
        return number_ && op_ == Op::Equal;
    }
    bool operator()(const Variant& field) const {
        if (number_ && field.IsNumber())
            return Satisfies(field.ToDouble());
        return CompareTerm(*term_, field);
    }

private:
    enum class Op { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Other };
    bool Satisfies(double value) const {
        switch (op_) {
            case Op::Equal:  // neither less nor greater, as CompareTerm orders them
                return !(value < wanted_) && !(value > wanted_);
            case Op::NotEqual:
                return value < wanted_ || value > wanted_;
            case Op::Less:
                return value < wanted_;
            case Op::Greater:
                return value > wanted_;
            case Op::LessEqual:
                return !(value > wanted_);
            case Op::GreaterEqual:
                return !(value < wanted_);
            case Op::Other:
                break;
        }
        return false;
    }
    const Comparison* term_;
    Op op_ = Op::Other;
    bool number_ = false;  // the wanted value is a number and the operator compares
    double wanted_ = 0;
};

// Throws EngineError 3077 for a text it cannot read.
FindCriteria ParseFindCriteria(const QString& text);

}  // namespace catalogue
