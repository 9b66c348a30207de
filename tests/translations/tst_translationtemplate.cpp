// The build writes the translation template: the windows' own texts, each in its context, and
// none of the catalogue's or the command line's.
#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <set>
#include <utility>

namespace {

// (context, source text) of every message in a .ts file.
std::set<std::pair<QString, QString>> Messages(const QString& path, QString& error) {
    // The result is a set, so a message that appears twice counts once and a lookup is a single
    // count. When the file cannot be opened, error takes the reason and the empty set comes back,
    // so the caller's error check fails before any lookup.
    std::set<std::pair<QString, QString>> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    // Holds the text of the last <name> element read, and each <source> read after it is paired
    // with that text.
    QString context;
    while (!xml.atEnd()) {
        // Only opening tags are acted on; text, closing tags and everything else just move the
        // reader on.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            // A carriage return is a <byte> element within the text.
            messages.emplace(context, xml.readElementText(QXmlStreamReader::SkipChildElements));
        }
    }
    // A parse error ends the loop through atEnd(); the pairs read before it are still returned,
    // but with error set.
    if (xml.hasError())
        error = xml.errorString();
    return messages;
}

}  // namespace

class tst_translationtemplate : public QObject {
    Q_OBJECT

private slots:
    // Each row names a context and a source text that must match the template exactly, with the &
    // accelerator marks and %1 or %2 placeholders as written.
    void holdsTheWindowsTexts_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("text");
        QTest::newRow("menu") << "finder::QsgView"
                              << "&User Guide";
        QTest::newRow("column") << "finder::QsgView"
                                << "Part number";
        QTest::newRow("button help") << "finder::QsgView"
                                     << "Print the output window's text";
        QTest::newRow("status") << "finder::QsgView"
                                << "Type at least two characters to search";
        QTest::newRow("help box") << "finder::HelpText"
                                  << "Prints the text of the output window.";
        QTest::newRow("message") << "finder::qsg"
                                 << "The price cannot be shown: %1.";
        QTest::newRow("new issue") << "modsqg"
                                   << "The new issue cannot be opened (error %1: %2). The price "
                                      "list goes on with the issue it has open.";
        QTest::newRow("quote window") << "quote::QuoteWindow"
                                      << "Do you wish to save the changes "
                                         "to %1 before closing?";
        QTest::newRow("wizard button") << "wizard::PartWizView"
                                       << "Add to &quote";
        QTest::newRow("guide title") << "help::UserGuideWindow"
                                     << "ZELT Price List User Guide";
        QTest::newRow("guide button") << "help::UserGuideWindow"
                                      << "&Contents";
    }
    void holdsTheWindowsTexts() {
        QFETCH(QString, context);
        QFETCH(QString, text);
        QString error;
        // ZELT_TRANSLATION_TEMPLATE is a string-literal macro naming the template's path; the file
        // is read again for every data row.
        const auto messages = Messages(QStringLiteral(ZELT_TRANSLATION_TEMPLATE), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // On a set, count is 0 or 1, so this fails exactly when the pair is missing, and the
        // message names both the text and its context.
        QVERIFY2(messages.count({context, text}),
                 qPrintable(QStringLiteral("no \"%1\" in %2").arg(text, context)));
    }
};

// No widgets are built here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_translationtemplate)
#include "tst_translationtemplate.moc"
