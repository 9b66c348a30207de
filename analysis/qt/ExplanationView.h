#pragma once

#include "analysis/ExplanationForm.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace analysis {

// Registers the explanation window with the Qt toolkit services (the wizard's view does it).
void RegisterExplanationView();

// The explanation on screen: a summary, then a table of the positions ("TblPositions") whose
// wrong rows are marked in bold on a warning colour. Esc and Close close it.
class ExplanationView final : public QDialog {
    Q_OBJECT

public:
    explicit ExplanationView(ExplanationForm& form, QWidget* parent = nullptr);
    ~ExplanationView() override;
    void Refresh();

public slots:
    void reject() override;

private:
    ExplanationForm& form_;
    ui::Form::Subscription changes_;
    QLabel* summary_;
    QTableWidget* table_;
    QPushButton* close_;
};

}  // namespace analysis
