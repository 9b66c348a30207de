#pragma once

#include "catalogue/DBEngine.h"
#include "finder/BackgroundRead.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace finder {

// The parts of each group of the three classification tables (CatIn, CatFun, CatOut), each part
// a small whole number, so that the product list finds the parts three chosen groups share by
// merging three sorted lists instead of stepping through the groups' index entries.
//
// Part numbers compare without letter case, as the catalogue's part number columns do (ASCII
// letters only): the parts "ab" and "AB" are one part here, numbered once, and its text is the
// first of them read. The lists follow the catalogue exactly only where its values are of the
// kinds it is made of (part numbers text, groups whole numbers, part number columns compared
// without letter case); otherwise none are made and the product list runs its queries.
class GroupLists final {
public:
    enum Table { In, Function, Out };

    // The lists of the catalogue's rows as they are now; null when the catalogue holds values
    // the lists cannot follow exactly. `checkStop` is called now and then and may throw to stop.
    static std::shared_ptr<const GroupLists> Read(catalogue::Database& database,
                                                  const std::function<void()>& checkStop = {});

    // The parts all three groups hold that may be of a product type in `types` (TypeBits), in
    // the lists' order; nothing when a group's number lies beyond the lists' (the queries then
    // decide).
    std::optional<std::vector<uint32_t>> Shared(int64_t input, int64_t function, int64_t output,
                                                uint64_t types = ~uint64_t{0}) const;
    // The product types chosen (their codes), as Shared takes them.
    static uint64_t TypeBits(const std::vector<int64_t>& types);
    // The part numbers of `parts` as a JSON array of texts, for a query to read with json_each;
    // nothing when a part's text is not UTF-8 without NUL (never written so; the queries decide).
    std::optional<QString> PartsJson(const std::vector<uint32_t>& parts) const;
    uint32_t PartCount() const { return static_cast<uint32_t>(textStart_.size() - 1); }

private:
    friend struct GroupListsFile;
    GroupLists() = default;

    // One table's groups: their numbers in rising order, where each one's parts begin in `ids`
    // (one more than groups: the end), and the parts, rising within each group.
    struct TableLists {
        std::vector<int32_t> keys;
        std::vector<uint32_t> starts;
        const uint32_t* ids = nullptr;
        size_t idCount = 0;
        std::vector<uint32_t> ownIds;  // when read from the catalogue
    };
    // A group's parts; empty when the table has no such group.
    std::pair<const uint32_t*, const uint32_t*> Group(Table table, int32_t key) const;

    QByteArrayView text_;  // the parts' texts one after the other
    std::vector<uint32_t> textStart_{0};
    TableLists tables_[3];
    // Each part's product types: a bit for each type from 0 to 62, the last for any other value.
    const uint64_t* types_ = nullptr;
    std::vector<uint64_t> ownTypes_;       // when read from the catalogue
    QByteArray ownText_;                   // when read from the catalogue
    std::shared_ptr<const void> mapping_;  // when kept: the file the buffers lie in
};

namespace kept {

// The kept lists of `database` in `folder`: null unless the file is whole, unchanged, made from
// the catalogue as it is now, and every number in it lies where it may.
std::shared_ptr<const GroupLists> LoadGroupLists(const QString& folder,
                                                 const catalogue::Database& database);
// Keeps `lists` (read from `database`) in `folder`, making the folder when missing. Returns why
// it could not, or an empty text once kept.
QString KeepGroupLists(const QString& folder, const catalogue::Database& database,
                       const GroupLists& lists);
// The kept lists when fresh, else read from the catalogue and kept for the next run; null when
// the catalogue's values do not allow them.
std::shared_ptr<const GroupLists> LoadOrReadGroupLists(catalogue::Database& database,
                                                       const std::function<void()>& checkStop,
                                                       const QString& folder);
// The kept lists' file of `database` in `folder`.
QString GroupListsPath(const QString& folder, const catalogue::Database& database);

}  // namespace kept

// Loads or reads the group lists on a thread of its own, through a connection of its own (from
// the workspace that opened the catalogue), keeping them for later runs.
class GroupListsReader final {
public:
    GroupListsReader(std::shared_ptr<catalogue::Workspace> workspace, QString cataloguePath,
                     QString folder);
    bool Finished() const { return read_.Finished(); }
    void Wait() { read_.Wait(); }
    // The lists, once finished; null when they could not be had.
    std::shared_ptr<const GroupLists> Lists() const { return read_.Result(); }

private:
    BackgroundRead<GroupLists> read_;
};

}  // namespace finder
