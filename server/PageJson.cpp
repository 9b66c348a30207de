#include "server/PageJson.h"

#include <optional>

namespace server {

namespace {

void WriteOption(json::Writer& out, const wizard::PageOption& option) {
    out.BeginObject()
        .Key(u"record")
        .Integer(option.record)
        .Key(u"text")
        .String(option.text)
        .Key(u"price")
        .String(option.price)
        .Key(u"help")
        .String(option.help)
        .Key(u"selected")
        .Bool(option.selected)
        .EndObject();
}

void WriteGroup(json::Writer& out, const wizard::PageGroup& group) {
    out.BeginObject().Key(u"caption").String(group.caption).Key(u"options").BeginArray();
    for (const wizard::PageOption& option : group.options)
        WriteOption(out, option);
    out.EndArray().EndObject();
}

void WriteGroupOrNull(json::Writer& out, const std::optional<wizard::PageGroup>& group) {
    if (group)
        WriteGroup(out, *group);
    else
        out.Null();
}

// A text of the catalogue with its CR LF line breaks as newlines.
QString Newlines(const QString& text) {
    if (!text.contains(u'\r'))
        return text;
    QString copy = text;
    copy.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return copy;
}

}  // namespace

void WritePage(json::Writer& out, const wizard::WizardPage& page) {
    out.BeginObject();
    out.Key(u"step").Integer(page.step);
    out.Key(u"description").String(page.description);
    out.Key(u"basePrice").String(page.basePrice);
    out.Key(u"status").String(page.status);
    out.Key(u"menu").String(Newlines(page.menu));
    out.Key(u"help").String(page.help);
    out.Key(u"list");
    WriteGroupOrNull(out, page.list);
    out.Key(u"groups").BeginArray();
    for (const wizard::PageGroup& group : page.groups)
        WriteGroup(out, group);
    out.EndArray();
    out.Key(u"checks");
    WriteGroupOrNull(out, page.checks);
    out.Key(u"typeIn");
    if (page.typeIn) {
        out.BeginObject()
            .Key(u"record")
            .Integer(page.typeIn->record)
            .Key(u"caption")
            .String(page.typeIn->caption)
            .Key(u"text")
            .String(page.typeIn->text)
            .Key(u"min")
            .Integer(page.typeIn->minimum)
            .Key(u"max")
            .Integer(page.typeIn->maximum)
            .Key(u"value")
            .String(page.typeIn->value)
            .EndObject();
    } else {
        out.Null();
    }
    out.Key(u"back").Bool(page.back);
    out.Key(u"forward").String(page.forward);
    out.Key(u"forwardEnabled").Bool(page.forwardEnabled);
    out.EndObject();
}

void WriteQuestion(json::Writer& out, const wizard::CalibrationQuestion& question) {
    out.BeginObject()
        .Key(u"record")
        .Integer(question.record)
        .Key(u"title")
        .String(question.title)
        .Key(u"prompt")
        .String(Newlines(question.prompt))
        .Key(u"labels")
        .Strings(question.labels)
        .Key(u"texts")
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
    return QString();
}

}  // namespace server
