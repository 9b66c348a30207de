#include "checker/CatalogueCheck.h"

#include "catalogue/EngineError.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/ScriptedServices.h"
#include "wizard/PartWiz.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace checker {

namespace {

using catalogue::EngineError;
using catalogue::Recordset;
using catalogue::Variant;

constexpr int kMaxPages = wizard::PartWiz::kMaxSteps;         // pages 0..13, closing step included
constexpr int kMaxPosition = wizard::PartWiz::kMaxSuffixPos;  // suffix positions 1..13

// The wizard's load query (the part bound as a parameter): the records and the order the
// wizard walks.
const QString kLoadSql = QStringLiteral(
    "SELECT DISTINCTROW obParts.Item, obParts.Description, obParts.P_Sell, "
    "obPartsExtention.SwRec , obPartsExtention.Menu, obPartsExtention.Switch, "
    "obPartsExtention.SwitchDigits, obPartsExtention.SWValue, obPartsExtention.SWCode, "
    "obPartsExtention.Grp, obPartsOptions.Typ, obPartsOptions.SWHeading, obPartsOptions.SWDesc, "
    "obPartsOptions.AddPrice, obPartsOptions.Hed1, obPartsOptions.Cal1, obPartsOptions.Hed2, "
    "obPartsOptions.Cal2, obPartsOptions.Hed3, obPartsOptions.Cal3, obPartsOptions.Helper "
    "FROM ( obParts INNER JOIN obPartsExtention ON obParts.Item = obPartsExtention.Item) "
    "INNER JOIN obPartsOptions ON obPartsExtention.SWCode = obPartsOptions.SWCode "
    "WHERE obParts.Item = ? AND obPartsExtention.Ns = null "
    "ORDER BY obPartsExtention.Grp, obPartsOptions.Typ, obPartsExtention.SWValue, "
    "obPartsExtention.Switch;");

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

const QString kPartRowsSql = QStringLiteral(
    "SELECT ObPartsExtention.SWRec, ObPartsExtention.SWCode, ObPartsExtention.Ns "
    "FROM ObPartsExtention WHERE ObPartsExtention.Item = ?;");

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

// The message boxes of the wizard routines the check borrows are recorded, never shown.
class QuietToolkit final {
public:
    QuietToolkit() {
        try {
            previous_ = &ui::Toolkit();
        } catch (const std::logic_error&) {
            previous_ = nullptr;
        }
        ui::SetToolkit(&services_);
    }
    ~QuietToolkit() { ui::SetToolkit(previous_); }
    QuietToolkit(const QuietToolkit&) = delete;
    QuietToolkit& operator=(const QuietToolkit&) = delete;

private:
    ui::Services* previous_ = nullptr;
    ui::ScriptedServices services_;
};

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
        return vb::CLng(*number);
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

enum class Kind { List, Button, Check, TypeIn, Hidden, Closing };

Kind KindOf(const QString& typ) {
    if (typ.startsWith(u'Z'))
        return Kind::Closing;
    if (typ.size() <= 2)
        return Kind::List;
    if (typ.endsWith(u'-'))
        return Kind::Button;
    if (typ.endsWith(u'+'))
        return Kind::Check;
    if (typ.endsWith(u'T'))
        return Kind::TypeIn;
    return Kind::Hidden;
}

bool Placed(Kind kind) {
    return kind == Kind::List || kind == Kind::Button || kind == Kind::Check ||
           kind == Kind::TypeIn;
}

// One wizard record as the load query gives it.
struct Row {
    Variant swRec, menu, sw, digits, value, code, grp, typ, heading, desc, addPrice;
    QString id;  // the record number as text, for messages
    std::optional<long> rec;
    QString typText, grpText, codeText;
    std::optional<int> swN, digitsN;
    Kind kind = Kind::Hidden;
    QString switchCode;  // what the wizard writes for it; empty when it cannot
    bool switchCodeOk = false;
    bool rowColOk = false;  // Grp read as row and column by the wizard's own routine
    int16_t row = 0, col = 0;
};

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
    return digits > 1 ? sw + digits - 1 : sw;
}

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
    void CheckSuperseded();
    long CheckUnloaded();  // returns the part's number of switch records

    bool Shown(const Row& row, int page, int menuSel) const;

    catalogue::Database& db_;
    QString part_;
    const QHash<QString, int>& optionRows_;
    std::vector<Fault> faults_;
    std::set<std::pair<QString, QString>> reported_;  // (where, message) already listed

    wizard::PartWiz wiz_;
    std::vector<Row> rows_;
    std::optional<int> width_;  // the suffix width, when the "SuffixWidth" record gives one

    struct Page {
        int first = 0;
        int last = 0;  // row indices, inclusive
    };
    std::vector<Page> pages_;
    int closingRow_ = -1;  // the record that ends the stepping; -1 when the records run out

    // Suffix positions some choice can write, and the "Double" positions found missing.
    std::set<int> written_;
};

