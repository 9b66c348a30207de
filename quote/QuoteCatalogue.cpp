/*
 * Prices quote lines against the open catalogue database. ReadPart's query feeds PartLine for
 * plain parts, and wizard results become lines through LineFromResult. FromCodes reads a typed
 * list of codes into a new quote and keeps each refused row as a problem with its row number.
 * Recheck compares an existing quote's lines with the catalogue as it is now and gives findings
 * plus an updated copy of each line, which Accept writes back. Every catalogue read needs
 * modsqg::CatalogueDatabase set, or it throws EngineError.
 */
#include "quote/QuoteCatalogue.h"

#include "catalogue/EngineError.h"
#include "startup/CataloguePrice.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "wizard/PartWiz.h"
#include "wizard/WizardDriver.h"

#include <QRegularExpression>

#include <exception>

namespace quote {

namespace {

// What the catalogue says of a part: the order button's query.
struct PartRecord {
    bool found = false;
    QString description;
    catalogue::Variant price;
    // This is ProdType of the part's category; it is 0 when the field is not a number, as when the
    // left join finds no ObPartsCat row.
    double productType = 0;
    long rows = 0;  // more than one: the part is ordered through the wizard
};

PartRecord ReadPart(const QString& part) {
    if (!modsqg::CatalogueDatabase)
        throw catalogue::EngineError(catalogue::err::ObjectNotSet,
                                     QStringLiteral("The catalogue is not open."));
    // The part is bound as a parameter. The left joins keep a part that has no extension or
    // category row, and give one row for each extension row found.
    const QString sql = QStringLiteral(
        "SELECT ObParts.Item, ObParts.Description, ObParts.P_Sell, ObPartsExtention.SWCode, "
        "ObPartsCat.ProdType AS PT "
        "FROM (ObParts LEFT JOIN ObPartsExtention ON ObParts.Item = ObPartsExtention.Item) "
        "LEFT JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase "
        "WHERE ObParts.Item=?;");
    auto rs = modsqg::CatalogueDatabase->OpenRecordset(sql, catalogue::dbOpenSnapshot, {part});
    PartRecord record;
    // With no row, found stays false and the other fields keep their defaults.
    if (rs->EOF_())
        return record;
    record.found = true;
    record.description = modsqg::FieldToText(rs->Fields(QStringLiteral("Description")));
    record.price = rs->Fields(QStringLiteral("P_Sell"));
    const catalogue::Variant type = rs->Fields(QStringLiteral("PT"));
    record.productType = type.IsNumber() ? type.ToDouble() : 0;
    // The count is read after moving to the last row. Callers take any count other than one as a
    // wizard product.
    rs->MoveLast();
    record.rows = rs->RecordCount();
    return record;
}

// These values are compared with ProdType: 99 refuses a part as discontinued, while 5 is only
// reported by Recheck as phased out.
constexpr double kDiscontinued = 99;
constexpr double kPhaseOut = 5;

QString LineName(size_t index, const QuoteLine& line) {
    return QStringLiteral("Line %1, %2").arg(index + 1).arg(line.orderCode);
}

QuoteLine LineFromResult(const QString& part, const QString& separator, const QString& suffix,
                         bool hasSuffix, const QStringList& lines, double price,
                         const QStringList& notes) {
    QuoteLine line;
    line.kind = LineKind::Wizard;
    line.part = part;
    line.separator = separator;
    // Without a suffix the order code is the bare part number, and any suffix passed in is
    // dropped.
    line.suffix = hasSuffix ? suffix : QString();
    line.orderCode = hasSuffix ? part + separator + suffix : part;
    line.description = lines.value(0);
    // Throws MoneyOverflow for a price outside the currency range.
    line.unitPrice = Money::FromDouble(price);
    // The result lines: description, part number, the options and calibration details, the
    // price, then the notes.
    const QString priceLine =
        wizard::PartWiz::FormatHeading(QStringLiteral("Price:")) + vb::FormatCurrency(price);
    // The price line is rebuilt in the wizard's own format so it can be found by equality,
    // searching from index 2. When it is not found, every line from index 2 on counts as an
    // option.
    qsizetype end = lines.indexOf(priceLine, 2);
    if (end < 0)
        end = lines.size();
    for (qsizetype i = 2; i < end; ++i)
        line.options << lines[i];
    for (const QString& note : notes) {
        if (!note.isEmpty())
            line.notes << note;
    }
    return line;
}

// The wizard's rebuild of a wizard line's code against the catalogue as it is now. The line's
// own calibration details answer the dialogs (a quantity typed there prices the line).
wizard::WizardOutcome Rebuild(const QuoteLine& line, QStringList& notes) {
    // With no suffix the product is built afresh with no answers, and notes is left untouched.
    // Otherwise the suffix is decoded with the line's stored options answering the dialogs, and
    // notes receives the decode's notes.
    if (line.suffix.isEmpty())
        return wizard::RunBuild(line.part, {});
    const wizard::DecodeOutcome decoded =
        wizard::RunDecode(line.part, line.suffix, {}, nullptr, false, &line.options);
    notes = decoded.notes;
    return decoded.rebuilt;
}

}  // namespace

// Refusals are checked in this order, and the first one met sets error: not found, discontinued, a
// row count other than one, then a price fault. A phased-out part is not refused. error is written
// only when nothing is returned.
std::optional<QuoteLine> PartLine(const QString& part, QString& error) {
    try {
        const PartRecord record = ReadPart(part);
        if (!record.found) {
            error = part + QStringLiteral(" is not in the catalogue");
            return std::nullopt;
        }
        if (record.productType == kDiscontinued) {
            error = part + QStringLiteral(" is discontinued use alternate or call for quote");
            return std::nullopt;
        }
        if (record.rows != 1) {
            error = part + QStringLiteral(" is ordered through the order wizard");
            return std::nullopt;
        }
        if (const std::optional<QString> fault = modsqg::PriceFault(part, record.price)) {
            error = *fault;
            return std::nullopt;
        }
        QuoteLine line;
        line.kind = LineKind::Part;
        line.part = part;
        line.orderCode = part;
        line.description = record.description;
        // FromVariant can throw MoneyOverflow, which is caught below along with the catalogue's
        // engine errors.
        line.unitPrice = Money::FromVariant(record.price);
        return line;
    } catch (const catalogue::EngineError& e) {
        error = QStringLiteral("error %1: %2").arg(e.Number()).arg(e.Description());
    } catch (const MoneyOverflow& e) {
        error = e.Message();
    }
    return std::nullopt;
}

std::optional<QuoteLine> LineFromWizard(const wizard::PartWiz& wiz) {
    // No line is made unless the wizard composed a code without run faults.
    if (!wiz.Composed() || !wiz.RunFaults.isEmpty())
        return std::nullopt;
    QStringList notes;
    // The notes are copied one by one into a QStringList for LineFromResult.
    for (const QString& note : wiz.Notes)
        notes << note;
    return LineFromResult(wiz.Part.Caption, wiz.SeperatorGlob, wiz.OrderSuffix,
                          wiz.ComposedDigits != 0, wiz.LstResults.Items, wiz.ComposedPrice, notes);
}

QuoteLine LineFromComposition(const wizard::Composition& result) {
    return LineFromResult(result.part, result.separator, result.suffix, result.hasSuffix,
                          result.lines, result.price, result.notes);
}

QuoteLine LineFromOutcome(const wizard::WizardOutcome& outcome) {
    // An outcome has a suffix exactly when its order code differs from its part number.
    return LineFromResult(outcome.part, outcome.separator, outcome.suffix,
                          outcome.orderCode != outcome.part, outcome.lines, outcome.price,
                          outcome.notes);
}

// The returned quote holds the rows taken, lineNumbers runs parallel to quote.lines, and problems
// lists the rows left out. The quote is stamped with the current catalogue issue at the end.
FromCodesResult FromCodes(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression wholeNumber(QStringLiteral("^[0-9]+$"));
    FromCodesResult result;
    result.quote = NewQuote();
    // Lines end in LF, CR LF or a lone CR alike (lists from any system).
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList rows = text.split(lineEnd);
    Money total;  // of the lines taken so far
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Numbers count every row, blank and comment rows included, so a problem's number is the
        // row's place in the text.
        const long lineNumber = static_cast<long>(i) + 1;
        const QString& row = rows[i];
        const QString trimmed = row.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        auto problem = [&](const QString& message) {
            result.problems.push_back({lineNumber, trimmed, message});
        };
        // Once 10,000 lines are taken, the next row that is neither blank nor a comment gets this
        // one problem, and reading stops whatever that row holds.
        if (result.quote.lines.size() >= static_cast<size_t>(kMaxLines)) {
            problem(TooManyLines() + QStringLiteral(" The lines from here on are left out."));
            break;
        }
        if (row.contains(QChar(0))) {
            problem(QStringLiteral("the line holds a NUL character"));
            continue;
        }
        // Fields are split on runs of spaces and tabs: "ABC-1  X2\t5" gives ABC-1, X2 and 5.
        QStringList fields = trimmed.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() > 3) {
            problem(QStringLiteral("more than PART [SUFFIX] [QUANTITY] on the line"));
            continue;
        }
        const QString part = fields.takeFirst();
        try {
            const PartRecord record = ReadPart(part);
            if (!record.found) {
                problem(part + QStringLiteral(" is not in the catalogue"));
                continue;
            }
            // A part found with any row count other than one is read as a wizard product.
            const bool wizardPart = record.rows != 1;
            // PART SUFFIX QUANTITY; with one field after the part it is the suffix of a wizard
            // product and the quantity of a plain part (or of a product without a suffix).
            QString suffix;
            QString quantityText;
            // With one field, the part's kind decides what it means: for a plain part "ABC 5" is
            // quantity 5, and for a wizard product "XYZ 5" is suffix 5.
            if (fields.size() == 2) {
                suffix = fields[0];
                quantityText = fields[1];
            } else if (fields.size() == 1) {
                (wizardPart ? suffix : quantityText) = fields[0];
            }
            // A plain part with two fields after it also lands here, because its first field was
            // taken as a suffix.
            if (!wizardPart && !suffix.isEmpty()) {
                problem(part +
                        QStringLiteral(" takes no suffix: it is ordered by its part number"));
                continue;
            }
            QuoteLine line;
            bool rewritten = false;
            if (!wizardPart) {
                QString error;
                // PartLine reads the catalogue again and applies its own refusals, such as
                // discontinued or a price fault.
                const auto plain = PartLine(part, error);
                if (!plain) {
                    problem(error);
                    continue;
                }
                line = *plain;
            } else {
                std::optional<wizard::DecodeOutcome> decoded;
                if (!suffix.isEmpty()) {
                    try {
                        // RunDecode throws BadSuffix for a suffix it cannot read; only the case
                        // below is handled in place.
                        decoded = wizard::RunDecode(part, suffix, {});
                    } catch (const wizard::BadSuffix&) {
                        // A product without suffix positions, and a quantity after it.
                        const bool quantityAfter = fields.size() == 1 &&
                                                   wholeNumber.match(suffix).hasMatch() &&
                                                   wizard::RunBuild(part, {}).orderCode == part;
                        // The suffix is taken as a quantity only when it was the single field, is
                        // all digits, and the product's plain build composes just its part number,
                        // so "XYZ 3" means three of XYZ. Otherwise the exception goes on to the
                        // outer try's handlers.
                        if (!quantityAfter)
                            throw;
                        // The suffix is cleared so the no-suffix build below prices the line.
                        quantityText = suffix;
                        suffix.clear();
                    }
                }
                if (decoded) {
                    if (!decoded->rebuilt.faults.isEmpty()) {
                        problem(wizard::FaultMessage(decoded->rebuilt));
                        continue;
                    }
                    if (!decoded->rebuilt.composed) {
                        problem(part + u' ' + suffix +
                                QStringLiteral(": the wizard stopped before it composed an "
                                               "order code; a page waits for a choice"));
                        continue;
                    }
                    line = LineFromOutcome(decoded->rebuilt);
                    // The line carries the decode's notes in place of the outcome's.
                    line.notes = decoded->notes;
                    // The whole result is marked rewritten when any decoded code came out
                    // different from the one given.
                    rewritten = !decoded->same;
                } else {
                    // Without a suffix the product must compose with no answers at all; one that
                    // waits for a choice is asked for its suffix.
                    const wizard::WizardOutcome built = wizard::RunBuild(part, {});
                    if (!built.faults.isEmpty()) {
                        problem(wizard::FaultMessage(built));
                        continue;
                    }
                    if (!built.composed) {
                        problem(part +
                                QStringLiteral(": no order code was composed; give its suffix"));
                        continue;
                    }
                    line = LineFromOutcome(built);
                }
            }
            int quantity = 1;
            if (!quantityText.isEmpty()) {
                const QuantityInput input = ParseQuantity(quantityText);
                if (!input.quantity) {
                    problem(input.error);
                    continue;
                }
                quantity = *input.quantity;
            }
            result.rewritten = result.rewritten || rewritten;
            line.quantity = quantity;
            // The running total covers taken lines only. A refused line leaves it unchanged, so
            // later rows are still checked against what was taken.
            if (const QString overflow = AddToTotal(total, line); !overflow.isEmpty()) {
                problem(overflow);
                continue;
            }
            result.quote.lines.push_back(line);
            result.lineNumbers.push_back(lineNumber);
        } catch (const wizard::UnknownPart& e) {
            problem(part + QStringLiteral(": ") + e.Message());
        } catch (const catalogue::EngineError& e) {
            problem(QStringLiteral("error %1: %2").arg(e.Number()).arg(e.Description()));
        } catch (const errors::Error& e) {
            problem(e.Message());  // a suffix refused, a record no page showed, money overflow
        }
    }
    result.quote.catalogue = CatalogueIssue();
    return result;
}

