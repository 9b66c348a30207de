#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The one reader of the programs' settings. A setting is a key in a section ([workgroup]
// password, [company] name, [data] folder, ...). Per key the first place that sets it wins:
//   1. the environment variable ZELT_<SECTION>_<KEY> (ZELT_WORKGROUP_PASSWORD, ZELT_DATA_FOLDER),
//   2. the user's file: $XDG_CONFIG_HOME/ZELT/zelt.ini, else ~/.config/ZELT/zelt.ini,
//   3. the machine's file: /etc/zelt/zelt.ini (ZELT_SYSTEM_SETTINGS names another file),
//   4. zelt.ini beside the program (a build tree's).
namespace settings {

// A value and where it was found.
struct Value {
    QString text;
    QString variable;  // the environment variable that set it, or
    QString file;      // the settings file that set it
    QString section, key;
    // For messages: "ZELT_WORKGROUP_USER" or "/etc/zelt/zelt.ini ([workgroup] user)".
    QString Where() const;
};

// The settings files, in the order they are read; a place is empty when there is none (no
// application object: no file beside the program).
struct Places {
    QString user;
    QString system;
    QString program;
    QStringList Files() const;  // the places that are set, in order
};
// The places as the environment and the running program give them.
Places DefaultPlaces();

// The values of one settings file, read literally. A line is "[section]", "key=value", blank, or
// a comment starting with ";" or "#". A value is the text after the first "=" as written (commas,
// semicolons and backslashes included) without the blanks at either end; written in double
// quotes it keeps its blanks, and inside the quotes \" stands for a quote and \\ for a backslash.
// Section and key names ignore letter case; a key given twice keeps its last value.
struct FileValues {
    bool exists = false;
    QString problem;                    // why an existing file could not be read
    std::map<QString, QString> values;  // "section/key" in lower case -> value
};
FileValues ReadFile(const QString& path);

// The name of a setting's environment variable: ZELT_<SECTION>_<KEY> in capitals.
QString VariableName(const QString& section, const QString& key);

class Settings final {
public:
    // Reads the files of `places` once; the environment is read at each Find.
    explicit Settings(const Places& places = DefaultPlaces());

    enum class Empty { Counts, Skipped };
    // The first place that sets the key. An empty value counts as set unless Skipped, when the
    // search goes on to the next place.
    std::optional<Value> Find(const QString& section, const QString& key,
                              Empty empty = Empty::Counts) const;
    // The same in the files alone, without the environment.
    std::optional<Value> FindInFiles(const QString& section, const QString& key,
                                     Empty empty = Empty::Counts) const;

    // The files looked in, in order.
    QStringList Files() const;
    // Files that exist but could not be read, each with the reason ("PATH cannot be read: ...").
    QStringList Problems() const;

private:
    struct File {
        QString path;
        FileValues values;
    };
    std::vector<File> files_;
};

// "A, B or C" for messages.
QString OrList(const QStringList& items);

}  // namespace settings