void PartCheck::Add(const Row& row, const QString& check, const QString& message) {
    const QString where = QStringLiteral("record ") + row.id;
    if (!reported_.insert({where, message}).second)
        return;
    faults_.push_back(Fault{part_, row.rec, where, check, message});
}

void PartCheck::AddRecord(const Variant& swRec, const QString& check, const QString& message) {
    Row row;
    row.id = swRec.IsNull() ? QStringLiteral("(no SWRec)") : modsqg::FieldToText(swRec);
    row.rec = RecordNumber(swRec);
    Add(row, check, message);
}

void PartCheck::AddPart(const QString& check, const QString& message) {
    if (!reported_.insert({QString(), message}).second)
        return;
    faults_.push_back(Fault{part_, std::nullopt, QString(), check, message});
}

std::vector<Fault> PartCheck::Run() {
    // A part with at most one switch record gets a price line from the finder and never
    // reaches the wizard.
    if (CheckUnloaded() <= 1)
        return {};
    LoadRows();
    if (!rows_.empty()) {
        CheckRecordNumbers();
        CheckFields();
        CheckSuffixWidth();
        CheckDirectives();
        ComputePages();
        CheckPagesAndChoices();
        CheckFillable();
    }
    CheckSuperseded();
    // The part's own faults first, then record by record.
    std::stable_sort(faults_.begin(), faults_.end(), [](const Fault& a, const Fault& b) {
        const auto key = [](const Fault& f) {
            return std::pair(!f.where.isEmpty(), f.record.value_or(LONG_MIN));
        };
        return key(a) < key(b);
    });
    return std::move(faults_);
}

void PartCheck::LoadRows() {
    wiz_.Part.Caption = part_;
    wiz_.WizRs = db_.OpenRecordset(kLoadSql, catalogue::dbOpenSnapshot, {part_});
    Recordset& rs = *wiz_.WizRs;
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
        row.id = row.swRec.IsNull() ? QStringLiteral("(no SWRec)") : modsqg::FieldToText(row.swRec);
        row.rec = RecordNumber(row.swRec);
        row.typText = modsqg::FieldToText(row.typ);
        row.grpText = modsqg::FieldToText(row.grp);
        row.codeText = modsqg::FieldToText(row.code);
        row.swN = Whole(row.sw);
        row.digitsN = Whole(row.digits);
        row.kind = KindOf(row.typText);
        // The characters exactly as the wizard's own routine writes them.
        try {
            row.switchCode = wiz_.SwitchCode();
            row.switchCodeOk = true;
        } catch (const EngineError&) {
            row.switchCodeOk = false;
        }
        if (IsRowColDirective(row)) {
            int16_t sw = static_cast<int16_t>(row.swN.value_or(0));
            row.rowColOk = wiz_.ParseGroupRowCol(row.row, row.col, sw);
        }
        rows_.push_back(std::move(row));
        rs.MoveNext();
    }
}

