#include "ui/qt/QtServices.h"

#include "ui/Controls.h"
#include "ui/Form.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>

namespace ui {

namespace {

std::map<QString, QtServices::ViewFactory>& Registry() {
    static std::map<QString, QtServices::ViewFactory> registry;
    return registry;
}

QMessageBox::Icon IconOf(int buttons) {
    switch (buttons & 0x70) {
        case vbCritical:
            return QMessageBox::Critical;
        case vbQuestion:
            return QMessageBox::Question;
        case vbExclamation:
            return QMessageBox::Warning;
        case 64:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton escape;
};

ButtonSet ButtonsOf(int buttons) {
    switch (buttons & 7) {
        case vbOKCancel:
            return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel};
        case 2:
            return {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
                    QMessageBox::NoButton};
        case 3:
            return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel};
        case vbYesNo:
            return {QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton};
        case vbRetryCancel:
            return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel};
        default:
            return {QMessageBox::Ok, QMessageBox::Ok};
    }
}

int OldCode(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return vbOK;
        case QMessageBox::Cancel:
            return vbCancel;
        case QMessageBox::Abort:
            return 3;
        case QMessageBox::Retry:
            return vbRetry;
        case QMessageBox::Ignore:
            return 5;
        case QMessageBox::Yes:
            return vbYes;
        case QMessageBox::No:
            return vbNo;
        default:
            return vbCancel;
    }
}

}  // namespace

QtServices::~QtServices() {
    while (overrideCursors_ > 0) {
        QGuiApplication::restoreOverrideCursor();
        --overrideCursors_;
    }
}

int QtServices::MsgBox(const QString& prompt, int buttons, const QString& title, Purpose purpose) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? QString::fromLatin1(kAppTitle) : title);
    box.setIcon(IconOf(buttons));
    // Catalogue text is shown as it stands, never read as markup.
    box.setTextFormat(Qt::PlainText);
    QString text = prompt;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    box.setText(text);
    const ButtonSet set = ButtonsOf(buttons);
    box.setStandardButtons(set.buttons);
    if (set.escape != QMessageBox::NoButton)
        box.setEscapeButton(set.escape);
    // 256 and 512 make the second or third button the default, as the old codes did.
    const int defaultIndex = (buttons & 0x300) >> 8;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    int index = 0;
    for (auto candidate : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Abort,
                           QMessageBox::Retry, QMessageBox::Ignore, QMessageBox::Cancel}) {
        if (!(set.buttons & candidate))
            continue;
        if (index == defaultIndex)
            defaultButton = candidate;
        ++index;
    }
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // Unsaved work is saved, discarded or kept open by buttons that say so.
    const bool saveDiscard = purpose == Purpose::UnsavedChanges && (buttons & 7) == vbYesNoCancel;
    if (saveDiscard) {
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    // Wide enough for its title: a short text must not cut the title off in the title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) +
                               box.fontMetrics().averageCharWidth() * 16;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // The hourglass is not the pointer to answer a question with.
    const bool waiting = overrideCursors_ > 0;
    if (waiting)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (waiting)
        QGuiApplication::restoreOverrideCursor();
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return set.escape != QMessageBox::NoButton ? OldCode(set.escape) : vbCancel;
    const QMessageBox::StandardButton pressed = box.standardButton(clicked);
    if (saveDiscard && pressed == QMessageBox::Save)
        return vbYes;
    if (saveDiscard && pressed == QMessageBox::Discard)
        return vbNo;
    return OldCode(pressed);
}

void QtServices::Beep() {
    QApplication::beep();
}

QString PlatformLineEnds(QString text) {
    // The texts keep CR LF inside the program; what leaves it ends its lines as the platform
    // does (some Linux programs show a CR as a stray character).
#ifndef Q_OS_WIN
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return text;
}

void QtServices::ClipboardSetText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(PlatformLineEnds(text));
}

void QtServices::SetMousePointer(int pointer) {
    mousePointer_ = pointer;
    if (pointer == vbHourglass) {
        if (overrideCursors_ == 0) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            ++overrideCursors_;
        }
    } else {
        while (overrideCursors_ > 0) {
            QGuiApplication::restoreOverrideCursor();
            --overrideCursors_;
        }
    }
}

void QtServices::DoEvents() {
    QCoreApplication::processEvents();
}

void QtServices::RegisterView(const QString& formName, ViewFactory factory) {
    Registry()[formName] = std::move(factory);
}

bool QtServices::HasView(const QString& formName) {
    return Registry().count(formName) > 0;
}

void QtServices::ShowModal(Form& form) {
    const auto found = Registry().find(form.FormName());
    std::unique_ptr<QDialog> view;
    if (found == Registry().end()) {
        // A form without a view cannot be answered; it ends as closed from its title bar.
        std::fprintf(stderr, "zelt: no window for the form %s\n", qPrintable(form.FormName()));
    } else {
        view.reset(found->second(form));
    }
    if (!view) {
        form.Show();
        form.Activate();
        form.CloseFromTitleBar();
        if (form.Visible())
            form.Hide();
        return;
    }
    // The view refreshes itself on every change; hiding the form also ends the modal wait.
    QPointer<QDialog> dialog = view.get();
    const Form::Subscription ending = form.OnChange([&form, dialog] {
        if (!form.Visible() && dialog && dialog->isVisible())
            dialog->done(QDialog::Accepted);
    });
    view->setModal(true);
    form.Show();
    // The form activates once its window is on screen.
    QTimer::singleShot(0, view.get(), [&form] { form.Activate(); });
    while (form.Visible()) {
        view->exec();
        // The dialog ended without the form hiding itself (closed by the window system):
        // the form decides, as when closed from its title bar.
        if (form.Visible())
            form.CloseFromTitleBar();
    }
    view.reset();
}

}  // namespace ui
