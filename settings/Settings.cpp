/*
 * Resolves a named setting from the environment or from ini-style files. DefaultPlaces builds the
 * file paths, the Settings constructor reads each one through ReadFile into a map keyed by
 * lower-case "section/key", and Find checks the ZELT_ variable before FindInFiles walks the files
 * in the order Places::Files gives. Files are parsed once, at construction, so later edits to them
 * are not seen, while the environment is read on every lookup. Read failures are kept per file
 * rather than thrown, for Problems to report.
 */
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace settings {

namespace {

constexpr const char* kFileName = "zelt.ini";
constexpr const char* kSystemFile = "/etc/zelt/zelt.ini";

// The text of a value written in double quotes, in which \" stands for a quote and \\ for a
// backslash; nothing when the value is not one whole quoted text (it is then taken as written).
std::optional<QString> Unquoted(const QString& value) {
    if (!value.startsWith(u'"'))
        return std::nullopt;
    QString text;
    // The loop starts after the opening quote: "a \"b\"" gives a "b", and a backslash before any
    // other character stays as written, so "C:\dir" gives C:\dir.
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'"')
            return i == value.size() - 1 ? std::optional<QString>(text) : std::nullopt;
        if (c == u'\\' && i + 1 < value.size() &&
            (value.at(i + 1) == u'"' || value.at(i + 1) == u'\\'))
            ++i;
        text += value.at(i);
    }
    // The text ended with no closing quote, as in "abc.
    return std::nullopt;
}

QString Id(const QString& section, const QString& key) {
    // ReadFile stores keys and FindInFiles looks them up in this one form, so [Data] Folder and
    // [data] folder meet.
    return section.toLower() + u'/' + key.toLower();
}

}  // namespace

QString Value::Where() const {
    if (!variable.isEmpty())
        return variable;
    return QStringLiteral("%1 ([%2] %3)").arg(file, section, key);
}

QStringList Places::Files() const {
    QStringList files;
    // This order sets precedence among the files: the first file in the list that has the key
    // wins.
    for (const QString& place : {user, system, program}) {
        if (!place.isEmpty())
            files << place;
    }
    return files;
}

Places DefaultPlaces() {
    Places places;
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or empty variable is not absolute either, so it also falls back to ~/.config.
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    // cleanPath removes a doubled slash, so a config of /home/a/ gives /home/a/ZELT/zelt.ini.
    places.user = QDir::cleanPath(config + QStringLiteral("/ZELT/") + QLatin1String(kFileName));
    places.system = qEnvironmentVariable("ZELT_SYSTEM_SETTINGS");
    if (places.system.isEmpty())
        places.system = QString::fromLatin1(kSystemFile);
    // applicationDirPath needs the application object; without one, program stays empty and Files
    // leaves it out.
    if (QCoreApplication::instance() != nullptr) {
        places.program =
            QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kFileName));
    }
    return places;
}

FileValues ReadFile(const QString& path) {
    FileValues result;
    const QFileInfo info(path);
    // A missing file is no problem: exists stays false, and there are no values and no message.
    if (!info.exists())
        return result;
    result.exists = true;
    // Only a regular file: a pipe in its place would keep the program waiting.
    if (!info.isFile()) {
        result.problem = QStringLiteral("%1 is not a regular file").arg(path);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return result;
    }
    QString section;
    bool first = true;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // A byte order mark, which some editors write, is no part of the first line.
        if (first && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        first = false;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // "[ data ]" gives data; a header with no closing bracket clears the section, so the
            // key lines under it are dropped until the next good header.
            section = line.endsWith(u']') ? line.mid(1, line.size() - 2).trimmed() : QString();
            continue;
        }
        // Split at the first "=", so a=b=c gives key a and value b=c.
        const qsizetype eq = line.indexOf(u'=');
        // Key lines before any section header, and lines without "=", are ignored.
        if (section.isEmpty() || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (const std::optional<QString> quoted = Unquoted(value))
            value = *quoted;
        // Assignment replaces an earlier value, which is why a repeated key keeps its last one.
        result.values[Id(section, key)] = value;
    }
    // A read error partway through drops what was already read, so the file adds no values at all
    // rather than only some.
    if (file.error() != QFileDevice::NoError) {
        result.values.clear();
        result.problem = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
    }
    return result;
}

QString VariableName(const QString& section, const QString& key) {
    return QStringLiteral("ZELT_%1_%2").arg(section.toUpper(), key.toUpper());
}

Settings::Settings(const Places& places) {
    for (const QString& path : places.Files())
        files_.push_back({path, ReadFile(path)});
}

std::optional<Value> Settings::Find(const QString& section, const QString& key, Empty empty) const {
    const QString variable = VariableName(section, key);
    const QByteArray name = variable.toLatin1();
    if (qEnvironmentVariableIsSet(name.constData())) {
        Value value{qEnvironmentVariable(name.constData()), variable, QString(), section, key};
        // With Skipped, an empty variable falls through to the files instead of ending the search.
        if (empty == Empty::Counts || !value.text.isEmpty())
            return value;
    }
    return FindInFiles(section, key, empty);
}

std::optional<Value> Settings::FindInFiles(const QString& section, const QString& key,
                                           Empty empty) const {
    const QString id = Id(section, key);
    for (const File& file : files_) {
        const auto found = file.values.values.find(id);
        if (found == file.values.values.end())
            continue;
        if (empty == Empty::Skipped && found->second.isEmpty())
            continue;
        // Leaving variable empty makes Where name the file and section rather than a variable.
        return Value{found->second, QString(), file.path, section, key};
    }
    return std::nullopt;
}

QStringList Settings::Files() const {
    QStringList paths;
    for (const File& file : files_)
        paths << file.path;
    return paths;
}

QStringList Settings::Problems() const {
    QStringList problems;
    for (const File& file : files_) {
        if (!file.values.problem.isEmpty())
            problems << file.values.problem;
    }
    return problems;
}

QString OrList(const QStringList& items) {
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           items.last();
}

}  // namespace settings
