#include "bench/BatchMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace bench {

namespace {

// A code that rebuilds as entered, one that rebuilds differently (a comparison message), a
// superseded option rewritten (notes), and a line that cannot be read (an error object).
const char* const kLines[] = {"WTT-420 25110\n", "WTT-420 25111\n", "WIS-CHK 3102000000\n",
                              "WLD-4 310\n", "NO-SUCH 1\n"};

}  // namespace

BatchMemory DecodeBatchMemory(const QString& zeltOrder, long lines) {
    BatchMemory result;
    QTemporaryFile input;
    if (!input.open())
        return result;
    QByteArray block;
    for (long i = 0; i < lines; ++i) {
        block += kLines[static_cast<size_t>(i) % std::size(kLines)];
        if (block.size() > (1 << 20)) {
            input.write(block);
            block.clear();
        }
    }
    input.write(block);
    input.close();

    const QByteArray program = QFile::encodeName(zeltOrder);
    const QByteArray file = QFile::encodeName(input.fileName());
    std::vector<QByteArray> words{program, "--test-data", "decode", "--batch", file};
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return result;
    // The peak the kernel reports at the child's end (ru_maxrss) counts the memory of this
    // process, which the child was started from, as the child's own. Its high-water mark
    // (VmHWM) counts the program it runs alone: read while it runs, to its last reading.
    const QByteArray status = "/proc/" + QByteArray::number(pid) + "/status";
    long peakKb = -1;
    int exit = 0;
    for (;;) {
        QFile file(QString::fromLatin1(status));
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.startsWith("VmHWM:"))
                    peakKb = std::max(peakKb, line.mid(6).trimmed().split(' ').value(0).toLong());
            }
        }
        const pid_t done = waitpid(pid, &exit, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return result;
        usleep(1000);
    }
    // The batch exits 1 when some code differs and 0 when all match; 3 is a catalogue error.
    if (!WIFEXITED(exit) || WEXITSTATUS(exit) > 1)
        return result;
    result.peakKb = peakKb;
    result.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return result;
}

}  // namespace bench
