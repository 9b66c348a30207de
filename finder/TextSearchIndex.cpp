#include "finder/TextSearchIndex.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace finder {

namespace {

constexpr uint8_t kNullItem = 1;
constexpr uint8_t kNullDescription = 2;
constexpr uint8_t kOddType = 4;
constexpr char kNoAscii = static_cast<char>(0x80);

int ColumnOf(const QStringList& columns, const QString& name) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw std::invalid_argument("the search query lacks a column");
}

bool IsAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// One byte per UTF-16 unit: the unit's case folding when that is ASCII, else 0x80. An ASCII
// text is found in the field, letter case ignored, exactly where its lower-case bytes stand in
// this (the case-insensitive comparison folds each character and compares the foldings).
void AppendFolded(QByteArray& out, const char* utf8, int size) {
    bool ascii = true;
    for (int i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
    if (ascii) {
        const qsizetype at = out.size();
        out.resize(at + size);
        char* p = out.data() + at;
        for (int i = 0; i < size; ++i) {
            const char c = utf8[i];
            p[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        }
        return;
    }
    for (const QChar c : QString::fromUtf8(utf8, size)) {
        const char16_t unit = c.unicode();
        if (QChar::isSurrogate(unit)) {
            out.append(kNoAscii);
            continue;
        }
        const char32_t folded = QChar::toCaseFolded(static_cast<char32_t>(unit));
        out.append(folded < 0x80 ? static_cast<char>(folded) : kNoAscii);
    }
}

}  // namespace

TextSearchIndex::TextSearchIndex(catalogue::Database& database, const QString& sql,
                                 const std::function<void()>& checkStop)
    : sql_(sql) {
    uint32_t rows = 0;
    database.ReadRows(
        sql, {QString(), QString()},
        [&](const QStringList& columns) {
            columns_ = columns;
            item_ = ColumnOf(columns_, QStringLiteral("Item"));
            description_ = ColumnOf(columns_, QStringLiteral("PartDes"));
            type_ = ColumnOf(columns_, QStringLiteral("PT"));
        },
        [&](const catalogue::RowView& row) {
            if (checkStop && (rows & 0xFFF) == 0)
                checkStop();
            uint8_t flags = 0;
            rowStart_.push_back(static_cast<uint32_t>(folded_.size()));
            for (const int column : {item_, description_}) {
                textStart_.push_back(static_cast<uint32_t>(text_.size()));
                const char* data = nullptr;
                int size = 0;
                if (row.Utf8(column, data, size)) {
                    text_.append(data, size);
                    AppendFolded(folded_, data, size);
                } else if (row.Value(column).IsNull()) {
                    flags |= column == item_ ? kNullItem : kNullDescription;
                } else {
                    throw std::invalid_argument("a searched field is not text");
                }
                folded_.append(kNoAscii);
            }
            const catalogue::Variant type = row.Value(type_);
            if (type.kind() == catalogue::Variant::Kind::Int32) {
                typeOf_.push_back(static_cast<int32_t>(type.ToDouble()));
            } else {
                typeOf_.push_back(0);
                flags |= kOddType;
                oddTypes_.emplace(rows, type);
            }
            flags_.push_back(flags);
            if (folded_.size() > 0xF0000000 || text_.size() > 0xF0000000)
                throw std::invalid_argument("the search rows exceed 4 GB");
            ++rows;
        });
    rowStart_.push_back(static_cast<uint32_t>(folded_.size()));
    textStart_.push_back(static_cast<uint32_t>(text_.size()));
    // The buffers grew by doubling: give back what they hold beyond the rows.
    text_.squeeze();
    folded_.squeeze();
    textStart_.shrink_to_fit();
    rowStart_.shrink_to_fit();
    typeOf_.shrink_to_fit();
    flags_.shrink_to_fit();
}

bool TextSearchIndex::IsNull(uint32_t row, int field) const {
    return (flags_[row] & (field == 0 ? kNullItem : kNullDescription)) != 0;
}

QString TextSearchIndex::Text(uint32_t row, int field) const {
    const size_t at = 2 * static_cast<size_t>(row) + static_cast<size_t>(field);
    return QString::fromUtf8(text_.constData() + textStart_[at],
                             static_cast<qsizetype>(textStart_[at + 1] - textStart_[at]));
}

catalogue::Variant TextSearchIndex::Field(uint32_t row, int column) const {
    if (column == item_ || column == description_) {
        const int field = column == item_ ? 0 : 1;
        return IsNull(row, field) ? catalogue::Variant::Null()
                                  : catalogue::Variant::Text(Text(row, field));
    }
    if (column == type_) {
        if ((flags_[row] & kOddType) != 0)
            return oddTypes_.at(row);
        return catalogue::Variant::Int32(typeOf_[row]);
    }
    throw std::out_of_range("no such column");
}

size_t TextSearchIndex::MemoryBytes() const {
    return static_cast<size_t>(text_.capacity() + folded_.capacity()) +
           (textStart_.capacity() + rowStart_.capacity() + typeOf_.capacity()) * 4 +
           flags_.capacity() + oddTypes_.size() * 64;
}

// ---- a search -------------------------------------------------------------------------------

TextSearch::TextSearch(std::shared_ptr<const TextSearchIndex> index, const QString& text)
    : index_(std::move(index)) {
    // The value travels to the query as UTF-8, so that is the text it looks for.
    text_ = QString::fromUtf8(text.toUtf8());
    ascii_ = IsAscii(text_);
    if (ascii_) {
        needle_ = text_.toLatin1().toLower();
        return;
    }
    // Each character of the text matches a character with the same case folding, so the
    // longest run of characters that fold to ASCII stands in the folded copy wherever the text
    // matches: only rows holding it are tested in full (every row when the run is too short to
    // narrow them).
    QByteArray run;
    for (const QChar c : text_) {
        const char32_t folded = c.isSurrogate() ? 0x80 : QChar::toCaseFolded(char32_t(c.unicode()));
        if (folded < 0x80) {
            run.append(static_cast<char>(folded));
        } else {
            if (run.size() > needle_.size())
                needle_ = run;
            run.clear();
        }
    }
    if (run.size() > needle_.size())
        needle_ = run;
    if (needle_.size() < 2)
        needle_.clear();
}

void TextSearch::Test(uint32_t row) {
    if (ascii_) {
        found_.push_back(row);
        return;
    }
    for (int field = 0; field < 2; ++field) {
        if (!index_->IsNull(row, field) &&
            index_->Text(row, field).contains(text_, Qt::CaseInsensitive)) {
            found_.push_back(row);
            return;
        }
    }
}

bool TextSearch::Continue(uint32_t rows) {
    const TextSearchIndex& index = *index_;
    const uint32_t end = std::min<uint32_t>(index.RowCount(), next_ + std::max<uint32_t>(rows, 1));
    if (next_ >= end)
        return Done();
    if (needle_.isEmpty()) {
        // An empty text is in every row; a text without a usable run is tested row by row.
        for (uint32_t r = next_; r < end; ++r)
            Test(r);
        next_ = end;
        return Done();
    }
    const char* const base = index.folded_.constData();
    const char* p = base + index.rowStart_[next_];
    const char* const stop = base + index.rowStart_[end];
    const auto size = static_cast<size_t>(needle_.size());
    // The folded text holds no 0x80 within a match (the needle has none), so no match runs
    // from one row into the next, nor past this slice.
    while (p < stop) {
        const void* hit = memmem(p, static_cast<size_t>(stop - p), needle_.constData(), size);
        if (hit == nullptr)
            break;
        const auto at = static_cast<uint32_t>(static_cast<const char*>(hit) - base);
        const auto next = std::upper_bound(index.rowStart_.begin() + next_,
                                           index.rowStart_.begin() + end + 1, at);
        const auto row = static_cast<uint32_t>(next - index.rowStart_.begin()) - 1;
        Test(row);
        p = base + *next;
    }
    next_ = end;
    return Done();
}

std::unique_ptr<catalogue::Recordset> TextSearch::ToRecordset() {
    while (!Continue(1u << 20)) {
    }
    const int width = static_cast<int>(index_->Columns().size());
    std::vector<catalogue::Variant> fields;
    fields.reserve(found_.size() * static_cast<size_t>(width));
    for (const uint32_t row : found_)
        for (int c = 0; c < width; ++c)
            fields.push_back(index_->Field(row, c));
    return catalogue::Recordset::OfFields(index_->Columns(), std::move(fields));
}

// ---- reading in the background ----------------------------------------------------------------

namespace {

struct Stopped {};

}  // namespace

TextSearchReader::TextSearchReader(std::shared_ptr<catalogue::Workspace> workspace,
                                   QString cataloguePath, QString sql) {
    thread_ = std::thread([this, workspace = std::move(workspace), path = std::move(cataloguePath),
                           sql = std::move(sql)] {
        try {
            const std::shared_ptr<catalogue::Database> database = workspace->OpenDatabase(path);
            rows_ = std::make_shared<const TextSearchIndex>(*database, sql, [this] {
                if (stop_.load(std::memory_order_relaxed))
                    throw Stopped{};
            });
        } catch (...) {
            // Stopped, or the rows cannot be read here: the search runs its query instead and
            // reports what it meets.
            rows_.reset();
        }
        finished_.store(true, std::memory_order_release);
    });
}

TextSearchReader::~TextSearchReader() {
    stop_.store(true, std::memory_order_relaxed);
    Wait();
}

void TextSearchReader::Wait() {
    if (thread_.joinable())
        thread_.join();
}

std::shared_ptr<const TextSearchIndex> TextSearchReader::Rows() const {
    return Finished() ? rows_ : nullptr;
}

}  // namespace finder
