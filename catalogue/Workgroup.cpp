/*
 * Creates and checks the workgroup file, a SQLite database that holds a format tag and accounts
 * stored as a salt, an iteration count and a PBKDF2-HMAC-SHA256 hash, and gathers the account to
 * log on with from the settings. WriteWorkgroupFile builds the file from scratch, closes it, then
 * logs on to it through VerifyWorkgroupAccount and removes the file when that log-on is refused.
 * VerifyWorkgroupAccount checks the file in a fixed order: the header, the kinds of its tables,
 * the format tag, the account count and the named account, and then it recomputes the hash and
 * compares. RequiredAccount and RefusedAccountText build on SettingsAccount to produce the
 * messages shown when no account is set or a log-on fails.
 */
#include "catalogue/Workgroup.h"

#include "catalogue/DatabaseFile.h"
#include "catalogue/EngineError.h"
#include "catalogue/SqliteHandles.h"
#include "settings/Settings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <QFile>

#include <memory>
#include <stdexcept>

namespace catalogue {

namespace {

// Sizes in bytes of the drawn salt and of the derived hash, and the iteration count used for each
// new account. Verification reads the count back from the file instead, so this value can change
// without breaking files already written.
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kIterations = 100000;
// Written into the Workgroup table and required word for word on reading, so that some other
// SQLite file is told apart from a workgroup file.
constexpr const char* kFormatTag = "ZELT workgroup 1";

using Connection = SqliteConnection;
using Statement = SqliteStatement;

// Stretches the UTF-8 password with PBKDF2 over HMAC-SHA256 into exactly kHashBytes bytes. The
// same password, salt and count always give the same key, which is what lets
// VerifyWorkgroupAccount compare.
QByteArray DeriveKey(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray secret = password.toUtf8();
    QByteArray key(kHashBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                     kHashBytes, reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1)
        throw std::runtime_error("the password hash could not be computed");
    return key;
}

// Never returns, so the switch cases below that call it need no break.
[[noreturn]] void WorkgroupFault(const QString& path, const QString& why) {
    throw EngineError(err::WorkgroupMissing,
                      QStringLiteral("Cannot start the application: the workgroup information file "
                                     "'%1' %2.")
                          .arg(path, why));
}

[[noreturn]] void Refused() {
    throw EngineError(err::InvalidAccount, QStringLiteral("Not a valid account name or password."));
}

}  // namespace

void WriteWorkgroupFile(const QString& path, const QString& userName, const QString& password) {
    // Checked before anything touches the path, so a refused call leaves any existing file in
    // place.
    if (password.isEmpty()) {
        throw std::runtime_error(
            "the workgroup password is empty, and a workgroup file with an empty password lets "
            "anyone in: set it in ZELT_WORKGROUP_PASSWORD or as [workgroup] password= in a "
            "settings file (~/.config/ZELT/zelt.ini, /etc/zelt/zelt.ini or zelt.ini beside the "
            "program)");
    }
    // Removing the file first means sqlite3_open_v2 with SQLITE_OPEN_CREATE starts from an empty
    // database; on an old file the CREATE TABLE statements would fail.
    QFile::remove(path);
    sqlite3* raw = nullptr;
    const QByteArray file = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(file.constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Wrapped before rc is checked, because SQLite can hand back a connection even when opening
    // fails, and that connection still has to be closed.
    Connection db(raw);
    if (rc != SQLITE_OK)
        throw std::runtime_error(QStringLiteral("%1: cannot create the workgroup file: %2")
                                     .arg(path, QString::fromUtf8(sqlite3_errstr(rc)))
                                     .toStdString());
    // The DELETE journal mode leaves no journal beside the file once it is closed. NOCASE on the
    // primary key keeps names unique regardless of ASCII case, so "Admin" and "admin" are one
    // account.
    const char* const schema =
        "PRAGMA journal_mode=DELETE;"
        "CREATE TABLE Workgroup (Format TEXT NOT NULL);"
        "CREATE TABLE Accounts (Name TEXT COLLATE NOCASE PRIMARY KEY, Salt BLOB NOT NULL, "
        "Iterations INTEGER NOT NULL, Hash BLOB NOT NULL);";
    char* message = nullptr;
    if (sqlite3_exec(db.get(), schema, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        throw std::runtime_error(QStringLiteral("%1: cannot write the workgroup file: %2")
                                     .arg(path, text)
                                     .toStdString());
    }

    // A fresh random salt for each file, so the same password gives a different hash in each file.
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random salt could be drawn for the workgroup account");
    const QByteArray hash = DeriveKey(password, salt, kIterations);

    // Prepares, binds and steps one statement; the Statement finalizes it when the lambda returns
    // or throws. SQLITE_STATIC is enough because every bound buffer lives until after the step.
    auto run = [&](const char* sql, auto bind) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db.get()));
        Statement stmt(s);
        bind(stmt.get());
        if (sqlite3_step(stmt.get()) != SQLITE_DONE)
            throw std::runtime_error(QStringLiteral("%1: cannot write the workgroup file: %2")
                                         .arg(path, QString::fromUtf8(sqlite3_errmsg(db.get())))
                                         .toStdString());
    };
    run("INSERT INTO Workgroup (Format) VALUES (?)",
        [](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, kFormatTag, -1, SQLITE_STATIC); });
    const QByteArray name = userName.toUtf8();
    run("INSERT INTO Accounts (Name, Salt, Iterations, Hash) VALUES (?, ?, ?, ?)",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_text(s, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_blob(s, 2, salt.constData(), kSaltBytes, SQLITE_STATIC);
            sqlite3_bind_int(s, 3, kIterations);
            sqlite3_bind_blob(s, 4, hash.constData(), kHashBytes, SQLITE_STATIC);
        });
    // Closes the connection so the file is complete on disk before it is opened again for the
    // check below.
    db.reset();

    // The account must log on to the file as written, or the file is of no use.
    try {
        VerifyWorkgroupAccount(path, userName, password);
    } catch (const EngineError& error) {
        // The file is removed so that no workgroup file is left standing that its own account
        // cannot log on to.
        QFile::remove(path);
        throw std::runtime_error(QStringLiteral("%1: the account written does not read back: %2")
                                     .arg(path, error.Description())
                                     .toStdString());
    }
}

