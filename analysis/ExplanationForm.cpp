/*
 * Turns an Explanation into the text the explanation window shows: a caption naming the code, one
 * row of five cells per position with the rows that are not Good marked, and a summary of how many
 * positions are wrong, plus any extra characters and a wrong separator. FirstWrong applies the
 * same Good test and gives the first bad position as one sentence instead.
 */
#include "analysis/ExplanationForm.h"

namespace analysis {

namespace {

// The position or positions an entry stands for ("3", "4-5").
QString Where(const PositionEntry& e) {
    // A width of 2 at position 4 gives "4-5"; a width of 0 or 1 gives the position alone, "4".
    return e.width > 1 ? QStringLiteral("%1-%2").arg(e.position).arg(e.position + e.width - 1)
                       : QString::number(e.position);
}

}  // namespace

ExplanationForm::ExplanationForm(const Explanation& x) {
    // The caption rebuilds the code with the product's separator, not the entered one, so a wrong
    // separator shows only in the summary.
    const QString code = x.part + x.separator.expected + x.entered;
    Caption = tr("Explain %1").arg(code);
    CmdClose.Caption = tr("Close");
    int wrong = 0;
    for (const PositionEntry& e : x.positions) {
        Rows.push_back(
            Row{{Where(e), e.entered, e.heading, StatusName(e.status), e.Meaning()}, !e.Good()});
        wrong += e.Good() ? 0 : 1;
    }
    QStringList summary;
    if (wrong == 0)
        summary << tr("%1: every position selects an option.").arg(code);
    else if (wrong == 1)
        summary << tr("%1: 1 position is wrong (marked).").arg(code);
    else
        summary << tr("%1: %2 positions are wrong (marked).").arg(code, QString::number(wrong));
    if (!x.extra.isEmpty()) {
        summary << tr("%1 characters past the %2 suffix positions: %3")
                       .arg(x.extra.size())
                       .arg(x.suffixLength)
                       .arg(x.extra);
    }
    if (!x.separator.Ok()) {
        // Ok() is true whenever entered is empty, so entered is always set here; value_or only
        // unwraps it.
        summary << tr("The separator is \"%1\", not \"%2\".")
                       .arg(x.separator.expected, x.separator.entered.value_or(QString()));
    }
    Summary.Caption = summary.join(u'\n');
}

std::optional<QString> ExplanationForm::FirstWrong(const Explanation& x) {
    for (const PositionEntry& e : x.positions) {
        if (e.Good())
            continue;
        const QString where =
            e.width > 1 ? tr("Positions %1").arg(Where(e)) : tr("Position %1").arg(Where(e));
        const QString entered =
            e.entered.isEmpty() ? tr("nothing entered") : tr("\"%1\" entered").arg(e.entered);
        const QString heading = e.heading.isEmpty() ? QString() : QStringLiteral(", ") + e.heading;
        return tr("%1 (%2%3): %4.").arg(where, entered, heading, e.Meaning());
    }
    return std::nullopt;
}

QStringList ExplanationForm::Headers() {
    return {tr("Position"), tr("Entered"), tr("Heading"), tr("Status"), tr("Means or may be")};
}

}  // namespace analysis
