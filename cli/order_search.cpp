// zelt-order search, guide and detail: the finder window's logic run without a screen.
#include "cli/OrderCli.h"

#include "finder/SingleSearch.h"
#include "finder/TextSearchIndex.h"
#include "finder/qsg.h"
#include "startup/ProductTypes.h"
#include "startup/modsqg.h"
#include "wizard/DecodeReport.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace cli {

namespace {

// Writes text on standard output as it stands, CR LF as newline, adding nothing.
void PrintText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void PrintRows(const QStringList& lines) {
    for (const QString& line : lines)
        PrintLine(line);
}

// Product lines as the list holds them, one a line, as PrintLine prints them: made from the
// UTF-8 fields and written a megabyte at a time; a row with a CR, or one ProductLine must make,
// goes through PrintLine. `row(i, item, description, type)` gives the i-th row's fields.
template <typename RowOf>
void PrintProductLines(size_t count, const RowOf& row) {
    constexpr qsizetype kChunk = qsizetype{1} << 20;
    QByteArray out;
    out.reserve(kChunk + 4096);
    std::string_view item, description, type;
    for (size_t i = 0; i < count; ++i) {
        row(i, item, description, type);
        const qsizetype start = out.size();
        if (finder::AppendProductLine(item, description, type, out) &&
            std::memchr(out.constData() + start, '\r', static_cast<size_t>(out.size() - start)) ==
                nullptr) {
            out.append('\n');
        } else {
            out.truncate(start);
            PrintBytes(out);
            out.resize(0);
            auto text = [](std::string_view s) {
                return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
            };
            PrintLine(finder::ProductLine(text(item), text(description), text(type)));
        }
        if (out.size() >= kChunk) {
            PrintBytes(out);
            out.resize(0);
        }
    }
    PrintBytes(out);
}

void PrintSearchRows(const finder::SingleSearchRows& rows) {
    PrintProductLines(rows.Count(), [&](size_t i, std::string_view& item,
                                        std::string_view& description, std::string_view& type) {
        const finder::SingleSearchRows::Row r = rows.At(i);
        item = r.item;
        description = r.description;
        type = r.type;
    });
}

// The rows of an in-memory search, as SearchListRows makes them.
void PrintSearchRows(const finder::TextSearch& search) {
    finder::SearchRowFields fields(search);
    PrintProductLines(fields.Count(),
                      [&](size_t i, std::string_view& item, std::string_view& description,
                          std::string_view& type) { fields.Get(i, item, description, type); });
}

// An empty list says why on standard error: the status line the window shows, when the run
// set one.
void ExplainEmpty(const finder::qsg& form, int rows, const QString& statusBefore) {
    const QString& status = form.ReportStatus.Caption;
    if (rows == 0 && !status.isEmpty() && status != statusBefore)
        PrintError(status);
}

}  // namespace

int RunSearch(const QStringList& args) {
    if (args.size() != 1)
        throw UsageError{QStringLiteral("expects one search text")};
    finder::qsg form;
    form.Form_Load();
    // The command line types straight into the text panel; no guide is started first.
    form.FirstActivation = false;
    form.optSearchType_Click(1);
    const QString statusBefore = form.ReportStatus.Caption;
    form.Filter.Text = args.first();
    if (const std::unique_ptr<finder::SingleSearchRows> found = form.RunSingleSearch()) {
        ThrowIfCatalogueFailed();
        PrintSearchRows(*found);
        ExplainEmpty(form, static_cast<int>(found->Count()), statusBefore);
        return kExitDone;
    }
    ThrowIfCatalogueFailed();
    const int rows = form.SearchRowCount();
    if (const auto search = form.ListedSearch()) {
        PrintSearchRows(*search);
        ExplainEmpty(form, rows, statusBefore);
        return kExitDone;
    }
    // Line by line: a broad text lists most of a large catalogue, whose lines are not all held
    // at once.
    for (int i = 0; i < rows; ++i)
        PrintLine(form.List1.List(i));
    ExplainEmpty(form, rows, statusBefore);
    return kExitDone;
}

int RunGuide(const QStringList& args) {
    QStringList keys;
    QString types = QStringLiteral("1,2");
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--types")) {
            if (i + 1 >= args.size())
                throw UsageError{QStringLiteral("--types needs CODES")};
            types = args[++i];
        } else {
            keys.append(args[i]);
        }
    }
    if (keys.size() > 3)
        throw UsageError{QStringLiteral("expects at most INPUT FUNCTION OUTPUT")};
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]+$"));
    for (const QString& key : keys) {
        if (!wholeNumber.match(key).hasMatch())
            throw UsageError{QStringLiteral("%1 is not a group number").arg(key)};
    }

    QString unknown;
    const std::optional<QStringList> codes = modsqg::ParseIncludeCodes(types, unknown);
    if (!codes) {
        throw UsageError{QStringLiteral("no product type box carries the code %1 (codes: %2)")
                             .arg(unknown, modsqg::IncludeCodes().join(u','))};
    }

    finder::qsg form;
    form.IncludeTypes(*codes);
    form.Form_Load();
    form.Form_Activate();
    // The product list reads the parts the three groups share from the kept group lists when
    // the window kept them for this issue; reading them here would cost more than the queries.
    if (keys.size() == 3)
        form.LoadKeptGroupLists();
    for (int step = 0; step < keys.size(); ++step)
        form.ChooseGuideKey(static_cast<finder::GuideStep>(step), keys[step]);

    ThrowIfCatalogueFailed();
    const QStringList shown = form.GuideLines(static_cast<finder::GuideStep>(keys.size()));
    PrintRows(shown);
    // No rows is an answer, not an error (the window's status line then reads "No current
    // record").
    if (shown.isEmpty())
        PrintError(QStringLiteral("No products match"));
    return kExitDone;
}

int RunDetail(const QStringList& args) {
    if (args.size() != 1)
        throw UsageError{QStringLiteral("expects one part number")};
    // The order button hands over the part as the catalogue spells it.
    const QString part = wizard::CataloguePart(args.first()).value_or(args.first());
    finder::qsg form;
    form.Form_Load();
    // No wizard on the command line: a part with wizard records ends `detail` with exit 4 and
    // `build` composes its order code.
    form.TreeRun = nullptr;
    form.SelectedItem = part;
    form.cmdOrder_Click();
    ThrowIfCatalogueFailed();
    switch (form.LastOrder) {
        case finder::OrderResult::NotFound:
        case finder::OrderResult::None:
            PrintError(QStringLiteral("zelt-order detail: no part %1 in the catalogue").arg(part));
            return kExitUnknownPart;
        case finder::OrderResult::WizardMissing:
            // An accessory's warning line is in the pane before the hand-over.
            PrintText(form.WizardResults.Text);
            PrintError(QStringLiteral("zelt-order detail: %1 has wizard records; run "
                                      "\"zelt-order build %1\" for its order code")
                           .arg(part));
            return kExitUnknownPart;
        case finder::OrderResult::BadPrice:
            return kExitRefused;  // the message box named the fault of the part's price
        case finder::OrderResult::WizardCancelled:
            PrintText(form.WizardResults.Text);
            PrintError(
                QStringLiteral("zelt-order detail: the wizard gave no result for %1").arg(part));
            return kExitRefused;
        case finder::OrderResult::Discontinued:
        case finder::OrderResult::Priced:
        case finder::OrderResult::Wizard:
            break;
    }
    PrintText(form.WizardResults.Text);
    return kExitDone;
}

}  // namespace cli
