/*
 * Runs a program as a child through QProcess and gathers what it did into a ProgramRun. The
 * options set the environment, the input file, the output file and a child hook before the start.
 * The call then waits for the start, feeds standard input, waits for the end or kills the child,
 * and reads both output streams. BuiltProgram and WithSanitizerStatus make the path and
 * environment that tests pass in.
 */
#include "RunProgram.h"

#include <QProcess>

ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const RunOptions& options) {
    QProcess process;
    if (options.environment)
        process.setProcessEnvironment(*options.environment);
    if (!options.inputFile.isEmpty())
        process.setStandardInputFile(options.inputFile);
    if (!options.outputFile.isEmpty())
        process.setStandardOutputFile(options.outputFile);
    if (options.childSetup)
        process.setChildProcessModifier(options.childSetup);
    process.start(program, arguments);

    ProgramRun run;
    run.started = process.waitForStarted();
    if (!run.started) {
        qWarning("%s did not start: %s", qPrintable(program), qPrintable(process.errorString()));
        return run;
    }
    // With an input file the channel is left alone; otherwise the bytes are written and the
    // channel closed, so a program that reads to end of input is not left waiting until the
    // timeout.
    if (options.inputFile.isEmpty()) {
        process.write(options.input);
        process.closeWriteChannel();
    }
    run.finished = process.waitForFinished(options.timeoutMs);
    if (!run.finished) {
        // After a timeout the child is killed and reaped; exitCode stays -1 and crashed stays
        // false, so finished=false is what marks this case.
        process.kill();
        process.waitForFinished();
    } else {
        run.crashed = process.exitStatus() != QProcess::NormalExit;
        if (!run.crashed)
            run.exitCode = process.exitCode();
    }
    run.outBytes = process.readAllStandardOutput();
    run.errBytes = process.readAllStandardError();
    run.out = QString::fromUtf8(run.outBytes);
    run.err = QString::fromUtf8(run.errBytes);
    return run;
}

QString BuiltProgram(const QString& name) {
    return QStringLiteral(ZELT_BIN_DIR "/") + name;
}

QProcessEnvironment WithSanitizerStatus(QProcessEnvironment environment) {
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    // Appends to any options already set, so "detect_leaks=0" becomes
    // "detect_leaks=0:exitcode=99"; with none set it is just "exitcode=99".
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("exitcode=99"));
    return environment;
}
