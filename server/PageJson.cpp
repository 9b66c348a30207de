#include "server/PageJson.h"

#include "server/Json.h"

#include <QStringList>

namespace server {

QString OptionJson(const wizard::PageOption& option) {
    // A record number is whole: written as Number writes it, without the conversion through a
    // double (a page holds hundreds of options).
    return JsonObject()
        .Raw(QStringLiteral("record"), QString::number(option.record))
        .Text(QStringLiteral("text"), option.text)
        .Text(QStringLiteral("price"), option.price)
        .Text(QStringLiteral("help"), option.help)
        .Bool(QStringLiteral("selected"), option.selected)
        .Json();
}

QString GroupJson(const wizard::PageGroup& group) {
    QStringList options;
    for (const wizard::PageOption& option : group.options)
        options << OptionJson(option);
    return JsonObject()
        .Text(QStringLiteral("caption"), group.caption)
        .Raw(QStringLiteral("options"), JsonArray(options))
        .Json();
}

QString PageJson(const wizard::WizardPage& page) {
    const QString null = QStringLiteral("null");
    QStringList groups;
    for (const wizard::PageGroup& group : page.groups)
        groups << GroupJson(group);
    QString typeIn = null;
    if (page.typeIn) {
        typeIn = JsonObject()
                     .Number(QStringLiteral("record"), static_cast<double>(page.typeIn->record))
                     .Text(QStringLiteral("caption"), page.typeIn->caption)
                     .Text(QStringLiteral("text"), page.typeIn->text)
                     .Number(QStringLiteral("min"), static_cast<double>(page.typeIn->minimum))
                     .Number(QStringLiteral("max"), static_cast<double>(page.typeIn->maximum))
                     .Text(QStringLiteral("value"), page.typeIn->value)
                     .Json();
    }
    QString menu = page.menu;
    menu.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return JsonObject()
        .Number(QStringLiteral("step"), page.step)
        .Text(QStringLiteral("description"), page.description)
        .Text(QStringLiteral("basePrice"), page.basePrice)
        .Text(QStringLiteral("status"), page.status)
        .Text(QStringLiteral("menu"), menu)
        .Text(QStringLiteral("help"), page.help)
        .Raw(QStringLiteral("list"), page.list ? GroupJson(*page.list) : null)
        .Raw(QStringLiteral("groups"), JsonArray(groups))
        .Raw(QStringLiteral("checks"), page.checks ? GroupJson(*page.checks) : null)
        .Raw(QStringLiteral("typeIn"), typeIn)
        .Bool(QStringLiteral("back"), page.back)
        .Text(QStringLiteral("forward"), page.forward)
        .Bool(QStringLiteral("forwardEnabled"), page.forwardEnabled)
        .Json();
}

QString QuestionJson(const wizard::CalibrationQuestion& question) {
    QString prompt = question.prompt;
    prompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return JsonObject()
        .Number(QStringLiteral("record"), static_cast<double>(question.record))
        .Text(QStringLiteral("title"), question.title)
        .Text(QStringLiteral("prompt"), prompt)
        .Texts(QStringLiteral("labels"), question.labels)
        .Texts(QStringLiteral("texts"), question.texts)
        .Json();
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
