#pragma once

#include "wizard/PartWiz.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace ui {
class ListBoxView;
class TabStopList;
}  // namespace ui

namespace wizard {

// Registers the order wizard's window with the Qt toolkit services; the program calls it once
// at start-up, beside the dialogs' views.
void RegisterWizardView();

// The "Add to quote" hook: while it is set, the wizard window offers "Add to quote" once a result
// is composed, and hands the wizard to it (the program's quote window takes the result).
using AddToQuoteHook = std::function<void(const PartWiz&)>;
void SetAddToQuote(AddToQuoteHook hook);
const AddToQuoteHook& AddToQuote();

// The order wizard on screen: shows the PartWiz controls after every operation and hands the
// user's clicks, choices and typing back to it. Object names are the controls' names
// ("CmdBackNext_1", "GO0_3", "Chk_2", "LstOpt", "TypeIn", ...).
class PartWizView final : public QDialog {
    Q_OBJECT

public:
    explicit PartWizView(PartWiz& form, QWidget* parent = nullptr);
    ~PartWizView() override;
    void Refresh();
    // The window grows to show its page whole, up to the screen's size.
    void GrowToContent();
    // The control the view last chose for the keyboard (after Back: the page's first control).
    QWidget* FocusTarget() const { return focusTarget_; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FirstControl() const;
    void FocusFirstControl();

    PartWiz& form_;
    ui::Form::Subscription changes_;
    bool refreshing_ = false;
    QScrollArea* page_ = nullptr;
    int resultsHeight_ = 0;
    QWidget* focusTarget_ = nullptr;
    std::array<int, 3> shownPage_{-1, -1, -1};  // step, result shown, result lines
    QLabel *part_, *description_, *basePrice_, *labInst_, *labMenu_, *helper_, *labListCap_;
    ui::ListBoxView* lstOpt_;
    ui::TabStopList* lstResults_;
    QGroupBox *frmGn0_, *frmGn1_, *frmTypeIn_;
    std::array<QRadioButton*, 9> go0_{}, go1_{};
    std::array<QLabel*, 9> go0p_{}, go1p_{};
    QWidget* chkpf_;
    std::array<QCheckBox*, 8> chk_{};
    std::array<QLabel*, 8> chkp_{};
    QLineEdit* typeIn_;
    std::array<QPushButton*, 2> cmdBackNext_{};
    QPushButton *cmdCancel_, *cmdEnterCode_, *cmdExplain_;
    QPushButton* cmdAddToQuote_;
    QStringList addedResult_;  // the result last added to the quote
};

}  // namespace wizard
