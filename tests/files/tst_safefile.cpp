// Writing a file whole or not at all, and reading only what can be read: a full disk (the file
// size limit stands in for it: the same failed write, without mounting anything) leaves the old
// file byte for byte and no temporary file; pipes and devices are refused at once; lines end at
// LF, CR LF or CR, and a line past the limit is skipped without being held.
#include "files/LineReader.h"
#include "files/SafeFile.h"

#include "common/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read returns the marker "(unreadable)" when the file cannot be opened, so a comparison against
// expected bytes fails visibly instead of matching an empty result.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Write stops the whole test run with qFatal if opening fails or fewer bytes go out than asked, so
// a failed setup is never mistaken for a failure of the code under test.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Hidden and system entries are listed too, leaving out only "." and "..", so any file left beside
// the target, whatever its name, shows up in the comparisons.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

}  // namespace

class tst_SafeFile final : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a file size limit, a content size and a piece count; one piece uses the
    // single-buffer overload. With limit 40000 and 3 pieces of 33333 bytes, the first piece fits
    // and the second crosses the limit.
    void failedWriteKeepsTheOldFile_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("pieces");
        // The first write fails, or a later one after some bytes went out (of a later piece).
        QTest::newRow("nothing fits") << qint64(0) << 100 << "File too large" << 1;
        QTest::newRow("half fits") << qint64(4096) << 100000 << "File too large" << 1;
        QTest::newRow("a later piece fails") << qint64(40000) << 100000 << "File too large" << 3;
    }
    void failedWriteKeepsTheOldFile() {
        QFETCH(qint64, limit);
        QFETCH(int, size);
        QFETCH(int, pieces);
        QTemporaryDir dir;
        const QString path = dir.filePath("quote.zeltquote");
        const QByteArray old = "the old quote, three lines\n";
        Write(path, old);
        QString error;
        {
            // The block bounds the lifetime of the FileSizeLimit object, so the checks on the old
            // file and the folder run after it is destroyed.
            const FileSizeLimit full(static_cast<rlim_t>(limit));
            const QByteArray bytes(size, 'x');
            std::vector<QByteArrayView> parts;
            for (int i = 0; i < pieces; ++i)
                parts.push_back(QByteArrayView(bytes).sliced(i * (size / pieces), size / pieces));
            error = pieces == 1 ? files::WriteAtomically(path, bytes)
                                : files::WriteAtomically(path, parts);
        }
        QTEST(error, "error");
        // After a failed write the old file must be unchanged, and the folder must hold only it,
        // so no temporary file survived.
        QCOMPARE(Read(path), old);
        QCOMPARE(Entries(dir.path()), QStringList{"quote.zeltquote"});
    }

    void writesWholeThroughLinksKeepingPermissions() {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        // An empty QString is the success result; any other value is the error text.
        QCOMPARE(files::WriteAtomically(path, "first"), QString());
        QCOMPARE(Read(path), QByteArray("first"));
        // A file of pieces is their bytes one after the other.
        QCOMPARE(files::WriteAtomically(
                     path, {QByteArrayView("fi"), QByteArrayView(), QByteArrayView("rst")}),
                 QString());
        QCOMPARE(Read(path), QByteArray("first"));
        // Owner read and write plus group read is mode 0640; the stat below checks the file
        // replaced through the link still has it.
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QString link = dir.filePath("link.txt");
        QVERIFY(QFile::link(path, link));
        // Writing through the symbolic link must replace its target, out.txt, while link.txt stays
        // a link.
        QCOMPARE(files::WriteAtomically(link, "second"), QString());
        QCOMPARE(Read(path), QByteArray("second"));
        QVERIFY(QFileInfo(link).isSymLink());
        struct stat status {};
        QCOMPARE(stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0640));
        // QDir sorts entries by name by default, so the expected list is in that order.
        QCOMPARE(Entries(dir.path()), (QStringList{"link.txt", "out.txt"}));
    }

    void onlyRegularFilesAreReplaced_data() {
        QTest::addColumn<QString>("path");
        // "@folder" is replaced in the test by the temporary folder, which exists only once the
        // test runs.
        QTest::newRow("a folder") << "@folder";
        QTest::newRow("a device") << "/dev/null";
    }
    void onlyRegularFilesAreReplaced() {
        QFETCH(QString, path);
        QTemporaryDir dir;
        path.replace("@folder", dir.path());
        QCOMPARE(files::WriteAtomically(path, "x"), QStringLiteral("it is not a regular file"));
        // Afterwards the path must still not be a regular file, so nothing was put in its place.
        QVERIFY(!QFileInfo(path).isFile());
    }

    // A named file must be a regular one; standard input ("-") stays a stream. The limit counts
    // what is read: a file in /proc states a size of 0.
    void readInput_data() {
        // The status is stored as an int, so the row values and int(input.status) compare as plain
        // numbers.
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        using S = files::Input::Status;
        // The file holds the 12 bytes "ZI-420-24 6\n": a limit of 100 reads it, a limit of 5 gives
        // TooLarge.
        QTest::newRow("regular file") << "@file" << qint64(100) << int(S::Read) << "";
        QTest::newRow("larger than the limit") << "@file" << qint64(5) << int(S::TooLarge) << "";
        QTest::newRow("stated size 0, read past the limit")
            << "/proc/self/status" << qint64(64) << int(S::TooLarge) << "";
        QTest::newRow("FIFO") << "@fifo" << qint64(100) << int(S::CannotOpen)
                              << "it is not a regular file";
        QTest::newRow("endless device")
            << "/dev/zero" << qint64(100) << int(S::CannotOpen) << "it is not a regular file";
        QTest::newRow("folder") << "@dir" << qint64(100) << int(S::CannotOpen) << "it is a folder";
        QTest::newRow("missing") << "@dir/none" << qint64(100) << int(S::CannotOpen)
                                 << "No such file or directory";
        QTest::newRow("read error")
            << "/proc/self/mem" << qint64(100) << int(S::ReadError) << "Input/output error";
    }
    void readInput() {
        QFETCH(QString, path);
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        Write(dir.filePath("file"), "ZI-420-24 6\n");
        // The FIFO is made for every row, including rows that never use it, and mkfifo must
        // succeed.
        QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        path.replace("@file", dir.filePath("file"))
            .replace("@fifo", dir.filePath("fifo"))
            .replace("@dir", dir.path());
        const files::Input input = files::ReadInput(path, limit);
        QTEST(int(input.status), "status");
        QFETCH(QString, error);
        // An empty error column means the row does not check the message.
        if (!error.isEmpty())
            QCOMPARE(input.error, error);
        // Any status but Read must come with no bytes, so a read that stops early hands back
        // nothing partial.
        if (input.status == files::Input::Status::Read)
            QCOMPARE(input.bytes, QByteArray("ZI-420-24 6\n"));
        else
            QVERIFY(input.bytes.isEmpty());
    }

    // SameFile must match the file itself, not its name: a path through "." and "..", a symbolic
    // link and a hard link all name list.txt, while a file with the same content and a missing
    // path do not.
    void sameFileUnderOtherNames() {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.txt");
        Write(path, "x");
        QVERIFY(QFile::link(path, dir.filePath("link")));
        // The POSIX link() call makes a hard link, unlike QFile::link, which makes a symbolic one.
        QVERIFY(link(QFile::encodeName(path).constData(),
                     QFile::encodeName(dir.filePath("hard")).constData()) == 0);
        Write(dir.filePath("other"), "x");
        QVERIFY(files::SameFile(path,
                                dir.path() + "/./../" + QDir(dir.path()).dirName() + "/list.txt"));
        QVERIFY(files::SameFile(path, dir.filePath("link")));
        QVERIFY(files::SameFile(path, dir.filePath("hard")));
        QVERIFY(!files::SameFile(path, dir.filePath("other")));
        QVERIFY(!files::SameFile(path, dir.filePath("missing")));
    }

    void lines_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("lines");  // "!" for a line too long
        QTest::newRow("LF") << QByteArray("a b\nc d\n") << QStringList{"a b", "c d"};
        QTest::newRow("CR LF") << QByteArray("a b\r\nc d\r\n") << QStringList{"a b", "c d"};
        QTest::newRow("CR only") << QByteArray("a b\rc d\r") << QStringList{"a b", "c d"};
        QTest::newRow("mixed, blank lines kept")
            << QByteArray("a\r\rb\n\nc\r\n\r\nd") << QStringList{"a", "", "b", "", "c", "", "d"};
        QTest::newRow("no line end at the end") << QByteArray("a\nb") << QStringList{"a", "b"};
        // The CR and LF must still make one line end when they arrive in different reads, not a
        // line followed by an empty one.
        QTest::newRow("CR LF across reads")
            << QByteArray(65535, 'a') + "\r\nb" << QStringList{QString(65535, 'a'), "b"};
        // A line of exactly 65536 bytes is returned whole; 65537 bytes gives TooLong, shown as
        // "!", and reading goes on at the next line.
        QTest::newRow("at the limit")
            << QByteArray(65536, 'a') + "\nb" << QStringList{QString(65536, 'a'), "b"};
        QTest::newRow("past the limit") << "a\n" + QByteArray(65537, 'x') + "\nb\n"
                                        << QStringList{"a", "!", "b"};
        // A line of a million bytes with no line end is still a single TooLong result followed by
        // End.
        QTest::newRow("far past the limit, last")
            << "a\n" + QByteArray(1000000, 'x') << QStringList{"a", "!"};
    }
    // The same lines from a file and from bytes in memory (a request's body).
    void lines() {
        QFETCH(QByteArray, input);
        // readAll collects lines until End or Error; Error ends the loop without a mark, so the
        // file reader's ErrorString is checked separately.
        const auto readAll = [](files::LineReader& reader) {
            QStringList read;
            QByteArray line;
            for (;;) {
                const auto result = reader.Next(line);
                if (result == files::LineReader::Result::End ||
                    result == files::LineReader::Result::Error)
                    return read;
                read << (result == files::LineReader::Result::TooLong ? QStringLiteral("!")
                                                                      : QString::fromUtf8(line));
            }
        };
        QTemporaryDir dir;
        Write(dir.filePath("in"), input);
        // The reader is given a raw descriptor, and the test closes it itself once all lines are
        // read.
        const int fd = open(QFile::encodeName(dir.filePath("in")).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        files::LineReader fromFile(fd);
        const QStringList read = readAll(fromFile);
        QVERIFY(fromFile.ErrorString().isEmpty());
        close(fd);
        QTEST(read, "lines");
        // The reader over memory gets the same bytes, so both sources must give the same lines for
        // each row.
        files::LineReader fromMemory(input);
        QTEST(readAll(fromMemory), "lines");
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_SafeFile)
#include "tst_safefile.moc"
