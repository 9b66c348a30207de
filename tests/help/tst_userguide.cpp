// The user guide's window offscreen: its sections are there, every picture loads, every link
// leads to a place in the guide, Esc closes it and it comes back at the size it was left.
#include "help/qt/UserGuideWindow.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest>

#include <set>

using help::UserGuideWindow;

namespace {

// Calls visit(fragment) for every text fragment of the document, tables included.
template <typename Visit>
void EachFragment(const QTextDocument& document, Visit visit) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid())
                visit(it.fragment());
        }
    }
}

}  // namespace

class tst_userguide : public QObject {
    Q_OBJECT

private:
    QTemporaryDir settingsFolder;

private slots:
    void initTestCase() {
        QVERIFY(settingsFolder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    }
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // The walk-through: finding, pricing, the wizard, deciphering and quotes, each a section.
    void showsTheSections() {
        UserGuideWindow guide;
        const QString text = guide.Browser()->toPlainText();
        for (const char* heading :
             {"Finding a product with the selection guide", "Finding a product by text",
              "Prices and the output window", "The order wizard", "Deciphering an order code",
              "Quotes", "Keyboard"}) {
            QVERIFY2(text.contains(QLatin1String(heading)), heading);
        }
    }

    // The pictures are built into the program: each one the pages show loads.
    void picturesLoad() {
        UserGuideWindow guide;
        QTextBrowser* browser = guide.Browser();
        QStringList pictures;
        EachFragment(*browser->document(), [&](const QTextFragment& fragment) {
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat())
                pictures << format.toImageFormat().name();
        });
        QVERIFY(pictures.size() >= 4);
        for (const QString& name : pictures) {
            const QVariant picture = browser->loadResource(QTextDocument::ImageResource,
                                                           browser->source().resolved(QUrl(name)));
            QImage image;
            if (picture.canConvert<QImage>())
                image = picture.value<QImage>();
            if (image.isNull())
                image.loadFromData(picture.toByteArray());
            QVERIFY2(!image.isNull(), qPrintable(name));
            QVERIFY(image.width() >= 400);
        }
    }

    // Every link is a place in the guide; following one keeps the guide's page.
    void linksStayInTheGuide() {
        UserGuideWindow guide;
        QTextBrowser* browser = guide.Browser();
        std::set<QString> anchors;
        QStringList links;
        EachFragment(*browser->document(), [&](const QTextFragment& fragment) {
            const QTextCharFormat format = fragment.charFormat();
            for (const QString& name : format.anchorNames())
                anchors.insert(name);
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                links << format.anchorHref();
        });
        QVERIFY(links.size() >= 7);
        for (const QString& link : links) {
            QVERIFY2(link.startsWith(u'#'), qPrintable(link));
            QVERIFY2(anchors.count(link.mid(1)), qPrintable(link));
        }
        // Following a link to a section scrolls the page there, and Back returns.
        guide.ShowInFront();
        QVERIFY(QTest::qWaitForWindowExposed(&guide));
        QScrollBar* scroll = browser->verticalScrollBar();
        QCOMPARE(scroll->value(), 0);
        browser->setSource(browser->source().resolved(QUrl(QStringLiteral("#quotes"))));
        QCOMPARE(browser->source().fileName(), QStringLiteral("index.html"));
        QVERIFY(scroll->value() > 0);
        QVERIFY(browser->isBackwardAvailable());
        // Opened at a section (F1 in the quote window): that section is in view.
        browser->setSource(UserGuideWindow::HomePage());
        QCOMPARE(scroll->value(), 0);
        guide.ShowInFront(QStringLiteral("keys"));
        QVERIFY(scroll->value() > 0);
        guide.close();
    }

    // Esc closes the window; the next one opens at the size the last was left.
    void escClosesAndTheSizeIsKept() {
        {
            UserGuideWindow guide;
            guide.ShowInFront();
            QVERIFY(QTest::qWaitForWindowExposed(&guide));
            guide.resize(610, 480);
            QTest::keyClick(guide.Browser(), Qt::Key_Escape);
            QVERIFY(!guide.isVisible());
        }
        UserGuideWindow again;
        QCOMPARE(again.size(), QSize(610, 480));
    }
};

QTEST_MAIN(tst_userguide)
#include "tst_userguide.moc"
