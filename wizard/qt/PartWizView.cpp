/*
 * A Qt dialog that mirrors a PartWiz form. It builds a fixed set of widgets once: an option list,
 * two groups of nine radio buttons with prices, eight check boxes with prices, a type-in box, a
 * results list and the command buttons. Refresh then copies the form's control state onto them
 * whenever the form reports a change. User input flows the other way, through the form's handlers
 * (LstOpt_Select, GO0_Select, Chk_Set, TypeIn_Set, CmdBackNext_Click). The refreshing_ flag breaks
 * that loop: while Refresh writes to the widgets, their change signals are ignored, so showing a
 * state never comes back as a choice. An event filter turns hover and focus into help text, and
 * the window's size is kept between runs.
 */
#include "wizard/qt/PartWizView.h"

#include "analysis/qt/ExplanationView.h"
#include "ui/qt/Colours.h"
#include "ui/qt/ControlViews.h"
#include "ui/qt/ListBoxView.h"
#include "ui/qt/QtServices.h"
#include "ui/qt/TabStopList.h"
#include "ui/qt/WindowPlacement.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace wizard {

namespace {

// An option's caption carries its record number after a tab; the screen shows the text before
// it (cut or padded with dots, which lead the eye to the price).
QString Shown(const QString& caption) {
    // Keeps the text before the first tab; a caption with no tab comes back whole, and
    // "Steel\t123" shows as "Steel".
    return caption.section(u'\t', 0, 0);
}

QLabel* NamedLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Catalogue texts are shown as text, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* NamedButton(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    // With auto-default off, a focused push button does not take over Enter; only the forward
    // button, made default below, answers it.
    button->setAutoDefault(false);
    return button;
}

// The option list: the option and its price in columns; the record number after the second tab
// is the program's.
std::vector<ui::ListColumn> OptionColumns() {
    // Fields 0 and 1 are a row's tab-separated option text and price; only the option column takes
    // spare width.
    ui::ListColumn option;
    option.Title = QCoreApplication::translate("wizard::PartWizView", "Option");
    option.Field = 0;
    option.Stretch = true;
    ui::ListColumn price;
    price.Title = QCoreApplication::translate("wizard::PartWizView", "Price");
    price.Field = 1;
    price.Align = Qt::AlignRight | Qt::AlignVCenter;
    return {option, price};
}

QSettings Settings() {
    // Each call opens the same organisation and application names, so the constructor's read and
    // the destructor's write use one store.
    return QSettings(QStringLiteral("ZELT"), QStringLiteral("Price List"));
}

// Hover help of the navigation buttons, by what the button does now.
QString ButtonHelp(const QString& caption, bool back) {
    // Back is recognised by its flag, the others by their current caption without the mnemonic
    // ampersand. Any caption not listed gets the forward help.
    if (back)
        return QCoreApplication::translate(
            "wizard::PartWizView",
            "Go back to the previous page; the choices made on the pages are "
            "kept.");
    if (caption == QLatin1String("Cancel"))
        return QCoreApplication::translate(
            "wizard::PartWizView", "Close the wizard; nothing is added to the output window.");
    if (caption == QLatin1String("Finish"))
        return QCoreApplication::translate("wizard::PartWizView",
                                           "Build the order code and price from the choices made.");
    if (caption == QLatin1String("Copy"))
        return QCoreApplication::translate("wizard::PartWizView",
                                           "Put the result on the clipboard.");
    if (caption == QLatin1String("Close"))
        return QCoreApplication::translate(
            "wizard::PartWizView", "Close the wizard and add the result to the output window.");
    return QCoreApplication::translate(
        "wizard::PartWizView",
        "Go on to the next page; the wizard builds the order code and price "
        "after the last one.");
}

AddToQuoteHook& QuoteHook() {
    // A function-local static: one hook for the whole program, made on first use and empty until
    // SetAddToQuote sets it.
    static AddToQuoteHook hook;
    return hook;
}

}  // namespace

void SetAddToQuote(AddToQuoteHook hook) {
    // A later hook replaces the earlier one.
    QuoteHook() = std::move(hook);
}

const AddToQuoteHook& AddToQuote() {
    return QuoteHook();
}

