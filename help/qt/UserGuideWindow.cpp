/*
 * Builds the user guide window: a text browser over pages kept in the program's resources, with
 * Back and Contents buttons and matching keys. The constructor restores the geometry saved in
 * QSettings. showEvent fits the window on screen the first time it appears. ShowInFront brings the
 * window up, optionally at a section's anchor. The geometry is saved when the window closes, or
 * when it is destroyed while still visible.
 */
#include "help/qt/UserGuideWindow.h"

#include "ui/qt/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace help {

namespace {

// Each call opens the same organisation and application names, so every read and write shares one
// store.
QSettings Settings() {
    return QSettings(QStringLiteral("ZELT"), QStringLiteral("Price List"));
}

const char* const kGeometryKey = "guide/geometry";

}  // namespace

UserGuideWindow::UserGuideWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("UserGuide"));
    setWindowTitle(tr("ZELT Price List User Guide"));
    // The guide stays open beside the price list but never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* root = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    root->addLayout(buttons);
    auto* back = new QPushButton(tr("&Back"), this);
    back->setObjectName(QStringLiteral("GuideBack"));
    back->setToolTip(tr("Back to the place read before (Alt+Left)"));
    // Back starts disabled and follows backwardAvailable, so it is only enabled once there is
    // history to go back to.
    back->setEnabled(false);
    back->setAutoDefault(false);
    auto* contents = new QPushButton(tr("&Contents"), this);
    contents->setObjectName(QStringLiteral("GuideContents"));
    contents->setToolTip(tr("The guide's list of sections (Alt+Home)"));
    contents->setAutoDefault(false);
    buttons->addWidget(back);
    buttons->addWidget(contents);
    buttons->addStretch();

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("GuideText"));
    browser_->setAccessibleName(tr("User guide"));
    // Links move within the guide; it opens nothing outside the program.
    browser_->setOpenExternalLinks(false);
    // Links open inside the browser itself, which builds the history that Back and the back key
    // walk.
    browser_->setOpenLinks(true);
    browser_->setSource(HomePage());
    root->addWidget(browser_, 1);

    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    // Contents reloads the home page and scrolls to its "contents" anchor.
    connect(contents, &QPushButton::clicked, browser_, [this] {
        browser_->setSource(HomePage());
        browser_->scrollToAnchor(QStringLiteral("contents"));
    });
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    // QKeySequence::Back is the platform's back key, which is Alt+Left on many systems.
    auto* backKey = new QShortcut(QKeySequence::Back, this);
    connect(backKey, &QShortcut::activated, browser_, &QTextBrowser::backward);
    auto* homeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Home), this);
    // Alt+Home clicks the button, so the key and the mouse take the same path.
    connect(homeKey, &QShortcut::activated, contents, &QPushButton::click);
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc goes through close(), so closeEvent saves the geometry.
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    // 760 by 820 is the size when nothing has been saved; a saved geometry replaces it.
    resize(760, 820);
    const QByteArray geometry = Settings().value(QLatin1String(kGeometryKey)).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

UserGuideWindow::~UserGuideWindow() {
    // A window the user has closed has already saved its geometry in closeEvent; saving only while
    // visible keeps a hidden window's geometry from being written again here.
    if (isVisible())
        SaveSize();
}

QUrl UserGuideWindow::HomePage() {
    return QUrl(QStringLiteral("qrc:/guide/index.html"));
}

void UserGuideWindow::ShowInFront(const QString& section) {
    show();
    // show() alone leaves a minimized window minimized.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // The browser gets the focus, so keys scroll the text straight away.
    browser_->setFocus(Qt::OtherFocusReason);
    if (!section.isEmpty())
        browser_->setSource(HomePage().resolved(QUrl(QLatin1Char('#') + section)));
}

void UserGuideWindow::SaveSize() const {
    Settings().setValue(QLatin1String(kGeometryKey), saveGeometry());
}

void UserGuideWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // placed_ limits FitOnScreen to the first show, so later shows keep wherever the user moved
    // the window.
    if (!placed_) {
        placed_ = true;
        ui::FitOnScreen(this);
    }
}

void UserGuideWindow::closeEvent(QCloseEvent* event) {
    SaveSize();
    event->accept();
}

}  // namespace help