void VerifyWorkgroupAccount(const QString& path, const QString& userName, const QString& password) {
    QByteArray header;
    // Reads the first 16 bytes; each kind of problem maps to its own message.
    const DatabaseFileProblem problem = InspectDatabaseFile(path, 16, header);
    switch (problem.kind) {
        case DatabaseFileProblem::None:
            break;
        case DatabaseFileProblem::Missing:
            WorkgroupFault(path, QStringLiteral("is missing"));
        case DatabaseFileProblem::NotRegularFile:
            WorkgroupFault(path, QStringLiteral("is not a regular file"));
        case DatabaseFileProblem::Unreadable:
            WorkgroupFault(path, QStringLiteral("cannot be read"));
        case DatabaseFileProblem::PendingChanges:
            WorkgroupFault(path, QStringLiteral("is being changed or was not closed cleanly (%1 "
                                                "beside it holds changes not yet written into it)")
                                     .arg(problem.reason));
    }
    // The 16-byte SQLite header, its final NUL included, must start the file before SQLite is
    // asked to read it.
    if (header != QByteArrayLiteral("SQLite format 3\0"))
        WorkgroupFault(path, QStringLiteral("is not a workgroup file"));

    sqlite3* raw = nullptr;
    const int rc = OpenImmutable(path, &raw);
    Connection db(raw);
    if (rc != SQLITE_OK)
        WorkgroupFault(path, QStringLiteral("cannot be read"));
    // Only plain tables: a view could run for ever or answer for an account.
    for (const char* table : {"Workgroup", "Accounts"}) {
        QString kind;
        if (SchemaObjectKind(db.get(), table, kind) != SQLITE_OK)
            WorkgroupFault(path, QStringLiteral("cannot be read"));
        if (kind != QLatin1String("table"))
            WorkgroupFault(path, QStringLiteral("is not a workgroup file"));
    }

    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT Format FROM Workgroup", -1, &s, nullptr) != SQLITE_OK)
        WorkgroupFault(path, QStringLiteral("is not a workgroup file"));
    Statement format(s);
    // Only the first row of Workgroup is read; that row must exist and carry the tag exactly.
    if (sqlite3_step(format.get()) != SQLITE_ROW ||
        QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(format.get(), 0))) !=
            kFormatTag)
        WorkgroupFault(path, QStringLiteral("is not a workgroup file"));

    if (sqlite3_prepare_v2(db.get(), "SELECT COUNT(*) FROM Accounts", -1, &s, nullptr) != SQLITE_OK)
        WorkgroupFault(path, QStringLiteral("is not a workgroup file"));
    Statement count(s);
    // An empty Accounts table is reported as a fault of the file, not as a refused account.
    if (sqlite3_step(count.get()) != SQLITE_ROW || sqlite3_column_int64(count.get(), 0) == 0)
        WorkgroupFault(path, QStringLiteral("holds no accounts"));

    if (sqlite3_prepare_v2(db.get(), "SELECT Salt, Iterations, Hash FROM Accounts WHERE Name = ?",
                           -1, &s, nullptr) != SQLITE_OK)
        WorkgroupFault(path, QStringLiteral("is not a workgroup file"));
    Statement account(s);
    const QByteArray name = userName.toUtf8();
    // With the schema written above, the lookup uses the column's NOCASE collation, so the case of
    // the name does not matter at log-on.
    sqlite3_bind_text(account.get(), 1, name.constData(), static_cast<int>(name.size()),
                      SQLITE_STATIC);
    const int step = sqlite3_step(account.get());
    // An unknown name gets the same refusal as a wrong password, so the two cases are not told
    // apart.
    if (step == SQLITE_DONE)
        Refused();
    if (step != SQLITE_ROW)
        WorkgroupFault(path, QStringLiteral("cannot be read"));
    const QByteArray salt(static_cast<const char*>(sqlite3_column_blob(account.get(), 0)),
                          sqlite3_column_bytes(account.get(), 0));
    const sqlite3_int64 iterations = sqlite3_column_int64(account.get(), 1);
    const QByteArray stored(static_cast<const char*>(sqlite3_column_blob(account.get(), 2)),
                            sqlite3_column_bytes(account.get(), 2));
    // Bounds the stored values before they are used. The count must fit the int cast below and
    // keep the derivation bounded, and the stored hash must be kHashBytes long so the comparison
    // reads within both arrays. For example, a count of 0 or a 31-byte hash is reported as damage.
    if (salt.isEmpty() || iterations < 1 || iterations > 10000000 || stored.size() != kHashBytes)
        WorkgroupFault(path, QStringLiteral("is damaged"));
    const QByteArray computed = DeriveKey(password, salt, static_cast<int>(iterations));
    // CRYPTO_memcmp takes the same time wherever the bytes first differ, so timing reveals nothing
    // about how much of the hash matched.
    if (CRYPTO_memcmp(computed.constData(), stored.constData(), kHashBytes) != 0)
        Refused();
}

