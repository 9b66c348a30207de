/*
 * A Qt window that presents the finder logic object `logic_` and keeps the two in step.
 * BuildWidgets creates one widget per logic control, and Connect wires each widget's signal to
 * write its state into the logic, call the matching handler and then Refresh. Refresh copies the
 * logic's captions, values, visibility and lists back into the widgets. It is also run by the
 * logic's own change callback, so work the logic does on its own (timers, searches pumping events)
 * reaches the screen. The output pane is synced both ways with line-end conversion. Settings,
 * hover and focus help, printing and the quote hooks shared through SetQuoteHooks sit around that
 * loop.
 */
#include "finder/qt/QsgView.h"

#include "files/SafeFile.h"
#include "finder/qt/QsgWindow.h"
#include "help/qt/UserGuideWindow.h"
#include "startup/ProductTypes.h"
#include "startup/modsqg.h"
#include "ui/Services.h"
#include "ui/qt/Colours.h"
#include "ui/qt/ListBoxView.h"
#include "ui/qt/QtServices.h"
#include "ui/qt/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>

namespace finder {

namespace {

// Minimum time between full list syncs while `ListBusy` is set; inside this window Refresh syncs
// only the lists that ListWaits picks out.
constexpr qint64 kListBatchMs = 40;
// Rows of a filling list shown as soon as the logic has them: more than a screenful.
constexpr int kFirstRows = 64;

// Builds the object names that mirror the logic's control arrays, for example `Indexed("lstQSG",
// 3)` gives "lstQSG_3"; Refresh's FocusRequest handling finds widgets by these names.
QString Indexed(const char* name, int index) {
    return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(index);
}

// A styled frame named after the logic panel it shows; callers give it its layout.
QFrame* Panel(const QString& name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

// Labels show catalogue texts as text, never as markup.
QLabel* PlainLabel(const QString& name, QWidget* parent) {
    // `Qt::PlainText` turns off QLabel's rich-text detection, so a text that looks like markup is
    // shown character for character.
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A plain label whose font is a bold copy of its own default font.
QLabel* Heading(const QString& name, QWidget* parent) {
    QLabel* label = PlainLabel(name, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The emblem, drawn as shapes and text at the screen's own resolution: sharp at any scale.
class Emblem final : public QWidget {
public:
    // The fixed size matches the 96 by 48 area that paintEvent draws into, so layouts never
    // stretch or squash it.
    explicit Emblem(QWidget* parent) : QWidget(parent) { setFixedSize(96, 48); }

protected:
    // The rounded rectangle is inset by one pixel so its antialiased edge is not clipped at the
    // widget border; the text is centred over the whole widget area.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setBrush(QColor(0x1F, 0x4E, 0x8C));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(1, 1, 94, 46), 8, 8);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(24);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, 96, 48), Qt::AlignCenter, QStringLiteral("ZELT"));
    }
};

// The logic keeps CRLF line ends while Qt's text widgets and documents use "\n": "a\r\nb" becomes
// "a\nb". The pane's textChanged handler does the reverse.
QString ToPane(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The product type a row carries as its code, shown by name.
QString TypeName(QStringView code) {
    // A code that `TypeCodeOf` cannot read comes back unchanged, so an unknown code still shows as
    // itself.
    const QString text = code.toString();
    const std::optional<double> type = modsqg::TypeCodeOf(text);
    if (!type)
        return text;
    return modsqg::ProductTypeName(catalogue::Variant::Double(*type));
}

// A discreet colour per product type, so that the kinds stand apart when choosing.
QColor TypeColour(QStringView code) {
    // A code that cannot be read, a type not found, or a type without a colour all give an invalid
    // QColor.
    const std::optional<double> value = modsqg::TypeCodeOf(code.toString());
    const modsqg::ProductType* type = value ? modsqg::FindProductType(*value) : nullptr;
    switch (type ? type->colour : modsqg::TypeColour::None) {
        case modsqg::TypeColour::Premier:
            return QColor(0x1B, 0x6E, 0x20);  // green
        case modsqg::TypeColour::Niche:
            return QColor(0x1F, 0x4E, 0x8C);  // blue
        case modsqg::TypeColour::Traditional:
            return QColor(0x6D, 0x4C, 0x1F);  // brown
        case modsqg::TypeColour::PhaseOut:
            return QColor(0xA3, 0x2B, 0x2B);  // red
        case modsqg::TypeColour::Accessory:
            return QColor(0x5E, 0x35, 0x8C);  // purple
        case modsqg::TypeColour::None:
            break;
    }
    return {};
}

// A guide list shows its titles; the group number after the tab is the program's key.
std::vector<ui::ListColumn> TitleColumns(const QString& title) {
    // A single column showing field 0 of each row under the step's title.
    ui::ListColumn column;
    column.Title = title;
    column.Field = 0;
    return {column};
}

// Product rows: part number, description (whole on screen), product type; the trailing tab's
// empty field is not shown.
std::vector<ui::ListColumn> ProductColumns() {
    // Fields 0 to 2 of each tab-delimited row. The description takes any spare width, and the type
    // column shows its code through TypeName and colours it with TypeColour.
    ui::ListColumn item;
    item.Title = QCoreApplication::translate("finder::QsgView", "Part number");
    item.Field = 0;
    ui::ListColumn description;
    description.Title = QCoreApplication::translate("finder::QsgView", "Description");
    description.Field = 1;
    description.Stretch = true;
    description.Whole = true;
    ui::ListColumn type;
    type.Title = QCoreApplication::translate("finder::QsgView", "Type");
    type.Field = 2;
    type.Format = TypeName;
    type.Colour = TypeColour;
    return {item, description, type};
}

// The part of the row chosen in the product list on screen (the guide's or the text search's),
// or empty when none is.
QString ChosenPart(const qsg& logic) {
    // The text search panel `picQSG[1]` being visible picks List1, otherwise the guide's product
    // list `lstQSG[3]`. The range checks cover no selection (index -1) and an index left over from
    // a longer list.
    const ui::ListBox& list = logic.picQSG[1].Visible ? logic.List1 : logic.lstQSG[3];
    if (!list.Visible || list.ListIndex < 0 || list.ListIndex >= list.ListCount())
        return QString();
    return modsqg::GetDelimitedPart(list.List(list.ListIndex), QStringLiteral("\t"), true);
}

// A function-local static, built on first use, so every QsgView shares one set of hooks. Each hook
// is checked before it is called, and an empty one hides or disables its feature.
QuoteHooks& Hooks() {
    static QuoteHooks hooks;
    return hooks;
}

}  // namespace

// Replaces every hook at once; open windows show the new set of buttons on their next Refresh.
void SetQuoteHooks(QuoteHooks hooks) {
    Hooks() = std::move(hooks);
}

// BuildWidgets must run before Connect, which uses the widget pointers. The change callback is
// registered before Form_Load so anything Form_Load changes is refreshed. RestoreSettings runs
// after it, so the saved choices overwrite whatever Form_Load put in those controls.
QsgView::QsgView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("qsg"));
    BuildWidgets();
    Connect();
    changes_ = logic_.OnChange([this] { Refresh(); });
    // Lets the logic's in-memory text search pass its split size to TextSearch::Continue instead
    // of kNoSplit.
    logic_.SearchOnTwoCores = true;
    logic_.Form_Load();
    RestoreSettings();
    Refresh();
    // Polls every 5000 ms for a new catalogue issue, but only while this window is active and no
    // modal dialog is open, so the offer never appears over another dialog.
    issueCheck_ = new QTimer(this);
    connect(issueCheck_, &QTimer::timeout, this, [this] {
        if (isActiveWindow() && !QApplication::activeModalWidget())
            CheckForNewIssue();
    });
    issueCheck_->start(5000);
}

// A true result from OfferNewIssue means the catalogue was reopened. The logic is told first and
// the view refreshed before the hook lets other windows react.
void QsgView::CheckForNewIssue() {
    if (!modsqg::OfferNewIssue())
        return;
    logic_.CatalogueReopened();
    Refresh();
    if (Hooks().catalogueReopened)
        Hooks().catalogueReopened();
}

// Settings are saved here as well as in closeEvent, so a view destroyed without being closed still
// keeps its choices. Resetting `changes_` stops the logic's change callback from calling Refresh
// on a view that is being destroyed.
QsgView::~QsgView() {
    SaveSettings();
    changes_.Reset();
    // The lists' models read the logic's rows, and the logic goes before the base class hides
    // and deletes the child widgets: the widgets go first, while the rows are still there.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// Every call opens the same settings store, keyed by fixed organisation and application names, so
// all readers and writers here share one set of keys.
QSettings QsgView::Settings() {
    return QSettings(QStringLiteral("ZELT"), QStringLiteral("Price List"));
}

// The choices come back as the user left them: size and place, forward navigation, the product
// types ticked and the search mode (applied once the guide has started).
void QsgView::RestoreSettings() {
    // Geometry is restored only when it was stored. On first use the resize done in BuildWidgets
    // stands, since that ran earlier in the constructor.
    const QSettings settings = Settings();
    const QByteArray geometry = settings.value(QStringLiteral("finder/geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    // With no stored value, single-click mode (`optClick[0]`) is chosen.
    const bool doubleClick = settings.value(QStringLiteral("finder/doubleClick"), false).toBool();
    logic_.optClick[0].Value = !doubleClick;
    logic_.optClick[1].Value = doubleClick;
    // No stored list leaves the logic's default ticks. A stored empty list unticks every box,
    // because each box is set from whether its Tag was saved.
    const QVariant types = settings.value(QStringLiteral("finder/productTypes"));
    if (types.isValid()) {
        const QStringList ticked = types.toStringList();
        for (ui::CheckBox& box : logic_.chkProdTypes)
            box.Value = ticked.contains(box.Tag) ? 1 : 0;
    }
    // Only remembered here; showEvent's deferred activation switches to the text search once the
    // guide has been filled.
    restoreTextSearch_ = settings.value(QStringLiteral("finder/textSearch"), false).toBool();
}

// Saves the logic's control values, not the widgets' states; the two agree after each Refresh.
void QsgView::SaveSettings() const {
    QSettings settings = Settings();
    settings.setValue(QStringLiteral("finder/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("finder/doubleClick"), logic_.optClick[1].Value);
    QStringList ticked;
    for (const ui::CheckBox& box : logic_.chkProdTypes) {
        if (box.Value == 1)
            ticked.append(box.Tag);
    }
    settings.setValue(QStringLiteral("finder/productTypes"), ticked);
    settings.setValue(QStringLiteral("finder/textSearch"), logic_.optSearchType[1].Value);
}

// Builds the whole window once. Object names follow the logic's control names so FocusRequest can
// find each widget.
void QsgView::BuildWidgets() {
    auto* root = new QVBoxLayout(this);

    // Mode choices, emblem and hover help.
    auto* top = new QHBoxLayout;
    root->addLayout(top);
    // Panel 0 holds the search mode choice and panel 1 the click mode. Each has a heading and two
    // radio buttons in an exclusive group whose ids 0 and 1 match the logic's indexes.
    const char* const contNames[2] = {"optSearchType", "optClick"};
    for (int c = 0; c < 2; ++c) {
        picCont_[c] = Panel(Indexed("picCont", c), this);
        auto* box = new QVBoxLayout(picCont_[c]);
        labCont_[c] = Heading(Indexed("labCont", c), picCont_[c]);
        box->addWidget(labCont_[c]);
        auto* group = new QButtonGroup(picCont_[c]);
        for (int i = 0; i < 2; ++i) {
            auto* option = new QRadioButton(picCont_[c]);
            option->setObjectName(Indexed(contNames[c], i));
            group->addButton(option, i);
            box->addWidget(option);
            (c == 0 ? optSearchType_ : optClick_)[static_cast<size_t>(i)] = option;
        }
        box->addStretch();
        top->addWidget(picCont_[c]);
    }
    image1_ = new Emblem(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    top->addWidget(image1_, 0, Qt::AlignCenter);
    helper_ = PlainLabel(QStringLiteral("Helper"), this);
    helper_->setWordWrap(true);
    helper_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    helper_->setAutoFillBackground(true);
    helper_->setFrameShape(QFrame::StyledPanel);
    helper_->setMargin(4);
    // At least four lines of help text plus 10 pixels of frame and margin, and about 40 average
    // characters wide.
    helper_->setMinimumHeight(helper_->fontMetrics().lineSpacing() * 4 + 10);
    helper_->setMinimumWidth(helper_->fontMetrics().averageCharWidth() * 40);
    helper_->setAccessibleName(tr("Help"));
    top->addWidget(helper_, 1);

    // The two search panels above the output pane; both grow with the window.
    auto* panels = new QWidget(this);
    // The panels take stretch 3 against the output pane's 2, so spare height is shared 3:2.
    root->addWidget(panels, 3);
    auto* panelsBox = new QVBoxLayout(panels);
    panelsBox->setContentsMargins(0, 0, 0, 0);

    // Quick selection guide.
    picQSG_[0] = Panel(Indexed("picQSG", 0), panels);
    panelsBox->addWidget(picQSG_[0], 1);
    auto* guide = new QVBoxLayout(picQSG_[0]);
    label3_[0] = Heading(Indexed("Label3", 0), picQSG_[0]);
    guide->addWidget(label3_[0]);
    auto* guideBody = new QHBoxLayout;
    guide->addLayout(guideBody, 1);
    auto* steps = new QGridLayout;
    auto* stepGroup = new QButtonGroup(picQSG_[0]);
    // Three guide steps, each a title in column 0 and a radio button in column 1; `stepGroup` lets
    // only one of them be checked.
    for (int i = 0; i < 3; ++i) {
        labQSGtitle_[static_cast<size_t>(i)] = PlainLabel(Indexed("labQSGtitle", i), picQSG_[0]);
        optSelect_[static_cast<size_t>(i)] = new QRadioButton(picQSG_[0]);
        optSelect_[static_cast<size_t>(i)]->setObjectName(Indexed("optSelect", i));
        stepGroup->addButton(optSelect_[static_cast<size_t>(i)], i);
        steps->addWidget(labQSGtitle_[static_cast<size_t>(i)], i, 0);
        steps->addWidget(optSelect_[static_cast<size_t>(i)], i, 1);
    }
    label1_ = Heading(QStringLiteral("Label1"), picQSG_[0]);
    steps->addWidget(label1_, 3, 0, 1, 2);
    auto* types = new QGridLayout;
    // Eight boxes in four rows and two columns: `i % 4` is the row and `i / 4` the column, so
    // boxes 0 to 3 fill the first column and 4 to 7 the second.
    for (int i = 0; i < 8; ++i) {
        auto* box = new QCheckBox(picQSG_[0]);
        box->setObjectName(Indexed("chkProdTypes", i));
        types->addWidget(box, i % 4, i / 4);
        chkProdTypes_[static_cast<size_t>(i)] = box;
    }
    steps->addLayout(types, 4, 0, 1, 2);
    // The stretch on the empty row below the boxes keeps the steps at the top of the panel.
    steps->setRowStretch(5, 1);
    guideBody->addLayout(steps);
    auto* lists = new QVBoxLayout;
    const QString titles[3] = {tr("Input"), tr("Function"), tr("Output")};
    // Lists 0 to 2 are the input, function and output steps with one title column; list 3 is the
    // products with the product columns. Each ListView pairs the logic control with its widget for
    // SyncList and ListWaits.
    for (int i = 0; i < 4; ++i) {
        auto* list = new ui::ListBoxView(
            &logic_.lstQSG[i], i < 3 ? TitleColumns(titles[i]) : ProductColumns(), picQSG_[0]);
        list->setObjectName(Indexed("lstQSG", i));
        ListView& view = lstQSG_[static_cast<size_t>(i)];
        view.control = &logic_.lstQSG[i];
        view.widget = list;
        lists->addWidget(list, 1);
    }
    guideBody->addLayout(lists, 1);

    // Text search.
    picQSG_[1] = Panel(Indexed("picQSG", 1), panels);
    panelsBox->addWidget(picQSG_[1], 1);
    auto* search = new QVBoxLayout(picQSG_[1]);
    label3_[1] = Heading(Indexed("Label3", 1), picQSG_[1]);
    search->addWidget(label3_[1]);
    fldLab_ = PlainLabel(QStringLiteral("FldLab"), picQSG_[1]);
    search->addWidget(fldLab_);
    filter_ = new QLineEdit(picQSG_[1]);
    filter_->setObjectName(QStringLiteral("Filter"));
    fldLab_->setBuddy(filter_);
    search->addWidget(filter_);
    auto* list1 = new ui::ListBoxView(&logic_.List1, ProductColumns(), picQSG_[1]);
    list1->setObjectName(QStringLiteral("List1"));
    list1_.control = &logic_.List1;
    list1_.widget = list1;
    search->addWidget(list1, 1);

    // Each list keeps at least four lines of height, whatever the layout gives it.
    for (ListView* view : {&lstQSG_[0], &lstQSG_[1], &lstQSG_[2], &lstQSG_[3], &list1_})
        view->widget->setMinimumHeight(view->widget->fontMetrics().lineSpacing() * 4);
    // Screen readers name the lists by what they hold.
    const QString listNames[5] = {tr("Inputs"), tr("Functions"), tr("Outputs"), tr("Products"),
                                  tr("Products found")};
    for (int i = 0; i < 4; ++i)
        lstQSG_[static_cast<size_t>(i)].widget->setAccessibleName(listNames[i]);
    list1_.widget->setAccessibleName(listNames[4]);

    // Output pane.
    picture1_ = new QFrame(this);
    root->addWidget(picture1_, 2);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    auto* output = new QVBoxLayout(picture1_);
    output->setContentsMargins(0, 0, 0, 0);
    auto* outputHead = new QHBoxLayout;
    label2_ = Heading(QStringLiteral("Label2"), picture1_);
    outputHead->addWidget(label2_);
    outputHead->addSpacing(12);
    // The pane's own actions: its text as it is now, cleared, saved or printed.
    auto paneButton = [this, outputHead](const char* name, const QString& text,
                                         const QString& tip) {
        auto* button = new QPushButton(text, picture1_);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(tip);
        button->setAutoDefault(false);
        outputHead->addWidget(button);
        return button;
    };
    cmdClear_ =
        paneButton("cmdClear", tr("C&lear"), tr("Empty the output window (Ctrl+Z brings it back)"));
    // A window-wide Undo shortcut, added to the view itself so it works even while the Edit menu
    // is closed; UndoClear decides whether anything comes back.
    undoClear_ = new QAction(tr("&Undo Clear"), this);
    undoClear_->setObjectName(QStringLiteral("actionUndoClear"));
    undoClear_->setShortcut(QKeySequence::Undo);
    undoClear_->setShortcutContext(Qt::WindowShortcut);
    addAction(undoClear_);
    cmdSaveAs_ = paneButton("cmdSaveAs", tr("&Save As..."),
                            tr("Save the output window's text as a plain text file"));
    cmdPreview_ = paneButton("cmdPreview", tr("Print P&review..."),
                             tr("See the output window's text as it will print"));
    cmdPrint_ = paneButton("cmdPrint", tr("&Print..."), tr("Print the output window's text"));
    outputHead->addStretch();
    // Its caption and enabled state come from `logic_.cmdOrder` on each Refresh.
    cmdOrder_ = new QPushButton(picture1_);
    cmdOrder_->setObjectName(QStringLiteral("cmdOrder"));
    outputHead->addWidget(cmdOrder_);
    cmdAddToQuote_ = new QPushButton(tr("Add to &quote"), picture1_);
    cmdAddToQuote_->setObjectName(QStringLiteral("cmdAddToQuote"));
    cmdAddToQuote_->setToolTip(tr("Adds the part just priced to the quote"));
    outputHead->addWidget(cmdAddToQuote_);
    cmdQuote_ = new QPushButton(tr("Q&uote..."), picture1_);
    cmdQuote_->setObjectName(QStringLiteral("cmdQuote"));
    cmdQuote_->setToolTip(tr("Shows the quote"));
    outputHead->addWidget(cmdQuote_);
    output->addLayout(outputHead);
    wizardResults_ = new QPlainTextEdit(picture1_);
    wizardResults_->setObjectName(QStringLiteral("WizardResults"));
    wizardResults_->setAccessibleName(tr("Output window"));
    // No wrapping, with a fixed-pitch font, keeps the logic's output lines in their columns.
    wizardResults_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab and Shift+Tab leave the pane: the keyboard is never trapped in it.
    wizardResults_->setTabChangesFocus(true);
    // The style hint lets Qt choose a fixed-pitch font when no font of that family name is
    // installed.
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    wizardResults_->setFont(fixed);
    wizardResults_->setMinimumHeight(QFontMetrics(fixed).lineSpacing() * 5);
    output->addWidget(wizardResults_, 1);

    reportStatus_ = PlainLabel(QStringLiteral("ReportStatus"), this);
    reportStatus_->setFrameShape(QFrame::StyledPanel);
    root->addWidget(reportStatus_);

    // Started and stopped only by Refresh, following `logic_.Timer1`.
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));

    // Keyboard order: mode choices, the guide, the text search, the order button, the pane.
    QWidget* order[] = {optSearchType_[0], optSearchType_[1], optClick_[0],      optClick_[1],
                        optSelect_[0],     optSelect_[1],     optSelect_[2],     chkProdTypes_[0],
                        chkProdTypes_[1],  chkProdTypes_[2],  chkProdTypes_[3],  chkProdTypes_[4],
                        chkProdTypes_[5],  chkProdTypes_[6],  chkProdTypes_[7],  lstQSG_[0].widget,
                        lstQSG_[1].widget, lstQSG_[2].widget, lstQSG_[3].widget, filter_,
                        list1_.widget,     cmdOrder_,         wizardResults_};
    // Chains each pair of neighbours in `order`, so Tab moves from one entry to the next down the
    // list.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Hover help: the controls whose mouse moves show their Tag's help.
    for (int i = 0; i < 8; ++i)
        Track(chkProdTypes_[static_cast<size_t>(i)], logic_.chkProdTypes[i]);
    Track(cmdOrder_, logic_.cmdOrder);
    for (int i = 0; i < 2; ++i) {
        Track(label3_[static_cast<size_t>(i)], logic_.Label3[i]);
        Track(optClick_[static_cast<size_t>(i)], logic_.optClick[i]);
        Track(optSearchType_[static_cast<size_t>(i)], logic_.optSearchType[i]);
        Track(picQSG_[static_cast<size_t>(i)], logic_.picQSG[i]);
    }
    Track(list1_.widget->viewport(), logic_.List1);
    for (int i = 0; i < 4; ++i)
        Track(lstQSG_[static_cast<size_t>(i)].widget->viewport(), logic_.lstQSG[i]);
    Track(wizardResults_->viewport(), logic_.WizardResults);
    // The keyboard's way to the same help: a control that takes the focus shows its help.
    for (int i = 0; i < 4; ++i)
        Track(lstQSG_[static_cast<size_t>(i)].widget, logic_.lstQSG[i]);
    Track(list1_.widget, logic_.List1);
    Track(wizardResults_, logic_.WizardResults);
    // The pane buttons and the filter have no logic control of their own. Each gets a local
    // control in `paneHelp_` whose Tag names its help, and the slot after the six buttons is the
    // filter's, so `paneHelp_` needs at least seven entries.
    const std::pair<QPushButton*, const char*> paneHelp[] = {
        {cmdClear_, "clear"}, {cmdSaveAs_, "saveas"},       {cmdPreview_, "preview"},
        {cmdPrint_, "print"}, {cmdAddToQuote_, "addquote"}, {cmdQuote_, "quote"}};
    for (size_t k = 0; k < std::size(paneHelp); ++k) {
        paneHelp_[k].Tag = QString::fromLatin1(paneHelp[k].second);
        Track(paneHelp[k].first, paneHelp_[k]);
    }
    paneHelp_[std::size(paneHelp)].Tag = QStringLiteral("filter");
    Track(filter_, paneHelp_[std::size(paneHelp)]);

    // Menus are built last because their actions refer to `undoClear_` and to widgets made above.
    BuildMenus(root);
    resize(980, 720);
}

// `setMenuBar` places the bar above everything else in the root layout.
void QsgView::BuildMenus(QVBoxLayout* root) {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MenuBar"));
    root->setMenuBar(bar);
    // An empty key sequence leaves the action without a shortcut. Connecting with `this` as
    // context drops the connection when the view is destroyed.
    auto item = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& key,
                       auto slot) {
        auto* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu* file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    // The hook is checked when the action fires; Refresh also hides the action while no show hook
    // is set.
    showQuote_ = item(file, "actionShowQuote", tr("&Quote..."),
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q), [] {
                          if (Hooks().show)
                              Hooks().show();
                      });
    file->addSeparator();
    saveOutput_ = item(file, "actionSaveOutput", tr("&Save Output As..."), QKeySequence::Save,
                       [this] { SaveResultsAs(); });
    previewOutput_ = item(file, "actionPreviewOutput", tr("Print Pre&view..."), QKeySequence(),
                          [this] { PreviewResults(); });
    printOutput_ = item(file, "actionPrintOutput", tr("&Print..."), QKeySequence::Print,
                        [this] { PrintResults(); });
    file->addSeparator();
    // Quitting goes through close, so closeEvent can still refuse it.
    item(file, "actionQuit", tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

    QMenu* edit = bar->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("menuEdit"));
    edit->addAction(undoClear_);
    edit->addSeparator();
    copyOutput_ = item(edit, "actionCopyOutput", tr("&Copy Output"), QKeySequence(), [this] {
        // The selection in the pane, else all of its text.
        const QString selected = wizardResults_->textCursor().selection().toPlainText();
        ui::Toolkit().ClipboardSetText(selected.isEmpty() ? logic_.WizardResults.Text : selected);
    });
    clearOutput_ = item(edit, "actionClearOutput", tr("C&lear Output"), QKeySequence(),
                        [this] { ClearResults(); });

    QMenu* view = bar->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("menuView"));
    // Clicking the radio button runs the same handler as a mouse click, so the logic and the view
    // change exactly as they do for a user click.
    item(view, "actionGuide", tr("Selection &Guide"), QKeySequence(Qt::CTRL | Qt::Key_G),
         [this] { optSearchType_[0]->click(); });
    // The click happens only when text search is not already chosen, so an open search is not
    // restarted. Selecting all the filter text lets new typing replace it.
    item(view, "actionTextSearch", tr("&Text Search"), QKeySequence::Find, [this] {
        if (!logic_.optSearchType[1].Value)
            optSearchType_[1]->click();
        filter_->setFocus(Qt::ShortcutFocusReason);
        filter_->selectAll();
    });

    QMenu* help = bar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    QAction* guide = item(help, "actionUserGuide", tr("&User Guide"), QKeySequence(Qt::Key_F1),
                          [this] { ShowUserGuide(); });
    // F1 opens the guide wherever the keyboard is in the window.
    guide->setShortcutContext(Qt::WindowShortcut);
    help->addSeparator();
    item(help, "actionShortcuts", tr("&Keyboard Shortcuts"), QKeySequence(),
         [] { ui::Toolkit().MsgBox(ShortcutsText(), 64, tr("Keyboard Shortcuts")); });
    item(help, "actionAbout", tr("&About ZELT Price List"), QKeySequence(),
         [this] { ui::Toolkit().MsgBox(AboutText(), 64, tr("About ZELT Price List")); });
}

// The guide window is made on first use and kept in `guide_`; later calls bring the same window
// forward at the requested section.
void QsgView::ShowUserGuide(const QString& section) {
    if (!guide_)
        guide_ = std::make_unique<help::UserGuideWindow>();
    guide_->ShowInFront(section);
}

// The catalogue line appears only when an issue is known, showing its name and, in brackets, the
// issue itself.
QString QsgView::AboutText() const {
    const QString issue = modsqg::CatalogueIssue();
    return tr("ZELT Price List %1\n\n").arg(QStringLiteral(ZELT_VERSION)) + logic_.Caption + u'\n' +
           (issue.isEmpty()
                ? QString()
                : tr("Catalogue: %1\n(%2)\n").arg(modsqg::CatalogueIssueName(issue), issue)) +
           tr("\nCopyright 2019-2026 ZELT price list developers. All rights "
              "reserved: for use by the licensee's staff inside the licensee's "
              "organisation; redistribution requires written permission.");
}

QString QsgView::ShortcutsText() {
    return tr(
        "Arrow keys, Home, End and typing move in a list; Enter or a click chooses the row.\n"
        "Tab and Shift+Tab move between the controls.\n"
        "\n"
        "F1\tUser guide\n"
        "Ctrl+F\tText search\n"
        "Ctrl+G\tSelection guide\n"
        "Ctrl+S\tSave the output window's text\n"
        "Ctrl+P\tPrint the output window's text\n"
        "Ctrl+Z\tBring back the output window's text after Clear\n"
        "Ctrl+Shift+Q\tShow the quote\n"
        "Ctrl+Q\tQuit\n"
        "\n"
        "In the quote window: Ctrl+N new, Ctrl+O open, Ctrl+S save, Ctrl+Z undo, F2 edit a "
        "wizard line, Delete remove a line, Alt+Up and Alt+Down move it, F5 re-check, "
        "Ctrl+P print.");
}

// Mouse tracking is needed so moves without a pressed button reach eventFilter. A second Track of
// the same widget replaces its entry, and the control's address is kept, so it must outlive the
// view.
void QsgView::Track(QWidget* widget, const ui::Control& control) {
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    hoverTags_[widget] = &control;
}

// Only a choice in the first step (list 0) starts the background preparation.
void QsgView::PrepareProductList(int list) {
    // The product list's group lists are loaded (or, once per catalogue issue, read) in the
    // background from the first input chosen, while the user picks a function and an output.
    if (list == 0)
        logic_.PrepareGroupLists();
}

// Every handler follows one pattern: copy the widget's state into the logic, call the logic's
// handler, then Refresh so the logic's reaction shows.
void QsgView::Connect() {
    for (int i = 0; i < 2; ++i) {
        // PrepareTextSearch runs after Refresh, so the text search panel is already shown while
        // the rows are prepared.
        connect(optSearchType_[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] {
            logic_.optSearchType_Click(i);
            Refresh();
            if (i == 1)
                logic_.PrepareTextSearch();  // while the user starts typing
        });
        // Sets both values, so exactly one click mode is true.
        connect(optClick_[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] {
            for (int j = 0; j < 2; ++j)
                logic_.optClick[j].Value = j == i;
            Refresh();
        });
    }
    for (int i = 0; i < 3; ++i) {
        connect(optSelect_[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] {
            logic_.optSelect_Click(i);
            Refresh();
        });
    }
    // The new value is stored before `chkProdTypes_Click` runs, so the handler sees the box as the
    // user left it.
    for (int i = 0; i < 8; ++i) {
        connect(chkProdTypes_[static_cast<size_t>(i)], &QCheckBox::clicked, this,
                [this, i](bool checked) {
                    logic_.chkProdTypes[i].Value = checked ? 1 : 0;
                    logic_.chkProdTypes_Click(i);
                    Refresh();
                });
    }
    // A row chosen with the mouse is the list's click, a double click its double click; the
    // arrow keys and type-ahead only move the selection, and Enter acts on the row.
    for (int i = 0; i < 4; ++i) {
        ui::ListBoxView* list = lstQSG_[static_cast<size_t>(i)].widget;
        // The index is set before the click handler, which reads it.
        connect(list, &ui::ListBoxView::RowChosen, this, [this, i](int row) {
            logic_.lstQSG[i].ListIndex = row;
            logic_.lstQSG_Click(i);
            PrepareProductList(i);
            Refresh();
            KeepFocusInGuide(i);
        });
        connect(list, &ui::ListBoxView::RowDoubleClicked, this, [this, i] {
            logic_.lstQSG_DblClick(i);
            Refresh();
            KeepFocusInGuide(i);
        });
        // Enter moves on: a product to the order button, a guide row to the next step.
        // A row the keyboard only reached (not chosen yet) is chosen first.
        connect(list, &ui::ListBoxView::ReturnPressed, this, [this, i](int row) {
            if (row < 0)
                return;
            const bool chosen = logic_.lstQSG[i].ListIndex == row;
            if (!chosen) {
                logic_.lstQSG[i].ListIndex = row;
                logic_.lstQSG_Click(i);
                PrepareProductList(i);
            }
            if (i == 3) {
                if (chosen || logic_.optClick[1].Value)
                    PressOrder();
            } else if (logic_.optClick[1].Value) {
                logic_.lstQSG_DblClick(i);
            } else if (chosen) {
                logic_.lstQSG_Click(i);
            }
            Refresh();
            // The keyboard goes on with the guide: to the list the step filled.
            for (int next = i + 1; next < 4 && i < 3; ++next) {
                ListView& view = lstQSG_[static_cast<size_t>(next)];
                if (view.widget->isVisible() && view.control->ListCount() > 0) {
                    view.widget->setFocus(Qt::OtherFocusReason);
                    return;
                }
            }
            KeepFocusInGuide(i);
        });
    }
    // Enter on the text search list behaves like Enter on the guide's product list: choose first,
    // then price when the row was already chosen or in double-click mode.
    connect(list1_.widget, &ui::ListBoxView::ReturnPressed, this, [this](int row) {
        if (row < 0)
            return;
        const bool chosen = logic_.List1.ListIndex == row;
        if (!chosen) {
            logic_.List1.ListIndex = row;
            logic_.List1_Click();
        }
        if (chosen || logic_.optClick[1].Value)
            PressOrder();
        Refresh();
    });
    connect(list1_.widget, &ui::ListBoxView::RowChosen, this, [this](int row) {
        logic_.List1.ListIndex = row;
        logic_.List1_Click();
        Refresh();
    });
    connect(list1_.widget, &ui::ListBoxView::RowDoubleClicked, this, [this] {
        logic_.List1_DblClick();
        Refresh();
    });
    // Every edit goes to the logic. Refresh writes the filter back only under a signal blocker, so
    // that write never comes back here.
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        logic_.Filter.Text = text;
        logic_.Filter_Change();
        Refresh();
    });
    connect(cmdOrder_, &QPushButton::clicked, this, [this] {
        logic_.cmdOrder_Click();
        Refresh();
    });
    connect(cmdAddToQuote_, &QPushButton::clicked, this, [this] {
        // CanAddToQuote is checked again at the click, not just through the button's enabled
        // state.
        if (Hooks().addPart && CanAddToQuote())
            Hooks().addPart(logic_.LastOrderedPart);
    });
    connect(cmdQuote_, &QPushButton::clicked, this, [] {
        if (Hooks().show)
            Hooks().show();
    });
    // Runs only for the user's edits, because SyncResults blocks the pane's signals. Setting
    // `shownResults_` to the same text keeps SyncResults from rewriting what the user typed.
    connect(wizardResults_, &QPlainTextEdit::textChanged, this, [this] {
        // The user's own edits of the pane belong to its text too.
        QString text = wizardResults_->toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        logic_.WizardResults.Text = text;
        shownResults_ = text;
    });
    connect(cmdClear_, &QPushButton::clicked, this, &QsgView::ClearResults);
    connect(undoClear_, &QAction::triggered, this, &QsgView::UndoClear);
    connect(cmdSaveAs_, &QPushButton::clicked, this, &QsgView::SaveResultsAs);
    connect(cmdPreview_, &QPushButton::clicked, this, &QsgView::PreviewResults);
    connect(cmdPrint_, &QPushButton::clicked, this, &QsgView::PrintResults);
    connect(timer1_, &QTimer::timeout, this, [this] {
        logic_.Timer1_Timer();
        Refresh();
    });
}

// While a list is filling, the logic's status shows unchanged. Once it is done, a "Select
// Products" status becomes a count, for example 3 rows gives "3 products: click one or press Enter
// to price it".
QString QsgView::ShownStatus() const {
    const QString& status = logic_.ReportStatus.Caption;
    if (logic_.ListBusy)
        return status;
    // Once the products are listed, the line says what to do with them rather than "Select
    // Products" as if they were still coming.
    const ui::ListBox& products = logic_.lstQSG[3];
    if (status == QLatin1String("Select Products . . . ") && products.Visible) {
        const int count = products.ListCount();
        return count == 0   ? tr("No products for this choice")
               : count == 1 ? tr("1 product: click it or press Enter to price it")
                            : tr("%1 products: click one or press Enter to price it").arg(count);
    }
    // One character is too short a search: say so instead of leaving an empty list unexplained.
    if (status.isEmpty() && logic_.picQSG[1].Visible && logic_.Filter.Text.size() == 1)
        return tr("Type at least two characters to search");
    return status;
}

// All four conditions must hold. Choosing another row after pricing changes ChosenPart away from
// `LastOrderedPart`, so the button turns off until that part is priced.
bool QsgView::CanAddToQuote() const {
    return logic_.LastOrder == OrderResult::Priced && logic_.cmdOrder.Enabled &&
           !logic_.LastOrderedPart.isEmpty() && ChosenPart(logic_) == logic_.LastOrderedPart;
}

// The keyboard paths call this directly, so the logic's enabled state is checked here rather than
// the button's.
void QsgView::PressOrder() {
    if (!logic_.cmdOrder.Enabled)
        return;
    logic_.cmdOrder_Click();
    Refresh();
}

// Nothing is done while the list the user worked in is still visible or the guide panel is hidden;
// otherwise focus goes to the first visible step list (0 to 2).
void QsgView::KeepFocusInGuide(int index) {
    // One-click forward hides the list the user worked in; the keyboard follows to the list
    // that took its place instead of falling through to the output pane.
    QWidget* from = lstQSG_[static_cast<size_t>(index)].widget;
    if (from->isVisible() || !picQSG_[0]->isVisible())
        return;
    for (int i = 0; i < 3; ++i) {
        QWidget* list = lstQSG_[static_cast<size_t>(i)].widget;
        if (list->isVisible()) {
            list->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// `refreshing_` makes a Refresh reached from inside this one return at once instead of recursing
// part-way through the copy.
void QsgView::Refresh() {
    if (refreshing_)
        return;
    refreshing_ = true;
    setWindowTitle(logic_.Caption);

    for (int c = 0; c < 2; ++c) {
        const auto i = static_cast<size_t>(c);
        labCont_[i]->setText(logic_.labCont[c].Caption);
        for (int j = 0; j < 2; ++j) {
            const auto k = static_cast<size_t>(j);
            const ui::OptionButton& state = (c == 0 ? logic_.optSearchType : logic_.optClick)[j];
            QRadioButton* option = (c == 0 ? optSearchType_ : optClick_)[k];
            option->setText(state.Caption);
            // Set only when it differs; the blocker stops the change from emitting signals that
            // would run the logic's handlers again.
            if (option->isChecked() != state.Value) {
                const QSignalBlocker block(option);
                option->setChecked(state.Value);
            }
        }
        picQSG_[i]->setVisible(logic_.picQSG[c].Visible);
        picQSG_[i]->setEnabled(logic_.picQSG[c].Enabled);
        label3_[i]->setText(logic_.Label3[c].Caption);
    }
    for (int s = 0; s < 3; ++s) {
        const auto i = static_cast<size_t>(s);
        labQSGtitle_[i]->setText(logic_.labQSGtitle[s].Caption);
        optSelect_[i]->setText(logic_.optSelect[s].Caption);
        optSelect_[i]->setEnabled(logic_.optSelect[s].Enabled);
        if (optSelect_[i]->isChecked() != logic_.optSelect[s].Value) {
            const QSignalBlocker block(optSelect_[i]);
            optSelect_[i]->setChecked(logic_.optSelect[s].Value);
        }
    }
    label1_->setText(logic_.Label1.Caption);
    for (int t = 0; t < 8; ++t) {
        QCheckBox* box = chkProdTypes_[static_cast<size_t>(t)];
        box->setText(logic_.chkProdTypes[t].Caption);
        // The logic's values map as 1 ticked, 2 partly ticked and anything else unticked.
        const Qt::CheckState state = logic_.chkProdTypes[t].Value == 1   ? Qt::Checked
                                     : logic_.chkProdTypes[t].Value == 2 ? Qt::PartiallyChecked
                                                                         : Qt::Unchecked;
        if (box->checkState() != state) {
            const QSignalBlocker block(box);
            box->setCheckState(state);
        }
    }
    // While a list fills, its new rows reach the widget in batches, not one call per record;
    // a list the logic cleared, and the first screenful of rows, show at once.
    if (!logic_.ListBusy || !listClock_.isValid() || listClock_.elapsed() >= kListBatchMs) {
        for (ListView& view : lstQSG_)
            SyncList(view);
        SyncList(list1_);
        listClock_.start();
    } else {
        for (ListView& view : lstQSG_) {
            if (ListWaits(view))
                SyncList(view);
        }
        if (ListWaits(list1_))
            SyncList(list1_);
    }
    fldLab_->setText(logic_.FldLab.Caption);
    // Compared first so that an unchanged text does not reset the user's cursor and selection.
    if (filter_->text() != logic_.Filter.Text) {
        const QSignalBlocker block(filter_);
        filter_->setText(logic_.Filter.Text);
    }
    label2_->setText(logic_.Label2.Caption);
    SyncResults();
    cmdOrder_->setText(logic_.cmdOrder.Caption);
    cmdOrder_->setEnabled(logic_.cmdOrder.Enabled);
    cmdAddToQuote_->setVisible(Hooks().addPart != nullptr);
    // Only the part priced last, and only while it is the one chosen, goes on the quote; the
    // button names it.
    const bool canAdd = CanAddToQuote();
    cmdAddToQuote_->setEnabled(canAdd);
    // Each "&" in the part is doubled, so "A&B" shows as written instead of making "B" a mnemonic.
    const QString addText =
        canAdd ? tr("Add %1 to &quote")
                     .arg(QString(logic_.LastOrderedPart).replace(u'&', QStringLiteral("&&")))
               : tr("Add to &quote");
    if (cmdAddToQuote_->text() != addText)
        cmdAddToQuote_->setText(addText);
    cmdQuote_->setVisible(Hooks().show != nullptr);
    showQuote_->setVisible(Hooks().show != nullptr);
    const QString status = ShownStatus();
    if (reportStatus_->text() != status) {
        reportStatus_->setText(status);
        // The status line shows progress at once, even while a query holds the event loop.
        reportStatus_->repaint();
    }
    SyncHelper();

    // The interval is read only when the timer starts, so a new interval set while it runs waits
    // for the next start.
    if (logic_.Timer1.Enabled && !timer1_->isActive()) {
        timer1_->start(logic_.Timer1.Interval);
    } else if (!logic_.Timer1.Enabled && timer1_->isActive()) {
        timer1_->stop();
    }
    // The request names a widget by object name and is cleared whether or not one is found, so it
    // is acted on at most once.
    if (!logic_.FocusRequest.isEmpty()) {
        if (auto* target = findChild<QWidget*>(logic_.FocusRequest))
            target->setFocus();
        logic_.FocusRequest.clear();
    }
    refreshing_ = false;
}

// Hands the widget the logic's current generation for this list.
void QsgView::SyncList(ListView& view) {
    view.widget->Show(logic_.ListGeneration(*view.control));
}

// True when the logic has a new generation (cleared or refilled) or when the first screenful is
// not yet complete and more rows exist.
bool QsgView::ListWaits(const ListView& view) const {
    const ui::ListBoxModel& shown = *view.widget->Model();
    return shown.Generation() != logic_.ListGeneration(*view.control) ||
           (shown.rowCount() < kFirstRows && view.control->ListCount() > shown.rowCount());
}

// Clearing an already empty pane does nothing, so an earlier cleared text stays available for
// Undo. SyncResults keeps `clearedResults_` only while the text stays empty.
void QsgView::ClearResults() {
    if (logic_.WizardResults.Text.isEmpty())
        return;
    clearedResults_ = logic_.WizardResults.Text;
    logic_.WizardResults.Text.clear();
    logic_.WizardResults.SelStart = 0;
    logic_.WizardResults.SelLength = 0;
    Refresh();
}

// Only restores into a still-empty pane, with the caret at the end of the returned text, and then
// forgets it so a second Undo does nothing.
void QsgView::UndoClear() {
    if (clearedResults_.isEmpty() || !logic_.WizardResults.Text.isEmpty())
        return;
    logic_.WizardResults.Text = clearedResults_;
    logic_.WizardResults.SelStart = static_cast<int>(clearedResults_.size());
    logic_.WizardResults.SelLength = 0;
    clearedResults_.clear();
    Refresh();
}

// Converts the logic's CRLF text to the platform's line ends and writes UTF-8; `WriteAtomically`
// returns error text, empty on success.
bool QsgView::SaveResults(const QString& path, QString& error) const {
    error = files::WriteAtomically(path, ui::PlatformLineEnds(logic_.WizardResults.Text).toUtf8());
    return error.isEmpty();
}

// The last folder used, or the home folder at first, is offered. Cancelling gives an empty path
// and stops here. The folder is remembered before the write, even when the write then fails.
void QsgView::SaveResultsAs() {
    QSettings settings = Settings();
    const QString folder =
        settings.value(QStringLiteral("finder/saveFolder"), QDir::homePath()).toString();
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save Output As"), QDir(folder).filePath(QStringLiteral("output.txt")),
        tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    settings.setValue(QStringLiteral("finder/saveFolder"), QFileInfo(path).absolutePath());
    QString error;
    if (!SaveResults(path, error)) {
        ui::Toolkit().MsgBox(tr("The output could not be saved to %1: %2")
                                 .arg(QDir::toNativeSeparators(path), error),
                             ui::vbExclamation, QString());
    }
}

// The pane's own font is used so printed columns line up as they do on screen.
void QsgView::PrintOn(QPrinter* printer) const {
    QTextDocument document;
    document.setDefaultFont(wizardResults_->font());
    document.setPlainText(ToPane(logic_.WizardResults.Text));
    document.print(printer);
}

// The preview may ask for painting more than once; each request builds the document afresh from
// the current text.
void QsgView::PreviewResults() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(tr("Print Preview - Output Window"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { PrintOn(target); });
    preview.exec();
}

void QsgView::PrintResults() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print Output Window"));
    if (dialog.exec() == QDialog::Accepted)
        PrintOn(&printer);
}

// When the new text extends what is shown, only the rest is appended. For example, shown "A\r\n"
// and text "A\r\nB\r\n" adds just "B\n", leaving earlier text and edits in place. Any other
// change, or an empty pane, replaces the whole text.
void QsgView::SyncResults() {
    const QString& text = logic_.WizardResults.Text;
    for (QPushButton* button : {cmdClear_, cmdSaveAs_, cmdPreview_, cmdPrint_})
        button->setEnabled(!text.isEmpty());
    for (QAction* action : {saveOutput_, previewOutput_, printOutput_, copyOutput_, clearOutput_})
        action->setEnabled(!text.isEmpty());
    // New output (or the user's typing) ends what Clear can give back.
    if (!text.isEmpty())
        clearedResults_.clear();
    undoClear_->setEnabled(!clearedResults_.isEmpty() && text.isEmpty());
    if (text == shownResults_)
        return;
    const QSignalBlocker block(wizardResults_);
    if (text.startsWith(shownResults_) && !shownResults_.isEmpty()) {
        QTextCursor cursor = wizardResults_->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(ToPane(text.mid(shownResults_.size())));
        wizardResults_->setTextCursor(cursor);
    } else {
        wizardResults_->setPlainText(ToPane(text));
        wizardResults_->moveCursor(QTextCursor::End);
    }
    wizardResults_->ensureCursorVisible();
    shownResults_ = text;
}

// The palette is rebuilt only when the colour changes or the background fill is off, and repainted
// at once so the change shows even while the event loop is busy.
void QsgView::SyncHelper() {
    helper_->setText(logic_.Helper.Caption);
    // The flash marks new help; an emptied label has nothing to draw the eye to.
    const uint32_t colour = logic_.Helper.Caption.isEmpty() ? 0xFFFFFF : logic_.Helper.BackColor;
    if (colour != shownHelperColour_ || !helper_->autoFillBackground()) {
        // The help box's colours come from the window's palette (light or dark).
        const ui::BoxColours box = ui::HelpBoxColours(colour, palette());
        QPalette boxPalette = helper_->palette();
        ui::PaintBox(boxPalette, box.background, box.text);
        helper_->setPalette(boxPalette);
        shownHelperColour_ = colour;
        helper_->repaint();
    }
}

// A palette change (light or dark) clears the remembered colour so SyncHelper recomputes the help
// box from the new palette. Activation runs the logic's Form_Activate and then defers the issue
// check until the activation is finished.
bool QsgView::event(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        shownHelperColour_ = kNoColour;
        SyncHelper();
    }
    if (event->type() == QEvent::WindowActivate) {
        logic_.Form_Activate();
        Refresh();
        // After the activation is handled: the offer's box activates windows itself.
        QTimer::singleShot(0, this, [this] { CheckForNewIssue(); });
    }
    return QWidget::event(event);
}

// `activationQueued_` limits this to the first show. The deferred call fills the guide after the
// window is on screen, then applies a remembered text search once, only when text search is not
// already chosen.
void QsgView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first activation fills the guide; it runs once the window is on screen, and also where
    // no window manager activates windows.
    if (!activationQueued_) {
        activationQueued_ = true;
        ui::FitOnScreen(this);
        QTimer::singleShot(0, this, [this] {
            logic_.Form_Activate();
            Refresh();
            if (restoreTextSearch_ && !logic_.optSearchType[1].Value) {
                restoreTextSearch_ = false;
                logic_.optSearchType_Click(1);
                Refresh();
                logic_.PrepareTextSearch();
            }
        });
    }
}

// A true result from Form_QueryUnload, or a mayClose hook that returns false, keeps the window
// open; settings are saved only when the close goes ahead.
void QsgView::closeEvent(QCloseEvent* event) {
    if (logic_.Form_QueryUnload() || (Hooks().mayClose && !Hooks().mayClose())) {
        event->ignore();
        return;
    }
    SaveSettings();
    event->accept();
}

// A focus gain shows the help for the focused widget. A mouse move shows it only the first time
// that timestamp and screen position are seen, so a copy forwarded to a parent panel cannot
// replace the inner control's help. Events are always passed on.
bool QsgView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const auto found = hoverTags_.find(watched);
        if (found != hoverTags_.end())
            logic_.MouseMove(found->second->Tag);
    } else if (event->type() == QEvent::MouseMove) {
        // A move the control ignores travels on to its parent panel as a copy with the same
        // time and screen position; the innermost control's help wins.
        const auto* move = static_cast<QMouseEvent*>(event);
        const HoverMark mark{move->timestamp(), move->globalPosition().toPoint()};
        if (!(mark == lastHover_)) {
            const auto found = hoverTags_.find(watched);
            if (found != hoverTags_.end()) {
                lastHover_ = mark;
                logic_.MouseMove(found->second->Tag);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace finder

// Returns a new view with no parent; the caller owns it.
QWidget* CreateQsgWindow() {
    return new finder::QsgView();
}
