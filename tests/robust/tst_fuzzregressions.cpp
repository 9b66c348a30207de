// Every seed of the fuzz targets and every input that once made one crash or report, run
// through the same harness as the fuzz targets: none may crash, throw or trip a sanitizer.
#include "harness/FuzzHarness.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

using Harness = void (*)(const uint8_t*, size_t);

void AddInputs(const char* target) {
    for (const char* kind : {"corpus", "regressions"}) {
        const QDir dir(QStringLiteral(ZELT_SOURCE_DIR "/fuzz/") + QLatin1String(kind) + u'/' +
                       QLatin1String(target));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QTest::newRow(
                qPrintable(QLatin1String(kind) + u'/' + QLatin1String(target) + u'/' + name))
                << dir.filePath(name);
        }
    }
}

void Replay(Harness harness) {
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    harness(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

}  // namespace

class tst_FuzzRegressions final : public QObject {
    Q_OBJECT

private slots:
    void text_data() {
        QTest::addColumn<QString>("path");
        AddInputs("text");
    }
    void text() { Replay(fuzz::RunText); }

    void criteria_data() {
        QTest::addColumn<QString>("path");
        AddInputs("criteria");
    }
    void criteria() { Replay(fuzz::RunCriteria); }

    void wizard_data() {
        QTest::addColumn<QString>("path");
        AddInputs("wizard");
    }
    void wizard() { Replay(fuzz::RunWizard); }
};

QTEST_GUILESS_MAIN(tst_FuzzRegressions)
#include "tst_fuzzregressions.moc"
