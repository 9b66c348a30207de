#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How a test runs a program: what it reads, where its output goes, how long it may take.
struct RunOptions {
    QByteArray input{};    // written to standard input, which is then closed
    QString inputFile{};   // standard input from this file instead of `input`
    QString outputFile{};  // standard output to this file (say /dev/full) instead of a pipe
    std::optional<QProcessEnvironment> environment{};  // else the test's own
    int timeoutMs = 60000;
    std::function<void()> childSetup{};  // runs in the child before the program (limits, signals)
};

// What a program did. exitCode is its exit status, or -1 when it did not start, did not end
// within the time allowed (it is killed then) or crashed: `finished` and `crashed` tell which.
struct ProgramRun {
    int exitCode = -1;
    bool started = false;
    bool finished = false;
    bool crashed = false;
    QByteArray outBytes;  // standard output and error as written
    QByteArray errBytes;
    QString out;  // the same as UTF-8 text
    QString err;
};

// Runs the program to its end (or to the time allowed) and collects its output.
ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const RunOptions& options = {});

// The path of one of the project's programs built beside the tests, e.g.
// BuiltProgram("zelt-order").
QString BuiltProgram(const QString& name);

// The environment with the sanitizers' report ending the program with status 99, so that in the
// sanitizer build a report never passes for one of the program's own exit statuses.
QProcessEnvironment WithSanitizerStatus(QProcessEnvironment environment);
