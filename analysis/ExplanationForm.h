#pragma once

#include "analysis/CodeExplanation.h"
#include "ui/Controls.h"
#include "ui/Form.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace analysis {

// The window that explains an entered order code position by position: one row per position
// (position, entered, heading, status, what it means or may be), the wrong ones marked, and a
// summary above the table. Shown modally through the toolkit services; Close hides it.
class ExplanationForm final : public ui::Form {
    Q_DECLARE_TR_FUNCTIONS(ExplanationForm)

public:
    struct Row {
        QStringList cells;  // position, entered, heading, status, meaning
        bool marked = false;
    };

    explicit ExplanationForm(const Explanation& explanation);

    QString FormName() const override { return QStringLiteral("ExplainCode"); }

    void CmdClose_Click() { Hide(); }

    static QStringList Headers();
    // The first wrong position in a sentence: where, what was entered, its heading and what it
    // may be; none when every position is good.
    static std::optional<QString> FirstWrong(const Explanation& explanation);

    QString Caption;
    ui::Label Summary;
    std::vector<Row> Rows;
    ui::CommandButton CmdClose;
};

}  // namespace analysis
