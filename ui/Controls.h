#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// Plain state of the controls a window's logic owns. The Qt views show this state after each
// operation and feed clicks and typing back as calls; the logic never sees a widget.
namespace ui {

struct Control {
    bool Visible = true;
    bool Enabled = true;
    bool TabStop = true;
    QString Tag;
};

struct Label : Control {
    QString Caption;
    uint32_t BackColor = 0xFFFFFF;  // 0xBBGGRR as the old platform wrote colours
};

struct CommandButton : Control {
    QString Caption;
};

struct OptionButton : Control {
    QString Caption;
    bool Value = false;
};

struct CheckBox : Control {
    QString Caption;
    int Value = 0;  // 0 unticked, 1 ticked, 2 greyed
};

struct Frame : Control {
    QString Caption;
    int Top = 0, Height = 0;  // twips
};

struct TextBox : Control {
    QString Text;
    int MaxLength = 0;  // 0 = no limit
    int SelStart = 0, SelLength = 0;
};

// Rows a list shows without holding a copy of each: a long list (the text search's, up to a
// million rows) makes a row's text when the row is shown. Count may grow while the rows arrive.
class ListRows {
public:
    virtual ~ListRows() = default;
    virtual int Count() const = 0;
    virtual QString Row(int index) const = 0;
    // The whole text of the row's field that Row cuts to a width, when cut (else empty).
    virtual QString Whole(int index) const = 0;
};

struct ListBox : Control {
    QStringList Items;                     // the rows added one by one
    std::shared_ptr<const ListRows> Rows;  // or, when set, the rows (Items is then empty)
    int ListIndex = -1;                    // selected row, -1 none
    int TabStopChars = 0;  // single tab stop in average character widths, 0 = default
    // For rows that hold a field cut to a fixed width: the field's whole text, at the row's
    // index (rows past its end, or an empty entry, were not cut). Shown on screen only.
    QStringList LongText;
    // For rows made of a heading, one separating character and a value: the heading's length, at
    // the row's index (rows past its end, or 0, are one text). Shown on screen as two columns.
    std::vector<int> HeadingLength;
    void AddItem(const QString& item) { Items.append(item); }
    void AddHeaded(const QString& heading, QChar separator, const QString& value) {
        HeadingLength.resize(static_cast<size_t>(Items.size()));
        HeadingLength.push_back(static_cast<int>(heading.size()));
        Items.append(heading + separator + value);
    }
    // The length of a row's heading; 0 for a row that is one text.
    int Heading(int index) const {
        return index >= 0 && static_cast<size_t>(index) < HeadingLength.size()
                   ? HeadingLength[static_cast<size_t>(index)]
                   : 0;
    }
    // Adds a row whose field was cut from whole (nothing is kept when the row holds it all).
    void AddItem(const QString& item, const QString& whole, bool cut) {
        if (cut) {
            LongText.resize(Items.size());
            LongText.append(whole);
        }
        Items.append(item);
    }
    void Clear() {
        Items.clear();
        LongText.clear();
        HeadingLength.clear();
        Rows.reset();
        ListIndex = -1;
    }
    int ListCount() const { return Rows ? Rows->Count() : static_cast<int>(Items.size()); }
    // The text of a row; empty past the rows.
    QString List(int index) const {
        if (index < 0 || index >= ListCount())
            return QString();
        return Rows ? Rows->Row(index) : Items[index];
    }
    // The whole text of a row's cut field (see LongText); empty when the row was not cut.
    QString Whole(int index) const {
        if (Rows)
            return index >= 0 && index < ListCount() ? Rows->Whole(index) : QString();
        return index >= 0 && index < LongText.size() ? LongText[index] : QString();
    }
    QString Text() const { return List(ListIndex); }
    // Every row's text (for tests and the command line; a window shows rows one by one).
    QStringList AllItems() const {
        if (!Rows)
            return Items;
        QStringList rows;
        rows.reserve(ListCount());
        for (int i = 0; i < ListCount(); ++i)
            rows << Rows->Row(i);
        return rows;
    }
};

// Mouse pointer values of the old platform.
constexpr int vbDefault = 0;
constexpr int vbHourglass = 11;

// Message box button codes and results.
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbRetryCancel = 5;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbOK = 1, vbCancel = 2, vbRetry = 4, vbYes = 6, vbNo = 7;

}  // namespace ui
