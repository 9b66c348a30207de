#pragma once

#include "errors/Error.h"
#include "wizard/WizardDriver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <vector>

// Reading what a request carries: its JSON body and the members the endpoints take from it. Each
// reader throws BadRequest with a message that names the member at fault.
namespace server {

// A client's mistake, answered with a 4xx and its message.
struct BadRequest : errors::Error {
    BadRequest(int status, const QString& message)
        : errors::Error(message, errors::kExitUsage, status) {}
};

// The body as a JSON object.
QJsonObject BodyObject(const QByteArray& body);
// A number without a fraction, within +-1e9; `what` names it in the message.
long WholeNumber(const QJsonValue& value, const QString& what);
QString TextMember(const QJsonObject& object, const QString& key);
// At most 64 record numbers, each 1 or more; none when the value is absent or null.
std::vector<long> Records(const QJsonValue& value, const QString& what);
// The wizard's "answers": one object per page, with "choose", "typeIn" and "details" only.
std::vector<wizard::PageAnswer> Answers(const QJsonObject& root);

}  // namespace server
