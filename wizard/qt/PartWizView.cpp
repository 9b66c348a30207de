#include "wizard/qt/PartWizView.h"

#include "ui/qt/ControlViews.h"
#include "ui/qt/QtServices.h"
#include "ui/qt/TabStopList.h"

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
#include <QTimer>
#include <QVBoxLayout>

namespace wizard {

namespace {

// An option's caption carries its record number after a tab; the screen shows the text before
// it (cut or padded with dots, which lead the eye to the price).
QString Shown(const QString& caption) {
    return caption.section(u'\t', 0, 0);
}

QLabel* NamedLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

QPushButton* NamedButton(QWidget* parent, const QString& name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Colours are kept as the old platform wrote them, 0xBBGGRR.
QString BackgroundStyle(uint32_t bgr) {
    const QColor colour(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    return QStringLiteral("QLabel#Helper { background-color: %1; }").arg(colour.name());
}

}  // namespace

void RegisterWizardView() {
    ui::QtServices::RegisterView(QStringLiteral("PartWiz"), [](ui::Form& form) -> QDialog* {
        return new PartWizView(dynamic_cast<PartWiz&>(form), QApplication::activeWindow());
    });
}

PartWizView::PartWizView(PartWiz& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("PartWiz"));
    setWindowTitle(QStringLiteral("ZELT Order Wizard"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(720);

    auto* layout = new QVBoxLayout(this);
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
    lstOpt_ = new ui::TabStopList(this);
    lstOpt_->setObjectName(QStringLiteral("LstOpt"));
    lstOpt_->setMouseTracking(true);
    labListCap_->setBuddy(lstOpt_);
    layout->addWidget(labListCap_);
    layout->addWidget(lstOpt_);
    connect(lstOpt_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!refreshing_)
            form_.LstOpt_Select(row);
    });
    connect(lstOpt_, &QListWidget::itemClicked, this, [this] { form_.LstOpt_Help(); });
    connect(lstOpt_, &QListWidget::itemEntered, this, [this] { form_.LstOpt_Help(); });

    // The two option groups side by side, each button with its price beside it.
    auto* groups = new QHBoxLayout;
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
    helper_->setMinimumHeight(40);
    helper_->setFrameShape(QFrame::StyledPanel);
    labInst_ = NamedLabel(this, QStringLiteral("LabInst"));
    layout->addWidget(helper_);
    layout->addWidget(labInst_);

    auto* buttons = new QHBoxLayout;
    cmdEnterCode_ = NamedButton(this, QStringLiteral("CmdEnterCode"));
    cmdEnterCode_->installEventFilter(this);
    cmdEnterCode_->setMouseTracking(true);
    cmdBackNext_[0] = NamedButton(this, QStringLiteral("CmdBackNext_0"));
    cmdBackNext_[1] = NamedButton(this, QStringLiteral("CmdBackNext_1"));
    cmdBackNext_[1]->setDefault(true);
    cmdCancel_ = NamedButton(this, QStringLiteral("CmdCancel"));
    buttons->addWidget(cmdEnterCode_);
    buttons->addStretch();
    buttons->addWidget(cmdBackNext_[0]);
    buttons->addWidget(cmdBackNext_[1]);
    buttons->addWidget(cmdCancel_);
    layout->addLayout(buttons);
    connect(cmdBackNext_[0], &QPushButton::clicked, this, [this] { form_.CmdBackNext_Click(0); });
    connect(cmdBackNext_[1], &QPushButton::clicked, this, [this] { form_.CmdBackNext_Click(1); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { form_.CmdCancel_Click(); });
    connect(cmdEnterCode_, &QPushButton::clicked, this, [this] { form_.CmdEnterCode_Click(); });

    form_.OnChanged = [this] { Refresh(); };
    Refresh();
}

PartWizView::~PartWizView() {
    form_.OnChanged = nullptr;
}

void PartWizView::Refresh() {
    if (refreshing_)
        return;
    refreshing_ = true;
    ui::ShowLabel(part_, form_.Part);
    ui::ShowLabel(description_, form_.Description);
    ui::ShowLabel(basePrice_, form_.BasePrice);
    ui::ShowLabel(labInst_, form_.LabInst);
    ui::ShowLabel(labMenu_, form_.LabMenu);
    ui::ShowLabel(helper_, form_.Helper);
    const QString style = BackgroundStyle(form_.Helper.BackColor);
    if (helper_->styleSheet() != style)
        helper_->setStyleSheet(style);
    ui::ShowLabel(labListCap_, form_.LabListCap);
    lstOpt_->Show(form_.LstOpt);
    lstResults_->Show(form_.LstResults);

    auto showGroup =
        [](QGroupBox* frame, const ui::Frame& state, std::array<QRadioButton*, 9>& buttons,
           const std::array<ui::OptionButton, 9>& options, std::array<QLabel*, 9>& prices,
           const std::array<ui::Label, 9>& priceState) {
            ui::ShowFrame(frame, state);
            for (size_t i = 0; i < 9; ++i) {
                ui::OptionButton shown = options[i];
                shown.Caption = Shown(shown.Caption);
                ui::ShowOption(buttons[i], shown);
                ui::Label price = priceState[i];
                price.Visible = options[i].Visible;
                ui::ShowLabel(prices[i], price);
            }
        };
    showGroup(frmGn0_, form_.FrmGn0, go0_, form_.GO0, go0p_, form_.GO0P);
    showGroup(frmGn1_, form_.FrmGn1, go1_, form_.GO1, go1p_, form_.GO1P);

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
    if (form_.FocusOnForward) {
        form_.FocusOnForward = false;
        if (cmdBackNext_[1]->isEnabled())
            cmdBackNext_[1]->setFocus(Qt::OtherFocusReason);
    }
    refreshing_ = false;
}

void PartWizView::reject() {
    // Esc and the title bar's close: the wizard is cancelled.
    form_.CloseFromTitleBar();
}

void PartWizView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The form activates once it is on screen: the records load and the first page is built.
    QTimer::singleShot(0, this, [this] {
        form_.Form_Activate();
        Refresh();
    });
}

bool PartWizView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::Enter || type == QEvent::MouseMove) {
        if (watched == cmdEnterCode_) {
            form_.CmdEnterCode_MouseMove();
        } else if (watched == typeIn_) {
            if (type == QEvent::FocusIn) {
                form_.TypeIn_GotFocus();
                QTimer::singleShot(0, typeIn_, [this] {
                    if (typeIn_->hasFocus() && form_.TypeIn.SelLength > 0)
                        typeIn_->setSelection(form_.TypeIn.SelStart, form_.TypeIn.SelLength);
                });
            }
        } else {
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
    return QDialog::eventFilter(watched, event);
}

}  // namespace wizard
