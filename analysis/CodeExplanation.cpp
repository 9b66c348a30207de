/*
 * Explains an entered part-number suffix position by position against a product's switch records,
 * and renders that explanation as a text table. Explain splits the suffix positions into groups:
 * records whose spans overlap share a group, and each position no record writes is a group of one.
 * ExplainGroup then gives each group one status by testing, in turn, a too-short code, a type-in
 * box, a shown option, a superseded record, an option hidden by grouping and a fill directive,
 * falling back to invalid. ApplyRules runs only after every group has an entry. SplitEnteredCode
 * prepares the suffix beforehand; ExplanationLines, Good and Meaning read the finished entries.
 */
#include "analysis/CodeExplanation.h"

#include "startup/VbText.h"

#include <algorithm>
#include <map>

namespace analysis {

namespace {

// The swCode values the explanation recognises; the four fill codes and the two refusal codes are
// matched by exact, case-sensitive comparison.
const QString kDouble = QStringLiteral("Double");
const QString kEmpty = QStringLiteral("Empty");
const QString kFillIf = QStringLiteral("Fill_if_Row_Col");
const QString kFillNot = QStringLiteral("Fill_NotRow_Col");
const QString kRefuseIf = QStringLiteral("RefuseIf_RowCol");
const QString kRefuseGreater = QStringLiteral("Refuse_RowCol>");

// A directive that writes characters into a position no option wrote (or two options wrote).
bool IsFillRecord(const SwitchRecord& r) {
    return r.swCode == kDouble || r.swCode == kEmpty || r.swCode == kFillIf || r.swCode == kFillNot;
}

// Only an option keeps its swRec in the choice; any other record gives record 0.
Choice ChoiceOf(const SwitchRecord& r) {
    return Choice{r.characters, r.description, r.price, r.IsOption() ? r.swRec : 0};
}

// A group of suffix positions that the product's records write together.
struct Group {
    // first and last are inclusive 1-based suffix positions; records point into product.records,
    // so a group must not outlive the ProductRecords it was built from.
    int first = 0;
    int last = 0;
    std::vector<const SwitchRecord*> records;
};

// A record counts only when its whole span lies inside the suffix: position 5 with width 3 needs a
// suffixLength of at least 7.
bool InSuffix(const SwitchRecord& r, int suffixLength) {
    return r.position >= 1 && r.width >= 1 && r.position + r.width - 1 <= suffixLength;
}

// For suffixLength 6 with option spans 2-3 and 3-4, the result is groups 1, 2-4, 5 and 6, so every
// position from 1 to suffixLength lands in exactly one group.
std::vector<Group> Groups(const ProductRecords& product) {
    std::vector<const SwitchRecord*> writers;
    for (const SwitchRecord& r : product.records) {
        if ((r.IsOption() || IsFillRecord(r)) && InSuffix(r, product.suffixLength))
            writers.push_back(&r);
    }
    // Sorting by start lets overlap be tested against the last group only; the stable sort keeps
    // equal starts in record order.
    std::stable_sort(
        writers.begin(), writers.end(),
        [](const SwitchRecord* a, const SwitchRecord* b) { return a->position < b->position; });
    std::vector<Group> groups;
    int next = 1;  // the first position no group holds yet
    for (const SwitchRecord* r : writers) {
        const int last = r->position + r->width - 1;
        // Spans chain: 2-3 followed by 3-4 becomes one group 2-4, because the second starts inside
        // the first.
        if (!groups.empty() && r->position <= groups.back().last) {
            groups.back().last = std::max(groups.back().last, last);
        } else {
            // Positions that no record writes are a group of their own, one each.
            for (; next < r->position; ++next)
                groups.push_back(Group{next, next, {}});
            groups.push_back(Group{r->position, last, {}});
        }
        groups.back().records.push_back(r);
        // Moving next past the merged end keeps the gap loop from recreating positions a group
        // already covers.
        next = groups.back().last + 1;
    }
    for (; next <= product.suffixLength; ++next)
        groups.push_back(Group{next, next, {}});
    // Keep the wizard's record order inside each group.
    for (Group& g : groups) {
        // Comparing addresses puts the records back in the order they are stored in
        // product.records, undoing the sort by position.
        std::stable_sort(g.records.begin(), g.records.end(),
                         [](const SwitchRecord* a, const SwitchRecord* b) { return a < b; });
    }
    return groups;
}

// Whether the functional grouping chosen on the first page hides the record (as the step
// engine's page loop decides).
bool HiddenByGrouping(const SwitchRecord& r, double menuSel) {
    // A record on no page (page 0 or below), or a first-page choice of 0, never hides anything.
    if (r.page <= 0 || menuSel == 0)
        return false;
    // A record with no menu is hidden by any grouping, menu 0 shows in every grouping, and any
    // other menu must equal menuSel.
    return !r.menu || (*r.menu != 0 && *r.menu != menuSel);
}

// The characters each group start holds in the entered code, as the suffix buffer would hold
// them: the whole characters at a group's first position, nothing at the positions after it.
class EnteredPositions {
public:
    // Example: group 2-4 over suffix "A12B" stores "12B" at 2 and empty text at 3 and 4; when the
    // suffix is too short for a group, its start is left out and reads as "0".
    EnteredPositions(const std::vector<Group>& groups, const QString& suffix) {
        for (const Group& g : groups) {
            const int width = g.last - g.first + 1;
            if (suffix.size() >= g.first - 1 + width)
                digits_[g.first] = suffix.mid(g.first - 1, width);
            for (int p = g.first + 1; p <= g.last; ++p)
                digits_[p] = QString();
        }
    }
    QString At(int p) const {
        const auto it = digits_.find(p);
        // An unwritten position holds the buffer's initial "0".
        return it != digits_.end() ? it->second : QStringLiteral("0");
    }

private:
    std::map<int, QString> digits_;
};

// The rule that fills position p when no option wrote it: the first "Fill_if_Row_Col",
// "Fill_NotRow_Col" or "Empty" record of the position that applies, in record order.
const SwitchRecord* FillRule(const ProductRecords& product, int p,
                             const EnteredPositions& entered) {
    // Scans all of the product's records, not just the group's, but only those whose typ starts
    // with "ZZZ"; a "Double" record is never returned here.
    for (const SwitchRecord& r : product.records) {
        if (r.position != p || !r.typ.startsWith(QLatin1String("ZZZ")))
            continue;
        if (r.swCode == kEmpty)
            return &r;
        // The compared value is read from the entered code at rowCol.first; when valueOf is unset
        // or cannot read it, the values count as unequal, so Fill_NotRow_Col applies and
        // Fill_if_Row_Col does not.
        if ((r.swCode == kFillIf || r.swCode == kFillNot) && r.rowCol) {
            const std::optional<int> value =
                product.valueOf ? product.valueOf(entered.At(r.rowCol->first)) : std::nullopt;
            const bool equal = value && *value == r.rowCol->second;
            if (equal == (r.swCode == kFillIf))
                return &r;
        }
    }
    return nullptr;
}

// The option a superseded record's replacement selects, when the product offers one.
std::optional<Choice> ReplacementOption(const ProductRecords& product, const SupersededRecord& s) {
    // The first option in record order at the new position with the new characters wins; width is
    // not compared.
    for (const SwitchRecord& r : product.records) {
        if (r.IsOption() && r.position == s.newPosition && r.characters == s.newCharacters)
            return ChoiceOf(r);
    }
    return std::nullopt;
}

QString PriceText(double price) {
    // A zero price adds nothing, so a free option shows no bracketed price.
    return price != 0 ? QStringLiteral(" (") + vb::FormatCurrency(price) + u')' : QString();
}

QString ChoiceText(const Choice& c) {
    return c.characters + QStringLiteral(" = ") + c.description + PriceText(c.price);
}

QString ChoicesText(const std::vector<Choice>& choices) {
    if (choices.empty())
        return QString();
    QStringList parts;
    for (const Choice& c : choices)
        parts << ChoiceText(c);
    // Two choices give "; may be " followed by both "characters = description" texts joined by ",
    // "; no choices give empty text, so callers can append the result unconditionally.
    return QStringLiteral("; may be ") + parts.join(QStringLiteral(", "));
}

// The checks below run in a fixed order and the first that applies decides the status: missing,
// typed, ok, superseded, excluded by grouping, filled, invalid. Reordering them changes which
// status wins; for example, characters matching a shown option are never reported as superseded.
PositionEntry ExplainGroup(const ProductRecords& product, const Group& g, const QString& suffix,
                           const EnteredPositions& entered) {
    PositionEntry e;
    e.position = g.first;
    e.width = g.last - g.first + 1;
    // mid tolerates a short suffix, so entered may hold fewer than width characters.
    e.entered = suffix.mid(g.first - 1, e.width);

    std::vector<const SwitchRecord*> shown;  // options a page showed, type-in apart
    const SwitchRecord* typeIn = nullptr;
    for (const SwitchRecord* r : g.records) {
        if (!r->IsOption() || !r->shown)
            continue;
        // Only the first shown type-in option of the group is used.
        if (r->IsTypeIn())
            typeIn = typeIn ? typeIn : r;
        else
            shown.push_back(r);
    }
    // The heading of the first option a page showed, else of the first option or record.
    const SwitchRecord* headed = nullptr;
    // Pass 0 looks for a shown option, pass 1 accepts any option.
    for (int pass = 0; pass < 2 && !headed; ++pass) {
        for (const SwitchRecord* r : g.records) {
            if (r->IsOption() && (r->shown || pass == 1)) {
                headed = r;
                break;
            }
        }
    }
    if (!headed && !g.records.empty())
        headed = g.records.front();
    if (headed)
        e.heading = headed->heading;

    // A group with no records is a position no record writes, so no fill rule is looked up for it.
    const SwitchRecord* fill = g.records.empty() ? nullptr : FillRule(product, g.first, entered);
    // Lists the shown options, then the fill characters only when no shown option already has
    // them; only statuses that are not good call it.
    auto addChoices = [&] {
        for (const SwitchRecord* r : shown)
            e.choices.push_back(ChoiceOf(*r));
        if (fill && std::none_of(e.choices.begin(), e.choices.end(),
                                 [&](const Choice& c) { return c.characters == fill->characters; }))
            e.choices.push_back(ChoiceOf(*fill));
    };

    // Example: group 5-6 with a four-character suffix needs 6 characters, so it is missing; a
    // type-in's bounds are kept for the message.
    if (suffix.size() < g.first - 1 + e.width) {
        e.status = PositionStatus::Missing;
        if (typeIn) {
            e.minimum = typeIn->minimum;
            e.maximum = typeIn->maximum;
        }
        addChoices();
        return e;
    }
    if (typeIn) {
        e.status = PositionStatus::Typed;
        e.heading = typeIn->heading;
        e.minimum = typeIn->minimum;
        e.maximum = typeIn->maximum;
        // Without valueOf the number stays empty and the entry can never be in bounds.
        e.number = product.valueOf ? product.valueOf(e.entered) : std::nullopt;
        // The type-in box takes at most the position's characters in digits.
        if (e.entered.trimmed() != e.entered)
            e.number.reset();
        // Both bounds are inclusive.
        e.inBounds = e.number && *e.number >= e.minimum && *e.number <= e.maximum;
        return e;
    }
    for (const SwitchRecord* r : shown) {
        if (r->characters == e.entered) {
            e.status = PositionStatus::Ok;
            e.option = ChoiceOf(*r);
            for (const SwitchRecord* other : shown) {
                // Only shown records on the same page with an identical span and identical
                // characters count as a clash; r is named first because it comes first in record
                // order.
                if (other != r && other->page == r->page && other->position == r->position &&
                    other->width == r->width && other->characters == r->characters) {
                    e.replay = QStringLiteral(
                                   "records %1 and %2 both write these characters: "
                                   "deciphering chooses record %1")
                                   .arg(r->swRec)
                                   .arg(other->swRec);
                    break;
                }
            }
            return e;
        }
    }
    for (const SupersededRecord& s : product.superseded) {
        // The superseded span must lie entirely inside this group and match the entered characters
        // exactly; the first such record wins.
        if (s.position < g.first || s.position + s.width - 1 > g.last ||
            suffix.mid(s.position - 1, s.width) != s.characters)
            continue;
        e.status = PositionStatus::Superseded;
        e.option = Choice{s.characters, s.description, 0, 0};
        // A newPosition of 0 leaves replacementPosition empty, which Meaning reports as no direct
        // replacement.
        if (s.newPosition != 0) {
            e.replacementPosition = s.newPosition;
            e.replacement = ReplacementOption(product, s);
            // When no option offers the new characters, the replacement is shown by its characters
            // alone.
            if (!e.replacement)
                e.replacement = Choice{s.newCharacters, QString(), 0, 0};
        }
        addChoices();
        return e;
    }
    for (const SwitchRecord* r : g.records) {
        // Only an option no page showed and that the grouping rule hides counts here; any other
        // unshown option falls through to filled or invalid.
        if (r->IsOption() && !r->shown && r->characters == e.entered &&
            HiddenByGrouping(*r, product.menuSel)) {
            e.status = PositionStatus::Excluded;
            e.reason = QStringLiteral("grouping");
            e.option = ChoiceOf(*r);
            addChoices();
            return e;
        }
    }
    const bool fillCharacters = std::any_of(g.records.begin(), g.records.end(), [&](auto* r) {
        return IsFillRecord(*r) && r->position == g.first && r->characters == e.entered;
    });
    // A group with no shown options and no type-in, such as a position no record writes, counts as
    // filled even when no fill record matches.
    if (fillCharacters || (shown.empty() && !typeIn)) {
        e.status = PositionStatus::Filled;
        const SwitchRecord* doubled = nullptr;
        // When several Double records match, the last one in record order is named.
        for (const SwitchRecord* r : g.records) {
            if (r->swCode == kDouble && r->position == g.first && r->characters == e.entered)
                doubled = r;
        }
        if (doubled) {
            // Two options of the position chosen together: the "Double" directive writes them,
            // and deciphering, which finds one option for the characters, cannot choose both.
            e.expected = doubled->characters;
            e.rule = doubled->swCode;
            e.replay = QStringLiteral(
                           "written by the \"Double\" record %1 when two options are "
                           "chosen together; deciphering cannot choose both, so the "
                           "code does not rebuild from itself")
                           .arg(doubled->swRec);
        } else if (fill) {
            e.expected = fill->characters;
            e.rule = fill->swCode;
        } else {
            // Nothing fills the position: the wizard marks it.
            e.expected = QStringLiteral("x");
        }
        // A Double always leaves a replay note, so it never agrees; an unwritten position agrees
        // only when "x" was entered.
        e.agrees = e.entered == e.expected && e.replay.isEmpty();
        if (!e.agrees)
            addChoices();
        return e;
    }
    e.status = PositionStatus::Invalid;
    addChoices();
    return e;
}

// The exclusion rules over the options the code selects: both options of a broken rule are
// marked, each naming the other's position.
void ApplyRules(const ProductRecords& product, std::vector<PositionEntry>& entries) {
    // Pairs each selected option record with the index of the entry that chose it.
    struct Chosen {
        const SwitchRecord* record;
        size_t entry;
    };
    std::vector<Chosen> chosen;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].status != PositionStatus::Ok || !entries[i].option)
            continue;
        // The entry's choice is matched back to its option record by swRec.
        for (const SwitchRecord& r : product.records) {
            if (r.swRec == entries[i].option->record && r.IsOption())
                chosen.push_back({&r, i});
        }
    }
    std::vector<std::pair<size_t, size_t>> broken;
    for (const SwitchRecord& rule : product.records) {
        const bool greater = rule.swCode == kRefuseGreater;
        // Only the two refusal codes with a row/column pair are rules: rule.position and
        // rule.value name one side, rowCol the other.
        if ((!greater && rule.swCode != kRefuseIf) || !rule.rowCol)
            continue;
        std::optional<size_t> a, b;
        for (const Chosen& c : chosen) {
            // When several chosen options match one side, the last one found is used.
            if (c.record->position == rule.position && c.record->value == rule.value)
                a = c.entry;
            const double v = c.record->value;
            // Example: a rule at position 3, value 2, with rowCol (5, 1) is broken by value 2 at 3
            // together with value 1 at 5; for "Refuse_RowCol>" any value above 1 at 5 breaks it.
            if (c.record->position == rule.rowCol->first &&
                (greater ? v > rule.rowCol->second : v == rule.rowCol->second))
                b = c.entry;
        }
        if (a && b)
            broken.emplace_back(*a, *b);
    }
    for (const auto& [a, b] : broken) {
        for (const auto& [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
            PositionEntry& e = entries[self];
            // An entry already excluded keeps its first refusedWith, so only the first broken rule
            // involving it is named.
            if (e.status == PositionStatus::Excluded)
                continue;
            e.status = PositionStatus::Excluded;
            e.reason = QStringLiteral("rule");
            e.refusedWith = entries[other].position;
            // The choices become the shown, non-type-in options of exactly this span, replacing
            // anything listed earlier.
            e.choices.clear();
            for (const SwitchRecord& r : product.records) {
                if (r.IsOption() && r.shown && !r.IsTypeIn() && r.position == e.position &&
                    r.width == e.width)
                    e.choices.push_back(ChoiceOf(r));
            }
        }
    }
}

}  // namespace