Account SettingsAccount() {
    // Each part left unset keeps both its field and its source empty; RefusedAccountText uses
    // those sources to tell the cases apart.
    const settings::Settings found;
    Account account;
    if (const auto user = found.Find(QStringLiteral("workgroup"), QStringLiteral("user"))) {
        account.userName = user->text;
        account.userSource = user->Where();
    }
    if (const auto password = found.Find(QStringLiteral("workgroup"), QStringLiteral("password"))) {
        account.password = password->text;
        account.passwordSource = password->Where();
    }
    account.settingsFiles = found.Files();
    account.problems = found.Problems();
    return account;
}

Account RequiredAccount() {
    Account account = SettingsAccount();
    // Only the name is required here; an empty password is refused later by WriteWorkgroupFile,
    // with its own message.
    if (account.userName.isEmpty()) {
        QString text = QStringLiteral(
                           "no workgroup account is set ([workgroup] user= and password= in %1, or "
                           "ZELT_WORKGROUP_USER and ZELT_WORKGROUP_PASSWORD)")
                           .arg(settings::OrList(account.settingsFiles));
        // Each settings file that could not be read is appended, joined by "; ".
        for (const QString& problem : account.problems)
            text += QStringLiteral("; ") + problem;
        throw std::runtime_error(text.toStdString());
    }
    return account;
}

QString RefusedAccountText(const Account& account, const QString& workgroupPath) {
    const QString files = settings::OrList(account.settingsFiles);
    QString text;
    // Three cases, by where the parts came from: no name; a name but no password; or both. The
    // password's text is never put into the message.
    if (account.userSource.isEmpty()) {
        text = QStringLiteral(
                   "No account name is set (ZELT_WORKGROUP_USER, or [workgroup] user= in "
                   "%1); the workgroup file is %2.")
                   .arg(files, workgroupPath);
    } else if (account.passwordSource.isEmpty()) {
        text = QStringLiteral(
                   "The workgroup file %1 refused the account '%2' (from %3) with no "
                   "password: none is set (ZELT_WORKGROUP_PASSWORD, or [workgroup] "
                   "password= in %4).")
                   .arg(workgroupPath, account.userName, account.userSource, files);
    } else {
        text =
            QStringLiteral(
                "The workgroup file %1 refused the account '%2' (from %3) with the "
                "password from %4.")
                .arg(workgroupPath, account.userName, account.userSource, account.passwordSource);
    }
    for (const QString& problem : account.problems)
        text += QStringLiteral(" Not read: %1.").arg(problem);
    return text;
}

}  // namespace catalogue
