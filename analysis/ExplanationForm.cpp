#include "analysis/ExplanationForm.h"

namespace analysis {

ExplanationForm::ExplanationForm(const Explanation& x) {
    const QString code = x.part + x.separator.expected + x.entered;
    Caption = QStringLiteral("Explain ") + code;
    CmdClose.Caption = QStringLiteral("Close");
    int wrong = 0;
    for (const PositionEntry& e : x.positions) {
        const QString where =
            e.width > 1 ? QStringLiteral("%1-%2").arg(e.position).arg(e.position + e.width - 1)
                        : QString::number(e.position);
        Rows.push_back(
            Row{{where, e.entered, e.heading, StatusName(e.status), e.Meaning()}, !e.Good()});
        wrong += e.Good() ? 0 : 1;
    }
    QStringList summary;
    if (wrong == 0)
        summary << code + QStringLiteral(": every position selects an option.");
    else if (wrong == 1)
        summary << code + QStringLiteral(": 1 position is wrong (marked).");
    else
        summary << code + QStringLiteral(": %1 positions are wrong (marked).").arg(wrong);
    if (!x.extra.isEmpty()) {
        summary << QStringLiteral("%1 characters past the %2 suffix positions: %3")
                       .arg(x.extra.size())
                       .arg(x.suffixLength)
                       .arg(x.extra);
    }
    if (!x.separator.Ok()) {
        summary << QStringLiteral("The separator is \"%1\", not \"%2\".")
                       .arg(x.separator.expected, x.separator.entered.value_or(QString()));
    }
    Summary.Caption = summary.join(u'\n');
}

QStringList ExplanationForm::Headers() {
    return {QStringLiteral("Position"), QStringLiteral("Entered"), QStringLiteral("Heading"),
            QStringLiteral("Status"), QStringLiteral("Means or may be")};
}

}  // namespace analysis
