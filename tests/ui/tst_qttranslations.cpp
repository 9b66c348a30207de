// Qt's own texts follow the desktop's language where Qt has a translation for it, and stay
// English where it has none.
#include "ui/qt/Translations.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

namespace {

// Builds a fresh box each time, so the text reflects whatever translators are installed at that
// moment.
QString YesButtonText() {
    QDialogButtonBox box(QDialogButtonBox::Yes);
    return box.button(QDialogButtonBox::Yes)->text();
}

}  // namespace

class tst_qttranslations : public QObject {
    Q_OBJECT

private slots:
    void standardButtonsInTheDesktopsLanguage() {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // Skips rather than fails when the German qtbase catalogue is missing, so the result does
        // not depend on which packages are installed.
        if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_de.qm")))
            QSKIP("Qt's German translation is not installed (qt6-translations-l10n)");
        QCOMPARE(YesButtonText(), QStringLiteral("&Yes"));
        {
            // Returns the installed translator, or null when there is none for the locale; it
            // stays in effect only as long as this pointer lives.
            const std::unique_ptr<QTranslator> german =
                ui::InstallQtTranslations(QLocale(QLocale::German, QLocale::Germany));
            QVERIFY(german);
            QCOMPARE(YesButtonText(), QStringLiteral("&Ja"));
        }
        // Gone with the translator.
        QCOMPARE(YesButtonText(), QStringLiteral("&Yes"));
    }

    void noTranslationStaysEnglish() {
        // No catalogue matches this locale, so nothing is installed and null comes back.
        QVERIFY(!ui::InstallQtTranslations(QLocale(QLocale::Welsh)));
        QCOMPARE(YesButtonText(), QStringLiteral("&Yes"));
    }
};

QTEST_MAIN(tst_qttranslations)
#include "tst_qttranslations.moc"
