#pragma once

#include <QString>

#include <cstdint>
#include <variant>

namespace catalogue {

// A field value as the catalogue engine hands it out. The kind follows the column's declared
// type, so money and yes/no can be told from plain numbers, and Null is distinct from "".
class Variant final {
public:
    enum class Kind { Empty, Null, Text, Int16, Int32, Double, Currency, Bool, Date };

    Variant() = default;
    static Variant Null();
    static Variant Text(QString text);
    static Variant Int16(int16_t value);
    static Variant Int32(int32_t value);
    static Variant Double(double value);
    // Money is held exactly, in ten-thousandths of the unit.
    static Variant Currency(int64_t tenThousandths);
    static Variant CurrencyFromDouble(double value);
    static Variant Bool(bool value);
    // A date and time as ISO text ("2019-03-01" or "2019-03-01T10:00:00").
    static Variant Date(QString iso);

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsEmpty() const { return kind_ == Kind::Empty; }
    bool IsNumber() const;  // Int16, Int32, Double, Currency, Bool

    // Numeric value of a number kind (Bool is -1 or 0, Currency is its amount).
    // Throws EngineError 94 for Null and 13 (type mismatch) for text that is no number.
    double ToDouble() const;
    // The text of a Text or Date value; numbers as the platform writes them. Throws 94 on Null.
    QString ToText() const;
    int64_t CurrencyValue() const;  // ten-thousandths; for Currency values
    bool BoolValue() const;

    bool operator==(const Variant& other) const = default;

private:
    Kind kind_ = Kind::Empty;
    std::variant<std::monostate, QString, int64_t, double, bool> value_;
};

}  // namespace catalogue
