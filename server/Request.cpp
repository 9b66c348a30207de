/*
 * Reads a JSON request body into checked values for the wizard: a top-level object, whole numbers,
 * texts, record lists and the per-page answers. Each check throws BadRequest with 400 and a
 * message naming the offending member, so the first fault ends the parse and the caller can answer
 * it. Answers builds on Records and WholeNumber, bounding the number of answers, records and
 * detail texts and the texts' lengths.
 */
#include "server/Request.h"

#include "server/Api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <cmath>

namespace server {

QJsonObject BodyObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Malformed text gets the parser's own message; well-formed JSON that is an array or a scalar
    // fails the next check.
    if (error.error != QJsonParseError::NoError)
        throw BadRequest{400, QStringLiteral("the body is not JSON: ") + error.errorString()};
    if (!document.isObject())
        throw BadRequest{400, QStringLiteral("the body must be a JSON object")};
    return document.object();
}

long WholeNumber(const QJsonValue& value, const QString& what) {
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::floor(number) != number || std::fabs(number) > 1e9)
        throw BadRequest{400, what + QStringLiteral(" must be a whole number")};
    return static_cast<long>(number);
}

QString TextMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        throw BadRequest{400, QStringLiteral("\"%1\" must be a text").arg(key)};
    return value.toString();
}

std::vector<long> Records(const QJsonValue& value, const QString& what) {
    std::vector<long> records;
    // An absent or null member is an empty list, not an error.
    if (value.isUndefined() || value.isNull())
        return records;
    if (!value.isArray())
        throw BadRequest{400, what + QStringLiteral(" must be an array of record numbers")};
    const QJsonArray array = value.toArray();
    // At most 64 entries; each must be a whole number of 1 or more, so 0 and -3 are refused, and a
    // repeated number is kept twice.
    if (array.size() > 64)
        throw BadRequest{400, what + QStringLiteral(" names more than 64 records")};
    for (const QJsonValue& item : array) {
        const long record = WholeNumber(item, what + QStringLiteral(" (a record number)"));
        if (record <= 0)
            throw BadRequest{400, what + QStringLiteral(" holds a record number below 1")};
        records.push_back(record);
    }
    return records;
}

std::vector<wizard::PageAnswer> Answers(const QJsonObject& root) {
    std::vector<wizard::PageAnswer> answers;
    const QJsonValue list = root.value(QStringLiteral("answers"));
    // No "answers" member gives no answers; a null one is not an array and is refused, unlike a
    // null "choose".
    if (list.isUndefined())
        return answers;
    if (!list.isArray())
        throw BadRequest{400, QStringLiteral("\"answers\" must be an array, one object per page")};
    const QJsonArray array = list.toArray();
    if (array.size() > kMaxAnswers)
        throw BadRequest{400, QStringLiteral("more than %1 answers").arg(kMaxAnswers)};
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Messages count answers from 1, so the third object is "answer 3".
        const QString where = QStringLiteral("answer %1").arg(i + 1);
        if (!array[i].isObject())
            throw BadRequest{400, where + QStringLiteral(" must be an object")};
        const QJsonObject page = array[i].toObject();
        // Any member besides choose, typeIn and details is refused, so a misspelt key fails
        // instead of being ignored.
        for (const QString& key : page.keys()) {
            if (key != QLatin1String("choose") && key != QLatin1String("typeIn") &&
                key != QLatin1String("details")) {
                throw BadRequest{400, where + QStringLiteral(": unknown member \"%1\"").arg(key)};
            }
        }
        wizard::PageAnswer answer;
        answer.choose =
            Records(page.value(QStringLiteral("choose")), where + QStringLiteral(": \"choose\""));
        const QJsonValue typeIn = page.value(QStringLiteral("typeIn"));
        // A null or absent typeIn leaves the answer's typeIn as it was constructed.
        if (!typeIn.isUndefined() && !typeIn.isNull())
            answer.typeIn = WholeNumber(typeIn, where + QStringLiteral(": \"typeIn\""));
        const QJsonValue details = page.value(QStringLiteral("details"));
        if (!details.isUndefined() && !details.isNull()) {
            if (!details.isObject()) {
                throw BadRequest{400, where + QStringLiteral(": \"details\" must be an object of "
                                                             "record numbers and texts")};
            }
            const QJsonObject byRecord = details.toObject();
            for (auto it = byRecord.begin(); it != byRecord.end(); ++it) {
                bool ok = false;
                // Keys are texts: "12" names record 12, while "x", "0" or a negative number is
                // refused.
                const long record = it.key().toLong(&ok);
                if (!ok || record <= 0) {
                    throw BadRequest{400, where + QStringLiteral(": \"details\" key \"%1\" is not "
                                                                 "a record number")
                                                      .arg(it.key())};
                }
                // Each record takes an array of at most three texts; an empty array is accepted.
                if (!it.value().isArray() || it.value().toArray().size() > 3) {
                    throw BadRequest{400, where + QStringLiteral(": the details of record %1 must "
                                                                 "be an array of at most three "
                                                                 "texts")
                                                      .arg(record)};
                }
                QStringList texts;
                for (const QJsonValue& text : it.value().toArray()) {
                    // The length is counted in the QString's UTF-16 units.
                    if (!text.isString() || text.toString().size() > kMaxDetailText) {
                        throw BadRequest{400, where + QStringLiteral(": the details of record %1 "
                                                                     "must be texts of at most "
                                                                     "%2 characters")
                                                          .arg(record)
                                                          .arg(kMaxDetailText)};
                    }
                    texts << text.toString();
                }
                // Keys that parse to the same number, such as "7" and "07", write the same entry,
                // the later in iteration order replacing the earlier.
                answer.details[record] = texts;
            }
        }
        answers.push_back(std::move(answer));
    }
    return answers;
}

}  // namespace server
