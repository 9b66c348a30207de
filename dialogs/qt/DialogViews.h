#pragma once

#include "dialogs/dlgEd.h"
#include "dialogs/dlgSelOpt.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace dialogs {

// Registers the views of dlgEd and dlgSelOpt with the Qt toolkit services.
void RegisterDialogViews();

// The field input dialog on screen, drawn from the twips layout of its logic. Enter is OK,
// Esc and the title bar's close are Cancel.
class DlgEdView final : public QDialog {
    Q_OBJECT

public:
    explicit DlgEdView(dlgEd& form, QWidget* parent = nullptr);
    ~DlgEdView() override;
    void Refresh();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    dlgEd& form_;
    ui::Form::Subscription changes_;
    QPlainTextEdit* message_;
    std::vector<QLabel*> labels_;
    std::vector<QLineEdit*> edits_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The option selection dialog on screen.
class DlgSelOptView final : public QDialog {
    Q_OBJECT

public:
    explicit DlgSelOptView(dlgSelOpt& form, QWidget* parent = nullptr);
    ~DlgSelOptView() override;
    void Refresh();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    dlgSelOpt& form_;
    ui::Form::Subscription changes_;
    QPlainTextEdit* message_;
    std::vector<QRadioButton*> options_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

}  // namespace dialogs