void RegisterWizardView() {
    ui::QtServices::RegisterView(QStringLiteral("PartWiz"), [](ui::Form& form) -> QDialog* {
        // The reference dynamic_cast throws std::bad_cast when the form registered under this name
        // is not a PartWiz; the dialog's parent is whichever window is active.
        return new PartWizView(dynamic_cast<PartWiz&>(form), QApplication::activeWindow());
    });
    analysis::RegisterExplanationView();
}

PartWizView::PartWizView(PartWiz& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("PartWiz"));
    setWindowTitle(QStringLiteral("ZELT Order Wizard"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    // The page scrolls when the window is too small for it: no text is ever cut.
    auto* outer = new QVBoxLayout(this);
    page_ = new QScrollArea(this);
    page_->setObjectName(QStringLiteral("Page"));
    page_->setWidgetResizable(true);
    page_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(page_);
    page_->setWidget(content);
    // Stretch 1 gives the page all the spare height, while the help box, status line and buttons
    // keep their own.
    outer->addWidget(page_, 1);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    part_ = NamedLabel(this, QStringLiteral("Part"));
    QFont bold = part_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    part_->setFont(bold);
    description_ = NamedLabel(this, QStringLiteral("Description"));
    description_->setWordWrap(true);
    basePrice_ = NamedLabel(this, QStringLiteral("BasePrice"));
    layout->addWidget(part_);
    layout->addWidget(description_);
    layout->addWidget(basePrice_);

    labMenu_ = NamedLabel(this, QStringLiteral("LabMenu"));
    labMenu_->setWordWrap(true);
    labMenu_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(labMenu_);

    labListCap_ = NamedLabel(this, QStringLiteral("LabListCap"));
    lstOpt_ = new ui::ListBoxView(&form_.LstOpt, OptionColumns(), this);
    lstOpt_->setObjectName(QStringLiteral("LstOpt"));
    // The caption's mnemonic then moves focus to the list.
    labListCap_->setBuddy(lstOpt_);
    layout->addWidget(labListCap_);
    layout->addWidget(lstOpt_);
    // Choosing an option only selects it: the mouse and the keyboard alike.
    for (auto chosen : {&ui::ListBoxView::RowChosen, &ui::ListBoxView::RowReached}) {
        // Both signals reach LstOpt_Select; refreshing_ stops Refresh's own selection from coming
        // back as a choice.
        connect(lstOpt_, chosen, this, [this](int row) {
            if (!refreshing_)
                form_.LstOpt_Select(row);
        });
    }
    connect(lstOpt_, &QAbstractItemView::clicked, this, [this] { form_.LstOpt_Help(); });
    connect(lstOpt_, &QAbstractItemView::entered, this, [this] { form_.LstOpt_Help(); });
    // Enter on the list goes on, as the default button does elsewhere on the page.
    connect(lstOpt_, &ui::ListBoxView::ReturnPressed, this, [this] {
        // Enter goes on only while forward is enabled; otherwise it does nothing.
        if (cmdBackNext_[1]->isEnabled())
            cmdBackNext_[1]->click();
    });

    // The two option groups side by side, each button with its price beside it.
    auto* groups = new QHBoxLayout;
    // The QButtonGroup keeps at most one button of a frame checked, and its id i is the index the
    // form's select and help handlers take.
    auto makeGroup = [this](const QString& name, std::array<QRadioButton*, 9>& buttons,
                            std::array<QLabel*, 9>& prices, const QString& buttonName, int group) {
        auto* frame = new QGroupBox(this);
        frame->setObjectName(name);
        auto* grid = new QGridLayout(frame);
        auto* exclusive = new QButtonGroup(frame);
        for (int i = 0; i < 9; ++i) {
            auto* button = new QRadioButton(frame);
            button->setObjectName(QStringLiteral("%1_%2").arg(buttonName).arg(i));
            button->setMinimumWidth(220);
            // The filter shows each button's help on focus or hover; mouse tracking lets MouseMove
            // reach it without a pressed button.
            button->installEventFilter(this);
            button->setMouseTracking(true);
            exclusive->addButton(button, i);
            auto* price = NamedLabel(frame, QStringLiteral("%1P_%2").arg(buttonName).arg(i));
            price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(button, i, 0);
            grid->addWidget(price, i, 1);
            buttons[size_t(i)] = button;
            prices[size_t(i)] = price;
            connect(button, &QRadioButton::toggled, this, [this, i, group](bool checked) {
                // Only the newly checked button acts; the toggled(false) of the one it replaced is
                // ignored, so one click gives one select call.
                if (!checked || refreshing_)
                    return;
                if (group == 0)
                    form_.GO0_Select(i);
                else
                    form_.GO1_Select(i);
            });
        }
        return frame;
    };
    frmGn0_ = makeGroup(QStringLiteral("FrmGn0"), go0_, go0p_, QStringLiteral("GO0"), 0);
    frmGn1_ = makeGroup(QStringLiteral("FrmGn1"), go1_, go1p_, QStringLiteral("GO1"), 1);
    groups->addWidget(frmGn0_);
    groups->addWidget(frmGn1_);
    layout->addLayout(groups);

    chkpf_ = new QWidget(this);
    chkpf_->setObjectName(QStringLiteral("CHKPF"));
    auto* checks = new QGridLayout(chkpf_);
    for (int i = 0; i < 8; ++i) {
        auto* box = new QCheckBox(chkpf_);
        box->setObjectName(QStringLiteral("Chk_%1").arg(i));
        box->installEventFilter(this);
        box->setMouseTracking(true);
        auto* price = NamedLabel(chkpf_, QStringLiteral("ChkP_%1").arg(i));
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        checks->addWidget(box, i, 0);
        checks->addWidget(price, i, 1);
        chk_[size_t(i)] = box;
        chkp_[size_t(i)] = price;
        connect(box, &QCheckBox::toggled, this, [this, i](bool checked) {
            // Both ticking and unticking reach Chk_Set.
            if (!refreshing_)
                form_.Chk_Set(i, checked);
        });
    }
    layout->addWidget(chkpf_);

    frmTypeIn_ = new QGroupBox(this);
    frmTypeIn_->setObjectName(QStringLiteral("FrmTypeIn"));
    auto* typeInLayout = new QHBoxLayout(frmTypeIn_);
    typeIn_ = new QLineEdit(frmTypeIn_);
    typeIn_->setObjectName(QStringLiteral("TypeIn"));
    typeIn_->installEventFilter(this);
    typeInLayout->addWidget(typeIn_);
    typeInLayout->addStretch();
    // textEdited fires only on the user's edits, so the text Refresh writes into the box never
    // returns as typing.
    connect(typeIn_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!refreshing_)
            form_.TypeIn_Set(text);
    });
    layout->addWidget(frmTypeIn_);

    lstResults_ = new ui::TabStopList(this);
    lstResults_->setObjectName(QStringLiteral("LstResults"));
    layout->addWidget(lstResults_, 1);
    layout->addStretch();

    helper_ = NamedLabel(this, QStringLiteral("Helper"));
    helper_->setWordWrap(true);
    // Three lines plus a margin, so the box's height does not jump as help texts change length.
    helper_->setMinimumHeight(helper_->fontMetrics().lineSpacing() * 3 + 8);
    helper_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    helper_->setFrameShape(QFrame::StyledPanel);
    helper_->setAutoFillBackground(true);
    labInst_ = NamedLabel(this, QStringLiteral("LabInst"));
    labInst_->setWordWrap(true);
    outer->addWidget(helper_);
    outer->addWidget(labInst_);

    auto* buttons = new QHBoxLayout;
    cmdEnterCode_ = NamedButton(this, QStringLiteral("CmdEnterCode"));
    cmdEnterCode_->installEventFilter(this);
    cmdEnterCode_->setMouseTracking(true);
    cmdBackNext_[0] = NamedButton(this, QStringLiteral("CmdBackNext_0"));
    cmdBackNext_[1] = NamedButton(this, QStringLiteral("CmdBackNext_1"));
    // As the default button, forward answers Enter anywhere on the dialog.
    cmdBackNext_[1]->setDefault(true);
    cmdCancel_ = NamedButton(this, QStringLiteral("CmdCancel"));
    cmdExplain_ = NamedButton(this, QStringLiteral("CmdExplain"));
    cmdAddToQuote_ = NamedButton(this, QStringLiteral("CmdAddToQuote"));
    cmdAddToQuote_->setText(tr("Add to &quote"));
    cmdAddToQuote_->setToolTip(tr("Adds the composed order code to the quote"));
    buttons->addWidget(cmdEnterCode_);
    buttons->addWidget(cmdExplain_);
    buttons->addStretch();
    buttons->addWidget(cmdAddToQuote_);
    buttons->addWidget(cmdBackNext_[0]);
    buttons->addWidget(cmdBackNext_[1]);
    buttons->addWidget(cmdCancel_);
    outer->addLayout(buttons);
    for (QPushButton* button : {cmdBackNext_[0], cmdBackNext_[1], cmdCancel_}) {
        button->installEventFilter(this);
        button->setMouseTracking(true);
    }
    connect(cmdBackNext_[0], &QPushButton::clicked, this, [this] {
        // After Back, the keyboard starts on the page's first control.
        form_.CmdBackNext_Click(0);
        FocusFirstControl();
    });
    connect(cmdBackNext_[1], &QPushButton::clicked, this, [this] {
        // Forward normally raises StepNo; a lower step afterwards means the closing step refused
        // and went back.
        const int before = form_.StepNo;
        form_.CmdBackNext_Click(1);
        // A refusal put the user back on the page of the clashing choice: the keyboard starts
        // there.
        if (form_.StepNo < before)
            FocusFirstControl();
    });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { form_.CmdCancel_Click(); });
    connect(cmdEnterCode_, &QPushButton::clicked, this, [this] { form_.CmdEnterCode_Click(); });
    connect(cmdExplain_, &QPushButton::clicked, this, [this] { form_.CmdExplain_Click(); });
    connect(cmdAddToQuote_, &QPushButton::clicked, this, [this] {
        // Without a hook there is nothing to do. The lines added are remembered so that Refresh
        // disables the button until the result changes, and the same result is not added twice.
        if (!AddToQuote())
            return;
        addedResult_ = form_.LstResults.Items;
        AddToQuote()(form_);
        Refresh();
    });

    // On screen a refusal leads to the page where the clash can be mended, and deciphering
    // says where a code is wrong (or that it is right).
    form_.ClashToItsPage = true;
    form_.ExplainDecipher = true;
    // The returned value is kept in changes_; Refresh then runs on each change the form reports.
    changes_ = form_.OnChange([this] { Refresh(); });
    Refresh();
    // A result of some fifteen lines and its price show without scrolling; the user's own size
    // comes back.
    const int row = lstResults_->fontMetrics().lineSpacing() + 2;
    // Seventeen rows give room for a result of about fifteen lines and its price, plus the frame
    // above and below; a line spacing of 16 gives 18 × 17 = 306 plus the frame.
    resultsHeight_ = row * 17 + 2 * lstResults_->frameWidth();
    resize(760, 640);
    // The saved size wins when there is a valid one; otherwise the window keeps the default 760 ×
    // 640.
    const QSize saved = Settings().value(QStringLiteral("wizard/size")).toSize();
    if (saved.isValid())
        resize(saved);
}

