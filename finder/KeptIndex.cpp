#include "finder/KeptIndex.h"

#include "finder/TextSearchIndex.h"

#include "finder/KeptFile.h"

#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <vector>

namespace finder {

// The rows' buffers as the kept file holds them, written and read back.
struct KeptIndexAccess {
    static QString Keep(const QString& path, const QByteArray& key, const TextSearchIndex& index);
    static std::shared_ptr<const TextSearchIndex> Load(const QString& path, const QByteArray& key,
                                                       const QString& sql);
};

namespace kept {

namespace {

// The text search's rows: a file of another version is read as stale and rebuilt.
const FileKind kRows{QLatin1String("textsearch-"),
                     QLatin1String(".rows"),
                     {'Z', 'E', 'L', 'T', 'R', 'O', 'W', 'S'},
                     2};

}  // namespace

QString CacheFolder() {
    const std::optional<settings::Value> setting = settings::Settings().Find(
        QStringLiteral("cache"), QStringLiteral("folder"), settings::Settings::Empty::Skipped);
    if (setting) {
        // A folder written in a settings file as a relative path lies beside that file.
        if (!setting->file.isEmpty())
            return QFileInfo(setting->file).dir().filePath(setting->text);
        return setting->text;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/zelt");
}

QString FilePath(const QString& folder, const catalogue::Database& database, const QString& sql) {
    return FilePath(folder, kRows, database, sql);
}

std::shared_ptr<const TextSearchIndex> Load(const QString& folder,
                                            const catalogue::Database& database,
                                            const QString& sql) {
    if (folder.isEmpty())
        return nullptr;
    const QByteArray key = KeyOf(database, sql);
    if (key.isEmpty())
        return nullptr;
    return KeptIndexAccess::Load(FilePath(folder, database, sql), key, sql);
}

QString Keep(const QString& folder, const catalogue::Database& database,
             const TextSearchIndex& index) {
    if (folder.isEmpty())
        return QStringLiteral("there is no cache folder");
    const QByteArray key = KeyOf(database, index.Sql());
    if (key.isEmpty())
        return QStringLiteral("the catalogue file cannot be told from others");
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made").arg(folder);
    return KeptIndexAccess::Keep(FilePath(folder, database, index.Sql()), key, index);
}

std::shared_ptr<const TextSearchIndex> LoadOrRead(catalogue::Database& database, const QString& sql,
                                                  const std::function<void()>& checkStop,
                                                  const QString& folder) {
    if (auto rows = Load(folder, database, sql))
        return rows;
    auto rows = std::make_shared<const TextSearchIndex>(database, sql, checkStop);
    // Kept only when the catalogue was not written over while it was read (the key is then
    // empty); a folder that cannot be written leaves the rows as read.
    if (!folder.isEmpty())
        Keep(folder, database, *rows);
    return rows;
}

}  // namespace kept

// ---- the file -----------------------------------------------------------------------------------
//
// A kept file (see KeptFile.h) of these sections: the key, the columns (the
// rows' count, the three column indexes, the column names), text_, textStart_, folded_,
// rowStart_, typeOf_, flags_, and the folded characters' bytes (codeOf_). Numbers in the byte
// order of the machine (a file from another is read as stale).

QString KeptIndexAccess::Keep(const QString& path, const QByteArray& key,
                              const TextSearchIndex& index) {
    using namespace kept;
    if (!index.oddTypes_.empty())
        return QStringLiteral("rows with types of other kinds are not kept");
    QByteArray columns;
    Append(columns, index.RowCount());
    Append(columns, static_cast<int32_t>(index.item_));
    Append(columns, static_cast<int32_t>(index.description_));
    Append(columns, static_cast<int32_t>(index.type_));
    Append(columns, static_cast<uint32_t>(index.columns_.size()));
    for (const QString& column : index.columns_)
        AppendText(columns, column.toUtf8());
    QByteArray codes;
    Append(codes, static_cast<uint32_t>(index.codeOf_.size()));
    for (const auto& [folded, code] : index.codeOf_) {
        Append(codes, static_cast<uint32_t>(folded));
        Append(codes, static_cast<uint32_t>(code));
    }
    return WriteSections(
        path, kRows,
        {key, columns, index.text_, BytesOf(index.textStart_), index.folded_,
         BytesOf(index.rowStart_), BytesOf(index.typeOf_), BytesOf(index.flags_), codes});
}

std::shared_ptr<const TextSearchIndex> KeptIndexAccess::Load(const QString& path,
                                                             const QByteArray& key,
                                                             const QString& sql) {
    using namespace kept;
    std::optional<Sections> file = ReadSections(path, kRows, key, 9);
    if (!file)
        return nullptr;
    const std::vector<QByteArrayView>& sections = file->sections;

    std::shared_ptr<TextSearchIndex> index(new TextSearchIndex);
    Fields columns(sections[1]);
    uint32_t rows = 0, columnCount = 0;
    int32_t item = -1, description = -1, type = -1;
    if (!columns.Take(rows) || !columns.Take(item) || !columns.Take(description) ||
        !columns.Take(type) || !columns.Take(columnCount) || columnCount > 64)
        return nullptr;
    for (uint32_t i = 0; i < columnCount; ++i) {
        QByteArray name;
        if (!columns.TakeText(name))
            return nullptr;
        index->columns_ << QString::fromUtf8(name);
    }
    const auto inColumns = [&](int32_t column) {
        return column >= 0 && column < static_cast<int32_t>(columnCount);
    };
    if (!columns.AtEnd() || !inColumns(item) || !inColumns(description) || !inColumns(type))
        return nullptr;
    index->item_ = item;
    index->description_ = description;
    index->type_ = type;

    // The buffers stay in the mapping; the offsets are copied (and checked against them).
    index->text_ = QByteArray::fromRawData(sections[2].data(), sections[2].size());
    index->folded_ = QByteArray::fromRawData(sections[4].data(), sections[4].size());
    if (!ToVector(sections[3], index->textStart_) || !ToVector(sections[5], index->rowStart_) ||
        !ToVector(sections[6], index->typeOf_) || !ToVector(sections[7], index->flags_))
        return nullptr;
    if (index->textStart_.size() != 2 * static_cast<size_t>(rows) + 1 ||
        index->rowStart_.size() != static_cast<size_t>(rows) + 1 || index->typeOf_.size() != rows ||
        index->flags_.size() != rows || !OffsetsFit(index->textStart_, index->text_.size()) ||
        !OffsetsFit(index->rowStart_, index->folded_.size()))
        return nullptr;
    // Only the flags of rows that can be kept.
    if (std::any_of(index->flags_.begin(), index->flags_.end(),
                    [](uint8_t flags) { return (flags & ~3u) != 0; }))
        return nullptr;
    Fields codes(sections[8]);
    uint32_t codeCount = 0;
    if (!codes.Take(codeCount) || codeCount > 127)
        return nullptr;
    bool used[256] = {};
    for (uint32_t i = 0; i < codeCount; ++i) {
        uint32_t folded32 = 0, code = 0;
        if (!codes.Take(folded32) || !codes.Take(code) || code < 0x81 || code > 0xFF ||
            used[code] || folded32 < 0x80 || folded32 > 0x10FFFF)
            return nullptr;
        used[code] = true;
        index->codeOf_.emplace(static_cast<char32_t>(folded32), static_cast<uint8_t>(code));
    }
    if (!codes.AtEnd())
        return nullptr;
    index->sql_ = sql;  // the key holds it
    index->mapping_ = std::move(file->mapping);
    return index;
}

}  // namespace finder
