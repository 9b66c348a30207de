#pragma once

#include <QWidget>

class QTextBrowser;

namespace help {

// The user guide (Help > User Guide, F1): the program's own pages, built in, shown in a window
// of their own beside the price list. Esc closes it; it comes back at the size it was left.
class UserGuideWindow final : public QWidget {
    Q_OBJECT
public:
    explicit UserGuideWindow(QWidget* parent = nullptr);
    ~UserGuideWindow() override;
    UserGuideWindow(const UserGuideWindow&) = delete;
    UserGuideWindow& operator=(const UserGuideWindow&) = delete;

    // The guide's first page.
    static QUrl HomePage();
    QTextBrowser* Browser() const { return browser_; }

    // Shows the window in front: at a section (its anchor, "quotes"), or where it was left.
    void ShowInFront(const QString& section = QString());

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SaveSize() const;

    QTextBrowser* browser_ = nullptr;
    bool placed_ = false;
};

}  // namespace help
