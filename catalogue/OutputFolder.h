#pragma once

#include "catalogue/SqliteHandles.h"
#include "errors/Error.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <stdexcept>

namespace catalogue {

// A run a signal interrupted but did not end (the signal was ignored where the run started, as
// in a background job): its temporary files are gone, nothing was written. The message says so;
// the command ends as the signal would have ended it (128 and its number).
struct Interrupted : errors::Error {
    explicit Interrupted(int signal);
    int signal;
};

// The folder a new data folder is written into, by the builder and by the import: one home for
// the checks and the care both need.
//
// The constructor checks the folder (a folder, not a file; created with any missing parents when
// it is not there), refuses to replace the catalogue or the workgroup file already in it unless
// `force` is set, removes temporary files left by an earlier run that was killed, and makes this
// run's two temporary files (".ZELT2019-1.mdb.XXXXXX" and ".System.mdw.XXXXXX", same suffix).
// The catalogue's temporary file stays locked while the run lives, which is how a later run tells
// a leftover from a file in use. Until Commit(), the destructor, SIGINT, SIGTERM and SIGHUP
// remove the temporary files and the folders this run created, so a failed or interrupted run
// leaves nothing behind. Throws std::runtime_error with a message for the user.
class OutputFolder final {
public:
    OutputFolder(const QString& path, bool force);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    QString CataloguePath() const;
    QString WorkgroupPath() const;
    const QString& CatalogueTemp() const { return catalogueTemp_; }
    const QString& WorkgroupTemp() const { return workgroupTemp_; }
    // Opens this run's temporary catalogue file for writing. Throws std::runtime_error naming
    // the catalogue file.
    SqliteConnection OpenCatalogueTemp() const;

    // A helper process writing into the temporary files: stopped too when a signal ends the run
    // (0: none any more).
    void StopOnSignal(pid_t helper);
    // In a child process forked by the run: the signals no longer clean up there (the parent
    // does).
    static void ForgetInChild();

    // Gives both files the usual permissions and moves them into place. Throws
    // std::runtime_error, or Interrupted.
    void Commit();

    // The signal that interrupted the run (its files were removed then), or 0.
    int InterruptedBy() const;
    // Throws Interrupted when a signal interrupted the run: whatever failed after it failed
    // because of it.
    void ThrowIfInterrupted() const;

private:
    void Create();
    void RemoveLeftovers() const;
    void MakeTemporaries();
    void CleanUp();

    QString path_;
    QStringList created_;  // folders made by this run, outermost first
    QString catalogueTemp_;
    QString workgroupTemp_;
    int lockFd_ = -1;
    bool committed_ = false;
};

}  // namespace catalogue