PartWizView::~PartWizView() {
    // Saved on destruction, so every way of closing keeps the user's size.
    Settings().setValue(QStringLiteral("wizard/size"), size());
}

// Tries the list, then the type-in box, then each group's checked button or else its first usable
// one, then the check boxes, then forward while it is enabled. It gives null when nothing
// qualifies. isVisibleTo judges visibility within the dialog, even while it is hidden.
QWidget* PartWizView::FirstControl() const {
    QWidget* candidates[] = {lstOpt_, typeIn_};
    for (QWidget* widget : candidates) {
        if (widget->isVisibleTo(this) && widget->isEnabled())
            return widget;
    }
    for (const auto* buttons : {&go0_, &go1_}) {
        QRadioButton* first = nullptr;
        for (QRadioButton* button : *buttons) {
            if (!button->isVisibleTo(this) || !button->isEnabled())
                continue;
            if (button->isChecked())
                return button;
            if (!first)
                first = button;
        }
        if (first)
            return first;
    }
    for (QCheckBox* box : chk_) {
        if (box->isVisibleTo(this) && box->isEnabled())
            return box;
    }
    return cmdBackNext_[1]->isEnabled() ? cmdBackNext_[1] : nullptr;
}

void PartWizView::FocusFirstControl() {
    // After Back the keyboard starts on the page, not on whatever button follows Back.
    focusTarget_ = FirstControl();
    // Nothing takes focus when no control qualifies.
    if (focusTarget_)
        focusTarget_->setFocus(Qt::TabFocusReason);
}

