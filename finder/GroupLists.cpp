#include "finder/GroupLists.h"

#include "finder/KeptFile.h"

#include <QDir>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <limits>

namespace finder {

namespace {

const char* const kTables[3] = {"CatIn", "CatFun", "CatOut"};

char Folded(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Numbers the part numbers as they are read: texts equal but for the letter case of ASCII
// letters get one number, the first text read standing for them all.
class PartNumbering final {
public:
    PartNumbering() : slots_(1u << 16, 0) {}

    // The number of a part number's text; nothing when the texts outgrow the lists' numbers.
    std::optional<uint32_t> Number(const char* data, size_t size) {
        const uint64_t hash = Look(data, size);
        if (found_)
            return *found_;
        const size_t count = starts.size() - 1;
        if (count + 2 >= std::numeric_limits<uint32_t>::max() ||
            static_cast<uint64_t>(text.size()) + size >= std::numeric_limits<uint32_t>::max())
            return std::nullopt;
        const auto number = static_cast<uint32_t>(count);
        text.append(data, static_cast<qsizetype>(size));
        starts.push_back(static_cast<uint32_t>(text.size()));
        if (2 * (count + 1) > slots_.size())
            Grow();
        else
            Place(hash, number);
        return number;
    }
    // The number of a part number's text, when it has one.
    std::optional<uint32_t> Find(const char* data, size_t size) {
        Look(data, size);
        return found_;
    }

    QByteArray text;
    std::vector<uint32_t> starts{0};

private:
    // Looks the text up (found_), giving its folded text's hash.
    uint64_t Look(const char* data, size_t size) {
        folded_.assign(data, size);
        std::transform(folded_.begin(), folded_.end(), folded_.begin(), Folded);
        const uint64_t hash = XXH3_64bits(folded_.data(), folded_.size());
        const size_t mask = slots_.size() - 1;
        found_.reset();
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const uint32_t held = slots_[slot];
            if (held == 0)
                break;
            if (SameFolded(held - 1)) {
                found_ = held - 1;
                break;
            }
        }
        return hash;
    }
    bool SameFolded(uint32_t number) const {
        const uint32_t at = starts[number], size = starts[number + 1] - at;
        if (size != folded_.size())
            return false;
        const char* held = text.constData() + at;
        for (uint32_t i = 0; i < size; ++i)
            if (Folded(held[i]) != folded_[i])
                return false;
        return true;
    }
    void Place(uint64_t hash, uint32_t number) {
        const size_t mask = slots_.size() - 1;
        size_t slot = hash & mask;
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = number + 1;
    }
    void Grow() {
        slots_.assign(slots_.size() * 2, 0);
        std::string folded;
        for (uint32_t n = 0; n + 1 < starts.size(); ++n) {
            folded.assign(text.constData() + starts[n], starts[n + 1] - starts[n]);
            std::transform(folded.begin(), folded.end(), folded.begin(), Folded);
            Place(XXH3_64bits(folded.data(), folded.size()), n);
        }
    }

    std::vector<uint32_t> slots_;  // a part's number + 1, or 0 for a free slot
    std::string folded_;
    std::optional<uint32_t> found_;
};

struct Irregular {};  // a value the lists cannot follow exactly

// The bit of a part's product types that stands for any other value.
constexpr int kAnyType = 63;

}  // namespace

std::shared_ptr<const GroupLists> GroupLists::Read(catalogue::Database& database,
                                                   const std::function<void()>& checkStop) {
    // The part number columns must compare without letter case, as the lists do: "a" and "A"
    // are then one value of a column's compound select.
    for (const char* table : {"ObParts", "CatIn", "CatFun", "CatOut"}) {
        auto rs = database.OpenRecordset(
            QStringLiteral("SELECT count(*) AS N FROM (SELECT %1.Item FROM %1 WHERE 1 = 0 "
                           "UNION SELECT 'a' UNION SELECT 'A');")
                .arg(QLatin1String(table)),
            catalogue::dbOpenSnapshot);
        rs->MoveFirst();
        if (rs->Fields(QStringLiteral("N")).ToDouble() != 1)
            return nullptr;
    }
    std::shared_ptr<GroupLists> lists(new GroupLists);
    PartNumbering numbering;
    try {
        for (int t = 0; t < 3; ++t) {
            const QString table = QLatin1String(kTables[t]);
            // Groups stored as whole numbers and part numbers stored as text only: any other
            // value may equal a chosen group or a part in ways the lists do not follow.
            auto odd = database.OpenRecordset(
                QStringLiteral("SELECT 1 AS Found FROM %1 WHERE typeof(%1.FunGrp) NOT IN "
                               "('integer', 'null') OR typeof(%1.Item) NOT IN ('text', 'null') "
                               "LIMIT 1;")
                    .arg(table),
                catalogue::dbOpenSnapshot);
            if (odd->RowCount() != 0)
                return nullptr;
            // The rows in the order of their groups (the (FunGrp, Item) index gives it without a
            // sort), each group's parts taken straight into the list, then put in order with
            // each part once. Room for every row at once: grown by doubling, the list would hold
            // its old and new blocks together at each step (tens of megabytes at a million parts).
            TableLists& out = lists->tables_[t];
            {
                auto count = database.OpenRecordset(
                    QStringLiteral("SELECT count(*) AS N FROM %1;").arg(table),
                    catalogue::dbOpenSnapshot);
                count->MoveFirst();
                out.ownIds.reserve(static_cast<size_t>(
                    std::max(0.0, count->Fields(QStringLiteral("N")).ToDouble())));
            }
            auto closeGroup = [&out] {
                if (out.starts.empty())
                    return;
                const auto first = out.ownIds.begin() + out.starts.back();
                std::sort(first, out.ownIds.end());
                out.ownIds.erase(std::unique(first, out.ownIds.end()), out.ownIds.end());
            };
            uint32_t seen = 0;
            database.ReadRows(
                QStringLiteral("SELECT %1.Item, %1.FunGrp FROM %1 ORDER BY %1.FunGrp;").arg(table),
                {}, [](const QStringList&) {},
                [&](const catalogue::RowView& row) {
                    if ((++seen & 0xFFFF) == 0 && checkStop)
                        checkStop();
                    if (row.IsNull(0) || row.IsNull(1))
                        return;  // never equal to a chosen group or a part
                    int32_t group = 0;
                    if (!row.Int32(1, group))
                        return;  // beyond the numbers a group is chosen by here (see Shared)
                    const char* data = nullptr;
                    int size = 0;
                    if (!row.Utf8(0, data, size))
                        throw Irregular{};
                    const std::optional<uint32_t> part =
                        numbering.Number(data, static_cast<size_t>(size));
                    if (!part)
                        throw Irregular{};
                    if (out.keys.empty() || out.keys.back() != group) {
                        if (!out.keys.empty() && group < out.keys.back())
                            throw Irregular{};  // not in the order asked for
                        closeGroup();
                        out.keys.push_back(group);
                        out.starts.push_back(static_cast<uint32_t>(out.ownIds.size()));
                    }
                    out.ownIds.push_back(*part);
                });
            closeGroup();
            out.starts.push_back(static_cast<uint32_t>(out.ownIds.size()));
            out.ids = out.ownIds.data();
            out.idCount = out.ownIds.size();
        }
        // Each part's product types, as the product list's joins find them: one bit for each
        // type from 0 to 62, and the last bit for any other value (never left out).
        lists->ownTypes_.assign(numbering.starts.size() - 1, 0);
        uint32_t seen = 0;
        database.ReadRows(
            QStringLiteral("SELECT ObParts.Item, ObPartsCat.ProdType FROM ObParts INNER JOIN "
                           "ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase;"),
            {}, [](const QStringList&) {},
            [&](const catalogue::RowView& row) {
                if ((++seen & 0xFFFF) == 0 && checkStop)
                    checkStop();
                const char* data = nullptr;
                int size = 0;
                if (row.IsNull(1) || !row.Utf8(0, data, size))
                    return;  // equal to no chosen type, or to no part of the lists
                const std::optional<uint32_t> part =
                    numbering.Find(data, static_cast<size_t>(size));
                if (!part)
                    return;  // in no classification
                int32_t type = 0;
                lists->ownTypes_[*part] |= row.Int32(1, type) && type >= 0 && type < kAnyType
                                               ? uint64_t{1} << type
                                               : uint64_t{1} << kAnyType;
            });
    } catch (const Irregular&) {
        return nullptr;
    }
    lists->types_ = lists->ownTypes_.data();
    lists->ownText_ = std::move(numbering.text);
    lists->text_ = lists->ownText_;
    lists->textStart_ = std::move(numbering.starts);
    return lists;
}

std::pair<const uint32_t*, const uint32_t*> GroupLists::Group(Table table, int32_t key) const {
    const TableLists& lists = tables_[table];
    const auto found = std::lower_bound(lists.keys.begin(), lists.keys.end(), key);
    if (found == lists.keys.end() || *found != key)
        return {nullptr, nullptr};
    const auto at = static_cast<size_t>(found - lists.keys.begin());
    return {lists.ids + lists.starts[at], lists.ids + lists.starts[at + 1]};
}

uint64_t GroupLists::TypeBits(const std::vector<int64_t>& types) {
    uint64_t bits = uint64_t{1} << kAnyType;
    for (const int64_t type : types) {
        if (type < 0 || type >= kAnyType)
            return ~uint64_t{0};  // every part may be of it
        bits |= uint64_t{1} << type;
    }
    return bits;
}

std::optional<std::vector<uint32_t>> GroupLists::Shared(int64_t input, int64_t function,
                                                        int64_t output, uint64_t types) const {
    const int64_t keys[3] = {input, function, output};
    std::pair<const uint32_t*, const uint32_t*> groups[3];
    for (int t = 0; t < 3; ++t) {
        if (keys[t] < std::numeric_limits<int32_t>::min() ||
            keys[t] > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        groups[t] = Group(static_cast<Table>(t), static_cast<int32_t>(keys[t]));
    }
    // The three sorted lists stepped through side by side: each step passes the least part.
    std::vector<uint32_t> shared;
    const uint32_t *a = groups[0].first, *b = groups[1].first, *c = groups[2].first;
    while (a != groups[0].second && b != groups[1].second && c != groups[2].second) {
        if (*a == *b && *b == *c) {
            if (*a >= PartCount())
                return std::nullopt;  // checked when loaded: the file changed under its mapping
            if ((types_[*a] & types) != 0)
                shared.push_back(*a);
            ++a, ++b, ++c;
            continue;
        }
        const uint32_t most = std::max({*a, *b, *c});
        while (a != groups[0].second && *a < most)
            ++a;
        while (b != groups[1].second && *b < most)
            ++b;
        while (c != groups[2].second && *c < most)
            ++c;
    }
    return shared;
}

std::optional<QString> GroupLists::PartsJson(const std::vector<uint32_t>& parts) const {
    QString json = QStringLiteral("[");
    for (const uint32_t part : parts) {
        if (part >= PartCount())
            return std::nullopt;
        const QByteArrayView bytes =
            text_.sliced(textStart_[part], textStart_[part + 1] - textStart_[part]);
        const QString text = QString::fromUtf8(bytes);
        if (bytes.contains('\0') || text.toUtf8() != bytes)
            return std::nullopt;
        if (json.size() > 1)
            json += u',';
        json += u'"';
        for (const QChar c : text) {
            if (c == u'"' || c == u'\\') {
                json += u'\\';
                json += c;
            } else if (c.unicode() < 0x20) {
                json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                json += c;
            }
        }
        json += u'"';
    }
    json += u']';
    return json;
}

// ---- the kept file ------------------------------------------------------------------------------
//
// A kept file (see KeptFile.h) of these sections: the key, the counts (parts, and each table's
// groups and listed parts), the parts' texts, where each text starts (one more than parts), and
// for each table its group numbers, where each group's parts start (one more than groups) and
// the parts, and last each part's product types. Numbers in the byte order of the machine.

struct GroupListsFile {
    static constexpr size_t kSections = 4 + 3 * 3 + 1;

    static QString Keep(const QString& path, const QByteArray& key, const GroupLists& lists) {
        QByteArray counts;
        kept::Append(counts, lists.PartCount());
        for (const auto& table : lists.tables_) {
            kept::Append(counts, static_cast<uint32_t>(table.keys.size()));
            kept::Append(counts, static_cast<uint32_t>(table.idCount));
        }
        std::vector<QByteArrayView> sections = {key, counts, lists.text_,
                                                kept::BytesOf(lists.textStart_)};
        for (const auto& table : lists.tables_) {
            sections.push_back(kept::BytesOf(table.keys));
            sections.push_back(kept::BytesOf(table.starts));
            sections.emplace_back(reinterpret_cast<const char*>(table.ids),
                                  static_cast<qsizetype>(table.idCount * sizeof(uint32_t)));
        }
        sections.emplace_back(reinterpret_cast<const char*>(lists.types_),
                              static_cast<qsizetype>(lists.PartCount() * sizeof(uint64_t)));
        return kept::WriteSections(path, Kind(), sections);
    }

    static std::shared_ptr<const GroupLists> Load(const QString& path, const QByteArray& key) {
        std::optional<kept::Sections> file =
            kept::ReadSections(path, Kind(), key, kSections, kept::Pages::LetGo);
        if (!file)
            return nullptr;
        const std::vector<QByteArrayView>& sections = file->sections;
        std::shared_ptr<GroupLists> lists(new GroupLists);
        kept::Fields counts(sections[1]);
        uint32_t parts = 0;
        uint32_t groups[3] = {}, listed[3] = {};
        if (!counts.Take(parts))
            return nullptr;
        for (int t = 0; t < 3; ++t)
            if (!counts.Take(groups[t]) || !counts.Take(listed[t]))
                return nullptr;
        if (!counts.AtEnd())
            return nullptr;
        lists->text_ = sections[2];
        if (!kept::ToVector(sections[3], lists->textStart_) ||
            lists->textStart_.size() != static_cast<size_t>(parts) + 1 ||
            !kept::OffsetsFit(lists->textStart_, lists->text_.size()))
            return nullptr;
        for (int t = 0; t < 3; ++t) {
            GroupLists::TableLists& table = lists->tables_[t];
            if (!kept::ToVector(sections[4 + 3 * t], table.keys) ||
                !kept::ToVector(sections[5 + 3 * t], table.starts) ||
                !kept::InPlace(sections[6 + 3 * t], table.ids, table.idCount))
                return nullptr;
            if (table.keys.size() != groups[t] || table.idCount != listed[t] ||
                table.starts.size() != table.keys.size() + 1 ||
                !kept::OffsetsFit(table.starts, static_cast<qsizetype>(table.idCount)) ||
                std::adjacent_find(table.keys.begin(), table.keys.end(), std::greater_equal<>()) !=
                    table.keys.end())
                return nullptr;
            // Each group's parts rise and are parts of the numbering.
            for (size_t g = 0; g + 1 < table.starts.size(); ++g) {
                const uint32_t* first = table.ids + table.starts[g];
                const uint32_t* last = table.ids + table.starts[g + 1];
                if (first != last && last[-1] >= parts)
                    return nullptr;
                if (std::adjacent_find(first, last, std::greater_equal<>()) != last)
                    return nullptr;
            }
            file->mapping->Release(sections[6 + 3 * t].data(),
                                   static_cast<size_t>(sections[6 + 3 * t].size()));
        }
        size_t typed = 0;
        if (!kept::InPlace(sections[13], lists->types_, typed) || typed != parts)
            return nullptr;
        // Checked: the product list reads only three groups' parts and a few thousand texts, so
        // the rest need not stay in memory.
        file->mapping->Release();
        lists->mapping_ = std::move(file->mapping);
        return lists;
    }

    static const kept::FileKind& Kind() {
        static const kept::FileKind kind{QLatin1String("grouplists-"),
                                         QLatin1String(".lists"),
                                         {'Z', 'E', 'L', 'T', 'G', 'R', 'P', 'S'},
                                         1};
        return kind;
    }
};

namespace kept {

namespace {

// What the lists are made of, as their key names it.
const QString& What() {
    static const QString what = QStringLiteral("guide group lists 2");
    return what;
}

}  // namespace

QString GroupListsPath(const QString& folder, const catalogue::Database& database) {
    return FilePath(folder, GroupListsFile::Kind(), database, What());
}

std::shared_ptr<const GroupLists> LoadGroupLists(const QString& folder,
                                                 const catalogue::Database& database) {
    if (folder.isEmpty())
        return nullptr;
    const QByteArray key = KeyOf(database, What());
    if (key.isEmpty())
        return nullptr;
    return GroupListsFile::Load(GroupListsPath(folder, database), key);
}

QString KeepGroupLists(const QString& folder, const catalogue::Database& database,
                       const GroupLists& lists) {
    if (folder.isEmpty())
        return QStringLiteral("there is no cache folder");
    const QByteArray key = KeyOf(database, What());
    if (key.isEmpty())
        return QStringLiteral("the catalogue file cannot be told from others");
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made").arg(folder);
    return GroupListsFile::Keep(GroupListsPath(folder, database), key, lists);
}

std::shared_ptr<const GroupLists> LoadOrReadGroupLists(catalogue::Database& database,
                                                       const std::function<void()>& checkStop,
                                                       const QString& folder) {
    if (auto lists = LoadGroupLists(folder, database))
        return lists;
    auto lists = GroupLists::Read(database, checkStop);
    // Kept only when the catalogue was not written over while it was read (the key is then
    // empty); a folder that cannot be written leaves the lists as read. Once kept, they are
    // used from the file, which holds in memory only what is read. The lists as read are let go
    // before the file is checked, which reads every page of it: the two together would hold
    // the lists twice at the peak. Should the file not load back, they are read once more.
    if (lists && !folder.isEmpty() && KeepGroupLists(folder, database, *lists).isEmpty()) {
        lists.reset();
        if (auto kept = LoadGroupLists(folder, database))
            return kept;
        return GroupLists::Read(database, checkStop);
    }
    return lists;
}

}  // namespace kept

// ---- reading in the background ------------------------------------------------------------------

GroupListsReader::GroupListsReader(std::shared_ptr<catalogue::Workspace> workspace,
                                   QString cataloguePath, QString folder)
    // Should the lists not be had, the product list runs its queries.
    : read_(std::move(workspace), std::move(cataloguePath),
            [folder = std::move(folder)](catalogue::Database& database,
                                         const std::function<void()>& checkStop) {
                return kept::LoadOrReadGroupLists(database, checkStop, folder);
            }) {}

}  // namespace finder
