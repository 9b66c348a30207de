// zelt-order search, guide and detail: the finder window's logic run without a screen.
#include "cli/OrderCli.h"

#include "finder/qsg.h"
#include "wizard/DecodeReport.h"

#include <QRegularExpression>

#include <cstdio>

namespace cli {

namespace {

// Writes text on standard output as it stands, CR LF as newline, adding nothing.
void PrintText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void PrintRows(const ui::ListBox& list) {
    for (int i = 0; i < list.ListCount(); ++i)
        PrintLine(list.List(i));
}

// An empty list says why on standard error: the status line the window shows, when the run
// set one.
void ExplainEmpty(const finder::qsg& form, const ui::ListBox& list, const QString& statusBefore) {
    const QString& status = form.ReportStatus.Caption;
    if (list.ListCount() == 0 && !status.isEmpty() && status != statusBefore)
        PrintError(status);
}

}  // namespace

int RunSearch(const QStringList& args) {
    if (args.size() != 1)
        throw UsageError{QStringLiteral("expects one search text")};
    finder::qsg form;
    form.Form_Load();
    // The command line types straight into the text panel; no guide is started first.
    form.FirstActivation = false;
    form.optSearchType_Click(1);
    const QString statusBefore = form.ReportStatus.Caption;
    form.Filter.Text = args.first();
    form.Filter_Change();
    ThrowIfCatalogueFailed();
    PrintRows(form.List1);
    ExplainEmpty(form, form.List1, statusBefore);
    return kExitDone;
}

int RunGuide(const QStringList& args) {
    QStringList keys;
    QString types = QStringLiteral("1,2");
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--types")) {
            if (i + 1 >= args.size())
                throw UsageError{QStringLiteral("--types needs CODES")};
            types = args[++i];
        } else {
            keys.append(args[i]);
        }
    }
    if (keys.size() > 3)
        throw UsageError{QStringLiteral("expects at most INPUT FUNCTION OUTPUT")};
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]+$"));
    for (const QString& key : keys) {
        if (!wholeNumber.match(key).hasMatch())
            throw UsageError{QStringLiteral("%1 is not a group number").arg(key)};
    }

    finder::qsg form;
    for (ui::CheckBox& box : form.chkProdTypes)
        box.Value = 0;
    if (!types.trimmed().isEmpty()) {
        for (const QString& code : types.split(QLatin1Char(','))) {
            bool known = false;
            for (ui::CheckBox& box : form.chkProdTypes) {
                if (box.Tag == code.trimmed()) {
                    box.Value = 1;
                    known = true;
                }
            }
            if (!known) {
                throw UsageError{QStringLiteral("no product type box carries the code %1 "
                                                "(codes: 1,2,3,4,5,20,21,22)")
                                     .arg(code)};
            }
        }
    }
    form.Form_Load();
    form.Form_Activate();
    for (int step = 0; step < keys.size(); ++step)
        form.ClickGuideKey(step, keys[step]);

    ThrowIfCatalogueFailed();
    const ui::ListBox& shown = form.lstQSG[keys.size()];
    PrintRows(shown);
    // No rows is an answer, not an error (the window's status line then reads "No current
    // record").
    if (shown.ListCount() == 0)
        PrintError(QStringLiteral("No products match"));
    return kExitDone;
}

int RunDetail(const QStringList& args) {
    if (args.size() != 1)
        throw UsageError{QStringLiteral("expects one part number")};
    // The order button hands over the part as the catalogue spells it.
    const QString part = wizard::CataloguePart(args.first()).value_or(args.first());
    finder::qsg form;
    form.Form_Load();
    // No wizard on the command line: a part with wizard records ends `detail` with exit 4 and
    // `build` composes its order code.
    form.TreeRun = nullptr;
    form.SelectedItem = part;
    form.cmdOrder_Click();
    ThrowIfCatalogueFailed();
    switch (form.LastOrder) {
        case finder::OrderResult::NotFound:
        case finder::OrderResult::None:
            PrintError(QStringLiteral("zelt-order detail: no part %1 in the catalogue").arg(part));
            return kExitUnknownPart;
        case finder::OrderResult::WizardMissing:
            // An accessory's warning line is in the pane before the hand-over.
            PrintText(form.WizardResults.Text);
            PrintError(QStringLiteral("zelt-order detail: %1 has wizard records; run "
                                      "\"zelt-order build %1\" for its order code")
                           .arg(part));
            return kExitUnknownPart;
        case finder::OrderResult::BadPrice:
            return kExitRefused;  // the message box named the fault of the part's price
        case finder::OrderResult::WizardCancelled:
            PrintText(form.WizardResults.Text);
            PrintError(
                QStringLiteral("zelt-order detail: the wizard gave no result for %1").arg(part));
            return kExitRefused;
        case finder::OrderResult::Discontinued:
        case finder::OrderResult::Priced:
        case finder::OrderResult::Wizard:
            break;
    }
    PrintText(form.WizardResults.Text);
    return kExitDone;
}

}  // namespace cli
