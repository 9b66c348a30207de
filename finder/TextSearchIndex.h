#pragma once

#include "catalogue/DBEngine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace finder {

// The text search's query; the typed text is bound twice and found literally.
QString TextSearchSql();

// The text search answered in memory. The search query is run once per catalogue with an empty
// text, which every part number and description contains, so it gives every row the other
// conditions allow, in the query's order. A search then keeps the rows whose part number or
// description contains the typed text under the same test as the query's Like (literally, letter
// case ignored), in that order: the rows and their order are those the query gives for the text.
// The catalogue is read-only while it is open, so the rows stay valid.
class TextSearchIndex final {
public:
    // Runs the search query (its two values empty). Throws catalogue::EngineError, and
    // std::invalid_argument when the rows are of kinds the search cannot test.
    TextSearchIndex(const std::shared_ptr<catalogue::Database>& database, const QString& sql);
    TextSearchIndex(const TextSearchIndex&) = delete;
    TextSearchIndex& operator=(const TextSearchIndex&) = delete;

    // True when the rows are those of this catalogue and query.
    bool Serves(const std::shared_ptr<catalogue::Database>& database, const QString& sql) const;
    // The rows the query gives with `text` bound to both values.
    std::unique_ptr<catalogue::Recordset> Search(const QString& text) const;

private:
    std::weak_ptr<catalogue::Database> database_;
    QString sql_;
    QStringList columns_;
    std::shared_ptr<const std::vector<catalogue::Variant>> fields_;  // row after row
    size_t rowCount_ = 0;
    // For text without letters beyond ASCII: each row's part number and description with every
    // character folded as the case-insensitive test folds it, one byte each (0x80 for a
    // character that folds to none of ASCII), each followed by 0x80. rowStart_ indexes it.
    QByteArray folded_;
    std::vector<qsizetype> rowStart_;
    int item_ = -1, description_ = -1;  // column indexes
};

}  // namespace finder
