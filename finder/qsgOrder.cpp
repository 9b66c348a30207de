#include "finder/qsgInternal.h"

#include "finder/FinderQueries.h"

#include "catalogue/EngineError.h"
#include "startup/CataloguePrice.h"
#include "startup/ProductTypes.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/Services.h"

#include <QCoreApplication>

namespace finder {

using namespace detail;

namespace {

// The output pane keeps its length bounded: past this many characters the oldest text goes.
constexpr int kResultsLimit = 21000;
constexpr int kResultsKeepFrom = 2000;  // 1-based: the text from this character on remains

// A field compared with a number as the old code did: numbers numerically, number texts by
// their value, Null and other texts never equal.
bool FieldEquals(const catalogue::Variant& value, double number) {
    if (value.IsNumber())
        return value.ToDouble() == number;
    if (value.kind() == catalogue::Variant::Kind::Text && vb::IsNumeric(value.ToText()))
        return vb::Val(value.ToText()) == number;
    return false;
}

}  // namespace

// ---- part detail and order step -------------------------------------------------------------

void qsg::DisplayPartDetail(const QString& SelItem) {
    const std::optional<double> type =
        modsqg::TypeCodeOf(modsqg::GetFieldAfter(SelItem, kTab, 2, kTab));
    if (SelectedItem.isEmpty() || !type) {
        cmdOrder.Enabled = false;
        Changed();
        return;
    }
    SetStatus(SelectedItem + QStringLiteral(" is a ") +
              modsqg::ProductTypeName(catalogue::Variant::Double(*type)) +
              QStringLiteral(" product"));
    cmdOrder.Enabled = true;
    Changed();
    if (optClick[0].Value)
        cmdOrder_Click();
}

void qsg::cmdOrder_Click() {
    LastOrder = OrderResult::NotFound;
    std::unique_ptr<catalogue::Recordset> rs;
    if (!modsqg::OpenCatalogueRecordset(rs, PartDetailSql(), {.moveLast = true, .quiet = true},
                                        {SelectedItem}))
        return;

    const QString part = SelectedItem;  // the wizard's message loop may change the selection
    LastOrderedPart = part;
    try {
        const catalogue::Variant pt = rs->Fields("PT");
        if (FieldEquals(pt, 20)) {
            AddToResults(QStringLiteral("Warning Part Number: ") + part +
                         QStringLiteral(" is a Accessory"));
        }
        if (FieldEquals(pt, 99)) {
            AddToResults(modsqg::FieldToText(rs->Fields("Description")) + kCrLf +
                         QStringLiteral("Part Number: ") + part + kCrLf +
                         QStringLiteral(" is discontinued use alternate or call for quote") +
                         kCrLf);
            LastOrder = OrderResult::Discontinued;
            return;
        }
        if (rs->RecordCount() == 1) {
            const catalogue::Variant& sell = rs->Fields("P_Sell");
            // A price that is missing, no number or past the range of money is a fault of the
            // part, by the rule the quote follows: never a price line.
            if (const std::optional<QString> fault = modsqg::PriceFault(part, sell)) {
                LastOrder = OrderResult::BadPrice;
                ui::Toolkit().MsgBox(
                    QCoreApplication::translate("finder::qsg", "The price cannot be shown: %1.")
                        .arg(*fault),
                    ui::vbCritical, QString());
                return;
            }
            QString price;
            try {
                price = vb::FormatCurrency(sell);
            } catch (const catalogue::EngineError& e) {
                // A damaged price is said to be one, never shown as a missing part.
                LastOrder = OrderResult::BadPrice;
                ui::Toolkit().MsgBox(
                    QCoreApplication::translate("finder::qsg",
                                                "The price of %1 in the catalogue (P_Sell) is "
                                                "%2, which is no amount of money (%3).")
                        .arg(part, modsqg::FieldToText(sell), e.Description()),
                    ui::vbCritical, QString());
                return;
            }
            AddToResults(modsqg::FieldToText(rs->Fields("Description")) + kCrLf +
                         QStringLiteral("Part Number: ") + part + kCrLf +
                         QStringLiteral(" Price: ") + price + kCrLf);
            LastOrder = OrderResult::Priced;
            return;
        }
    } catch (const catalogue::EngineError&) {
        // Unreadable part data: the click has no further effect, as for a failed query.
        return;
    }
    rs.reset();
    if (!TreeRun) {
        LastOrder = OrderResult::WizardMissing;
        return;
    }
    QString details;
    if (TreeRun(part, details)) {
        AddToResults(details);
        LastOrder = OrderResult::Wizard;
    } else {
        LastOrder = OrderResult::WizardCancelled;
    }
}

void qsg::AddToResults(const QString& text) {
    if (WizardResults.Text.size() > kResultsLimit)
        WizardResults.Text = WizardResults.Text.mid(kResultsKeepFrom - 1);
    WizardResults.Text += text + kCrLf;
    WizardResults.SelStart = static_cast<int>(WizardResults.Text.size());
    WizardResults.SelLength = 0;
    PumpEvents();
}

QString qsg::ConvertHTMLtoText(const QString& InputHTML) {
    QString out;
    qsizetype pos = 0;
    const qsizetype length = InputHTML.size();
    while (true) {
        const qsizetype amp = InputHTML.indexOf(QLatin1Char('&'), pos);
        if (amp < 0) {
            out += InputHTML.mid(pos);
            break;
        }
        out += InputHTML.mid(pos, amp - pos);
        const qsizetype semi = InputHTML.indexOf(QLatin1Char(';'), amp + 1);
        if (semi < 0) {
            ui::Toolkit().MsgBox(QStringLiteral("Start of code with no end"), ui::vbOKOnly);
            break;
        }
        const QString name = InputHTML.mid(amp + 1, semi - amp - 1);
        if (name == QLatin1String("gt"))
            out += QLatin1Char('>');
        else
            ui::Toolkit().MsgBox(QStringLiteral("unknown code: ") + name, ui::vbOKOnly);
        pos = semi + 1;
        if (pos >= length)
            break;
    }
    return out;
}

}  // namespace finder
