#pragma once

#include <QString>

namespace catalogue {

// The workgroup file: a small SQLite database of accounts (name, salt, iterations and a
// PBKDF2-SHA256 hash). The password is never stored. Refuses an empty password, and checks that
// the account logs on to the file written (else removes it); throws std::runtime_error.
void WriteWorkgroupFile(const QString& path, const QString& userName, const QString& password);

// Throws EngineError 3028 (missing, unreadable, no accounts) or 3029 (account refused).
void VerifyWorkgroupAccount(const QString& path, const QString& userName, const QString& password);

// The account the program logs on with: ZELT_WORKGROUP_USER / ZELT_WORKGROUP_PASSWORD, else the
// settings file zelt.ini beside the program ([workgroup] user=, password=).
struct Account {
    QString userName;
    QString password;
};
Account SettingsAccount();
// The account a new data folder's workgroup file is written with: SettingsAccount, or a
// std::runtime_error saying where to set one when none is set.
Account RequiredAccount();
// The [workgroup] account of a settings file. A value is the text after "=" as written, commas,
// semicolons and backslashes included, without the blanks at either end; written in double
// quotes it keeps its blanks, and inside the quotes \" stands for a quote and \\ for a backslash.
Account ReadSettingsFile(const QString& iniPath);

}  // namespace catalogue
