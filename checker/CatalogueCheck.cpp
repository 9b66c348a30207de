/*
 * Checks a catalogue's wizard data part by part and reports each finding as a Fault with its part,
 * record, place, check name and message: where the wizard would stop, hide an option or compose a
 * wrong order code. PartCheck handles one part. Run loads the part's records through the wizard
 * session's own load query and routines, then runs checks whose order matters, because the suffix
 * width, the pages and the written positions found by earlier checks are read by later ones.
 * CheckCatalogue runs this for every part in ObParts and adds price and title faults ordered by
 * part. CheckIntegrity tests the file's page checksums before SQLite's integrity check, and
 * FaultLine and FaultsJson format the results.
 */
#include "checker/CatalogueCheck.h"

#include "catalogue/EngineError.h"
#include "catalogue/PageCheck.h"
#include "catalogue/SqliteHandles.h"
#include "json/JsonWriter.h"
#include "startup/CataloguePrice.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/ScriptedServices.h"
#include "wizard/PageRules.h"
#include "wizard/WizardSession.h"

#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

namespace checker {

namespace {

using catalogue::EngineError;
using catalogue::Recordset;
using catalogue::Variant;

constexpr int kMaxPages = wizard::WizardSession::kMaxPages;  // pages 0..13, closing step included
constexpr int kMaxPosition = wizard::WizardSession::kMaxSuffixPos;  // suffix positions 1..13

// The superseded records the alternate-codes report reads, and the incomplete ones it skips.
const QString kSupersededSql = QStringLiteral(
    "SELECT obPartsExtention.SWRec, obPartsExtention.Switch, obPartsExtention.SwitchDigits, "
    "obPartsExtention.SWValue, obPartsExtention.Ns, obPartsExtention.Nv, obPartsExtention.Nw, "
    "obPartsOptions.SWHeading, obPartsOptions.SWDesc "
    "FROM obPartsExtention INNER JOIN obPartsOptions ON obPartsExtention.SWCode = "
    "obPartsOptions.SWCode "
    "WHERE obPartsExtention.Ns Is Not Null AND obPartsExtention.Item = ? "
    "ORDER BY obPartsExtention.Grp, obPartsOptions.Typ, obPartsExtention.SWValue, "
    "obPartsExtention.Switch;");

// Reads every extension row of the part without a join to obPartsOptions, so CheckUnloaded also
// sees records whose SWCode has no options row or has several.
const QString kPartRowsSql = QStringLiteral(
    "SELECT ObPartsExtention.SWRec, ObPartsExtention.SWCode, ObPartsExtention.Ns "
    "FROM ObPartsExtention WHERE ObPartsExtention.Item = ?;");

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

std::optional<double> Number(const Variant& value) {
    if (value.IsNull() || value.IsEmpty())
        return std::nullopt;
    try {
        return value.ToDouble();
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

std::optional<int> Whole(const Variant& value) {
    const std::optional<double> number = Number(value);
    if (!number)
        return std::nullopt;
    try {
        // CInt throws EngineError for a number outside its range, so Whole gives none both for
        // non-numbers and for numbers that are too large.
        return vb::CInt(*number);
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

// A record number as the wizard holds it (32-bit); none for what is no such number.
std::optional<long> RecordNumber(const Variant& value) {
    const std::optional<double> number = Number(value);
    if (!number)
        return std::nullopt;
    try {
        // CLng makes the wizard's 32-bit record number. A fraction is converted the way CLng
        // converts it, not refused.
        return vb::CLng(*number);
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

using Kind = wizard::ControlKind;

// One wizard record as the load query gives it.
struct Row {
    // Keeps the load query's raw fields as Variants so that Null stays distinct from zero or empty
    // text.
    Variant swRec, menu, sw, digits, value, code, grp, typ, heading, desc, addPrice, sell;
    QString id;  // the record number as text, for messages
    std::optional<long> rec;
    QString typText, grpText, codeText;
    // Holds Switch and SwitchDigits as whole numbers; none when the field is Null, not a number or
    // outside CInt's range.
    std::optional<int> swN, digitsN;
    Kind kind = Kind::None;
    QString switchCode;  // what the wizard writes for it; empty when it cannot
    bool switchCodeOk = false;
    bool rowColOk = false;  // Grp read as row and column by the wizard's own routine
    int16_t row = 0, col = 0;
};

// Compares SWCode without regard to case. CheckDirectives and CheckFillable add an exact
// comparison where the wizard needs one.
bool IsDirective(const Row& row, const char* name) {
    return row.codeText.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

const char* const kRowColDirectives[] = {"Fill_if_Row_Col", "Fill_NotRow_Col", "RefuseIf_RowCol",
                                         "Refuse_RowCol>"};

bool IsRowColDirective(const Row& row) {
    for (const char* name : kRowColDirectives) {
        if (IsDirective(row, name))
            return true;
    }
    return false;
}

// The span of suffix positions a record writes: from its Switch over SwitchDigits positions.
int LastPosition(int sw, int digits) {
    // A SwitchDigits of 1 or less covers one position: Switch 4 with 3 digits writes positions 4
    // to 6, and with 0 or 1 digit only position 4.
    return digits > 1 ? sw + digits - 1 : sw;
}

// Checks one part. It holds references to the database and to the option-row counts, which must
// outlive it. Every check appends to faults_ through Add, AddRecord or AddPart, and Run returns
// them sorted.
class PartCheck final {
public:
    PartCheck(catalogue::Database& db, QString part, const QHash<QString, int>& optionRows)
        : db_(db), part_(std::move(part)), optionRows_(optionRows) {}

    std::vector<Fault> Run();

private:
    void Add(const Row& row, const QString& check, const QString& message);
    void AddRecord(const Variant& swRec, const QString& check, const QString& message);
    void AddPart(const QString& check, const QString& message);

    void LoadRows();
    void CheckRecordNumbers();
    void CheckFields();
    void CheckSuffixWidth();
    void CheckDirectives();
    void ComputePages();
    void CheckPagesAndChoices();
    void CheckFillable();
    void CheckPriceSum();
    void CheckAmbiguous();
    void CheckSuperseded();
    long CheckUnloaded();  // returns the part's number of switch records

    // What one page's controls hold for a set of shown records, and what they cannot hold.
    struct Placement {
        // When inGrouping is set, the grouping's name is placed between before and after;
        // otherwise only before is used.
        struct Fault {
            const Row* row;
            QString before;  // the message; the grouping is named between before and after
            QString after;
            bool inGrouping;
        };
        // Rows placed on each control, in the order they were shown. faults lists the rows that
        // did not fit.
        std::vector<const Row*> list, checks, typeIns;
        std::array<std::vector<const Row*>, wizard::kOptionGroups> group;
        std::vector<Fault> faults;
    };
    Placement Place(const std::vector<const Row*>& shown) const;

    // A choice that writes the suffix: its record, its positions and the set of choices it
    // excludes (the same list or option group of the same page); free choices have their own.
    struct Writer {
        const Row* row;
        int first;
        int last;
        int exclusive;
    };
    void FindClashes(const std::vector<Writer>& writers,
                     std::map<std::pair<const Row*, int>, std::set<const Row*>>& clashes);

    catalogue::Database& db_;
    QString part_;
    const QHash<QString, int>& optionRows_;
    std::vector<Fault> faults_;
    std::set<std::pair<QString, QString>> reported_;  // (where, message) already listed

    // The wizard's own session. LoadRows hands it the records, and its SwitchCode and GroupRowCol
    // give each row's characters and its row and column as the wizard reads them.
    wizard::WizardSession wiz_;
    std::vector<Row> rows_;
    std::optional<int> width_;  // the suffix width, when the "SuffixWidth" record gives one

    struct Page {
        int first = 0;
        int last = 0;  // row indices, inclusive
    };
    // Row ranges of the option pages in load order, filled by ComputePages. The closing record
    // belongs to no page.
    std::vector<Page> pages_;
    int closingRow_ = -1;  // the record that ends the stepping; -1 when the records run out

    // Suffix positions some choice can write, and the positions a "Double" record settles.
    std::set<int> written_;
    std::set<int> doubles_;
};

// Lists a fault against a record. The same message for the same record id is listed only once,
// however many checks or groupings find it.
void PartCheck::Add(const Row& row, const QString& check, const QString& message) {
    const QString where = QStringLiteral("record ") + row.id;
    if (!reported_.insert({where, message}).second)
        return;
    faults_.push_back(Fault{part_, row.rec, where, check, message});
}

// Builds a bare Row from SWRec alone for the recordsets outside the load query, so that the fault
// reads and sorts like the others.
void PartCheck::AddRecord(const Variant& swRec, const QString& check, const QString& message) {
    Row row;
    row.id = swRec.IsNull() ? QStringLiteral("(no SWRec)") : modsqg::FieldToText(swRec);
    row.rec = RecordNumber(swRec);
    Add(row, check, message);
}

// Adds a fault of the part as a whole, with an empty place and no record. An identical message is
// listed only once.
void PartCheck::AddPart(const QString& check, const QString& message) {
    if (!reported_.insert({QString(), message}).second)
        return;
    faults_.push_back(Fault{part_, std::nullopt, QString(), check, message});
}

// CheckUnloaded runs before anything else because the count it returns decides whether the part is
// checked at all.
std::vector<Fault> PartCheck::Run() {
    // A part with at most one switch record gets a price line from the finder and never
    // reaches the wizard.
    if (CheckUnloaded() <= 1)
        return {};
    LoadRows();
    // The checks depend on each other's results. CheckSuffixWidth sets width_ for the position
    // tests in CheckDirectives. ComputePages sets pages_ for CheckPagesAndChoices, which fills
    // written_ and doubles_ for CheckFillable and CheckAmbiguous. Moving a check before its source
    // silently weakens the later check.
    if (!rows_.empty()) {
        CheckRecordNumbers();
        CheckFields();
        CheckSuffixWidth();
        CheckDirectives();
        ComputePages();
        CheckPagesAndChoices();
        CheckFillable();
        CheckPriceSum();
        CheckAmbiguous();
    }
    // Runs even when no records were loaded, since it opens its own query. width_ is then unset
    // and the width tests are skipped.
    CheckSuperseded();
    // The part's own faults first, then record by record.
    std::stable_sort(faults_.begin(), faults_.end(), [](const Fault& a, const Fault& b) {
        // The key is (has a place, record number). Part-wide faults, whose place is empty, sort
        // first. Record faults follow by record number, with faults lacking a number placed before
        // numbered ones through LONG_MIN, and stable_sort keeps each record's faults in check
        // order.
        const auto key = [](const Fault& f) {
            return std::pair(!f.where.isEmpty(), f.record.value_or(LONG_MIN));
        };
        return key(a) < key(b);
    });
    return std::move(faults_);
}

void PartCheck::LoadRows() {
    // Uses the wizard's own load query, so rows_ follows the wizard's load order; the page and
    // closing checks rely on that order.
    wiz_.UseRecords(part_, db_.OpenRecordset(wizard::WizardSession::LoadQuery(),
                                             catalogue::dbOpenSnapshot, {part_}));
    Recordset& rs = wiz_.Records();
    // With no rows, rows_ stays empty and Run skips the record checks.
    if (rs.RowCount() == 0)
        return;
    rs.MoveFirst();
    while (!rs.EOF_()) {
        Row row;
        row.swRec = rs.Fields(QStringLiteral("SwRec"));
        row.menu = rs.Fields(QStringLiteral("Menu"));
        row.sw = rs.Fields(QStringLiteral("Switch"));
        row.digits = rs.Fields(QStringLiteral("SwitchDigits"));
        row.value = rs.Fields(QStringLiteral("SWValue"));
        row.code = rs.Fields(QStringLiteral("SWCode"));
        row.grp = rs.Fields(QStringLiteral("Grp"));
        row.typ = rs.Fields(QStringLiteral("Typ"));
        row.heading = rs.Fields(QStringLiteral("SWHeading"));
        row.desc = rs.Fields(QStringLiteral("SWDesc"));
        row.addPrice = rs.Fields(QStringLiteral("AddPrice"));
        row.sell = rs.Fields(QStringLiteral("P_Sell"));
        row.id = row.swRec.IsNull() ? QStringLiteral("(no SWRec)") : modsqg::FieldToText(row.swRec);
        row.rec = RecordNumber(row.swRec);
        row.typText = modsqg::FieldToText(row.typ);
        row.grpText = modsqg::FieldToText(row.grp);
        row.codeText = modsqg::FieldToText(row.code);
        row.swN = Whole(row.sw);
        row.digitsN = Whole(row.digits);
        row.kind = wizard::KindOf(row.typText);
        // The characters exactly as the wizard's own routine writes them.
        try {
            row.switchCode = wiz_.SwitchCode();
            row.switchCodeOk = true;
        } catch (const EngineError&) {
            row.switchCodeOk = false;
        }
        // Only the row/column directives carry a row and column in Grp. A Switch that is Null or
        // not a whole number is passed as 0.
        if (IsRowColDirective(row)) {
            int16_t sw = static_cast<int16_t>(row.swN.value_or(0));
            const auto rowCol = wiz_.GroupRowCol(sw);
            row.rowColOk = rowCol.has_value();
            if (rowCol)
                std::tie(row.row, row.col) = *rowCol;
        }
        rows_.push_back(std::move(row));
        rs.MoveNext();
    }
}

void PartCheck::CheckRecordNumbers() {
    // Maps each record number to its first use. A later row with the same number is reported as
    // the duplicate, because the wizard finds only the first.
    std::map<long, QString> seen;
    for (const Row& row : rows_) {
        if (row.swRec.IsNull()) {
            Add(row, QStringLiteral("record-number"),
                QStringLiteral("SWRec is empty: the wizard cannot find or choose this record"));
            continue;
        }
        if (!row.rec) {
            Add(row, QStringLiteral("record-number"),
                QStringLiteral("SWRec ") + Quoted(row.id) +
                    QStringLiteral(" is no record number (a whole number)"));
            continue;
        }
        // Zero is refused only for choices; directive and closing records may carry it.
        if (*row.rec == 0 && wizard::IsChoice(row.kind)) {
            Add(row, QStringLiteral("record-number"),
                QStringLiteral("SWRec 0 means \"no answer\" to the wizard: this option can never "
                               "be chosen"));
        }
        if (!seen.emplace(*row.rec, row.typText).second) {
            Add(row, QStringLiteral("duplicate-record"),
                QStringLiteral("the record number is used twice in this part: the wizard finds "
                               "only the first of them"));
        }
    }
}

void PartCheck::CheckFields() {
    for (const Row& row : rows_) {
        // A Null Typ stops the wizard before any other field matters, so the record's remaining
        // checks are skipped.
        if (row.typ.IsNull()) {
            Add(row, QStringLiteral("null"),
                QStringLiteral("Typ is empty (Null): the wizard stops on this record with "
                               "\"Invalid use of Null\""));
            continue;
        }
        QStringList empty;
        // Collects Null columns into one message per record. needed is true only for choices, so a
        // Null Switch, SwitchDigits or SWValue on a directive is not reported here. Text that is
        // not a number is reported whether or not the column is needed.
        auto numeric = [&](const Variant& value, const char* column, bool needed) {
            if (value.IsNull()) {
                if (needed)
                    empty << QLatin1String(column);
                return;
            }
            if (!Number(value)) {
                Add(row, QStringLiteral("not-a-number"),
                    QLatin1String(column) + QStringLiteral(" holds the text ") +
                        Quoted(modsqg::FieldToText(value)) +
                        QStringLiteral(" where a number belongs"));
            }
        };
        const bool option = wizard::IsChoice(row.kind);
        numeric(row.menu, "Menu", false);
        numeric(row.addPrice, "AddPrice", false);
        // The wizard shows an option's added price as money: one beyond the currency's range
        // stops the page with "Overflow".
        if (const std::optional<double> price = Number(row.addPrice)) {
            // Only a value that reads as a number is tried. FormatCurrency throws EngineError for
            // an amount beyond the currency's range.
            try {
                vb::FormatCurrency(*price);
            } catch (const EngineError&) {
                Add(row, QStringLiteral("price"),
                    QStringLiteral("AddPrice ") + Quoted(modsqg::FieldToText(row.addPrice)) +
                        QStringLiteral(" is no amount of money: the wizard stops with "
                                       "\"Overflow\" where it shows this option"));
            }
        }
        numeric(row.sw, "Switch", option);
        numeric(row.digits, "SwitchDigits", option);
        numeric(row.value, "SWValue", option);
        if (!empty.isEmpty()) {
            // For example, a Null Switch and a Null SWValue give "Switch, SWValue are empty
            // (Null): ..." in a single fault.
            Add(row, QStringLiteral("null"),
                empty.join(QStringLiteral(", ")) +
                    (empty.size() > 1 ? QStringLiteral(" are") : QStringLiteral(" is")) +
                    QStringLiteral(" empty (Null): the wizard stops with \"Invalid use of Null\" "
                                   "when it reads this record"));
        }
        // Headings, descriptions and type-in limits matter only for records the wizard shows as
        // options.
        if (!option)
            continue;
        if (row.heading.IsNull()) {
            Add(row, QStringLiteral("null"),
                QStringLiteral("SWHeading is empty (Null): the wizard stops with \"Invalid use of "
                               "Null\" when it shows or lists this option"));
        }
        if (row.desc.IsNull()) {
            Add(row, QStringLiteral("null"),
                QStringLiteral("SWDesc is empty (Null): the wizard stops with \"Invalid use of "
                               "Null\" when it shows or lists this option"));
        }
        // For a type-in, SWDesc holds the box's maximum and SWValue its minimum.
        if (row.kind == Kind::TypeIn) {
            const QString desc = modsqg::FieldToText(row.desc);
            const std::optional<int> min = Whole(row.value);
            if (!vb::IsNumeric(desc)) {
                Add(row, QStringLiteral("type-in"),
                    QStringLiteral("type-in maximum (SWDesc) ") + Quoted(desc) +
                        QStringLiteral(" is not numeric"));
                // Without a numeric maximum, the comparisons below have nothing to compare, so
                // this record's remaining checks are skipped.
                continue;
            }
            std::optional<int> max;
            try {
                max = vb::CInt(vb::Val(desc));
            } catch (const EngineError&) {
                Add(row, QStringLiteral("type-in"),
                    QStringLiteral("type-in maximum (SWDesc) ") + Quoted(desc) +
                        QStringLiteral(" is too large for the type-in box"));
                continue;
            }
            // SWValue reads as a number but Whole failed, so the minimum is outside CInt's range
            // rather than absent.
            if (!min && !row.value.IsNull() && Number(row.value)) {
                Add(row, QStringLiteral("type-in"),
                    QStringLiteral("type-in minimum (SWValue) is too large for the type-in box"));
            }
            if (min && *max <= *min) {
                Add(row, QStringLiteral("type-in"),
                    QStringLiteral("type-in maximum") + vb::Str(*max) +
                        QStringLiteral(" is not above the minimum") + vb::Str(*min));
            }
            // The typed number is written over SwitchDigits characters. A maximum of 120 with 2
            // digits needs 3 characters and loses its first one. With a single digit, 10 to 35 are
            // written as letters, so a maximum of up to 35 fits.
            if (row.digitsN && *row.digitsN > 1 && vb::NumberText(*max).size() > *row.digitsN) {
                Add(row, QStringLiteral("type-in"),
                    QStringLiteral("type-in maximum") + vb::Str(*max) +
                        QStringLiteral(" needs more than") + vb::Str(*row.digitsN) +
                        QStringLiteral(" suffix characters: the order code keeps only the last") +
                        vb::Str(*row.digitsN));
            } else if (row.digitsN && *row.digitsN == 1 && *max > 35) {
                Add(row, QStringLiteral("type-in"),
                    QStringLiteral("type-in maximum") + vb::Str(*max) +
                        QStringLiteral(" does not fit one suffix character (0 to 9, then A to Z "
                                       "for 10 to 35)"));
            }
        }
    }
}

void PartCheck::CheckSuffixWidth() {
    const Row* first = nullptr;
    for (const Row& row : rows_) {
        // Finds SuffixWidth records without regard to case. The first one in load order is the one
        // the wizard uses.
        if (!IsDirective(row, "SuffixWidth"))
            continue;
        if (!first) {
            first = &row;
            continue;
        }
        Add(row, QStringLiteral("suffix-width"),
            QStringLiteral("a second \"SuffixWidth\" record: the wizard uses only record ") +
                first->id);
    }
    // Without this record width_ stays unset, which turns off every width test later in the run.
    if (!first) {
        AddPart(QStringLiteral("suffix-width"),
                QStringLiteral("no \"SuffixWidth\" record: no order code can be composed (\"Error "
                               "in Wizard Data: MUST contain a \"SuffixWidth\" record.\")"));
        return;
    }
    const Row& row = *first;
    if (row.grp.IsNull()) {
        Add(row, QStringLiteral("suffix-width"),
            QStringLiteral("Grp of the \"SuffixWidth\" record is empty (Null): it must be \"Z\" "
                           "followed by the separator"));
    } else if (!row.grpText.startsWith(u'Z')) {
        Add(row, QStringLiteral("suffix-width"),
            QStringLiteral("Grp of the \"SuffixWidth\" record is ") + Quoted(row.grpText) +
                QStringLiteral(": it must begin with \"Z\" (then the separator)"));
    }
    // Number tells a Switch too large for CInt apart from an empty or non-numeric one. In both
    // cases width_ stays unset.
    if (!row.swN) {
        if (!row.sw.IsNull() && Number(row.sw))
            Add(row, QStringLiteral("suffix-width"),
                QStringLiteral("Switch of the \"SuffixWidth\" record is too large"));
        else if (row.sw.IsNull() || !Number(row.sw))
            Add(row, QStringLiteral("suffix-width"),
                QStringLiteral("Switch of the \"SuffixWidth\" record (the number of suffix "
                               "positions) is empty or not a number"));
        return;
    }
    const int width = *row.swN;
    if (width < 0) {
        Add(row, QStringLiteral("suffix-width"),
            QStringLiteral("the \"SuffixWidth\" record asks for") + vb::Str(width) +
                QStringLiteral(" suffix positions"));
        return;
    }
    // A width above 13 is reported and then capped, so the later position tests compare against
    // the largest possible suffix instead of being turned off.
    if (width > kMaxPosition) {
        Add(row, QStringLiteral("suffix-width"),
            QStringLiteral("the \"SuffixWidth\" record asks for") + vb::Str(width) +
                QStringLiteral(" suffix positions; an order code has at most 13"));
        width_ = kMaxPosition;
    } else {
        width_ = width;
    }
    // Deciphering reads width + SwitchDigits - 1 characters: width 8 with SwitchDigits 2 asks for
    // 9. A width of 0 has no suffix, so the digits do not matter there.
    if (width > 0 && row.digitsN && *row.digitsN != 1) {
        Add(row, QStringLiteral("suffix-width"),
            QStringLiteral("SwitchDigits of the \"SuffixWidth\" record is") +
                vb::Str(*row.digitsN) + QStringLiteral(": deciphering then asks for") +
                vb::Str(width + *row.digitsN - 1) + QStringLiteral(" characters instead of") +
                vb::Str(width) + QStringLiteral(" (it should be 1)"));
    } else if (width > 0 && row.digits.IsNull()) {
        Add(row, QStringLiteral("suffix-width"),
            QStringLiteral("SwitchDigits of the \"SuffixWidth\" record is empty: deciphering "
                           "cannot tell the suffix length (it should be 1)"));
    }
}

// Rules, fill rules, "Double" and the positions every record writes.
void PartCheck::CheckDirectives() {
    // These names are matched case-insensitively to find fill records. Each match must then be
    // written exactly and carry Typ ZZZ to be applied.
    static const char* const kFillDirectives[] = {"Fill_if_Row_Col", "Fill_NotRow_Col", "Empty"};
    for (const Row& row : rows_) {
        const bool isDouble = IsDirective(row, "Double");
        bool isFill = false;
        for (const char* name : kFillDirectives) {
            if (IsDirective(row, name)) {
                isFill = true;
                // The fill rules are told apart by their exact name.
                if (row.codeText != QLatin1String(name)) {
                    Add(row, QStringLiteral("directive"),
                        QStringLiteral("SWCode ") + Quoted(row.codeText) +
                            QStringLiteral(" must be written exactly ") +
                            Quoted(QLatin1String(name)) +
                            QStringLiteral(": the fill rule is never applied"));
                }
                if (row.typText.compare(QLatin1String("ZZZ"), Qt::CaseInsensitive) != 0) {
                    Add(row, QStringLiteral("directive"),
                        QStringLiteral("fill rule with Typ ") + Quoted(row.typText) +
                            QStringLiteral(": fill rules are found by Typ \"ZZZ\" and this one "
                                           "is never applied"));
                }
            }
        }
        for (const char* name : kRowColDirectives) {
            if (!IsDirective(row, name))
                continue;
            // row and col are set only when rowColOk is true. r is read only in the branch where
            // that holds.
            const int r = row.row;
            if (!row.rowColOk) {
                Add(row, QStringLiteral("directive"),
                    QStringLiteral("Grp ") + Quoted(row.grpText) + QStringLiteral(" of the ") +
                        Quoted(QLatin1String(name)) +
                        QStringLiteral(" record does not read as \"Z\" row \",\" column "
                                       "(\"Error in Directive Parameters.\")"));
            } else if (QLatin1String(name).startsWith(QLatin1String("Fill")) &&
                       (r < 1 || r > kMaxPosition)) {
                // Only the fill rules are range-checked for their suffix position; the refuse
                // rules are not.
                Add(row, QStringLiteral("directive"),
                    QStringLiteral("the fill rule reads suffix position") + vb::Str(r) +
                        QStringLiteral(", which no order code has: it never applies"));
            }
            if (QLatin1String(name).startsWith(QLatin1String("Refuse"))) {
                if (row.sw.IsNull() || row.value.IsNull())
                    Add(row, QStringLiteral("null"),
                        QStringLiteral("the rule's Switch or SWValue is empty (Null): checking "
                                       "the rules stops with \"Invalid use of Null\""));
            }
        }
        // Double and fill records are read when the code is composed, so all three position fields
        // must be set, whatever the record's kind.
        if ((isDouble || isFill) &&
            (row.sw.IsNull() || row.digits.IsNull() || row.value.IsNull())) {
            Add(row, QStringLiteral("null"),
                Quoted(row.codeText) +
                    QStringLiteral(" record with an empty Switch, SwitchDigits or SWValue: "
                                   "composing stops with \"Invalid use of Null\""));
        }

        // Where it writes, and what.
        if (!(wizard::IsChoice(row.kind) || isDouble || isFill) || !row.swN || !row.digitsN)
            continue;
        // Records whose Switch or SwitchDigits is not a whole number were skipped just above; only
        // choices, Double records and fill records reach this point.
        const int sw = *row.swN;
        const int digits = *row.digitsN;
        const int last = LastPosition(sw, digits);
        if (sw < 0) {
            Add(row, QStringLiteral("position"),
                QStringLiteral("Switch") + vb::Str(sw) + QStringLiteral(" is no suffix position"));
            continue;
        }
        if (sw == 0)
            continue;  // an option that writes nothing into the suffix
        if (last > kMaxPosition) {
            Add(row, QStringLiteral("position"),
                QStringLiteral("writes suffix positions") + vb::Str(sw) + QStringLiteral(" to") +
                    vb::Str(last) + QStringLiteral(", past position 13"));
        } else if (width_ && *width_ > 0 && last > *width_) {
            // Past a width of 0 is no fault: such a product has no suffix code at all.
            Add(row, QStringLiteral("position"),
                QStringLiteral("writes suffix positions") + vb::Str(sw) + QStringLiteral(" to") +
                    vb::Str(last) + QStringLiteral(", past the suffix width") + vb::Str(*width_));
        }
        // A record that writes no characters has no code to test, so its remaining checks are
        // skipped.
        if (digits < 1) {
            Add(row, QStringLiteral("position"),
                QStringLiteral("SwitchDigits") + vb::Str(digits) +
                    QStringLiteral(": the record writes no characters at position") + vb::Str(sw));
            continue;
        }
        if (row.kind == Kind::TypeIn)
            continue;  // a type-in writes the typed number, not SWValue
        if (!row.switchCodeOk) {
            // (An empty or non-numeric SWValue is reported with the fields.)
            if (Number(row.value)) {
                Add(row, QStringLiteral("value"),
                    QStringLiteral("SWValue ") + modsqg::FieldToText(row.value) +
                        QStringLiteral(" is no character code the suffix can hold"));
            }
            continue;
        }
        const std::optional<double> value = Number(row.value);
        // Negative values are not tested here. For other values, the wizard's own characters must
        // be exactly SwitchDigits long and consist of ASCII letters or digits; anything else, such
        // as two characters in a one-digit field or punctuation, is reported with the text it
        // produces.
        if (value && *value >= 0) {
            bool plain = row.switchCode.size() == digits;
            for (QChar ch : row.switchCode)
                plain = plain && ch.isLetterOrNumber() && ch.unicode() < 128;
            if (!plain) {
                Add(row, QStringLiteral("value"),
                    QStringLiteral("SWValue ") + modsqg::FieldToText(row.value) +
                        QStringLiteral(" in") + vb::Str(digits) +
                        QStringLiteral(" suffix characters is written ") + Quoted(row.switchCode));
            }
        }
    }
}

void PartCheck::ComputePages() {
    // Splits the load order into pages. Each page is the run of rows that SamePage matches against
    // the page's first row, and the first row of Closing kind ends the stepping.
    const int n = static_cast<int>(rows_.size());
    int i = 0;
    while (i < n) {
        const Row& first = rows_[static_cast<size_t>(i)];
        if (first.kind == Kind::Closing) {
            closingRow_ = i;
            break;
        }
        int j = i + 1;
        while (j < n && wizard::SamePage(rows_[static_cast<size_t>(j)].typText,
                                         rows_[static_cast<size_t>(j)].grpText, first.typText,
                                         first.grpText))
            ++j;
        // A run that reaches the end without a closing record is not made a page. The stepping
        // ends there, and closingRow_ stays -1.
        if (j == n) {
            Add(first, QStringLiteral("pages"),
                QStringLiteral("the records run out inside the page that begins here (no record "
                               "of a \"Z\" type follows): its options are never shown"));
            break;
        }
        pages_.push_back(Page{i, j - 1});
        i = j;
    }

    if (closingRow_ == 0) {
        AddPart(QStringLiteral("pages"),
                QStringLiteral("the first record in load order has a \"Z\" type: the wizard has no "
                               "option page (\"There are no step details.\")"));
    }
    // Counts only pages that end before a closing record. kMaxPages includes the closing step,
    // hence >=.
    if (static_cast<int>(pages_.size()) >= kMaxPages) {
        AddPart(QStringLiteral("pages"),
                QStringLiteral("the product has") + vb::Str(static_cast<double>(pages_.size())) +
                    QStringLiteral(" option pages; with the closing step the wizard has at most 14 "
                                   "pages (13 option pages), so no order code can be composed"));
    }
    // Choices after the closing record in load order are never reached and are reported.
    // Directives after it are not.
    if (closingRow_ >= 0) {
        for (int k = closingRow_ + 1; k < n; ++k) {
            const Row& row = rows_[static_cast<size_t>(k)];
            if (wizard::IsChoice(row.kind)) {
                Add(row, QStringLiteral("pages"),
                    QStringLiteral("this option comes after the closing record ") +
                        rows_[static_cast<size_t>(closingRow_)].id +
                        QStringLiteral(" in load order (by Grp, then Typ) and is never shown"));
            }
        }
    }
}

// Places a page's records on its controls as the step engine does: the list, the two option
// groups, the check boxes and the type-in box, and what cannot be placed.
PartCheck::Placement PartCheck::Place(const std::vector<const Row*>& shown) const {
    // Places rows by kind onto the list, the option groups, the check boxes or the type-in box.
    // Kinds outside these take no control and are not placed.
    Placement placed;
    wizard::OptionGroupHeadings headings;
    for (const Row* row : shown) {
        switch (row->kind) {
            case Kind::List:
                placed.list.push_back(row);
                break;
            case Kind::OptionButton: {
                const QString h = modsqg::FieldToText(row->heading);
                // A negative group means this heading finds no free group on the page.
                const int g = headings.Join(h);
                if (g < 0) {
                    placed.faults.push_back({row,
                                             QStringLiteral("a third option heading ") + Quoted(h) +
                                                 QStringLiteral(" on one page"),
                                             QStringLiteral(": a page has two option groups and "
                                                            "this option is never shown"),
                                             true});
                } else if (placed.group[g].size() >= wizard::kButtonsPerGroup) {
                    placed.faults.push_back(
                        {row,
                         QStringLiteral("more than nine options under the heading ") + Quoted(h),
                         QStringLiteral(": this option is never shown"), true});
                } else {
                    placed.group[g].push_back(row);
                }
                break;
            }
            case Kind::CheckBox:
                if (placed.checks.size() >= wizard::kCheckBoxes) {
                    placed.faults.push_back(
                        {row, QStringLiteral("more than eight check boxes on one page"),
                         QStringLiteral(": this one is never shown"), true});
                } else {
                    placed.checks.push_back(row);
                }
                break;
            case Kind::TypeIn:
                placed.typeIns.push_back(row);
                break;
            default:
                break;
        }
    }
    // Each type-in except the last is reported, naming the last one on the page, which takes the
    // box.
    for (size_t k = 0; k + 1 < placed.typeIns.size(); ++k) {
        placed.faults.push_back({placed.typeIns[k],
                                 QStringLiteral("a page has one type-in box: record ") +
                                     placed.typeIns.back()->id +
                                     QStringLiteral(" on the same page takes it over"),
                                 QString(), false});
    }
    // When a type-in is present, check boxes from index kTypeInSlot on are lost, because the
    // type-in uses that slot.
    if (!placed.typeIns.empty()) {
        for (size_t k = wizard::kTypeInSlot; k < placed.checks.size(); ++k) {
            placed.faults.push_back(
                {placed.checks[k],
                 QStringLiteral("a page with a type-in box holds at most six check boxes (the "
                                "type-in record rides on the seventh): this one is lost"),
                 QString(), false});
        }
    }
    return placed;
}

// Places every page's records on its controls as the wizard does, for each functional
// grouping the first page offers, and finds the options that can never show and the positions
// that two options chosen together write.
void PartCheck::CheckPagesAndChoices() {
    if (pages_.empty())
        return;
    // Pages beyond kMaxPages were reported by ComputePages and are never reached, so they are not
    // placed.
    const int reachable = std::min<int>(static_cast<int>(pages_.size()), kMaxPages);
    // Fills doubles_ before any FindClashes run, which skips the positions a Double record
    // settles.
    for (const Row& row : rows_) {
        if (IsDirective(row, "Double") && row.swN)
            doubles_.insert(*row.swN);
    }

    // The groupings (MenuSel) the first page's list can choose.
    std::set<int> menus;
    bool firstPageList = false;
    // The first page's list entries choose the grouping (MenuSel) that later pages show. Each
    // distinct whole Menu value becomes a grouping to check.
    for (int r = pages_[0].first; r <= pages_[0].last; ++r) {
        const Row& row = rows_[static_cast<size_t>(r)];
        if (row.kind != Kind::List)
            continue;
        firstPageList = true;
        if (row.menu.IsNull()) {
            Add(row, QStringLiteral("null"),
                QStringLiteral("Menu is empty (Null) on an entry of the first page: choosing it "
                               "stops the wizard with \"Invalid use of Null\""));
            continue;
        }
        const std::optional<int> menu = Whole(row.menu);
        if (!menu) {
            if (Number(row.menu))
                Add(row, QStringLiteral("not-a-number"),
                    QStringLiteral("Menu is too large for a grouping number"));
            continue;
        }
        menus.insert(*menu);
    }
    // A first page without a list, or without a usable Menu value, still gets grouping 0 checked.
    if (menus.empty())
        menus.insert(0);

    // The records of a later page: those of grouping 0 show with every grouping, the others
    // only with their own. A grouping without records of its own on any later page sees the
    // same later pages as every other such grouping: they are placed once.
    struct LaterPage {
        // all holds every row of the page; common holds the rows every grouping shows; own holds
        // the other rows by Menu value; commonPlaced is a placement shared by the groupings with
        // no own rows.
        std::vector<const Row*> all;
        std::vector<const Row*> common;
        std::map<double, std::vector<const Row*>> own;
        std::optional<Placement> commonPlaced;
    };
    std::vector<LaterPage> later(static_cast<size_t>(reachable));
    // A row with a Null or non-numeric Menu belongs to no grouping and appears only in all, which
    // is used when every record is shown.
    for (int p = 1; p < reachable; ++p) {
        LaterPage& page = later[static_cast<size_t>(p)];
        for (int r = pages_[static_cast<size_t>(p)].first; r <= pages_[static_cast<size_t>(p)].last;
             ++r) {
            const Row& row = rows_[static_cast<size_t>(r)];
            page.all.push_back(&row);
            if (row.menu.IsNull())
                continue;
            const std::optional<double> menu = Number(row.menu);
            if (!menu)
                continue;
            // ShownInGrouping(menu, 0) picks the records that every grouping shows; the others are
            // filed under their own Menu value.
            if (wizard::ShownInGrouping(*menu, 0))
                page.common.push_back(&row);
            else
                page.own[*menu].push_back(&row);
        }
    }
    // True when some later page has rows filed under this grouping; the int is converted to the
    // map's double key.
    auto ownRecords = [&](int menuSel) {
        for (const LaterPage& page : later) {
            if (page.own.count(menuSel))
                return true;
        }
        return false;
    };
    // The placement of page p for a grouping (computed, or the shared one); `store` keeps a
    // computed one alive while it is used.
    const Placement first = Place([&] {
        std::vector<const Row*> shown;
        for (int r = pages_[0].first; r <= pages_[0].last; ++r)
            shown.push_back(&rows_[static_cast<size_t>(r)]);
        return shown;
    }());
    // A later page has three cases. If EveryRecordShown holds, the whole page is placed. A
    // grouping with no rows of its own reuses the cached placement of the common rows. Otherwise
    // common and own rows are merged and placed. The returned reference points into first,
    // page.commonPlaced or the caller's store, so store must live as long as the reference is
    // used.
    auto placement = [&](int p, int menuSel, std::optional<Placement>& store) -> const Placement& {
        if (p == 0)
            return first;
        LaterPage& page = later[static_cast<size_t>(p)];
        if (wizard::EveryRecordShown(p, menuSel)) {
            store = Place(page.all);
            return *store;
        }
        const auto own = page.own.find(menuSel);
        if (own == page.own.end()) {
            if (!page.commonPlaced)
                page.commonPlaced = Place(page.common);
            return *page.commonPlaced;
        }
        std::vector<const Row*> shown;
        // Both lists hold pointers into rows_ in increasing row order, so merging by pointer value
        // keeps the page's load order. The placement depends on that order, for example in which
        // type-in is last and in which order headings join groups.
        std::merge(page.common.begin(), page.common.end(), own->second.begin(), own->second.end(),
                   std::back_inserter(shown));
        store = Place(shown);
        return *store;
    };

    // The options that cannot be placed, grouping by grouping. The first page shows the same
    // in every grouping.
    for (int menuSel : menus) {
        // Page 0 is checked only with the smallest grouping, since it shows the same records in
        // every grouping.
        for (int p = menuSel == *menus.begin() ? 0 : 1; p < reachable; ++p) {
            std::optional<Placement> store;
            const Placement& placed = placement(p, menuSel, store);
            // Messages name the grouping only for later pages of a non-zero grouping.
            const QString scenario =
                menuSel != 0 && p > 0 ? QStringLiteral(" (with grouping") + vb::Str(menuSel) + u')'
                                      : QString();
            for (const Placement::Fault& fault : placed.faults) {
                Add(*fault.row, QStringLiteral("capacity"),
                    fault.inGrouping ? fault.before + scenario + fault.after : fault.before);
            }
        }
    }

    // The choices that write the suffix, run by run: each grouping with records of its own on a
    // later page, and one run for all the others together (the first page's entries of
    // different groupings are one list, never chosen together).
    std::set<int> plain;
    std::vector<int> own;
    for (int menuSel : menus) {
        // Grouping 0 and each grouping with rows of its own get a run each. Groupings without own
        // rows see the same later pages, and their first-page entries form one list that is never
        // chosen together, so they share a single run.
        if (menuSel != 0 && !ownRecords(menuSel))
            plain.insert(menuSel);
        else
            own.push_back(menuSel);
    }
    // The key is (record, position), and the value holds the earlier records it clashes with
    // there.
    std::map<std::pair<const Row*, int>, std::set<const Row*>> clashes;
    auto run = [&](const std::set<int>& groupings, int menuSel) {
        std::vector<Writer> writers;
        // Check boxes and the type-in exclude nothing, so each one gets a unique id from a range
        // starting at 1000000, apart from the per-page list and group ids.
        int freeId = 1000000;
        for (int p = 0; p < reachable; ++p) {
            std::optional<Placement> store;
            const Placement& placed = placement(p, menuSel, store);
            auto add = [&](const Row* row, int exclusive) {
                // Rows without a whole Switch or SwitchDigits, or with a Switch below 1, write
                // nothing and are left out.
                if (!row->swN || !row->digitsN || *row->swN < 1)
                    return;
                writers.push_back(
                    Writer{row, *row->swN, LastPosition(*row->swN, *row->digitsN), exclusive});
            };
            // The list and each option group of a page are one exclusive choice each. Only one of
            // their entries is chosen, so their members never clash with one another.
            const int listId = p * 4;
            for (const Row* row : placed.list) {
                // The first page's entry decides the grouping the later pages show.
                if (p == 0 && firstPageList && menus.size() > 1 &&
                    !groupings.count(Whole(row->menu).value_or(0)))
                    continue;
                add(row, listId);
            }
            for (int g = 0; g < wizard::kOptionGroups; ++g) {
                for (const Row* row : placed.group[g])
                    add(row, listId + 1 + g);
            }
            for (const Row* row : placed.checks)
                add(row, freeId++);
            // Only the last type-in holds the box, as in Place.
            if (!placed.typeIns.empty())
                add(placed.typeIns.back(), freeId++);
        }
        // Clashes from all runs gather in one map, so a pair found in several runs is reported
        // once.
        FindClashes(writers, clashes);
    };
    for (int menuSel : own)
        run({menuSel}, menuSel);
    if (!plain.empty())
        run(plain, *plain.begin());

    // Reports one fault per record and position, naming every earlier record it can clash with
    // there.
    for (const auto& [key, others] : clashes) {
        const auto& [row, clash] = key;
        QStringList ids;
        for (const Row* other : others)
            ids << other->id;
        Add(*row, QStringLiteral("double"),
            QStringLiteral("can be chosen together with record") +
                (ids.size() > 1 ? QStringLiteral("s ") : QStringLiteral(" ")) +
                ids.join(QStringLiteral(", ")) + QStringLiteral(" and both write suffix position") +
                vb::Str(clash) +
                QStringLiteral(", but there is no \"Double\" record for that position: the order "
                               "code shows \"?\""));
    }
}

// Two choices that can be made together clash at the later of their first positions when
// their spans overlap; a "Double" record for that position settles it. Positions are swept in
// order with the choices that cover each, so the work follows the clashes found, not the
// number of pairs.
void PartCheck::FindClashes(const std::vector<Writer>& writers,
                            std::map<std::pair<const Row*, int>, std::set<const Row*>>& clashes) {
    // written_ gathers every position a reachable choice can write, capped at 13, for
    // CheckFillable and CheckAmbiguous. It is filled before the sweep below skips any position.
    for (const Writer& w : writers) {
        for (int q = w.first; q <= std::min(w.last, kMaxPosition); ++q)
            written_.insert(q);
    }
    std::vector<size_t> order(writers.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The sort is stable, so writers with the same first position keep their order in writers:
    // page by page, with the list, then the groups, then the check boxes, then the type-in.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return writers[a].first < writers[b].first; });
    std::vector<size_t> covering;
    size_t next = 0;
    // Sweeps the distinct first positions. At each position, covering holds every writer whose
    // span reaches it, and only pairs with at least one writer starting there are tested, so each
    // overlapping pair is found at the later of the two first positions. For example, if A writes
    // 3 to 4 and B writes 4, covering is {A} at 3 and {A, B} at 4, where B clashes with A.
    while (next < order.size()) {
        const int clash = writers[order[next]].first;
        std::vector<size_t> starting;
        for (; next < order.size() && writers[order[next]].first == clash; ++next)
            starting.push_back(order[next]);
        covering.erase(std::remove_if(covering.begin(), covering.end(),
                                      [&](size_t i) { return writers[i].last < clash; }),
                       covering.end());
        covering.insert(covering.end(), starting.begin(), starting.end());
        // No clash is reported beyond the suffix width, where nothing is composed, or at a
        // position a Double record settles.
        if ((width_ && clash > *width_) || doubles_.count(clash))
            continue;
        std::map<int, std::vector<size_t>> byChoice;  // exclusive group -> its writers here
        for (size_t i : covering)
            byChoice[writers[i].exclusive].push_back(i);
        for (size_t s : starting) {
            for (const auto& [exclusive, members] : byChoice) {
                // Writers in the same exclusive group are never chosen together.
                if (exclusive == writers[s].exclusive)
                    continue;
                for (size_t x : members) {
                    if (writers[x].row == writers[s].row)
                        continue;
                    // The later one in composition order names the earlier.
                    const size_t later = std::max(s, x);
                    const size_t earlier = std::min(s, x);
                    clashes[{writers[later].row, clash}].insert(writers[earlier].row);
                }
            }
        }
    }
}

void PartCheck::CheckFillable() {
    // Without a known suffix width there is no range of positions to test.
    if (!width_)
        return;
    // Starts from the positions some reachable choice writes, as found by FindClashes, and adds
    // those filled by fill rules and Empty records.
    std::set<int> fillable = written_;
    for (const Row& row : rows_) {
        // Unlike IsDirective, this compares exact names. A fill rule whose name differs in case is
        // never applied, and CheckDirectives reports it, so it fills nothing here.
        const bool fill = row.codeText == QLatin1String("Fill_if_Row_Col") ||
                          row.codeText == QLatin1String("Fill_NotRow_Col") ||
                          row.codeText == QLatin1String("Empty");
        if (!fill || row.typText.compare(QLatin1String("ZZZ"), Qt::CaseInsensitive) != 0)
            continue;
        if (!row.swN || !row.digitsN || *row.swN < 1)
            continue;
        const int last = std::min(LastPosition(*row.swN, *row.digitsN), kMaxPosition);
        for (int q = *row.swN; q <= last; ++q)
            fillable.insert(q);
    }
    // Every position from 1 to the width must be filled; each gap is reported as one part fault.
    for (int p = 1; p <= *width_; ++p) {
        if (!fillable.count(p)) {
            AddPart(QStringLiteral("unfilled"),
                    QStringLiteral("suffix position") + vb::Str(p) +
                        QStringLiteral(" is written by no option, fill rule or \"Empty\" record: "
                                       "the order code shows \"x\" there"));
        }
    }
}

// Each price on its own is money (the finder's check and the fields' check say so when not),
// but the price with every added price chosen can pass the range, and the wizard then stops
// with "Overflow" where it totals them.
void PartCheck::CheckPriceSum() {
    if (rows_.empty())
        return;
    // Takes the base price from the first loaded record's P_Sell. If it is missing or outside the
    // money range, the sum is not tested.
    const std::optional<double> base = Number(rows_.front().sell);
    if (!base || !vb::WithinMoneyRange(*base))
        return;
    double sum = *base;
    for (const Row& row : rows_) {
        const std::optional<double> price = Number(row.addPrice);
        if (!wizard::IsChoice(row.kind) || !price || !vb::WithinMoneyRange(*price))
            continue;
        // Absolute values give the largest magnitude any set of choices could reach. Prices
        // already outside the range are skipped, because CheckFields reports them. For example, a
        // base of 900 with added prices of 50 and -100 is tested as 1050.
        sum += std::fabs(*price);
    }
    if (!vb::WithinMoneyRange(sum)) {
        AddPart(QStringLiteral("price"),
                QStringLiteral("the price with the added prices of its options can pass the range "
                               "of money: the wizard stops with \"Overflow\" where it totals "
                               "them"));
    }
}

// Codes the wizard composes that deciphering cannot choose again: a position two chosen
// options write, settled by a "Double" record (the replay chooses one option there), and two
// options of one page that write the same characters at the same positions (the replay takes
// the first, which may change what a later page offers).
void PartCheck::CheckAmbiguous() {
    for (const Row& row : rows_) {
        // A Double record on a position that some choice writes is reported as ambiguous, because
        // deciphering cannot trace that character back to a single option.
        if (IsDirective(row, "Double") && row.swN && *row.swN >= 1 && written_.count(*row.swN)) {
            Add(row, QStringLiteral("ambiguous"),
                QStringLiteral("suffix position") + vb::Str(*row.swN) +
                    QStringLiteral(" is written by this \"Double\" record when two options are "
                                   "chosen together: a code holding it cannot be deciphered back "
                                   "(the replay chooses one option there)"));
        }
    }
    for (size_t p = 0; p < pages_.size(); ++p) {
        // Groups each page's options by (Switch, SwitchDigits, characters written); options with
        // the same key produce the same code.
        std::map<std::tuple<int, int, QString>, std::vector<const Row*>> writers;
        for (int r = pages_[p].first; r <= pages_[p].last; ++r) {
            const Row& row = rows_[static_cast<size_t>(r)];
            if (!wizard::IsChoice(row.kind) || row.kind == Kind::TypeIn || !row.swN ||
                !row.digitsN || *row.swN < 1 || !row.switchCodeOk)
                continue;
            std::vector<const Row*>& same = writers[{*row.swN, *row.digitsN, row.switchCode}];
            // On a later page, records of two different functional groupings never show
            // together.
            const double menu = Number(row.menu).value_or(0);
            // Two rows count as shown together on the first page, when either row has grouping 0,
            // or when both have the same grouping. A Null or non-numeric Menu counts as 0.
            const auto together = std::find_if(same.begin(), same.end(), [&](const Row* other) {
                const double otherMenu = Number(other->menu).value_or(0);
                return p == 0 || menu == 0 || otherMenu == 0 || menu == otherMenu;
            });
            if (together != same.end()) {
                Add(row, QStringLiteral("ambiguous"),
                    QStringLiteral("writes ") + Quoted(row.switchCode) +
                        QStringLiteral(" at suffix position") + vb::Str(*row.swN) +
                        QStringLiteral(" as record ") + (*together)->id +
                        QStringLiteral(" on the same page does: deciphering a code holding it "
                                       "chooses record ") +
                        (*together)->id);
            }
            // The row is added after the search, so each row is compared only with earlier ones,
            // and the fault names the record that deciphering picks first.
            same.push_back(&row);
        }
    }
}

void PartCheck::CheckSuperseded() {
    const std::unique_ptr<Recordset> rs =
        db_.OpenRecordset(kSupersededSql, catalogue::dbOpenSnapshot, {part_});
    // The query keeps only rows that have Ns set and whose SWCode has an options row.
    if (rs->RowCount() == 0)
        return;
    rs->MoveFirst();
    for (; !rs->EOF_(); rs->MoveNext()) {
        const Variant swRec = rs->Fields(QStringLiteral("SWRec"));
        QStringList missing;
        // A missing value makes the alternate-codes report skip the record, so none of the later
        // tests apply to it.
        for (const char* column : {"Nv", "Nw", "SWValue", "Switch"}) {
            if (rs->Fields(QLatin1String(column)).IsNull())
                missing << QLatin1String(column);
        }
        if (!missing.isEmpty()) {
            AddRecord(swRec, QStringLiteral("superseded"),
                      QStringLiteral("superseded record (Ns set) with an empty ") +
                          missing.join(QStringLiteral(", ")) +
                          QStringLiteral(": the alternate-codes report ignores it"));
            continue;
        }
        if (rs->Fields(QStringLiteral("SWHeading")).IsNull() ||
            rs->Fields(QStringLiteral("SWDesc")).IsNull()) {
            AddRecord(swRec, QStringLiteral("null"),
                      QStringLiteral("superseded record whose SWHeading or SWDesc is empty "
                                     "(Null): its note cannot be written"));
        }
        const std::optional<int> sw = Whole(rs->Fields(QStringLiteral("Switch")));
        const std::optional<int> digits = Whole(rs->Fields(QStringLiteral("SwitchDigits")));
        const std::optional<int> ns = Whole(rs->Fields(QStringLiteral("Ns")));
        const std::optional<int> nw = Whole(rs->Fields(QStringLiteral("Nw")));
        if (!sw || !digits || !ns || !nw || !Number(rs->Fields(QStringLiteral("Nv")))) {
            AddRecord(swRec, QStringLiteral("superseded"),
                      QStringLiteral("superseded record whose Switch, SwitchDigits, Ns, Nv or Nw "
                                     "is not a number"));
            continue;
        }
        // The superseded option's own span must lie inside the suffix: Switch 7 with 2 digits
        // covers positions 7 and 8, which fails against a width of 7.
        if (*sw < 1 || *digits < 0 || (width_ && LastPosition(*sw, *digits) > *width_)) {
            AddRecord(swRec, QStringLiteral("superseded"),
                      QStringLiteral("the superseded option's positions") + vb::Str(*sw) +
                          QStringLiteral(" to") + vb::Str(LastPosition(*sw, *digits)) +
                          QStringLiteral(" lie outside the suffix"));
        }
        // When Ns is 0, the replacement span is not tested.
        if (*ns == 0)
            continue;
        // The replacement covers Nw positions starting at Ns, so Ns 5 with Nw 3 covers positions 5
        // to 7.
        const int last = *ns + *nw - 1;
        if (*ns < 0 || *nw < 0) {
            AddRecord(swRec, QStringLiteral("superseded"),
                      QStringLiteral("the replacement position (Ns") + vb::Str(*ns) +
                          QStringLiteral(") or width (Nw") + vb::Str(*nw) +
                          QStringLiteral(") is negative"));
        } else if ((width_ && last > *width_) || last > kMaxPosition) {
            AddRecord(swRec, QStringLiteral("superseded"),
                      QStringLiteral("the replacement runs over suffix positions") + vb::Str(*ns) +
                          QStringLiteral(" to") + vb::Str(last) +
                          QStringLiteral(", past the suffix") +
                          (width_ ? QStringLiteral(" width") + vb::Str(*width_) : QString()));
        }
    }
}

// Records the wizard never loads although they belong to the part.
long PartCheck::CheckUnloaded() {
    const std::unique_ptr<Recordset> rs =
        db_.OpenRecordset(kPartRowsSql, catalogue::dbOpenSnapshot, {part_});
    // With one row or none, the part never reaches the wizard (see Run), so its records are not
    // checked and the count is returned as it is.
    if (rs->RowCount() <= 1)
        return rs->RowCount();
    rs->MoveFirst();
    for (; !rs->EOF_(); rs->MoveNext()) {
        const Variant swRec = rs->Fields(QStringLiteral("SWRec"));
        const Variant code = rs->Fields(QStringLiteral("SWCode"));
        if (code.IsNull()) {
            AddRecord(swRec, QStringLiteral("options-row"),
                      QStringLiteral("SWCode is empty: the wizard never loads this record"));
            continue;
        }
        const QString text = modsqg::FieldToText(code);
        // The code is lower-cased to match the keys of OptionRows.
        const int count = optionRows_.value(text.toLower(), 0);
        if (count == 0) {
            AddRecord(swRec, QStringLiteral("options-row"),
                      QStringLiteral("SWCode ") + Quoted(text) +
                          QStringLiteral(" has no row in obPartsOptions: the wizard never loads "
                                         "this record"));
        } else if (count > 1) {
            AddRecord(swRec, QStringLiteral("options-row"),
                      QStringLiteral("SWCode ") + Quoted(text) + QStringLiteral(" has") +
                          vb::Str(count) +
                          QStringLiteral(" rows in obPartsOptions: the wizard loads this record "
                                         "once for each"));
        }
    }
    return rs->RowCount();
}

// Counts the options rows for each SWCode, ignoring case and skipping Null codes. CheckUnloaded
// reads a count of 0 as no row and a count above 1 as repeated rows.
QHash<QString, int> OptionRows(catalogue::Database& db) {
    QHash<QString, int> counts;
    const std::unique_ptr<Recordset> rs =
        db.OpenRecordset(QStringLiteral("SELECT obPartsOptions.SWCode FROM obPartsOptions;"),
                         catalogue::dbOpenSnapshot);
    if (rs->RowCount() == 0)
        return counts;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        const Variant code = rs->Fields(QStringLiteral("SWCode"));
        if (!code.IsNull())
            ++counts[modsqg::FieldToText(code).toLower()];
    }
    return counts;
}

// The finder's titles: input titles, function titles and output titles.
void CheckTitles(catalogue::Database& db, std::vector<Fault>& faults) {
    struct Source {
        const char* table;
        const char* sql;
    };
    static const Source kSources[] = {
        {"CatProdSearchTilles",
         "SELECT CatProdSearchTilles.FunGrp, CatProdSearchTilles.Title FROM CatProdSearchTilles "
         "WHERE CatProdSearchTilles.Typ = 'I' ORDER BY CatProdSearchTilles.FunGrp;"},
        {"CatFun", "SELECT CatFun.FunGrp, CatFun.Title FROM CatFun ORDER BY CatFun.FunGrp;"},
        {"CatOut", "SELECT CatOut.FunGrp, CatOut.Title FROM CatOut ORDER BY CatOut.FunGrp;"},
    };
    for (const Source& source : kSources) {
        const std::unique_ptr<Recordset> rs =
            db.OpenRecordset(QLatin1String(source.sql), catalogue::dbOpenSnapshot);
        if (rs->RowCount() == 0)
            continue;
        // A group and title pair repeated within a table is checked only once.
        std::set<std::pair<QString, QString>> seen;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            const QString group = modsqg::FieldToText(rs->Fields(QStringLiteral("FunGrp")));
            const QString title = modsqg::FieldToText(rs->Fields(QStringLiteral("Title")));
            if (!seen.insert({group, title}).second)
                continue;
            // Title faults belong to no part and no record; the place names the table and the
            // group.
            for (const QString& problem : TitleEntityFaults(title)) {
                faults.push_back(Fault{
                    QString(), std::nullopt,
                    QLatin1String(source.table) + QStringLiteral(" group ") + group,
                    QStringLiteral("title"),
                    QStringLiteral("title ") + Quoted(title) + QStringLiteral(": ") + problem});
            }
        }
    }
}

}  // namespace

// Scans the title for '&' ... ';' entities, and only &gt; is known. "a &gt; b" passes and "a &amp;
// b" reports &amp;. An '&' with no ';' after it gives one fault and ends the scan. Anything
// between an '&' and the next ';' is read as an entity name, so "a & b; c" reports "& b;".
std::vector<QString> TitleEntityFaults(const QString& title) {
    std::vector<QString> problems;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype amp = title.indexOf(u'&', pos);
        if (amp < 0)
            break;
        const qsizetype semi = title.indexOf(u';', amp + 1);
        if (semi < 0) {
            problems.push_back(
                QStringLiteral("an \"&\" with no \";\" after it (\"Start of code "
                               "with no end\"): the rest of the title is lost"));
            break;
        }
        const QString name = title.mid(amp + 1, semi - amp - 1);
        if (name != QLatin1String("gt")) {
            problems.push_back(QStringLiteral("unknown entity ") + Quoted(u'&' + name + u';') +
                               QStringLiteral(" (\"unknown code: ") + name +
                               QStringLiteral("\"): only &gt; is known"));
        }
        // Scanning resumes after the ';', so one title can yield several faults.
        pos = semi + 1;
        if (pos >= title.size())
            break;
    }
    return problems;
}

namespace {

// Every page whose checksum is wrong, read straight from the file (SQLite's own check stops at
// the first page it cannot read). Empty for a file without the checksums.
std::vector<Fault> CheckPageChecksums(const QString& path) {
    std::vector<Fault> faults;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return faults;
    // The 100-byte header tells whether pages carry checksums and how large they are. A file that
    // cannot be opened gives no faults here.
    const QByteArray header = file.read(100);
    const auto* head = reinterpret_cast<const unsigned char*>(header.constData());
    if (!catalogue::HeaderHasPageCheck(head, static_cast<int>(header.size())))
        return faults;
    const std::uint32_t pageSize = catalogue::HeaderPageSize(head, static_cast<int>(header.size()));
    if (pageSize == 0)
        return faults;  // SQLite's own check names a header it cannot read
    // Reading restarts at offset 0 because page 1 includes the header; pages are numbered from 1.
    file.seek(0);
    std::uint32_t pageNo = 0;
    for (;;) {
        const QByteArray page = file.read(pageSize);
        ++pageNo;
        // A short last read is not a whole page and ends the scan.
        if (page.size() < static_cast<qsizetype>(pageSize))
            break;
        if (catalogue::PageChecksumMatches(reinterpret_cast<const unsigned char*>(page.constData()),
                                           pageSize, pageNo))
            continue;
        faults.push_back(Fault{
            QString(), std::nullopt, QStringLiteral("catalogue file"), QStringLiteral("integrity"),
            QStringLiteral("damaged: page %1 does not match its checksum").arg(pageNo)});
        // Stops after 100 faults, the same count as the limit passed to the integrity check below.
        if (faults.size() == 100)
            break;
    }
    return faults;
}

}  // namespace

bool HasContentCheck(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    return catalogue::HeaderHasPageCheck(reinterpret_cast<const unsigned char*>(header.constData()),
                                         static_cast<int>(header.size()));
}

std::vector<Fault> CheckIntegrity(const QString& path) {
    // A page that fails its checksum is not read as data, not even by SQLite's own check.
    if (std::vector<Fault> damaged = CheckPageChecksums(path); !damaged.empty())
        return damaged;
    sqlite3* rawDb = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &rawDb, SQLITE_OPEN_READONLY,
                                       catalogue::PageCheckVfs());
    // The handle is wrapped before opened is checked, so it is closed even when the open fails and
    // fail throws. sqlite3_errmsg on that handle gives the reason, and sqlite3_errstr gives the
    // code's text when there is no handle.
    const catalogue::SqliteConnection db(rawDb);
    auto fail = [&](int rc) {
        throw EngineError(
            catalogue::err::UnrecognisedFormat,
            QStringLiteral("the integrity check cannot run: ") +
                QString::fromUtf8(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)));
    };
    if (opened != SQLITE_OK)
        fail(opened);
    sqlite3_stmt* rawStmt = nullptr;
    // integrity_check(100) stops after 100 problems.
    const int prepared =
        sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check(100)", -1, &rawStmt, nullptr);
    const catalogue::SqliteStatement stmt(rawStmt);
    if (prepared != SQLITE_OK)
        fail(prepared);
    std::vector<Fault> faults;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        QString problem =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
        // Removes the schema prefix and collapses whitespace, leaving the problem itself. A lone
        // "ok" means the check found no problem.
        problem.remove(QStringLiteral("*** in database main ***"));
        problem = problem.simplified();
        if (problem.isEmpty() || problem == QLatin1String("ok"))
            continue;
        faults.push_back(Fault{
            QString(), std::nullopt, QStringLiteral("catalogue file"), QStringLiteral("integrity"),
            QStringLiteral("damaged (the engine's integrity check): ") + problem});
    }
    // Any result other than SQLITE_DONE after the rows means the check itself failed, so it is
    // thrown rather than reported as damage.
    if (rc != SQLITE_DONE)
        fail(rc);
    return faults;
}

std::vector<Fault> CheckPart(catalogue::Database& db, const QString& part) {
    // The message boxes of the wizard routines the check borrows are recorded, never shown.
    const ui::ScriptedScope quiet(ui::ScriptedScope::Boxes::Private);
    // Counted once per call and shared by reference with the PartCheck, which must not outlive it.
    const QHash<QString, int> optionRows = OptionRows(db);
    PartCheck check(db, part, optionRows);
    return check.Run();
}

std::vector<Fault> CheckCatalogue(catalogue::Database& db) {
    // The message boxes of the wizard routines the check borrows are recorded, never shown.
    const ui::ScriptedScope quiet(ui::ScriptedScope::Boxes::Private);
    const QHash<QString, int> optionRows = OptionRows(db);

    // The parts that have switch records, in part-number order; a part number that differs
    // only in letter case is the same part to the engine.
    std::set<QString> known;
    // Prices that are no amount of money, by the rule the finder and the quote follow.
    std::map<QString, Fault> priceFaults;
    {
        const std::unique_ptr<Recordset> rs =
            db.OpenRecordset(QStringLiteral("SELECT ObParts.Item, ObParts.P_Sell FROM ObParts;"),
                             catalogue::dbOpenSnapshot);
        // Every ObParts item is known under its lower-case form. A P_Sell that is not an amount of
        // money gives one part fault, stored under the same key.
        if (rs->RowCount() > 0) {
            for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
                const QString item = modsqg::FieldToText(rs->Fields(QStringLiteral("Item")));
                known.insert(item.toLower());
                if (const auto fault =
                        modsqg::PriceFault(item, rs->Fields(QStringLiteral("P_Sell")))) {
                    priceFaults.emplace(
                        item.toLower(),
                        Fault{item, std::nullopt, QStringLiteral("P_Sell"), QStringLiteral("price"),
                              *fault + QStringLiteral(": the finder shows no price and "
                                                      "quotes refuse the part")});
                }
            }
        }
    }
    std::map<QString, QString> parts;  // lower case -> as first written
    {
        const std::unique_ptr<Recordset> rs = db.OpenRecordset(
            QStringLiteral("SELECT ObPartsExtention.Item FROM ObPartsExtention ORDER BY "
                           "ObPartsExtention.Item;"),
            catalogue::dbOpenSnapshot);
        if (rs->RowCount() > 0) {
            for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
                const Variant item = rs->Fields(QStringLiteral("Item"));
                if (item.IsNull())
                    continue;
                const QString text = modsqg::FieldToText(item);
                // Only parts listed in ObParts are checked; extension rows of unknown parts and
                // Null items are passed over. ORDER BY Item together with emplace keeps the first
                // spelling in sorted order.
                if (known.count(text.toLower()))
                    parts.emplace(text.toLower(), text);
            }
        }
    }

