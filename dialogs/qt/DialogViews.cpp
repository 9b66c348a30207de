/*
 * Builds the Qt dialogs that draw the dlgEd and dlgSelOpt forms and pass user actions back to
 * them. RegisterDialogViews registers, under each form's name, a factory that builds its view.
 * Each view places its widgets from the form's twip geometry once, in its constructor, and Refresh
 * then copies the form's state into them whenever the form reports a change. Edits and option
 * toggles write back to the form, OK and Cancel call its handlers, and Esc or the title bar's
 * close goes through CloseFromTitleBar, which cancels. Because the widgets are made only once, the
 * form's field and option counts must be final before the view is built.
 */
#include "dialogs/qt/DialogViews.h"

#include "ui/qt/ControlViews.h"
#include "ui/qt/QtServices.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace dialogs {

namespace {

// Arial at 9 points, with a sans-serif hint so that a system without Arial picks a similar face.
QFont ArialFont() {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(9);
    return font;
}

// Tab moves the focus on rather than typing a tab into the prompt, and the vertical scroll bar is
// always shown.
QPlainTextEdit* MessageBox(QWidget* parent, const QString& name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    // The prompt is for reading; the dialog tells Cancel by an emptied prompt, so the user must
    // not be able to empty it by typing.
    box->setReadOnly(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    return box;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Callers pass the outer height minus the frame allowance. A one-field dlgEd has a row gap of 1565
// - 120 - 1410 = 35 and an outer height of 1565 + 570 + 35 + 405 = 2575, so its client area is
// 8175 by 2170 twips, about 545 by 145 pixels.
void FixClientSize(QDialog* dialog, int widthTwips, double heightTwips) {
    dialog->setFixedSize(ui::TwipsToPixels(widthTwips), ui::TwipsToPixels(heightTwips));
}

}  // namespace

void RegisterDialogViews() {
    ui::QtServices::RegisterView(QStringLiteral("dlgEd"), [](ui::Form& form) -> QDialog* {
        // The dynamic_cast to a reference throws std::bad_cast if a form of another type is
        // registered under this name.
        return new DlgEdView(dynamic_cast<dlgEd&>(form), QApplication::activeWindow());
    });
    ui::QtServices::RegisterView(QStringLiteral("dlgSelOpt"), [](ui::Form& form) -> QDialog* {
        return new DlgSelOptView(dynamic_cast<dlgSelOpt&>(form), QApplication::activeWindow());
    });
}

DlgEdView::DlgEdView(dlgEd& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("dlgEd"));
    setFont(ArialFont());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    message_ = MessageBox(this, QStringLiteral("Message"));
    message_->setGeometry(ui::TwipsRect(form.MessageGeom.Left, form.MessageGeom.Top,
                                        form.MessageGeom.Width, form.MessageGeom.Height));
    // Each label's geometry is read at the same index, so GenLabGeom must be at least as long as
    // GenLab; dlgEd pushes the two together.
    for (std::size_t i = 0; i < form.GenLab.size(); ++i) {
        const auto& labelGeom = form.GenLabGeom[i];
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("GenLab_%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(
            ui::TwipsRect(labelGeom.Left, labelGeom.Top, labelGeom.Width, labelGeom.Height));
        labels_.push_back(label);
    }
    for (std::size_t i = 0; i < form.GenImp.size(); ++i) {
        const auto& boxGeom = form.GenImpGeom[i];
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("GenImp_%1").arg(i));
        edit->setGeometry(ui::TwipsRect(boxGeom.Left, boxGeom.Top, boxGeom.Width, boxGeom.Height));
        // Any non-empty PasswordChar masks the typing with the platform's own mask character, not
        // with the character given.
        if (!form.PasswordChar.isEmpty())
            edit->setEchoMode(QLineEdit::Password);
        edit->raise();  // the box lies over the lower part of its label
        edit->installEventFilter(this);
        // textEdited fires only on user edits, not on text set by Refresh, so writing the text
        // back does not loop.
        connect(edit, &QLineEdit::textEdited, this,
                [this, i](const QString& text) { form_.GenImp[i].Text = text; });
        // The buddy lets the label's mnemonic move the focus to its box.
        if (i < labels_.size())
            labels_[i]->setBuddy(edit);
        edits_.push_back(edit);
    }
    ok_ = Button(this, QStringLiteral("OK"), QStringLiteral("OK"));
    ok_->setGeometry(
        ui::TwipsRect(form.OKGeom.Left, form.OKGeom.Top, form.OKGeom.Width, form.OKGeom.Height));
    // As the default button, OK is clicked by Enter in any field.
    ok_->setDefault(true);
    cancel_ = Button(this, QStringLiteral("CmdCancel"), QStringLiteral("Cancel"));
    cancel_->setGeometry(ui::TwipsRect(form.CmdCancelGeom.Left, form.CmdCancelGeom.Top,
                                       form.CmdCancelGeom.Width, form.CmdCancelGeom.Height));
    connect(ok_, &QPushButton::clicked, this, [this] { form_.OK_Click(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { form_.CmdCancel_Click(); });
    // Tab order: the fields first, then OK and Cancel, then the prompt.
    QWidget* previous = nullptr;
    for (QLineEdit* edit : edits_) {
        if (previous)
            setTabOrder(previous, edit);
        previous = edit;
    }
    if (previous) {
        setTabOrder(previous, ok_);
        setTabOrder(ok_, cancel_);
    }
    // FrameAllowance is subtracted because OuterHeight includes the title bar and borders, which
    // Qt adds itself.
    FixClientSize(this, form.ClientWidth, form.OuterHeight - form.FrameAllowance);
    // Refresh runs each time the form calls Changed, for example after GenImp_GotFocus selects a
    // field's text.
    changes_ = form_.OnChange([this] { Refresh(); });
    Refresh();
}

DlgEdView::~DlgEdView() = default;

void DlgEdView::Refresh() {
    setWindowTitle(form_.Caption);
    ui::ShowTextBox(message_, form_.Message);
    for (std::size_t i = 0; i < labels_.size() && i < form_.GenLab.size(); ++i)
        ui::ShowLabel(labels_[i], form_.GenLab[i]);
    for (std::size_t i = 0; i < edits_.size() && i < form_.GenImp.size(); ++i) {
        ui::ShowTextBox(edits_[i], form_.GenImp[i]);
        const auto& box = form_.GenImp[i];
        // The selection is reapplied only when it differs, so a selection the user already has is
        // left alone, and a SelLength of 0 leaves the caret where the user put it.
        if (box.SelLength > 0 && (edits_[i]->selectionStart() != box.SelStart ||
                                  edits_[i]->selectedText().size() != box.SelLength)) {
            edits_[i]->setSelection(box.SelStart, box.SelLength);
        }
    }
}

void DlgEdView::reject() {
    // Esc and the title bar's close both end up here: Cancel.
    form_.CloseFromTitleBar();
}

void DlgEdView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Form_Activate set FocusIndex before the dialog was shown; the field gets the focus here, and
    // Refresh then applies the whole-text selection that the focus change made.
    const int index = form_.FocusIndex;
    if (index >= 0 && index < static_cast<int>(edits_.size())) {
        QLineEdit* edit = edits_[static_cast<std::size_t>(index)];
        edit->setFocus(Qt::ActiveWindowFocusReason);
        Refresh();
    }
}

bool DlgEdView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (std::size_t i = 0; i < edits_.size(); ++i) {
            if (edits_[i] != watched)
                continue;
            // The form selects a non-empty text in full and calls Changed, which refreshes the
            // boxes at once.
            form_.GenImp_GotFocus(static_cast<int>(i));
            // A click places the caret after the focus arrives; select once it has.
            QLineEdit* edit = edits_[i];
            QTimer::singleShot(0, edit, [this, edit, i] {
                const auto& box = form_.GenImp[i];
                if (box.SelLength > 0 && edit->hasFocus())
                    edit->setSelection(box.SelStart, box.SelLength);
            });
        }
    }
    // The filter only observes; the event always continues to the box.
    return QDialog::eventFilter(watched, event);
}

