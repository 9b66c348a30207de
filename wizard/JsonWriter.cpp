/*
 * Builds JSON text by joining strings: JsonString escapes one text, the array helpers join values
 * already written, and JsonObject keeps each member as finished key:value text until Json wraps
 * the members in braces.
 */
#include "wizard/JsonWriter.h"

namespace wizard {

QString JsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'"':
                out += QLatin1String("\\\"");
                break;
            case u'\\':
                out += QLatin1String("\\\\");
                break;
            case u'\n':
                out += QLatin1String("\\n");
                break;
            case u'\r':
                out += QLatin1String("\\r");
                break;
            case u'\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    out += u'"';
    return out;
}

QString JsonArray(const QStringList& values) {
    return u'[' + values.join(u',') + u']';
}

QString JsonStrings(const QStringList& texts) {
    QStringList values;
    values.reserve(texts.size());
    for (const QString& text : texts)
        values << JsonString(text);
    return JsonArray(values);
}

QString JsonNumber(double value) {
    // Up to 15 significant digits, in fixed or exponent form, whichever is shorter: 0.1 + 0.2
    // prints 0.3, and 1e21 prints 1e+21.
    return QString::number(value, 'g', 15);
}

JsonObject& JsonObject::Raw(const QString& key, const QString& json) {
    // Members are appended and never replaced, so a key added twice appears twice.
    members_ << JsonString(key) + u':' + json;
    return *this;
}

JsonObject& JsonObject::Text(const QString& key, const QString& value) {
    return Raw(key, JsonString(value));
}

JsonObject& JsonObject::Number(const QString& key, double value) {
    return Raw(key, JsonNumber(value));
}

JsonObject& JsonObject::Bool(const QString& key, bool value) {
    return Raw(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

JsonObject& JsonObject::Texts(const QString& key, const QStringList& values) {
    return Raw(key, JsonStrings(values));
}

QString JsonObject::Json() const {
    return u'{' + members_.join(u',') + u'}';
}

}  // namespace wizard