QStringList RecheckResult::Texts() const {
    QStringList texts;
    // The findings of every checked line are listed in order, each with its "Line N, code: "
    // prefix.
    for (const LineCheck& check : lines) {
        for (const Finding& finding : check.findings)
            texts << finding.text;
    }
    return texts;
}

RecheckResult Recheck(const Quote& quote) {
    RecheckResult result;
    // The issue is read once, before the lines, and is what Accept stamps on the quote.
    result.catalogue = CatalogueIssue();
    for (size_t i = 0; i < quote.lines.size(); ++i) {
        const QuoteLine& line = quote.lines[i];
        LineCheck check;
        check.index = i;
        // updated starts as the line itself; the steps below change only what differs.
        check.updated = line;
        const QString name = LineName(i, line);
        auto add = [&](FindingKind kind, const QString& text) {
            check.findings.push_back({kind, name + QStringLiteral(": ") + text});
        };
        try {
            const PartRecord record = ReadPart(line.part);
            if (!record.found) {
                // A part gone from the catalogue gets this one finding. The check is pushed here
                // because continue skips the push at the loop's end.
                add(FindingKind::Gone, QStringLiteral("the part is no longer in the catalogue."));
                result.lines.push_back(check);
                continue;
            }
            // Discontinued and phased-out parts are reported and still go on to the price check.
            if (record.productType == kDiscontinued) {
                add(FindingKind::Discontinued,
                    QStringLiteral("the part is now discontinued (use an alternate or call for "
                                   "a quote)."));
            } else if (record.productType == kPhaseOut) {
                add(FindingKind::PhasedOut, QStringLiteral("the part is now being phased out."));
            }
            Money price = line.unitPrice;
            if (line.kind == LineKind::Part) {
                // On a price fault the check stops with the line's own price, so no price change
                // is reported.
                if (const std::optional<QString> fault =
                        modsqg::PriceFault(line.part, record.price)) {
                    // No price to compare with: the line keeps its own, and says why.
                    add(FindingKind::NotRebuilt, *fault + u'.');
                    result.lines.push_back(check);
                    continue;
                }
                price = Money::FromVariant(record.price);
                // The description is refreshed only in updated. A check with no finding is not
                // kept, so a changed description alone is not carried.
                check.updated.description = record.description;
            } else {
                QStringList notes;
                // Rebuild may throw the wizard exceptions caught below, which become NotRebuilt or
                // Gone findings.
                const wizard::WizardOutcome rebuilt = Rebuild(line, notes);
                // On faults or no composition the price stays the line's own, so no price change
                // follows.
                if (!rebuilt.faults.isEmpty()) {
                    add(FindingKind::NotRebuilt, wizard::FaultMessage(rebuilt) + u'.');
                } else if (!rebuilt.composed) {
                    add(FindingKind::NotRebuilt,
                        QStringLiteral("the order wizard no longer composes this code") +
                            (rebuilt.status.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" (") + rebuilt.status + QStringLiteral(")")) +
                            u'.');
                } else {
                    QuoteLine fresh = LineFromOutcome(rebuilt);
                    price = fresh.unitPrice;
                    // When the code comes out the same, updated stays the old line, and only its
                    // price can change below.
                    if (fresh.orderCode != line.orderCode) {
                        QString text = QStringLiteral("options were superseded; the code is now ") +
                                       fresh.orderCode + u'.';
                        // Each note goes on its own line under the finding, indented four spaces.
                        for (const QString& note : notes)
                            text += QStringLiteral("\n    ") + note;
                        add(FindingKind::Superseded, text);
                        fresh.notes = notes;
                        // The fresh line keeps the quote's quantity and the user's note.
                        fresh.quantity = line.quantity;
                        fresh.note = line.note;
                        check.updated = fresh;
                    }
                }
            }
            if (price != line.unitPrice) {
                // A change below the cent is said in full: at a quantity it adds up.
                const bool sameCents = price.Text() == line.unitPrice.Text();
                add(FindingKind::PriceChanged,
                    QStringLiteral("the price changed from %1 to %2.")
                        .arg(sameCents ? line.unitPrice.ExactText() : line.unitPrice.Text(),
                             sameCents ? price.ExactText() : price.Text()));
                check.updated.unitPrice = price;
            }
        } catch (const wizard::UnknownPart&) {
            add(FindingKind::Gone,
                QStringLiteral("the part no longer has ordering details in the catalogue."));
        } catch (const wizard::BadSuffix& e) {
            add(FindingKind::NotRebuilt, e.Message());
        } catch (const wizard::UnknownChoice& e) {
            add(FindingKind::NotRebuilt, e.Message() + u'.');
        } catch (const catalogue::EngineError& e) {
            add(FindingKind::NotRebuilt,
                QStringLiteral("the catalogue could not be read (error %1: %2).")
                    .arg(e.Number())
                    .arg(e.Description()));
        } catch (const MoneyOverflow& e) {
            add(FindingKind::NotRebuilt, e.Message());
        }
        // A line with no findings leaves no entry. Findings added before an exception are kept
        // along with the one it adds.
        if (!check.findings.empty())
            result.lines.push_back(check);
    }
    return result;
}

Quote Accept(const Quote& quote, const RecheckResult& result) {
    Quote accepted = quote;
    for (const LineCheck& check : result.lines) {
        // Checks whose index is past the quote's lines are ignored.
        if (check.index < accepted.lines.size())
            accepted.lines[check.index] = check.updated;
    }
    accepted.catalogue = result.catalogue;
    // The sum's value is not kept; the call throws MoneyOverflow when the accepted lines' total
    // leaves the currency range.
    accepted.Total();
    return accepted;
}

}  // namespace quote
