#include "server/Json.h"

#include "wizard/WizardDriver.h"

namespace server {

JsonObject& JsonObject::Raw(const QString& key, const QString& json) {
    members_ << wizard::JsonString(key) + u':' + json;
    return *this;
}

JsonObject& JsonObject::Text(const QString& key, const QString& value) {
    return Raw(key, wizard::JsonString(value));
}

JsonObject& JsonObject::Number(const QString& key, double value) {
    return Raw(key, QString::number(value, 'g', 15));
}

JsonObject& JsonObject::Bool(const QString& key, bool value) {
    return Raw(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

JsonObject& JsonObject::Texts(const QString& key, const QStringList& values) {
    QStringList items;
    for (const QString& value : values)
        items << wizard::JsonString(value);
    return Raw(key, JsonArray(items));
}

QString JsonObject::Json() const {
    return u'{' + members_.join(u',') + u'}';
}

QString JsonArray(const QStringList& values) {
    return u'[' + values.join(u',') + u']';
}

}  // namespace server