void PartWizView::GrowToContent() {
    // The window grows with its page up to the screen; the user's smaller choice stands only
    // where the page still fits, else the page scrolls.
    QSize wanted = size();
    const QSize content = page_->widget()->sizeHint();
    // Chrome is everything around the page's viewport. For a 640-high window with a 500-high
    // viewport it is 140, so content 600 high asks for at least 740 before the screen bound.
    const int chrome = height() - page_->viewport()->height();
    wanted = wanted.expandedTo(
        QSize(content.width() + 2 * page_->frameWidth() + 24, content.height() + chrome));
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The window never grows past the screen's available area less a margin, and there the
        // page scrolls instead.
        wanted = wanted.boundedTo(QSize(area.width() - 8, area.height() - 40));
    }
    // expandedTo means the window only grows to fit; it shrinks only when the screen bound is
    // smaller.
    if (wanted != size())
        resize(wanted);
}

void PartWizView::Refresh() {
    // Re-entry guard: a change reported while the state is being shown does not start a nested
    // refresh, and the widget signals see the flag and stay quiet.
    if (refreshing_)
        return;
    refreshing_ = true;
    ui::ShowLabel(part_, form_.Part);
    ui::ShowLabel(description_, form_.Description);
    ui::ShowLabel(basePrice_, form_.BasePrice);
    ui::ShowLabel(labInst_, form_.LabInst);
    ui::ShowLabel(labMenu_, form_.LabMenu);
    ui::ShowLabel(helper_, form_.Helper);
    // The flash marks new help; with no help text there is nothing to draw the eye to. The
    // box's colours come from the window's palette (light or dark).
    const ui::BoxColours box = ui::HelpBoxColours(
        form_.Helper.Caption.isEmpty() ? 0xFFFFFF : form_.Helper.BackColor, palette());
    // The palette is replaced only when a colour differs, not on every refresh.
    if (helper_->palette().color(QPalette::Window) != box.background ||
        helper_->palette().color(QPalette::WindowText) != box.text) {
        QPalette boxPalette = helper_->palette();
        ui::PaintBox(boxPalette, box.background, box.text);
        helper_->setPalette(boxPalette);
    }
    ui::ShowLabel(labListCap_, form_.LabListCap);
    lstOpt_->Show();
    lstResults_->Show(form_.LstResults);
    // The results list claims its fifteen-odd rows only while it is shown.
    lstResults_->setMinimumHeight(form_.LstResults.Visible ? resultsHeight_ : 0);

    auto showGroup =
        [](QGroupBox* frame, const ui::Frame& state, std::array<QRadioButton*, 9>& buttons,
           const std::array<ui::OptionButton, 9>& options, std::array<QLabel*, 9>& prices,
           const std::array<ui::Label, 9>& priceState) {
            ui::ShowFrame(frame, state);
            for (size_t i = 0; i < 9; ++i) {
                // Works on a copy, so the form's caption keeps its tab and record number.
                ui::OptionButton shown = options[i];
                shown.Caption = Shown(shown.Caption);
                ui::ShowOption(buttons[i], shown);
                ui::Label price = priceState[i];
                // A price follows its button's visibility rather than its own.
                price.Visible = options[i].Visible;
                ui::ShowLabel(prices[i], price);
            }
        };
    const auto& groups = form_.Groups;
    showGroup(frmGn0_, groups[0].Frame, go0_, groups[0].Buttons, go0p_, groups[0].Prices);
    showGroup(frmGn1_, groups[1].Frame, go1_, groups[1].Buttons, go1p_, groups[1].Prices);

    ui::ShowControl(chkpf_, form_.CHKPF);
    for (size_t i = 0; i < 8; ++i) {
        ui::CheckBox shown = form_.Chk[i];
        shown.Caption = Shown(shown.Caption);
        ui::ShowCheckBox(chk_[i], shown);
        ui::Label price = form_.ChkP[i];
        price.Visible = form_.Chk[i].Visible;
        ui::ShowLabel(chkp_[i], price);
    }
    ui::ShowFrame(frmTypeIn_, form_.FrmTypeIn);
    ui::ShowTextBox(typeIn_, form_.TypeIn);

    for (size_t i = 0; i < 2; ++i)
        ui::ShowButton(cmdBackNext_[i], form_.CmdBackNext[i]);
    ui::ShowButton(cmdCancel_, form_.CmdCancel);
    ui::ShowButton(cmdEnterCode_, form_.CmdEnterCode);
    ui::ShowButton(cmdExplain_, form_.CmdExplain);
    const bool composed = form_.Composed();
    // Add to quote shows only when a hook is set and a result is composed. It stays enabled until
    // the composed lines equal the lines last added.
    cmdAddToQuote_->setVisible(AddToQuote() != nullptr && composed);
    cmdAddToQuote_->setEnabled(composed && form_.LstResults.Items != addedResult_);
    // FocusOnForward is a one-shot request, cleared here so focus moves only once.
    if (form_.FocusOnForward) {
        form_.FocusOnForward = false;
        if (cmdBackNext_[1]->isEnabled())
            cmdBackNext_[1]->setFocus(Qt::OtherFocusReason);
    }
    refreshing_ = false;
    // A new page (or the result) may need more room than the last one.
    const std::array<int, 3> page{form_.StepNo, form_.LstResults.Visible ? 1 : 0,
                                  form_.LstResults.ListCount()};
    // The key is the step, whether results show, and their line count. Growth is tried only when
    // the key changes while the dialog is visible, and it is deferred to the event loop so the
    // layouts have taken the new widgets' sizes first.
    if (isVisible() && page != shownPage_) {
        shownPage_ = page;
        QTimer::singleShot(0, this, [this] { GrowToContent(); });
    }
}