void PartCheck::CheckRecordNumbers() {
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
        if (*row.rec == 0 && Placed(row.kind)) {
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
        if (row.typ.IsNull()) {
            Add(row, QStringLiteral("null"),
                QStringLiteral("Typ is empty (Null): the wizard stops on this record with "
                               "\"Invalid use of Null\""));
            continue;
        }
        QStringList empty;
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
        const bool option = Placed(row.kind);
        numeric(row.menu, "Menu", false);
        numeric(row.addPrice, "AddPrice", false);
        numeric(row.sw, "Switch", option);
        numeric(row.digits, "SwitchDigits", option);
        numeric(row.value, "SWValue", option);
        if (!empty.isEmpty()) {
            Add(row, QStringLiteral("null"),
                empty.join(QStringLiteral(", ")) +
                    (empty.size() > 1 ? QStringLiteral(" are") : QStringLiteral(" is")) +
                    QStringLiteral(" empty (Null): the wizard stops with \"Invalid use of Null\" "
                                   "when it reads this record"));
        }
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
        if (row.kind == Kind::TypeIn) {
            const QString desc = modsqg::FieldToText(row.desc);
            const std::optional<int> min = Whole(row.value);
            if (!vb::IsNumeric(desc)) {
                Add(row, QStringLiteral("type-in"),
                    QStringLiteral("type-in maximum (SWDesc) ") + Quoted(desc) +
                        QStringLiteral(" is not numeric"));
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
            if (!min && !row.value.IsNull() && Number(row.value)) {
                Add(row, QStringLiteral("type-in"),
                    QStringLiteral("type-in minimum (SWValue) is too large for the type-in box"));
            }
            if (min && *max <= *min) {
                Add(row, QStringLiteral("type-in"),
                    QStringLiteral("type-in maximum") + vb::Str(*max) +
                        QStringLiteral(" is not above the minimum") + vb::Str(*min));
            }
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
    if (width > kMaxPosition) {
        Add(row, QStringLiteral("suffix-width"),
            QStringLiteral("the \"SuffixWidth\" record asks for") + vb::Str(width) +
                QStringLiteral(" suffix positions; an order code has at most 13"));
        width_ = kMaxPosition;
    } else {
        width_ = width;
    }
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
            const int r = row.row;
            if (!row.rowColOk) {
                Add(row, QStringLiteral("directive"),
                    QStringLiteral("Grp ") + Quoted(row.grpText) + QStringLiteral(" of the ") +
                        Quoted(QLatin1String(name)) +
                        QStringLiteral(" record does not read as \"Z\" row \",\" column "
                                       "(\"Error in Directive Parameters.\")"));
            } else if (QLatin1String(name).startsWith(QLatin1String("Fill")) &&
                       (r < 1 || r > kMaxPosition)) {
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
        if ((isDouble || isFill) &&
            (row.sw.IsNull() || row.digits.IsNull() || row.value.IsNull())) {
            Add(row, QStringLiteral("null"),
                Quoted(row.codeText) +
                    QStringLiteral(" record with an empty Switch, SwitchDigits or SWValue: "
                                   "composing stops with \"Invalid use of Null\""));
        }

        // Where it writes, and what.
        if (!(Placed(row.kind) || isDouble || isFill) || !row.swN || !row.digitsN)
            continue;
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
    const int n = static_cast<int>(rows_.size());
    int i = 0;
    while (i < n) {
        const Row& first = rows_[static_cast<size_t>(i)];
        if (first.kind == Kind::Closing) {
            closingRow_ = i;
            break;
        }
        int j = i + 1;
        while (j < n && rows_[static_cast<size_t>(j)].typText.left(1) == first.typText.left(1) &&
               rows_[static_cast<size_t>(j)].grpText == first.grpText)
            ++j;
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
    if (static_cast<int>(pages_.size()) >= kMaxPages) {
        AddPart(QStringLiteral("pages"),
                QStringLiteral("the product has") + vb::Str(static_cast<double>(pages_.size())) +
                    QStringLiteral(" option pages; with the closing step the wizard has at most 14 "
                                   "pages (13 option pages), so no order code can be composed"));
    }
    if (closingRow_ >= 0) {
        for (int k = closingRow_ + 1; k < n; ++k) {
            const Row& row = rows_[static_cast<size_t>(k)];
            if (Placed(row.kind)) {
                Add(row, QStringLiteral("pages"),
                    QStringLiteral("this option comes after the closing record ") +
                        rows_[static_cast<size_t>(closingRow_)].id +
                        QStringLiteral(" in load order (by Grp, then Typ) and is never shown"));
            }
        }
    }
}

bool PartCheck::Shown(const Row& row, int page, int menuSel) const {
    if (page == 0 || menuSel == 0)
        return true;
    if (row.menu.IsNull())
        return false;
    const std::optional<double> menu = Number(row.menu);
    return menu && (*menu == 0 || *menu == menuSel);
}

// Places every page's records on its controls as the wizard does, for each functional
// grouping the first page offers, and finds the options that can never show and the positions
// that two options chosen together write.
void PartCheck::CheckPagesAndChoices() {
    if (pages_.empty())
        return;
    const int reachable = std::min<int>(static_cast<int>(pages_.size()), kMaxPages);

    // The groupings (MenuSel) the first page's list can choose.
    std::set<int> menus;
    bool firstPageList = false;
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
    if (menus.empty())
        menus.insert(0);

    // A choice that writes the suffix: its record, its positions and the set of options it
    // excludes (the same list or option group of the same page); -1 for a free choice.
    struct Writer {
        const Row* row;
        int first;
        int last;
        int exclusive;
    };
    // (record, position) -> the records it clashes with there.
    std::map<std::pair<const Row*, int>, std::set<const Row*>> clashes;
    int freeId = 1000000;

    for (int menuSel : menus) {
        std::vector<Writer> writers;
        for (int p = 0; p < reachable; ++p) {
            const Page& page = pages_[static_cast<size_t>(p)];
            std::vector<const Row*> list, checks, typeIns;
            std::vector<const Row*> group[2];
            QString heading[2];
            bool headingSet[2] = {false, false};
            for (int r = page.first; r <= page.last; ++r) {
                const Row& row = rows_[static_cast<size_t>(r)];
                if (!Shown(row, p, menuSel))
                    continue;
                const QString scenario = menuSel != 0 && p > 0 ? QStringLiteral(" (with grouping") +
                                                                     vb::Str(menuSel) + u')'
                                                               : QString();
                switch (row.kind) {
                    case Kind::List:
                        list.push_back(&row);
                        break;
                    case Kind::Button: {
                        const QString h = modsqg::FieldToText(row.heading);
                        int g = -1;
                        if (!headingSet[0]) {
                            headingSet[0] = true;
                            heading[0] = h;
                        }
                        if (heading[0] == h) {
                            g = 0;
                        } else {
                            if (!headingSet[1]) {
                                headingSet[1] = true;
                                heading[1] = h;
                            }
                            if (heading[1] == h)
                                g = 1;
                        }
                        if (g < 0) {
                            Add(row, QStringLiteral("capacity"),
                                QStringLiteral("a third option heading ") + Quoted(h) +
                                    QStringLiteral(" on one page") + scenario +
                                    QStringLiteral(": a page has two option groups and this "
                                                   "option is never shown"));
                        } else if (group[g].size() >= 9) {
                            Add(row, QStringLiteral("capacity"),
                                QStringLiteral("more than nine options under the heading ") +
                                    Quoted(h) + scenario +
                                    QStringLiteral(": this option is never shown"));
                        } else {
                            group[g].push_back(&row);
                        }
                        break;
                    }
                    case Kind::Check:
                        if (checks.size() >= 8) {
                            Add(row, QStringLiteral("capacity"),
                                QStringLiteral("more than eight check boxes on one page") +
                                    scenario + QStringLiteral(": this one is never shown"));
                        } else {
                            checks.push_back(&row);
                        }
                        break;
                    case Kind::TypeIn:
                        typeIns.push_back(&row);
                        break;
                    default:
                        break;
                }
            }
            for (size_t k = 0; k + 1 < typeIns.size(); ++k) {
                Add(*typeIns[k], QStringLiteral("capacity"),
                    QStringLiteral("a page has one type-in box: record ") + typeIns.back()->id +
                        QStringLiteral(" on the same page takes it over"));
            }
            if (!typeIns.empty()) {
                for (size_t k = 6; k < checks.size(); ++k) {
                    Add(*checks[k], QStringLiteral("capacity"),
                        QStringLiteral("a page with a type-in box holds at most six check boxes "
                                       "(the type-in record rides on the seventh): this one is "
                                       "lost"));
                }
            }

            // The writers of this page.
            auto add = [&](const Row* row, int exclusive) {
                if (!row->swN || !row->digitsN || *row->swN < 1)
                    return;
                writers.push_back(
                    Writer{row, *row->swN, LastPosition(*row->swN, *row->digitsN), exclusive});
            };
            const int listId = p * 4;
            for (const Row* row : list) {
                // The first page's entry decides the grouping the later pages show.
                if (p == 0 && firstPageList && Whole(row->menu).value_or(0) != menuSel &&
                    menus.size() > 1)
                    continue;
                add(row, listId);
            }
            for (int g = 0; g < 2; ++g) {
                for (const Row* row : group[g])
                    add(row, listId + 1 + g);
            }
            for (const Row* row : checks)
                add(row, freeId++);
            if (!typeIns.empty())
                add(typeIns.back(), freeId++);
        }

        for (const Writer& w : writers) {
            for (int q = w.first; q <= std::min(w.last, kMaxPosition); ++q)
                written_.insert(q);
        }
        // Two options chosen together on one position: the "Double" record decides it.
        for (size_t a = 0; a < writers.size(); ++a) {
            for (size_t b = a + 1; b < writers.size(); ++b) {
                const Writer& x = writers[a];
                const Writer& y = writers[b];  // the later one in composition order
                if (x.exclusive == y.exclusive || x.row == y.row)
                    continue;
                if (x.last < y.first || y.last < x.first)
                    continue;
                const int clash = std::max(x.first, y.first);
                if (width_ && clash > *width_)
                    continue;
                bool directive = false;
                for (const Row& row : rows_) {
                    if (IsDirective(row, "Double") && row.swN && *row.swN == clash)
                        directive = true;
                }
                if (!directive)
                    clashes[{y.row, clash}].insert(x.row);
            }
        }
    }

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

void PartCheck::CheckFillable() {
    if (!width_)
        return;
    std::set<int> fillable = written_;
    for (const Row& row : rows_) {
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
    for (int p = 1; p <= *width_; ++p) {
        if (!fillable.count(p)) {
            AddPart(QStringLiteral("unfilled"),
                    QStringLiteral("suffix position") + vb::Str(p) +
                        QStringLiteral(" is written by no option, fill rule or \"Empty\" record: "
                                       "the order code shows \"x\" there"));
        }
    }
}

void PartCheck::CheckSuperseded() {
    const std::unique_ptr<Recordset> rs =
        db_.OpenRecordset(kSupersededSql, catalogue::dbOpenSnapshot, {part_});
    if (rs->RowCount() == 0)
        return;
    rs->MoveFirst();
    for (; !rs->EOF_(); rs->MoveNext()) {
        const Variant swRec = rs->Fields(QStringLiteral("SWRec"));
        QStringList missing;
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
        if (*sw < 1 || *digits < 0 || (width_ && LastPosition(*sw, *digits) > *width_)) {
            AddRecord(swRec, QStringLiteral("superseded"),
                      QStringLiteral("the superseded option's positions") + vb::Str(*sw) +
                          QStringLiteral(" to") + vb::Str(LastPosition(*sw, *digits)) +
                          QStringLiteral(" lie outside the suffix"));
        }
        if (*ns == 0)
            continue;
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
        std::set<std::pair<QString, QString>> seen;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            const QString group = modsqg::FieldToText(rs->Fields(QStringLiteral("FunGrp")));
            const QString title = modsqg::FieldToText(rs->Fields(QStringLiteral("Title")));
            if (!seen.insert({group, title}).second)
                continue;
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
        pos = semi + 1;
        if (pos >= title.size())
            break;
    }
    return problems;
}

std::vector<Fault> CheckPart(catalogue::Database& db, const QString& part) {
    QuietToolkit quiet;
    const QHash<QString, int> optionRows = OptionRows(db);
    PartCheck check(db, part, optionRows);
    return check.Run();
}

std::vector<Fault> CheckCatalogue(catalogue::Database& db) {
    QuietToolkit quiet;
    const QHash<QString, int> optionRows = OptionRows(db);

    // The parts that have switch records, in part-number order; a part number that differs
    // only in letter case is the same part to the engine.
    std::set<QString> known;
    {
        const std::unique_ptr<Recordset> rs = db.OpenRecordset(
            QStringLiteral("SELECT ObParts.Item FROM ObParts;"), catalogue::dbOpenSnapshot);
        if (rs->RowCount() > 0) {
            for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
                known.insert(modsqg::FieldToText(rs->Fields(QStringLiteral("Item"))).toLower());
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
                if (known.count(text.toLower()))
                    parts.emplace(text.toLower(), text);
            }
        }
    }

    std::vector<Fault> faults;
    for (const auto& [key, part] : parts) {
        PartCheck check(db, part, optionRows);
        std::vector<Fault> found = check.Run();
        faults.insert(faults.end(), std::make_move_iterator(found.begin()),
                      std::make_move_iterator(found.end()));
    }
    CheckTitles(db, faults);
    return faults;
}

QString FaultLine(const Fault& fault) {
    QString line = fault.part;
    if (!fault.where.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + fault.where;
    return line + QStringLiteral(": ") + fault.message;
}

QString FaultsJson(const QString& folder, const std::vector<Fault>& faults) {
    QJsonArray list;
    for (const Fault& fault : faults) {
        QJsonObject object;
        object.insert(QStringLiteral("part"), fault.part);
        object.insert(QStringLiteral("record"), fault.record
                                                    ? QJsonValue(static_cast<double>(*fault.record))
                                                    : QJsonValue(QJsonValue::Null));
        object.insert(QStringLiteral("where"), fault.where);
        object.insert(QStringLiteral("check"), fault.check);
        object.insert(QStringLiteral("message"), fault.message);
        list.append(object);
    }
    QJsonObject report;
    report.insert(QStringLiteral("folder"), folder);
    report.insert(QStringLiteral("count"), static_cast<int>(faults.size()));
    report.insert(QStringLiteral("faults"), list);
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
}

}  // namespace checker
