#pragma once

#include <QString>
#include <QStringList>

namespace catalogue {

// The workgroup file: a small SQLite database of accounts (name, salt, iterations and a
// PBKDF2-SHA256 hash). The password is never stored. Refuses an empty password, and checks that
// the account logs on to the file written (else removes it); throws std::runtime_error.
void WriteWorkgroupFile(const QString& path, const QString& userName, const QString& password);

// Throws EngineError 3028 (missing, unreadable, no accounts) or 3029 (account refused).
void VerifyWorkgroupAccount(const QString& path, const QString& userName, const QString& password);

// The account the program logs on with, from the settings ([workgroup] user and password; see
// settings/Settings.h for the places and their order), with where each part came from.
struct Account {
    QString userName;
    QString password;
    QString userSource;         // where the name was set (Value::Where), empty when nowhere
    QString passwordSource;     // likewise for the password
    QStringList settingsFiles;  // the settings files looked in
    QStringList problems;       // settings files that could not be read
};
Account SettingsAccount();
// The account a new data folder's workgroup file is written with: SettingsAccount, or a
// std::runtime_error saying where to set one when none is set.
Account RequiredAccount();
// What a refused log-on adds to the engine's message: the workgroup file, the account name and
// where it and the password came from (never the password itself).
QString RefusedAccountText(const Account& account, const QString& workgroupPath);

}  // namespace catalogue