    // Part by part in part-number order: the price first, then the wizard records.
    std::map<QString, std::vector<Fault>> byPart;
    // Price faults go into the map first so they come before the part's wizard faults. The map's
    // key order, by lower-case part number, sets the order of the parts.
    for (auto& [key, fault] : priceFaults)
        byPart[key].push_back(std::move(fault));
    for (const auto& [key, part] : parts) {
        PartCheck check(db, part, optionRows);
        std::vector<Fault> found = check.Run();
        std::vector<Fault>& list = byPart[key];
        list.insert(list.end(), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
    }
    std::vector<Fault> faults;
    for (auto& [key, list] : byPart) {
        faults.insert(faults.end(), std::make_move_iterator(list.begin()),
                      std::make_move_iterator(list.end()));
    }
    // Title faults belong to no part and come after all part faults.
    CheckTitles(db, faults);
    return faults;
}

QString FaultLine(const Fault& fault) {
    // For example, part "AB12" with place "record 7" gives "AB12 record 7: message". A title fault
    // with no part gives "CatFun group 3: message".
    QString line = fault.part;
    if (!fault.where.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + fault.where;
    return line + QStringLiteral(": ") + fault.message;
}

QString FaultsJson(const QString& folder, const std::vector<Fault>& faults) {
    // The members in the order of their names and the escapes of the Qt JSON document the report
    // was first written with.
    json::Writer out(json::Layout::Compact, json::Escaping::ShortNames);
    // Keys are written in alphabetical order at each level: count, faults, folder at the top, and
    // check, message, part, record, where in each fault.
    out.BeginObject();
    out.Key(u"count").Integer(static_cast<long long>(faults.size()));
    out.Key(u"faults").BeginArray();
    for (const Fault& fault : faults) {
        out.BeginObject();
        out.Key(u"check").String(fault.check);
        out.Key(u"message").String(fault.message);
        out.Key(u"part").String(fault.part);
        out.Key(u"record");
        // A fault with no record number writes null rather than leaving out the key.
        if (fault.record)
            out.Integer(*fault.record);
        else
            out.Null();
        out.Key(u"where").String(fault.where);
        out.EndObject();
    }
    out.EndArray();
    out.Key(u"folder").String(folder);
    out.EndObject();
    return out.Text();
}

}  // namespace checker
