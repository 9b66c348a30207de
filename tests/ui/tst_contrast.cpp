// Colours under a light and a dark palette: every text the windows colour themselves (the help
// box, the product types, the quote window's re-check banner and error message) reads at 4.5:1
// or more against its background.
#include "common/ScriptedToolkit.h"
#include "finder/qt/QsgView.h"
#include "quote/qt/QuoteWindow.h"
#include "ui/qt/Colours.h"
#include "ui/qt/ListBoxView.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Dark window and base behind light text, so each window's own colours are checked against dark
// backgrounds as well as against the style's standard palette; roles not set here keep their
// default-constructed values.
QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ToolTipText, QColor(0xEE, 0xEE, 0xEE));
    return dark;
}

// Uses the widget's own palette and roles, so it measures the colours the widget has actually been
// given and not the application palette.
double Contrast(const QWidget* widget) {
    const QPalette& palette = widget->palette();
    return ui::ContrastRatio(palette.color(widget->foregroundRole()),
                             palette.color(widget->backgroundRole()));
}

}  // namespace

class tst_contrast : public QObject {
    Q_OBJECT

private:
    // initTestCase points user-scope native settings at this folder, and it is removed when the
    // test object goes.
    QTemporaryDir dir;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }
    // Puts the standard palette back after each row, so the dark row does not carry over into the
    // next row or the next test.
    void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

    void ratio() {
        // The ratio runs from 1 for equal colours to 21 for black on white; grey 0x77 on white
        // comes out at 4.48, just under the 4.5 used as the bar throughout.
        QCOMPARE(ui::ContrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(ui::ContrastRatio(Qt::red, Qt::red), 1.0);
        QVERIFY(qAbs(ui::ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white) - 4.48) < 0.01);
        // A colour that reads already stays; one that does not moves away from the background.
        QCOMPARE(ui::Readable(Qt::black, Qt::white), QColor(Qt::black));
        // This colour does not reach 4.5 against the dark base, so Readable has to change it; the
        // result must pass and still have more blue than red.
        const QColor lifted = ui::Readable(QColor(0x1F, 0x4E, 0x8C), QColor(0x1E, 0x1E, 0x1E));
        QVERIFY(ui::ContrastRatio(lifted, QColor(0x1E, 0x1E, 0x1E)) >= 4.5);
        QVERIFY(lifted.blue() > lifted.red());
    }

    void windows_data() {
        QTest::addColumn<QPalette>("palette");
        // The style's standard palette is the light row; the dark row comes from DarkPalette.
        QTest::newRow("light") << QApplication::style()->standardPalette();
        QTest::newRow("dark") << DarkPalette();
    }
    void windows() {
        QFETCH(QPalette, palette);
        const ScriptedToolkit toolkit;
        // Set before any window is built, so each window is created under this palette.
        QApplication::setPalette(palette);

        // The help box, plain and flashing; the wizard's help box has the same colours.
        for (const uint32_t bgr : {0xFFFFFFu, 0x80FFFFu}) {
            // Both background values the help box takes are tried, each through the same palette.
            const ui::BoxColours box = ui::HelpBoxColours(bgr, palette);
            QVERIFY2(ui::ContrastRatio(box.text, box.background) >= 4.5,
                     qPrintable(box.background.name()));
        }
        finder::QsgView finder;
        finder.Logic().Helper.Caption = QStringLiteral("Help");
        for (const uint32_t bgr : {0xFFFFFFu, 0x80FFFFu}) {
            // Refresh pushes the logic's Helper state into the "Helper" label, so the ratio is
            // read after each change of background.
            finder.Logic().Helper.BackColor = bgr;
            finder.Refresh();
            const auto* helper = finder.findChild<QLabel*>(QStringLiteral("Helper"));
            QVERIFY2(Contrast(helper) >= 4.5, qPrintable(QString::number(Contrast(helper))));
        }
        // When the base is dark (lightness under 128), the help label's own window colour must be
        // dark too, not a light box kept from the light palette.
        if (palette.color(QPalette::Base).lightness() < 128) {
            const auto* helper = finder.findChild<QLabel*>(QStringLiteral("Helper"));
            QVERIFY(helper->palette().color(QPalette::Window).lightness() < 128);
        }

        // Product types in their colours, on the list's base.
        ui::ListBox& products = finder.Logic().lstQSG[3];
        // Each row carries a type code in its third tab-separated field, and column 2 shows that
        // field; the nine codes give nine rows.
        for (const char* type : {"1", "3", "4", "5", "20", "21", "22", "25", "2"})
            products.AddItem(QStringLiteral("P-%1\tPart\t%1\t").arg(QLatin1String(type)));
        finder.Refresh();
        auto* list = finder.findChild<ui::ListBoxView*>(QStringLiteral("lstQSG_3"));
        list->Show();
        QCOMPARE(list->model()->rowCount(), 9);
        const QColor base = list->palette().color(QPalette::Base);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            // A row with no colour of its own gives an invalid ForegroundRole and is drawn in the
            // list's Text colour, so that colour is the one checked.
            const QVariant colour = list->model()->index(row, 2).data(Qt::ForegroundRole);
            const QColor text =
                colour.isValid() ? colour.value<QColor>() : list->palette().color(QPalette::Text);
            QVERIFY2(ui::ContrastRatio(text, base) >= 4.5, qPrintable(text.name()));
        }

        // The quote window's re-check banner and an error under the table.
        quote::QuoteWindow window(dir.filePath(QStringLiteral("autosave.zeltquote")));
        // The banner frame's Window colour is the background behind both labels; each label's
        // WindowText is its text colour.
        const auto* banner = window.findChild<QFrame*>(QStringLiteral("Recheck"));
        for (const char* name : {"RecheckTitle", "RecheckText"}) {
            const auto* label = window.findChild<QLabel*>(QLatin1String(name));
            QVERIFY(label);
            const double ratio = ui::ContrastRatio(label->palette().color(QPalette::WindowText),
                                                   banner->palette().color(QPalette::Window));
            QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
        }
        // A refused quantity shows its message in the error colour.
        window.AddLine([] {
            quote::QuoteLine line;
            line.part = line.orderCode = QStringLiteral("ZI-420-24");
            line.description = QStringLiteral("Isolator");
            return line;
        }());
        auto* table = window.findChild<QTableWidget*>(QStringLiteral("Lines"));
        // Editing the table cell goes through the window's own handling of the edit, which is
        // expected to refuse -5 and fill the "Message" label.
        table->item(0, 2)->setText(QStringLiteral("-5"));
        const auto* message = window.findChild<QLabel*>(QStringLiteral("Message"));
        QVERIFY2(Contrast(message) >= 4.5, qPrintable(QString::number(Contrast(message))));
        // Without this check, a pass could come from an empty label whose colours are never seen.
        QVERIFY(!message->text().isEmpty());
        // With ZELT_CONTRAST_SHOTS set, the windows' pictures under this palette go there.
        const QString shots = qEnvironmentVariable("ZELT_CONTRAST_SHOTS");
        // Pictures are taken only when the variable is set; each file name carries the row's tag,
        // "light" or "dark".
        if (!shots.isEmpty()) {
            const QString name = QString::fromLatin1(QTest::currentDataTag());
            finder.Logic().Helper.BackColor = 0x80FFFF;
            finder.Logic().lstQSG[3].ListIndex = 1;
            finder.resize(1000, 700);
            finder.Refresh();
            // Activating the layout after the resize makes grab() capture the laid-out window
            // rather than its old geometry.
            finder.layout()->activate();
            QVERIFY(finder.grab().save(shots + "/contrast-finder-" + name + ".png"));
            // The banner is shown explicitly so that it appears in the picture.
            window.findChild<QWidget*>(QStringLiteral("Recheck"))->show();
            window.resize(900, 420);
            window.layout()->activate();
            QVERIFY(window.grab().save(shots + "/contrast-quote-" + name + ".png"));
        }
        window.close();
    }
};

// Creates a full QApplication, which the widgets, palettes and window grabs need.
QTEST_MAIN(tst_contrast)
#include "tst_contrast.moc"