DlgSelOptView::DlgSelOptView(dlgSelOpt& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("dlgSelOpt"));
    setFont(ArialFont());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    message_ = MessageBox(this, QStringLiteral("TxtMsg"));
    message_->setGeometry(ui::TwipsRect(form.TxtMsgGeom.Left, form.TxtMsgGeom.Top,
                                        form.TxtMsgGeom.Width, form.TxtMsgGeom.Height));
    auto* group = new QButtonGroup(this);
    // With an exclusive group, checking one button unchecks the others, which matches Choose
    // clearing every other Value.
    group->setExclusive(true);
    for (std::size_t i = 0; i < form.OneOfTheFollowing.size(); ++i) {
        const auto& geom = form.OptionGeom[i];
        auto* option = new QRadioButton(this);
        option->setObjectName(QStringLiteral("OneOfTheFollowing_%1").arg(i));
        // Later tops are fractional: the second option's top is 2040 + 1.3 × 255 = 2371.5 twips.
        option->setGeometry(ui::TwipsRect(geom.Left, geom.Top, geom.Width, geom.Height));
        group->addButton(option, static_cast<int>(i));
        connect(option, &QRadioButton::toggled, this, [this, i](bool checked) {
            // Unchecking toggles are ignored because the Choose call for the newly checked button
            // already clears the rest.
            if (checked)
                form_.Choose(static_cast<int>(i));
        });
        options_.push_back(option);
    }
    ok_ = Button(this, QStringLiteral("OK"), QStringLiteral("OK"));
    ok_->setGeometry(
        ui::TwipsRect(form.OKGeom.Left, form.OKGeom.Top, form.OKGeom.Width, form.OKGeom.Height));
    ok_->setDefault(true);
    cancel_ = Button(this, QStringLiteral("CmdCancel"), QStringLiteral("Cancel"));
    cancel_->setGeometry(ui::TwipsRect(form.CmdCancelGeom.Left, form.CmdCancelGeom.Top,
                                       form.CmdCancelGeom.Width, form.CmdCancelGeom.Height));
    connect(ok_, &QPushButton::clicked, this, [this] { form_.OK_Click(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { form_.CmdCancel_Click(); });
    // One option gives an outer height of 2040 + 2 × 255 + 405 = 2955, so the client area is 7470
    // by 2550 twips.
    FixClientSize(this, form.ClientWidth, form.OuterHeight - form.FrameAllowance);
    changes_ = form_.OnChange([this] { Refresh(); });
    Refresh();
}

DlgSelOptView::~DlgSelOptView() = default;

void DlgSelOptView::Refresh() {
    setWindowTitle(form_.Caption);
    ui::ShowTextBox(message_, form_.TxtMsg);
    for (std::size_t i = 0; i < options_.size() && i < form_.OneOfTheFollowing.size(); ++i) {
        ui::ShowOption(options_[i], form_.OneOfTheFollowing[i]);
    }
}

void DlgSelOptView::reject() {
    // Esc and the close button empty TxtMsg through CmdCancel_Click, so Run returns -1.
    form_.CloseFromTitleBar();
}

void DlgSelOptView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The preselected option has the focus, else OK.
    for (QRadioButton* option : options_) {
        if (option->isChecked()) {
            option->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
    // With no default in range, or no options shown, the focus starts on OK.
    ok_->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace dialogs
