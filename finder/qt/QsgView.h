#pragma once

#include "finder/qsg.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QSettings>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTimer;
class QVBoxLayout;

namespace help {
class UserGuideWindow;
}

namespace ui {
class ListBoxView;
}

namespace finder {

// The quote hooks: while set, the finder offers "Add to quote" after the order button priced a
// part (addPart gets its part number) and "Quote" to show the quote window.
struct QuoteHooks {
    std::function<void(const QString& part)> addPart;
    std::function<void()> show;
    // After a new catalogue issue was opened: the quote is checked against it.
    std::function<void()> catalogueReopened;
    // Once the user confirmed closing: the quote's unsaved changes are saved or let go; false
    // keeps the window open.
    std::function<bool()> mayClose;
};
void SetQuoteHooks(QuoteHooks hooks);

// The finder window on screen: shows the state of its qsg logic after every handler and
// whenever the logic reports a change, and feeds clicks, typing, mouse moves, the timer and the
// close request back to the logic's handlers. Widgets carry the control names ("lstQSG_0",
// "optSelect_1", "cmdOrder", "Filter", "List1", "WizardResults").
class QsgView final : public QWidget {
    Q_OBJECT
public:
    explicit QsgView(QWidget* parent = nullptr);
    ~QsgView() override;
    QsgView(const QsgView&) = delete;
    QsgView& operator=(const QsgView&) = delete;

    qsg& Logic() { return logic_; }
    // Shows the logic's state in the widgets.
    void Refresh();

    // The output pane's actions. Its text is saved as it is now, with the platform's line ends;
    // false with the reason when the file could not be written.
    bool SaveResults(const QString& path, QString& error) const;
    // Clear keeps the text it emptied: UndoClear (Ctrl+Z) brings it back while the pane is
    // still empty.
    void ClearResults();
    void UndoClear();
    void SaveResultsAs();
    void PreviewResults();
    void PrintResults();

    // The user guide (F1): one window, opened on the first call and brought to the front after;
    // at a section of the guide when one is named.
    void ShowUserGuide(const QString& section = QString());
    help::UserGuideWindow* UserGuide() const { return guide_.get(); }

    // Where the window's choices are remembered (per user).
    static QSettings Settings();

    // Between operations (on activation, and every few seconds while the window is in front
    // with no dialog open): when a new catalogue issue is in place, says so and offers to open
    // it; the lists and an open quote then follow the new issue.
    void CheckForNewIssue();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ListView {
        ui::ListBox* control = nullptr;
        ui::ListBoxView* widget = nullptr;
    };
    // Whether a filling list's widget should show its rows before the next batch: the logic
    // cleared it, or it shows less than a screenful and the logic has more rows.
    bool ListWaits(const ListView& view) const;

    void BuildWidgets();
    void BuildMenus(QVBoxLayout* root);
    QString AboutText() const;
    static QString ShortcutsText();
    void Connect();
    // Starts what the product list reads once guide list `list` had a row chosen.
    void PrepareProductList(int list);
    QTimer* issueCheck_ = nullptr;
    void Track(QWidget* widget, const ui::Control& control);
    void SyncList(ListView& view);
    void SyncResults();
    void SyncHelper();
    void PrintOn(QPrinter* printer) const;
    void RestoreSettings();
    void SaveSettings() const;
    // Presses the order button when it is enabled (Enter on a product).
    void PressOrder();
    // The part priced last is the one chosen now: "Add <part> to quote" is offered.
    bool CanAddToQuote() const;
    // The status line: the logic's, with a plain word where it would leave the user guessing.
    QString ShownStatus() const;
    void KeepFocusInGuide(int index);

    qsg logic_;

    ui::Form::Subscription changes_;  // the window refreshes on each change of the logic

    std::array<QRadioButton*, 2> optSearchType_{};
    std::array<QRadioButton*, 2> optClick_{};
    std::array<QLabel*, 2> labCont_{};
    std::array<QFrame*, 2> picCont_{};
    std::array<QFrame*, 2> picQSG_{};
    std::array<QRadioButton*, 3> optSelect_{};
    std::array<QLabel*, 3> labQSGtitle_{};
    std::array<QCheckBox*, 8> chkProdTypes_{};
    std::array<ListView, 4> lstQSG_{};
    std::array<QLabel*, 2> label3_{};
    QLabel* label1_ = nullptr;
    QLabel* fldLab_ = nullptr;
    QLineEdit* filter_ = nullptr;
    ListView list1_;
    QFrame* picture1_ = nullptr;
    QLabel* label2_ = nullptr;
    QPlainTextEdit* wizardResults_ = nullptr;
    std::array<ui::Control, 7> paneHelp_;  // help tags of the pane's buttons and the filter
    QString clearedResults_;               // the text Clear emptied, for Ctrl+Z
    QAction* undoClear_ = nullptr;
    QAction* showQuote_ = nullptr;
    QAction* saveOutput_ = nullptr;
    QAction* previewOutput_ = nullptr;
    QAction* printOutput_ = nullptr;
    QAction* copyOutput_ = nullptr;
    QAction* clearOutput_ = nullptr;
    QString shownResults_;  // the pane's text as the logic holds it (CR LF line breaks)
    QPushButton* cmdOrder_ = nullptr;
    QPushButton* cmdClear_ = nullptr;
    QPushButton* cmdSaveAs_ = nullptr;
    QPushButton* cmdPreview_ = nullptr;
    QPushButton* cmdPrint_ = nullptr;
    QPushButton* cmdAddToQuote_ = nullptr;
    QPushButton* cmdQuote_ = nullptr;
    QLabel* reportStatus_ = nullptr;
    QLabel* helper_ = nullptr;
    static constexpr uint32_t kNoColour = 0xFF000000;  // none shown yet
    uint32_t shownHelperColour_ = kNoColour;
    QWidget* image1_ = nullptr;
    QTimer* timer1_ = nullptr;

    std::map<QObject*, const ui::Control*> hoverTags_;
    struct HoverMark {
        quint64 timestamp = 0;
        QPoint position{-1, -1};
        bool operator==(const HoverMark&) const = default;
    };
    HoverMark lastHover_;
    bool activationQueued_ = false;
    bool restoreTextSearch_ = false;  // the user left the window in text search
    bool refreshing_ = false;
    QElapsedTimer listClock_;  // since the lists were last brought up to date
    std::unique_ptr<help::UserGuideWindow> guide_;
};

}  // namespace finder