QString StatusName(PositionStatus status) {
    switch (status) {
        case PositionStatus::Ok:
            return QStringLiteral("ok");
        case PositionStatus::Superseded:
            return QStringLiteral("superseded");
        case PositionStatus::Invalid:
            return QStringLiteral("invalid");
        case PositionStatus::Excluded:
            return QStringLiteral("excluded");
        case PositionStatus::Missing:
            return QStringLiteral("missing");
        case PositionStatus::Filled:
            return QStringLiteral("filled");
        case PositionStatus::Typed:
            return QStringLiteral("typed");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

// Superseded, invalid, excluded and missing entries are never good.
bool PositionEntry::Good() const {
    switch (status) {
        case PositionStatus::Ok:
            return true;
        case PositionStatus::Filled:
            return agrees;
        case PositionStatus::Typed:
            return inBounds;
        default:
            return false;
    }
}

QString PositionEntry::Meaning() const {
    const QString choicesText = ChoicesText(choices);
    switch (status) {
        case PositionStatus::Ok:
            return (option ? option->description + PriceText(option->price) : QString()) +
                   (replay.isEmpty() ? QString() : QStringLiteral("; ") + replay);
        case PositionStatus::Superseded: {
            QString text =
                QStringLiteral("superseded: ") + (option ? option->description : QString());
            if (!replacementPosition)
                return text + QStringLiteral("; no direct replacement, consult factory") +
                       choicesText;
            text += QStringLiteral("; now ") + (replacement ? replacement->characters : QString());
            if (*replacementPosition != position)
                text += QStringLiteral(" at position ") + QString::number(*replacementPosition);
            if (replacement && !replacement->description.isEmpty())
                text += QStringLiteral(" = ") + replacement->description +
                        PriceText(replacement->price);
            return text;
        }
        case PositionStatus::Invalid:
            return QStringLiteral("no option has these characters") + choicesText;
        case PositionStatus::Excluded: {
            const QString what = option ? option->description : QString();
            if (reason == QLatin1String("rule"))
                return what + QStringLiteral(": not with the option at position ") +
                       QString::number(refusedWith.value_or(0)) + choicesText;
            return what + QStringLiteral(": hidden by the functional grouping chosen") +
                   choicesText;
        }
        case PositionStatus::Missing:
            // Bounds of 0 to 0 give no type-in range, so the choices are listed instead.
            if (maximum > minimum || minimum != 0)
                return QStringLiteral("the code ends before this position; a number from ") +
                       QString::number(minimum) + QStringLiteral(" to ") + QString::number(maximum);
            return QStringLiteral("the code ends before this position") + choicesText;
        case PositionStatus::Filled:
            if (!replay.isEmpty())
                return replay + choicesText;
            if (agrees && rule == QLatin1String("Double"))
                return QStringLiteral("two options of the position chosen together");
            if (agrees)
                return QStringLiteral("filled by the product's rules");
            return QStringLiteral("filled by the product's rules with ") + expected + choicesText;
        case PositionStatus::Typed: {
            const QString bounds =
                QString::number(minimum) + QStringLiteral(" to ") + QString::number(maximum);
            if (!number)
                return QStringLiteral("not a number; a number from ") + bounds;
            if (inBounds)
                return QStringLiteral("the number ") + QString::number(*number) +
                       QStringLiteral(" (") + bounds + u')';
            return QStringLiteral("the number ") + QString::number(*number) +
                   QStringLiteral(" is outside ") + bounds;
        }
    }
    return QString();
}

// Extra characters beyond the suffix or a wrong separator make the whole code bad, even when every
// position is good.
bool Explanation::Good() const {
    return extra.isEmpty() && separator.Ok() &&
           std::all_of(positions.begin(), positions.end(),
                       [](const PositionEntry& e) { return e.Good(); });
}

EnteredCode SplitEnteredCode(const QString& part, const QString& text) {
    // Without a matching part prefix, or with nothing after it, the whole text is the suffix and
    // no separator was entered.
    if (part.isEmpty() || text.size() <= part.size() || !text.startsWith(part, Qt::CaseInsensitive))
        return EnteredCode{text, std::nullopt};
    const QString rest = text.mid(part.size());
    qsizetype n = 0;
    // Example: part "AB12" and text "ab12-XY3" give suffix "XY3" and separator "-"; the prefix
    // test ignores case.
    while (n < rest.size() && !rest.at(n).isLetterOrNumber())
        ++n;
    return EnteredCode{rest.mid(n), rest.left(n)};
}

Explanation Explain(const ProductRecords& product, const QString& suffix,
                    const std::optional<QString>& separatorEntered) {
    Explanation x;
    x.part = product.part;
    // Every later comparison uses the upper-cased characters.
    x.entered = suffix.toUpper();
    x.suffixLength = product.suffixLength;
    x.separator = SeparatorCheck{product.separator, separatorEntered};
    // A negative suffixLength is treated as 0, which makes the whole entry extra.
    const int length = std::max(0, product.suffixLength);
    x.extra = x.entered.mid(length);

    const std::vector<Group> groups = Groups(product);
    const EnteredPositions entered(groups, x.entered);
    for (const Group& g : groups)
        x.positions.push_back(ExplainGroup(product, g, x.entered, entered));
    // Rules run only after every group is explained, because a rule pairs entries from two groups.
    ApplyRules(product, x.positions);
    return x;
}

QStringList ExplanationLines(const Explanation& x) {
    const QStringList header{QStringLiteral("position"), QStringLiteral("entered"),
                             QStringLiteral("heading"), QStringLiteral("status"),
                             QStringLiteral("meaning")};
    std::vector<QStringList> rows{header};
    for (const PositionEntry& e : x.positions) {
        // A group of several positions shows as a range, such as 2-4.
        const QString where =
            e.width > 1 ? QStringLiteral("%1-%2").arg(e.position).arg(e.position + e.width - 1)
                        : QString::number(e.position);
        rows.push_back({where, e.entered, e.heading, StatusName(e.status), e.Meaning()});
    }
    // Each column is as wide as its longest cell, header included; every column but the last is
    // padded by two more spaces.
    std::vector<qsizetype> widths(header.size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[static_cast<size_t>(i)] =
                std::max(widths[static_cast<size_t>(i)], row[i].size());
    }
    // The first line rebuilds the code with the product's expected separator, not the one entered.
    QStringList lines{x.part + x.separator.expected + x.entered};
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i + 1 < row.size())
                line += row[i].leftJustified(widths[static_cast<size_t>(i)] + 2, u' ');
            else
                line += row[i];
        }
        lines << line;
    }
    if (!x.extra.isEmpty()) {
        lines << QStringLiteral("extra: ") + x.extra + QStringLiteral(" (") + x.part +
                     QStringLiteral(" has ") + QString::number(x.suffixLength) +
                     QStringLiteral(" suffix positions)");
    }
    if (!x.separator.Ok()) {
        lines << QStringLiteral("separator: \"") + x.separator.entered.value_or(QString()) +
                     QStringLiteral("\" where ") + x.part + QStringLiteral(" has \"") +
                     x.separator.expected + u'"';
    }
    return lines;
}

}  // namespace analysis
