/*
 * Every write to standard output goes through Write, which records the errno of the first failure
 * in a file-wide flag and drops any later writes. FlushOutput and FinishOutput turn that flag into
 * false or kExitOutput with a message. Standard error is written unchecked.
 */
#include "cli/StandardOutput.h"

#include <cerrno>
#include <cstdio>

namespace cli {

namespace {

int g_outputError = 0;  // errno of the first failed write on standard output

void Write(const QByteArray& bytes) {
    if (g_outputError != 0)
        return;  // what follows a lost piece would be no whole output either
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) !=
        static_cast<size_t>(bytes.size()))
        g_outputError = errno != 0 ? errno : EIO;
}

}  // namespace

void PrintLine(const QString& line) {
    QString text = line;
    // CR LF is replaced before lone CR, so "a\r\nb" becomes "a\nb", not "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Write(text.toUtf8() + '\n');
}

void PrintBytes(const QByteArray& bytes) {
    Write(bytes);
}

bool FlushOutput() {
    if (g_outputError == 0 && std::fflush(stdout) != 0)
        g_outputError = errno != 0 ? errno : EIO;
    // ferror also catches failed writes made straight through the C library, outside Write.
    if (g_outputError == 0 && std::ferror(stdout) != 0)
        g_outputError = EIO;
    return g_outputError == 0;
}

int FinishOutput(const QString& program, int status) {
    if (FlushOutput())
        return status;
    PrintError(program + QStringLiteral(": cannot write the output: ") +
               qt_error_string(g_outputError));
    return kExitOutput;
}

void PrintError(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

}  // namespace cli
