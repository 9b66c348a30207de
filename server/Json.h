#pragma once

#include <QString>
#include <QStringList>

// Composes the server's JSON objects. Strings go through the wizard's writer (the one the
// command line's objects use); objects the command line prints are embedded as they are, so
// both front ends answer with the same bytes.
namespace server {

class JsonObject final {
public:
    JsonObject& Raw(const QString& key, const QString& json);
    JsonObject& Text(const QString& key, const QString& value);
    JsonObject& Number(const QString& key, double value);
    JsonObject& Bool(const QString& key, bool value);
    JsonObject& Texts(const QString& key, const QStringList& values);
    QString Json() const;

private:
    QStringList members_;
};

// A JSON array of already written values.
QString JsonArray(const QStringList& values);

}  // namespace server