// Overridden so that Esc and the title bar go to the form's CloseFromTitleBar instead of QDialog's
// own reject.
void PartWizView::reject() {
    // Esc and the title bar's close: the wizard is cancelled.
    form_.CloseFromTitleBar();
}

void PartWizView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base show, once the dialog has its size.
    ui::FitOnScreen(this);
}

bool PartWizView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // Focus, entering and moving over a control all show its help.
    if (type == QEvent::FocusIn || type == QEvent::Enter || type == QEvent::MouseMove) {
        // Maps the watched object to Back 0, forward 1 and Cancel 2; -1 sends it to the other
        // branches.
        const int button = watched == cmdBackNext_[0]   ? 0
                           : watched == cmdBackNext_[1] ? 1
                           : watched == cmdCancel_      ? 2
                                                        : -1;
        if (button >= 0) {
            const QString help =
                ButtonHelp(static_cast<QPushButton*>(watched)->text().remove(u'&'), button == 0);
            // Only a changed text is written and refreshed; MouseMove arrives often.
            if (form_.Helper.Caption != help) {
                form_.Helper.Caption = help;
                form_.Helper.BackColor = 0xFFFFFF;
                form_.HelpRec = 0;  // the next option's help shows again
                Refresh();
            }
        } else if (watched == cmdEnterCode_) {
            form_.CmdEnterCode_MouseMove();
        } else if (watched == typeIn_) {
            if (type == QEvent::FocusIn) {
                form_.TypeIn_GotFocus();
                // Deferred past the focus event, so the selection the form chose in
                // TypeIn_GotFocus is applied while the box holds focus.
                QTimer::singleShot(0, typeIn_, [this] {
                    if (typeIn_->hasFocus() && form_.TypeIn.SelLength > 0)
                        typeIn_->setSelection(form_.TypeIn.SelStart, form_.TypeIn.SelLength);
                });
            }
        } else {
            // Each index is checked against both groups and the boxes; with eight boxes, index 8
            // is only tried against the groups.
            for (int i = 0; i < 9; ++i) {
                if (watched == go0_[size_t(i)])
                    form_.GO0_Help(i);
                else if (watched == go1_[size_t(i)])
                    form_.GO1_Help(i);
                else if (i < 8 && watched == chk_[size_t(i)])
                    form_.Chk_Help(i);
            }
        }
    }
    // Every event is passed on to the base handler; none is consumed here.
    return QDialog::eventFilter(watched, event);
}

}  // namespace wizard
