#include "wizard/CodeExplainer.h"

#include "analysis/AlternateCodes.h"
#include "catalogue/EngineError.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/ScriptedServices.h"
#include "wizard/PartWiz.h"
#include "wizard/WizardDriver.h"

#include <memory>

namespace wizard {

namespace {

using catalogue::EngineError;
using catalogue::Recordset;

double Number(const Recordset& rs, const char* name) {
    const catalogue::Variant& v = rs.Fields(QLatin1StringView(name));
    return v.IsNull() ? 0.0 : v.ToDouble();
}

QString Text(const Recordset& rs, const char* name) {
    return modsqg::FieldToText(rs.Fields(QLatin1StringView(name)));
}

// The page of each record, from the boundaries the step engine recorded for the pages it built.
int PageOf(const PartWiz& wiz, int32_t swRec, int& page, bool& inPage) {
    for (int i = 0; i < PartWiz::kMaxSteps; ++i) {
        const StepRec& s = wiz.Steps[static_cast<size_t>(i)];
        if (s.FirstRec == 0)
            break;
        if (!s.Finished && s.FirstRec == swRec) {
            page = i;
            inPage = true;
        }
    }
    const int current = inPage ? page : -1;
    if (inPage && wiz.Steps[static_cast<size_t>(page)].LastRec == swRec)
        inPage = false;
    return current;
}

std::vector<analysis::SupersededRecord> ReadSuperseded(const QString& part) {
    std::vector<analysis::SupersededRecord> list;
    if (!modsqg::CatalogueDatabase)
        return list;
    std::unique_ptr<Recordset> rs = modsqg::CatalogueDatabase->OpenRecordset(
        analysis::AlternateCodesSql(), catalogue::dbOpenSnapshot, {part});
    for (; !rs->EOF_(); rs->MoveNext()) {
        try {
            analysis::SupersededRecord s;
            s.position = vb::CInt(Number(*rs, "Switch"));
            s.width = vb::CInt(Number(*rs, "SwitchDigits"));
            s.characters = analysis::SupersededCode(Number(*rs, "SWValue"), s.width);
            s.newPosition = vb::CInt(Number(*rs, "Ns"));
            s.newWidth = vb::CInt(Number(*rs, "Nw"));
            if (s.newPosition != 0)
                s.newCharacters = analysis::SupersededCode(Number(*rs, "Nv"), s.newWidth);
            s.heading = Text(*rs, "SWHeading");
            s.description = Text(*rs, "SWDesc");
            if (s.width >= 0 && s.newWidth >= 0)
                list.push_back(s);
        } catch (const EngineError&) {
            // A record the alternate-codes report cannot read either explains nothing.
        }
    }
    return list;
}

}  // namespace

analysis::ProductRecords ReadProductRecords(PartWiz& wiz, const std::set<long>& shown) {
    analysis::ProductRecords product;
    product.part = wiz.Part.Caption;
    product.menuSel = wiz.MenuSel;
    product.valueOf = [](const QString& digits) { return PartWiz::PositionValue(digits); };

    int16_t width = 0;
    if (!wiz.DetermineSuffixWidth(width))
        throw BadSuffix{wiz.LabInst.Caption};
    product.separator = wiz.SeperatorGlob;
    Recordset& rs = *wiz.WizRs;
    product.suffixLength = vb::CInt(Number(rs, "Switch") + Number(rs, "SwitchDigits") - 1);

    // Rules whose row and column cannot be read were reported when the code was composed.
    const ui::ScriptedScope quiet(ui::ScriptedScope::Boxes::Private);

    int page = -1;
    bool inPage = false;
    for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext()) {
        analysis::SwitchRecord r;
        try {
            r.swRec = vb::CLng(Number(rs, "SWRec"));
            r.page = PageOf(wiz, r.swRec, page, inPage);
            r.swCode = Text(rs, "SWCode");
            r.typ = Text(rs, "Typ");
            r.description = Text(rs, "SWDesc");
            r.price = Number(rs, "AddPrice");
            r.position = vb::CInt(Number(rs, "Switch"));
            r.width = vb::CInt(Number(rs, "SwitchDigits"));
            r.value = Number(rs, "SWValue");
            const catalogue::Variant& menu = rs.Fields(QStringLiteral("Menu"));
            if (!menu.IsNull())
                r.menu = menu.ToDouble();
            const QString heading = Text(rs, "SWHeading");
            const QString grp = Text(rs, "Grp");
            // A list page shows its heading with the group, as the list caption does.
            r.heading =
                r.typ.size() <= 2 && grp > QStringLiteral(" ") ? heading + u' ' + grp : heading;
            r.characters = wiz.SwitchCode();
            r.shown = r.IsOption() && shown.count(r.swRec) > 0;
            if (r.IsTypeIn()) {
                r.minimum = vb::CInt(r.value);
                r.maximum = vb::CInt(vb::Val(r.description));
            }
            if (!r.IsOption() && r.swCode != QLatin1String("SuffixWidth") && grp.startsWith(u'Z') &&
                grp.size() > 1) {
                int16_t row = 0, col = 0, sw = static_cast<int16_t>(r.position);
                if (wiz.ParseGroupRowCol(row, col, sw))
                    r.rowCol = std::pair<int, int>{row, col};
            }
        } catch (const EngineError&) {
            continue;  // a record the wizard cannot read writes nothing
        }
        product.records.push_back(r);
    }
    product.superseded = ReadSuperseded(product.part);
    return product;
}

analysis::Explanation ExplainCode(const QString& part, const QString& code) {
    const analysis::EnteredCode entered = analysis::SplitEnteredCode(part, code);
    // The replay's own message boxes (a refusal, the comparison) are not the explanation's: the
    // entries say the same position by position.
    const ui::ScriptedScope quiet(ui::ScriptedScope::Boxes::Private);
    analysis::ProductRecords records;
    const DecodeOutcome decoded =
        RunDecode(part, entered.suffix, {}, &records, /*cutToLength=*/true);
    // Pages the replay could not build leave their records unread as shown: no explanation
    // of them can be trusted.
    if (!decoded.rebuilt.faults.isEmpty())
        throw WizardFault{FaultMessage(decoded.rebuilt)};
    return analysis::Explain(records, entered.suffix, entered.separator);
}

}  // namespace wizard
