#pragma once

#include <QString>
#include <QStringList>

// The JSON writer of the command line's objects, the server's answers and the quote file: one
// escaping for every string, members in the order they are added.
namespace wizard {

// A text as a JSON string literal. Quote, backslash and control characters are escaped (\n, \r,
// \t by name, the others as \u00XX), and so are U+2028 and U+2029, which some script readers
// take for line ends; every other character stays as it is (the output is UTF-8).
QString JsonString(const QString& text);

// A JSON array of already written values.
QString JsonArray(const QStringList& values);

// A JSON array of texts.
QString JsonStrings(const QStringList& texts);

// A JSON number as the command line writes amounts (up to 15 significant digits).
QString JsonNumber(double value);

// One JSON object, its members in the order they were added.
class JsonObject final {
public:
    JsonObject& Raw(const QString& key, const QString& json);  // an already written value
    JsonObject& Text(const QString& key, const QString& value);
    JsonObject& Number(const QString& key, double value);
    JsonObject& Bool(const QString& key, bool value);
    JsonObject& Texts(const QString& key, const QStringList& values);
    QString Json() const;

private:
    QStringList members_;
};

}  // namespace wizard
