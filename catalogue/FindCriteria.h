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

// Throws EngineError 3077 for a text it cannot read.
FindCriteria ParseFindCriteria(const QString& text);

}  // namespace catalogue
