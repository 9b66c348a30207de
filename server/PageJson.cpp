/*
 * Writes the wizard's pages and calibration questions as JSON objects at the writer's current
 * position, with fixed member names and order. WritePage composes the smaller writers, and writes
 * an absent list, checks group or type-in field as null, so each page object has the same members.
 * The menu and the question prompt go through Newlines; StateName names an outcome state.
 */
#include "server/PageJson.h"

#include <optional>

namespace server {

namespace {

// The chained calls return the writer, so the keys come in this order.
void WriteOption(json::Writer& out, const wizard::PageOption& option) {
    out.BeginObject()
        .Key("record")
        .Integer(option.record)
        .Key("text")
        .String(option.text)
        .Key("price")
        .String(option.price)
        .Key("help")
        .String(option.help)
        .Key("selected")
        .Bool(option.selected)
        .EndObject();
}

void WriteGroup(json::Writer& out, const wizard::PageGroup& group) {
    out.BeginObject().Key("caption").String(group.caption).Key("options").BeginArray();
    for (const wizard::PageOption& option : group.options)
        WriteOption(out, option);
    out.EndArray().EndObject();
}

// Null rather than a missing member, so a client finds list and checks on every page.
void WriteGroupOrNull(json::Writer& out, const std::optional<wizard::PageGroup>& group) {
    if (group)
        WriteGroup(out, *group);
    else
        out.Null();
}

// A text of the catalogue with its CR LF line breaks as newlines.
QString Newlines(const QString& text) {
    // Without a CR the text is returned as it is; a lone CR not followed by LF is kept.
    if (!text.contains(u'\r'))
        return text;
    QString copy = text;
    copy.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return copy;
}

}  // namespace

void WritePage(json::Writer& out, const wizard::WizardPage& page) {
    out.BeginObject();
    out.Key("step").Integer(page.step);
    out.Key("description").String(page.description);
    out.Key("basePrice").String(page.basePrice);
    out.Key("status").String(page.status);
    out.Key("menu").String(Newlines(page.menu));
    out.Key("help").String(page.help);
    // The key is written here and its value, a group object or null, by the helper.
    out.Key("list");
    WriteGroupOrNull(out, page.list);
    out.Key("groups").BeginArray();
    for (const wizard::PageGroup& group : page.groups)
        WriteGroup(out, group);
    out.EndArray();
    out.Key("checks");
    WriteGroupOrNull(out, page.checks);
    out.Key("typeIn");
    // min and max carry the field's minimum and maximum.
    if (page.typeIn) {
        out.BeginObject()
            .Key("record")
            .Integer(page.typeIn->record)
            .Key("caption")
            .String(page.typeIn->caption)
            .Key("text")
            .String(page.typeIn->text)
            .Key("min")
            .Integer(page.typeIn->minimum)
            .Key("max")
            .Integer(page.typeIn->maximum)
            .Key("value")
            .String(page.typeIn->value)
            .EndObject();
    } else {
        out.Null();
    }
    out.Key("back").Bool(page.back);
    out.Key("forward").String(page.forward);
    out.Key("forwardEnabled").Bool(page.forwardEnabled);
    out.EndObject();
}

void WriteQuestion(json::Writer& out, const wizard::CalibrationQuestion& question) {
    out.BeginObject()
        .Key("record")
        .Integer(question.record)
        .Key("title")
        .String(question.title)
        .Key("prompt")
        .String(Newlines(question.prompt))
        .Key("labels")
        .Strings(question.labels)
        .Key("texts")
        .Strings(question.texts)
        .EndObject();
}

QString StateName(wizard::PagesOutcome::State state) {
    switch (state) {
        case wizard::PagesOutcome::State::Page:
            return QStringLiteral("page");
        case wizard::PagesOutcome::State::Result:
            return QStringLiteral("result");
        case wizard::PagesOutcome::State::Question:
            return QStringLiteral("question");
        case wizard::PagesOutcome::State::Closed:
            return QStringLiteral("closed");
    }
    // Reached only by a value outside the four named states, giving an empty text.
    return QString();
}

}  // namespace server
