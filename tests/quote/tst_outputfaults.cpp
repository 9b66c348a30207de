// zelt-order under faults: output that cannot be written (a full disk, a file size limit) ends
// with exit 5 and the system's words, and the file there stays byte for byte; inputs that fail
// to read save nothing; -o and --pdf never write over a link, an input or a file that is no
// quote; pipes and devices are refused at once; lines are bounded and end at CR, LF or CR LF;
// a quote holds at most 10,000 lines; a note cannot pass for a line of its own.
#include "common/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace {

// Fields left at their defaults give a plain run: standard output on a pipe, empty standard input
// and no limit on file sizes.
struct Options {
    QString stdoutFile;       // standard output to this file (/dev/full) instead of a pipe
    QString stdinFile;        // standard input from this file
    QByteArray stdinBytes;    // else these bytes on standard input
    bool noFileRoom = false;  // files may not grow (a full disk without mounting one)
};

// Runs the built program with --test-data put before the given arguments. The two-minute timeout
// covers the largest inputs here (64 MB on standard input, 10,001 lines). A run that does not
// finish stops the whole test binary through qFatal, instead of failing one row and going on.
ProgramRun Order(const QStringList& args, const Options& options = {}) {
    RunOptions how{.input = options.stdinBytes,
                   .inputFile = options.stdinFile,
                   .outputFile = options.stdoutFile,
                   .timeoutMs = 120000};
    // The limit goes through childSetup so it applies to the program run and not to this test,
    // which still writes and reads files once the run is over.
    if (options.noFileRoom) {
        how.childSetup = [] {
            // A write past the limit fails with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            // The hard limit read back by getrlimit is kept; only the soft limit drops to zero. A
            // process may always lower its own soft limit, and at zero every write that would grow
            // a file fails.
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &limit);
        };
    }
    // Every command sees --test-data first, so data rows list only the command and its own
    // arguments.
    const ProgramRun run = RunProgram(BuiltProgram(QStringLiteral("zelt-order")),
                                      QStringList{QStringLiteral("--test-data")} + args, how);
    // A run that timed out has no exit code worth comparing.
    if (!run.finished)
        qFatal("zelt-order did not finish");
    return run;
}

// Creates or truncates the file. A failed open or a short write stops the test binary, since every
// later comparison would rest on wrong bytes. The path is returned so that one call can both make
// a file and name it.
QString Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A file that cannot be opened reads as a fixed marker text rather than as nothing, so a missing
// file never compares equal to an empty one.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Lists hidden and system files too, sorted by name, so any extra file that a save leaves beside
// the target shows up in the comparison.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

// dir_ lasts for the whole test case and holds the codes list, the quote saved from it, and the
// large and forged files of the later tests. Rows that change files make their own QTemporaryDir,
// so no row sees another row's leftovers.
class tst_OutputFaults final : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString codes_;  // two lines
    QString quote_;  // saved from them

private slots:
    // Saves the quote that later tests copy, print or forge. Exit 0 is required here, because a
    // failed save would leave quote_ naming no file.
    void initTestCase() {
        codes_ = Write(dir_.filePath("codes.txt"), "ZI-420-24 6\nWLD-4 210\nZA-1R 2\n");
        quote_ = dir_.filePath("saved.zeltquote");
        const ProgramRun made = Order({"quote", "--from-codes", codes_, "-o", quote_});
        QCOMPARE(made.exitCode, 0);
    }

    // Every command's standard output on a full disk.
    void fullStandardOutput_data() {
        // @codes and @quote stand for the files made in initTestCase; the test body replaces them,
        // since the paths exist only at run time.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("search") << QStringList{"search", "ZI"};
        QTest::newRow("guide") << QStringList{"guide"};
        QTest::newRow("detail") << QStringList{"detail", "ZI-420-24"};
        QTest::newRow("build") << QStringList{"build", "WDP-100", "--json"};
        QTest::newRow("decode") << QStringList{"decode", "WLD-4", "210"};
        QTest::newRow("decode --batch") << QStringList{"decode", "--batch", "@codes"};
        QTest::newRow("explain") << QStringList{"explain", "WLD-4", "210"};
        QTest::newRow("quote") << QStringList{"quote", "@quote"};
        QTest::newRow("quote --json") << QStringList{"quote", "@quote", "--json"};
        QTest::newRow("quote --csv") << QStringList{"quote", "@quote", "--csv"};
        QTest::newRow("quote --from-codes") << QStringList{"quote", "--from-codes", "@codes"};
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("--version") << QStringList{"--version"};
    }
    // /dev/full opens like any file but fails every write with ENOSPC. Each command must therefore
    // notice that writing its standard output failed, exit 5, and end standard error with the
    // system's text for that error.
    void fullStandardOutput() {
        QFETCH(QStringList, args);
        args.replaceInStrings("@codes", codes_).replaceInStrings("@quote", quote_);
        Options options;
        options.stdoutFile = QStringLiteral("/dev/full");
        const ProgramRun run = Order(args, options);
        QCOMPARE(run.exitCode, 5);
        QVERIFY2(run.err.endsWith("zelt-order: cannot write the output: No space left on "
                                  "device\n"),
                 qPrintable(run.err));
    }

    // A save or a PDF that cannot be written whole leaves the file there as it was.
    void fullDiskKeepsTheFileThere_data() {
        // message holds @target too, which is replaced by the real path in the test body.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("-o") << QStringList{"quote", "--from-codes", "@codes", "-o", "@target"}
                            << "The quote cannot be saved to @target: File too large; the file "
                               "there is as it was.";
        // The --pdf rows expect no promise in the message, yet the test body still checks that the
        // target's bytes are unchanged.
        QTest::newRow("--pdf") << QStringList{"quote", "@quote", "--pdf", "@target"}
                               << "The PDF cannot be written to @target: File too large";
        QTest::newRow("--from-codes --pdf")
            << QStringList{"quote", "--from-codes", "@codes", "--pdf", "@target"}
            << "The PDF cannot be written to @target: File too large";
    }
    // The target starts as a copy of the saved quote, so it is a file the program may replace.
    // With the size limit at zero no write can grow any file. Afterwards the target must hold its
    // old bytes and stand alone in its folder, with no partial or temporary file beside it.
    void fullDiskKeepsTheFileThere() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir out;
        const QByteArray old = Read(quote_);
        const QString target = Write(out.filePath("old.zeltquote"), old);
        args.replaceInStrings("@codes", codes_)
            .replaceInStrings("@quote", quote_)
            .replaceInStrings("@target", target);
        Options options;
        options.noFileRoom = true;
        const ProgramRun run = Order(args, options);
        QCOMPARE(run.exitCode, 5);
        // replace changes message in place before the search, so the expected text names the real
        // target path.
        QVERIFY2(run.err.contains(message.replace("@target", target)), qPrintable(run.err));
        QCOMPARE(Read(target), old);
        QCOMPARE(Entries(out.path()), QStringList{"old.zeltquote"});
    }

    // A list that fails while it is read is no list: exit 3, and nothing is saved.
    void readErrorSavesNothing() {
        // The target already holds a quote, so the test shows that a failed read leaves an
        // existing save untouched.
        QTemporaryDir out;
        const QByteArray old = Read(quote_);
        const QString target = Write(out.filePath("q.zeltquote"), old);
        // Reading /proc/self/mem from its start fails with an I/O error, and that is the message
        // expected here, not the refusal of a file that is not regular.
        const ProgramRun run = Order({"quote", "--from-codes", "/proc/self/mem", "-o", target});
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains("cannot read /proc/self/mem: Input/output error"),
                 qPrintable(run.err));
        // An empty standard output shows that no part of the list was quoted before the read
        // failed.
        QVERIFY(run.outBytes.isEmpty());
        QCOMPARE(Read(target), old);
    }

    void outputsThatWouldDestroySomething_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("stdinFile");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // One shared text for every row where the output would land on a file the run also reads.
        const QString over = "is a file the command reads or writes";
        QTest::newRow("-o its own list")
            << QStringList{"--from-codes", "@list", "-o", "@list"} << "" << 2 << over;
        QTest::newRow("-o its list by another path")
            << QStringList{"--from-codes", "@list", "-o", "@dir/./sub/../list.txt"} << "" << 2
            << over;
        // A hard link is the same file under another name, so no comparison of names can catch it.
        QTest::newRow("-o its list by a hard link")
            << QStringList{"--from-codes", "@hard", "-o", "@list"} << "" << 2 << over;
        // Standard input comes from the list file, so "-" and the -o path are the same file,
        // although neither name shows it.
        QTest::newRow("-o the list on standard input")
            << QStringList{"--from-codes", "-", "-o", "@list"} << "@list" << 2 << over;
        QTest::newRow("--pdf over its list")
            << QStringList{"--from-codes", "@list", "--pdf", "@list"} << "" << 2 << over;
        QTest::newRow("--pdf over the quote read")
            << QStringList{"@quote", "--pdf", "@quote"} << "" << 2 << over;
        // The link points at a valid quote and is refused all the same.
        QTest::newRow("-o a link") << QStringList{"--from-codes", "@list", "-o", "@link"} << "" << 2
                                   << "-o @link is a symbolic link";
        QTest::newRow("-o a device") << QStringList{"--from-codes", "@list", "-o", "/dev/null"}
                                     << "" << 2 << "-o /dev/null is not a regular file";
        QTest::newRow("-o a file that is no quote")
            << QStringList{"--from-codes", "@list", "-o", "@notes"} << "" << 2
            << "-o @notes exists and is not a quote; give --force to replace it";
        // --force is refused unless -o is given as well.
        QTest::newRow("--force without -o")
            << QStringList{"--from-codes", "@list", "--force"} << "" << 2 << "--force goes with -o";
        // The rows that expect exit 0 have an empty message, which any standard error contains.
        QTest::newRow("-o a file that is no quote, --force")
            << QStringList{"--from-codes", "@list", "-o", "@notes", "--force"} << "" << 0 << "";
        // An empty file and a quote cut to its first 60 bytes may be replaced without --force,
        // unlike notes.txt.
        QTest::newRow("-o an empty file")
            << QStringList{"--from-codes", "@list", "-o", "@empty"} << "" << 0 << "";
        QTest::newRow("-o a damaged quote")
            << QStringList{"--from-codes", "@list", "-o", "@damaged"} << "" << 0 << "";
    }
    void outputsThatWouldDestroySomething() {
        QFETCH(QStringList, args);
        QFETCH(QString, stdinFile);
        QFETCH(QString, message);
        QTemporaryDir work;
        // sub exists only so that the "./sub/../" path resolves.
        QVERIFY(QDir(work.path()).mkdir("sub"));
        const QString list = Write(work.filePath("list.txt"), "ZI-420-24 6\n");
        const QString quote = Write(work.filePath("q.zeltquote"), Read(quote_));
        const QString notes = Write(work.filePath("notes.txt"), "my notes\n");
        Write(work.filePath("empty.zeltquote"), QByteArray());
        Write(work.filePath("damaged.zeltquote"), Read(quote_).left(60));
        // QFile::link makes a symbolic link, here to the copy of the quote.
        QVERIFY(QFile::link(quote, work.filePath("link.zeltquote")));
        // POSIX link() makes the hard link that QFile has no call for.
        QVERIFY(link(QFile::encodeName(list).constData(),
                     QFile::encodeName(work.filePath("hard.txt")).constData()) == 0);
        // text is taken by value, so the replacements never touch the caller's string.
        auto paths = [&](QString text) {
            return text.replace("@list", list)
                .replace("@hard", work.filePath("hard.txt"))
                .replace("@quote", quote)
                .replace("@notes", notes)
                .replace("@empty", work.filePath("empty.zeltquote"))
                .replace("@damaged", work.filePath("damaged.zeltquote"))
                .replace("@link", work.filePath("link.zeltquote"))
                .replace("@dir", work.path());
        };
        for (QString& arg : args)
            arg = paths(arg);
        // Snapshots taken before the run; the list and the quote must come through every row
        // unchanged.
        const QByteArray listBefore = Read(list);
        const QByteArray quoteBefore = Read(quote);
        const QByteArray notesBefore = Read(notes);
        Options options;
        options.stdinFile = paths(stdinFile);
        // The rows leave out the quote command itself, which is added here.
        const ProgramRun run = Order(QStringList{"quote"} + args, options);
        QTEST(run.exitCode, "exitCode");
        QVERIFY2(run.err.contains(paths(message)), qPrintable(run.err));
        QCOMPARE(Read(list), listBefore);
        QCOMPARE(Read(quote), quoteBefore);
        // The link must still be a link, not replaced by a regular file that holds the new quote.
        QVERIFY(QFileInfo(work.filePath("link.zeltquote")).isSymLink());
        // notes.txt is checked only on refusal, because the --force row may rightly replace it. On
        // success args[3] is the path given to -o, which must now open with a quote's JSON header.
        if (run.exitCode != 0)
            QCOMPARE(Read(notes), notesBefore);
        else
            QVERIFY(Read(args[3]).startsWith("{\n  \"format\": \"zeltquote\""));
    }

    // Where a file is expected only a regular file is read, at once; "-" stays a stream.
    void inputsThatAreNoFiles_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("quote /dev/zero")
            << QStringList{"quote", "/dev/zero"}
            << "The quote /dev/zero cannot be opened: it is not a regular file";
        QTest::newRow("quote a FIFO") << QStringList{"quote", "@fifo"} << "not a regular file";
        QTest::newRow("--from-codes /dev/urandom")
            << QStringList{"quote", "--from-codes", "/dev/urandom"}
            << "cannot read /dev/urandom: it is not a regular file";
        QTest::newRow("--from-codes a FIFO")
            << QStringList{"quote", "--from-codes", "@fifo"} << "not a regular file";
        QTest::newRow("decode --batch a FIFO")
            << QStringList{"decode", "--batch", "@fifo"} << "not a regular file";
        QTest::newRow("decode --batch /dev/zero")
            << QStringList{"decode", "--batch", "/dev/zero"} << "not a regular file";
    }
    // Nothing ever writes to the FIFO. A program that opened it for reading would block on the
    // open, so the refusal has to come from checking the file's type before any open.
    void inputsThatAreNoFiles() {
        QFETCH(QStringList, args);
        QTemporaryDir work;
        const QString fifo = work.filePath("fifo");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        args.replaceInStrings("@fifo", fifo);
        const ProgramRun run = Order(args);
        QCOMPARE(run.exitCode, 2);
        QFETCH(QString, message);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    // Standard input is a stream: the limit counts what is read.
    void streamPastTheLimit() {
        Options options;
        // One byte past 64 MiB. A pipe has no size to check beforehand, so the program can notice
        // the overflow only by counting what it reads.
        options.stdinBytes = QByteArray(64 * 1024 * 1024 + 1, '#');
        const ProgramRun run = Order({"quote", "--from-codes", "-"}, options);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("cannot read standard input: it holds more than 64 MB"),
                 qPrintable(run.err));
    }

    // Lines end at LF, CR LF or a lone CR; a line past 64 KB is reported with its number and
    // skipped, and the run goes on.
    void batchLines() {
        Options options;
        options.stdinBytes =
            "WLD-4 210\rWLD-4 210\r\n" + QByteArray(200000, 'W') + "\nZI-420-24 310\nWLD-4 210";
        const ProgramRun run = Order({"decode", "--batch", "-"}, options);
        QCOMPARE(run.exitCode, 1);
        // trimmed drops the final line break, so the split gives exactly one JSON answer per line
        // read.
        const QList<QByteArray> answers = run.outBytes.trimmed().split('\n');
        QCOMPARE(answers.size(), 5);
        const int lines[] = {1, 2, 3, 4, 5};
        for (int i = 0; i < 5; ++i) {
            const QJsonObject answer = QJsonDocument::fromJson(answers[i]).object();
            QCOMPARE(answer.value("line").toInt(), lines[i]);
            QCOMPARE(answer.contains("error"), i == 2 || i == 3);
        }
        QCOMPARE(QJsonDocument::fromJson(answers[2]).object().value("error").toString(),
                 QStringLiteral("the line is longer than 65,536 bytes; it is skipped"));
    }

    // Each list here is the codes list from initTestCase with a different line ending.
    void listLineEnds_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("LF") << QByteArray("ZI-420-24 6\nWLD-4 210\nZA-1R 2\n");
        QTest::newRow("CR LF") << QByteArray("ZI-420-24 6\r\nWLD-4 210\r\nZA-1R 2\r\n");
        QTest::newRow("CR") << QByteArray("ZI-420-24 6\rWLD-4 210\rZA-1R 2\r");
    }
    void listLineEnds() {
        QFETCH(QByteArray, list);
        Options options;
        options.stdinBytes = list;
        const ProgramRun run = Order({"quote", "--from-codes", "-"}, options);
        QCOMPARE(run.exitCode, 0);
        // Each ending must give the same printed quote as the one saved from the LF list.
        QCOMPARE(run.outBytes, Order({"quote", quote_}).outBytes);
    }

    // At most 10,000 lines: the list stops there with a message, a file of more is refused.
    void tenThousandLines() {
        QByteArray list;
        for (int i = 0; i < 10001; ++i)
            list += "ZI-420-24\n";
        Options options;
        options.stdinBytes = list;
        const QString saved = dir_.filePath("large.zeltquote");
        const ProgramRun run =
            Order({"quote", "--from-codes", "-", "-o", saved, "--json"}, options);
        // Exit 1 rather than 2: the extra line is reported, and the first 10,000 lines are still
        // saved.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("line 10001: ZI-420-24: The quote holds 10,000 lines, the most "
                                  "a quote holds"),
                 qPrintable(run.err));
        QByteArray file = Read(saved);
        // Each line object in the saved file has one "kind" key.
        QCOMPARE(file.count("\"kind\""), 10000);

        // Finds the start of the last line object by its indentation in the indented file.
        const qsizetype last = file.lastIndexOf("    {\n      \"kind\"");
        // Copies that object, up to its first closing brace, and inserts the copy with a comma
        // before the original, which gives 10,001 lines in otherwise valid JSON.
        file.insert(last, file.mid(last, file.indexOf("}", last) + 1 - last) + ",\n");
        const QString larger = Write(dir_.filePath("larger.zeltquote"), file);
        const ProgramRun refused = Order({"quote", larger});
        // A saved file with too many lines is refused outright (exit 2), not cut short like the
        // list.
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains("The quote holds 10,001 lines; a quote holds at most "
                                      "10,000."),
                 qPrintable(refused.err));
    }

    // A line break in a note, a description or a header cannot make a line of its own.
    void textCannotForgeALine() {
        QByteArray file = Read(quote_);
        // The saved quote has an empty note and an empty customer. Each is given an escaped line
        // break followed by text that looks like a total row.
        file.replace("\"note\": \"\"", "\"note\": \"call first\\nTotal\\t$0.00\"");
        file.replace("\"customer\": \"\"", "\"customer\": \"ACME\\rTotal\\t$0.00\"");
        const QString forged = Write(dir_.filePath("forged.zeltquote"), file);
        const ProgramRun run = Order({"quote", forged});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.outBytes.split('\n');
        // No printed line may equal the forged total row exactly.
        QCOMPARE(lines.count("Total\t$0.00"), 0);
        // A CR in the customer also breaks the line, and the text after it is indented by four
        // spaces.
        QVERIFY2(run.outBytes.contains("Customer: ACME\n    Total\t$0.00\n"),
                 run.outBytes.constData());
        QVERIFY2(run.outBytes.contains("    call first\n    Total\t$0.00\n"),
                 run.outBytes.constData());
        // The output ends with a line break, so the last split element is empty and the element
        // before it is the real total.
        QVERIFY(lines[lines.size() - 2].startsWith("Total\t$"));
    }
};

// The tests need no GUI, only an event loop.
QTEST_GUILESS_MAIN(tst_OutputFaults)
#include "tst_outputfaults.moc"
