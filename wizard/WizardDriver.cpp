#include "wizard/WizardDriver.h"

#include "catalogue/EngineError.h"
#include "dialogs/dlgEd.h"
#include "dialogs/dlgSelOpt.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/ScriptedServices.h"
#include "wizard/CodeExplainer.h"
#include "wizard/PartWiz.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

namespace wizard {

namespace {

const QString kTab = QStringLiteral("\t");

long RecordAfterTab(const QString& text, int16_t n) {
    try {
        return vb::CLng(vb::Val(modsqg::GetWordAfter(text, kTab, n)));
    } catch (const catalogue::EngineError&) {
        return 0;
    }
}

// The records the page on show offers, and the answers of a script put into its controls.
class PageScript final {
public:
    explicit PageScript(PartWiz& wiz) : wiz_(wiz) {}

    void NoteShown(std::set<long>& seen) const {
        if (wiz_.LstOpt.Visible) {
            for (const QString& item : wiz_.LstOpt.Items)
                seen.insert(RecordAfterTab(item, 2));
        }
        for (size_t i = 0; i < 9; ++i) {
            for (const OptionGroup& group : wiz_.Groups) {
                if (group.Buttons[i].Visible)
                    seen.insert(RecordAfterTab(group.Buttons[i].Caption, 1));
            }
        }
        for (size_t i = 0; i < 8; ++i) {
            if (wiz_.Chk[i].Visible)
                seen.insert(RecordAfterTab(wiz_.Chk[i].Caption, 1));
        }
        if (TypeInShown())
            seen.insert(TypeInRecord());
    }

    void Answer(const std::vector<long>& choose, const std::map<long, long>& typeIn) {
        for (long rec : choose) {
            if (wiz_.LstOpt.Visible) {
                for (int i = 0; i < wiz_.LstOpt.ListCount(); ++i) {
                    if (RecordAfterTab(wiz_.LstOpt.Items[i], 2) == rec)
                        wiz_.LstOpt_Select(i);
                }
            }
            for (int i = 0; i < 9; ++i) {
                const auto k = static_cast<size_t>(i);
                if (wiz_.Groups[0].Buttons[k].Visible &&
                    RecordAfterTab(wiz_.Groups[0].Buttons[k].Caption, 1) == rec)
                    wiz_.GO0_Select(i);
                if (wiz_.Groups[1].Buttons[k].Visible &&
                    RecordAfterTab(wiz_.Groups[1].Buttons[k].Caption, 1) == rec)
                    wiz_.GO1_Select(i);
            }
            for (int i = 0; i < 8; ++i) {
                const auto k = static_cast<size_t>(i);
                if (wiz_.Chk[k].Visible && RecordAfterTab(wiz_.Chk[k].Caption, 1) == rec)
                    wiz_.Chk_Set(i, true);
            }
        }
        if (TypeInShown()) {
            const auto it = typeIn.find(TypeInRecord());
            if (it != typeIn.end())
                wiz_.TypeIn_Set(QString::number(it->second));
        }
    }

private:
    bool TypeInShown() const { return wiz_.FrmTypeIn.Visible; }
    long TypeInRecord() const { return RecordAfterTab(wiz_.Chk[6].Caption, 1); }
    PartWiz& wiz_;
};

// Calibration dialogs take the texts given for the option being asked about, the option
// dialogs of error handlers the skip choice; anything else is closed.
void AnswerDialogs(ui::ScriptedServices& services, PartWiz& wiz,
                   const std::map<long, QStringList>& details, const QString& suffix,
                   QStringList* kept = nullptr) {
    services.defaultModal = [&services, &wiz, &details, suffix, kept](ui::Form& form) {
        if (auto* ed = dynamic_cast<dialogs::dlgEd*>(&form)) {
            if (ed->Caption == QLatin1String("Reverse Order Code Wizard")) {
                if (!ed->GenImp.empty())
                    ed->GenImp[0].Text = suffix;
            } else {
                const long rec = wiz.CurrentSwRec();
                const auto it = details.find(rec);
                const size_t given = it != details.end() ? size_t(it->second.size()) : 0;
                for (size_t i = 0; i < ed->GenImp.size(); ++i) {
                    if (i < given) {
                        ed->GenImp[i].Text = it->second[static_cast<int>(i)];
                    } else if (kept) {
                        const QString label =
                            i < ed->GenLab.size() ? ed->GenLab[i].Caption : QString();
                        *kept << QStringLiteral("%1: %2 \"%3\"")
                                     .arg(rec)
                                     .arg(label.trimmed(), ed->GenImp[i].Text);
                    }
                }
            }
            ed->OK_Click();
            return;
        }
        if (auto* sel = dynamic_cast<dialogs::dlgSelOpt*>(&form)) {
            // An error handler's question: shown where message boxes are shown, answered Skip.
            if (services.onMessageBox)
                services.onMessageBox({sel->TxtMsg.Text, 0, sel->Caption, 1});
            if (sel->LastIndex >= 1)
                sel->Choose(1);
            sel->OK_Click();
            return;
        }
        form.CloseFromTitleBar();
    };
}

void Load(PartWiz& wiz, const QString& part) {
    wiz.ResetWizard();
    wiz.Part.Caption = part;
    wiz.Show();
    wiz.Activate();
    if (wiz.LoadError)
        throw *wiz.LoadError;
    if (!wiz.WizRs || wiz.WizRs->RowCount() == 0)
        throw UnknownPart{wiz.LabInst.Caption.isEmpty()
                              ? QStringLiteral("There are no ordering details for this product")
                              : wiz.LabInst.Caption};
}

WizardOutcome Outcome(PartWiz& wiz) {
    WizardOutcome outcome;
    outcome.part = wiz.Part.Caption;
    outcome.status = wiz.LabInst.Caption;
    outcome.faults = wiz.RunFaults;
    for (const QString& note : wiz.Notes) {
        if (!note.isEmpty())
            outcome.notes << note;
    }
    if (wiz.Composed()) {
        outcome.unsettled = wiz.UnsettledPositions;
        outcome.unfilled = wiz.UnfilledPositions;
    }
    outcome.composed = wiz.Composed() && outcome.faults.isEmpty();
    if (!outcome.composed)
        return outcome;
    outcome.separator = wiz.SeperatorGlob;
    outcome.suffix = wiz.OrderSuffix;
    outcome.orderCode =
        outcome.part + (wiz.ComposedDigits != 0 ? outcome.separator + outcome.suffix : QString());
    outcome.price = wiz.ComposedPrice;
    outcome.priceText = vb::FormatCurrency(outcome.price);
    // The lines exactly as Copy puts them on the clipboard.
    wiz.CmdBackNext_Click(1);
    QStringList lines = wiz.DetailsGlob.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    outcome.lines = lines;
    return outcome;
}

void CheckSeen(const std::set<long>& seen, const BuildAnswers& answers) {
    for (long rec : answers.choose) {
        if (!seen.count(rec))
            throw UnknownChoice{rec};
    }
    for (const auto& [rec, number] : answers.typeIn) {
        if (!seen.count(rec))
            throw UnknownChoice{rec};
    }
    for (const auto& [rec, texts] : answers.details) {
        if (!seen.count(rec))
            throw UnknownChoice{rec};
    }
}

// The typed numbers of `typeIn` that the pages the run kept hold changed: the page brought
// them within the type-in record's bounds.
std::vector<WizardOutcome::Clamped> ClampedTypeIns(PartWiz& wiz,
                                                   const std::map<long, long>& typeIn) {
    std::vector<WizardOutcome::Clamped> changed;
    for (int i = 0; i <= wiz.StepNo && i < PartWiz::kMaxSteps; ++i) {
        const StepRec& step = wiz.Steps[static_cast<size_t>(i)];
        const auto it = typeIn.find(step.ChkRec[kTypeInSlot]);
        if (step.ChkRec[kTypeInSlot] == 0 || it == typeIn.end() ||
            it->second == step.ChkRec[kTypeInSlot + 1])
            continue;
        WizardOutcome::Clamped c;
        c.record = it->first;
        c.typed = it->second;
        c.used = step.ChkRec[kTypeInSlot + 1];
        try {
            wiz.WizRs->FindFirst(QStringLiteral("SWRec = ") + QString::number(c.record));
            if (!wiz.WizRs->NoMatch()) {
                c.minimum = vb::CInt(wiz.WizRs->Fields(QStringLiteral("SWValue")).ToDouble());
                c.maximum = vb::CInt(
                    vb::Val(modsqg::FieldToText(wiz.WizRs->Fields(QStringLiteral("SWDesc")))));
            }
        } catch (const catalogue::EngineError&) {
            // Said without its bounds.
        }
        changed.push_back(c);
    }
    return changed;
}

// The decipher's comparison message box (no title of its own).
bool IsComparison(const ui::ScriptedServices::MessageBoxCall& call) {
    return call.title.isEmpty() && call.prompt.startsWith(QLatin1String("Code Entered:"));
}

// A page can be offered at most once per page of the history; this bounds a run whose forward
// button keeps failing in some new way.
constexpr int kMaxPresses = 4 * PartWiz::kMaxSteps;

}  // namespace

WizardOutcome RunBuild(const QString& part, const BuildAnswers& answers) {
    // The scripted services in use (the command line prints their message boxes), else private
    // ones for the length of the run.
    ui::ScriptedScope scope(ui::ScriptedScope::Boxes::Shared);
    PartWiz wiz;
    QStringList kept;
    AnswerDialogs(scope.services(), wiz, answers.details, QString(), &kept);
    Load(wiz, part);

    std::set<long> seen;
    bool reachedEnd = false;
    for (int press = 0; press < kMaxPresses; ++press) {
        if (wiz.Composed() || !wiz.Visible() || !wiz.CmdBackNext[1].Enabled)
            break;
        PageScript page(wiz);
        page.NoteShown(seen);
        page.Answer(answers.choose, answers.typeIn);
        const int16_t before = wiz.StepNo;
        wiz.CmdBackNext_Click(1);
        if (wiz.Composed()) {
            reachedEnd = true;
            break;
        }
        if (wiz.Refused()) {
            // Refused: the wizard is back on the last page for a change of answer.
            reachedEnd = true;
            break;
        }
        if (!wiz.Visible() || wiz.StepNo <= before)
            break;
    }
    if (reachedEnd)
        CheckSeen(seen, answers);
    WizardOutcome outcome = Outcome(wiz);
    outcome.keptDetails = kept;
    outcome.clamped = ClampedTypeIns(wiz, answers.typeIn);
    wiz.Form_Unload();
    return outcome;
}

DecodeOutcome RunDecode(const QString& part, const QString& entered,
                        const std::vector<long>& choose, analysis::ProductRecords* records,
                        bool cutToLength) {
    // The scripted services in use (the command line prints their message boxes), else private
    // ones for the length of the run.
    ui::ScriptedScope scope(ui::ScriptedScope::Boxes::Shared);
    ui::ScriptedServices& services = scope.services();
    PartWiz wiz;
    const std::map<long, QStringList> noDetails;
    AnswerDialogs(services, wiz, noDetails, entered);
    Load(wiz, part);

    // The length the code dialog would allow.
    int16_t width = 0;
    if (!wiz.DetermineSuffixWidth(width))
        throw BadSuffix{wiz.LabInst.Caption};
    int length = 0;
    try {
        length = vb::CInt(wiz.WizRs->Fields(QStringLiteral("Switch")).ToDouble() +
                          wiz.WizRs->Fields(QStringLiteral("SwitchDigits")).ToDouble() - 1);
    } catch (const catalogue::EngineError& e) {
        throw BadSuffix{QStringLiteral("The \"SuffixWidth\" record of ") + part +
                        QStringLiteral(" cannot be read: ") + e.Description()};
    }
    if (length < 0)
        throw BadSuffix{QStringLiteral("This product does not use a suffix code.")};
    const QString suffix = cutToLength && length > 0 ? entered.left(length) : entered;
    AnswerDialogs(services, wiz, noDetails, suffix);
    if (suffix.isEmpty())
        throw BadSuffix{QStringLiteral("No suffix was given; ") + part + QStringLiteral(" has") +
                        vb::Str(length) + QStringLiteral(" digits in the suffix.")};
    // A length of 0 gives the code dialog no limit.
    if (length > 0 && suffix.size() > length)
        throw BadSuffix{QStringLiteral("The suffix ") + suffix + QStringLiteral(" has") +
                        vb::Str(static_cast<double>(suffix.size())) +
                        QStringLiteral(" characters; ") + part + QStringLiteral(" has") +
                        vb::Str(length) + QStringLiteral(" digits in the suffix.")};

    std::set<long> seen;
    wiz.BeforeDecipherPress = [&wiz, &seen] { PageScript(wiz).NoteShown(seen); };
    const size_t boxesBefore = services.messageBoxes.size();
    // The comparison box is the run's result: the caller prints it, the services' printing does
    // not show it a second time.
    auto printBox = std::move(services.onMessageBox);
    services.onMessageBox = [&printBox](const ui::ScriptedServices::MessageBoxCall& call) {
        if (!IsComparison(call) && printBox)
            printBox(call);
    };
    struct RestorePrinting {
        ui::ScriptedServices& services;
        std::function<void(const ui::ScriptedServices::MessageBoxCall&)>& print;
        ~RestorePrinting() { services.onMessageBox = std::move(print); }
    } restorePrinting{services, printBox};
    wiz.CmdEnterCode_Click();

    DecodeOutcome outcome;
    bool reachedEnd = false;
    for (int press = 0; press < kMaxPresses; ++press) {
        if (wiz.Paused()) {
            PageScript page(wiz);
            page.NoteShown(seen);
            page.Answer(choose, {});
            wiz.CmdBackNext_Click(1);
            continue;
        }
        if (wiz.Refused() && !outcome.finishedByHand && !choose.empty() && wiz.Visible()) {
            PageScript page(wiz);
            page.NoteShown(seen);
            page.Answer(choose, {});
            outcome.finishedByHand = true;
            wiz.CmdBackNext_Click(1);
            continue;
        }
        reachedEnd = wiz.Composed() || wiz.Refused();
        break;
    }
    wiz.BeforeDecipherPress = nullptr;
    if (reachedEnd) {
        BuildAnswers asked;
        asked.choose = choose;
        CheckSeen(seen, asked);
    }

    outcome.part = part;
    outcome.entered = wiz.EnteredSuffix;
    outcome.hardWayCode = wiz.HardWayCode;
    // A run finished by hand still reports the comparison the decipher showed.
    for (size_t i = boxesBefore; i < services.messageBoxes.size(); ++i) {
        if (IsComparison(services.messageBoxes[i]))
            outcome.message = services.messageBoxes[i].prompt;
    }
    outcome.rebuilt = Outcome(wiz);
    if (records)
        *records = ReadProductRecords(wiz, seen);
    outcome.same = outcome.rebuilt.composed && outcome.entered == outcome.rebuilt.suffix;
    outcome.notes = outcome.rebuilt.notes;
    wiz.Form_Unload();
    return outcome;
}

namespace {

// The description and help text of a record of the loaded product.
std::pair<QString, QString> RecordTexts(PartWiz& wiz, long record) {
    try {
        wiz.WizRs->FindFirst(QStringLiteral("SWRec = ") + QString::number(record));
        if (!wiz.WizRs->NoMatch()) {
            return {modsqg::FieldToText(wiz.WizRs->Fields(QStringLiteral("SWDesc"))),
                    modsqg::FieldToText(wiz.WizRs->Fields(QStringLiteral("Helper")))};
        }
    } catch (const catalogue::EngineError&) {
        // Shown without texts.
    }
    return {};
}

PageOption Option(PartWiz& wiz, long record, const QString& price, bool selected) {
    PageOption option;
    option.record = record;
    std::tie(option.text, option.help) = RecordTexts(wiz, record);
    option.price = price.trimmed();
    option.selected = selected;
    return option;
}

std::optional<PageGroup> ButtonGroup(PartWiz& wiz, const OptionGroup& shown) {
    if (!shown.Frame.Visible)
        return std::nullopt;
    PageGroup group;
    group.caption = shown.Frame.Caption;
    for (size_t i = 0; i < shown.Buttons.size(); ++i) {
        const ui::OptionButton& button = shown.Buttons[i];
        if (button.Visible) {
            group.options.push_back(Option(wiz, RecordAfterTab(button.Caption, 1),
                                           shown.Prices[i].Caption, button.Value));
        }
    }
    return group;
}

// The page on show. Reading the help texts moves the records' cursor, so this comes after the
// last press.
WizardPage Describe(PartWiz& wiz) {
    WizardPage page;
    page.step = wiz.StepNo;
    page.description = wiz.Description.Caption;
    page.basePrice = wiz.BasePrice.Caption;
    page.status = wiz.LabInst.Caption;
    page.menu = wiz.LabMenu.Visible ? wiz.LabMenu.Caption : QString();
    page.help = wiz.Helper.Caption;
    page.back = wiz.CmdBackNext[0].Enabled;
    page.forward = wiz.CmdBackNext[1].Caption;
    page.forwardEnabled = wiz.CmdBackNext[1].Enabled;
    if (wiz.LstOpt.Visible) {
        PageGroup list;
        list.caption = wiz.LabListCap.Caption;
        for (int i = 0; i < wiz.LstOpt.ListCount(); ++i) {
            const QString& item = wiz.LstOpt.Items[i];
            list.options.push_back(Option(wiz, RecordAfterTab(item, 2), item.section(kTab, 1, 1),
                                          i == wiz.LstOpt.ListIndex));
        }
        page.list = std::move(list);
    }
    for (const OptionGroup& shown : wiz.Groups) {
        if (auto group = ButtonGroup(wiz, shown))
            page.groups.push_back(std::move(*group));
    }
    PageGroup checks;
    for (size_t i = 0; i < wiz.Chk.size(); ++i) {
        if (wiz.Chk[i].Visible) {
            checks.options.push_back(Option(wiz, RecordAfterTab(wiz.Chk[i].Caption, 1),
                                            wiz.ChkP[i].Caption, wiz.Chk[i].Value == 1));
        }
    }
    if (!checks.options.empty())
        page.checks = std::move(checks);
    if (wiz.FrmTypeIn.Visible) {
        PageTypeIn typeIn;
        typeIn.record = RecordAfterTab(wiz.Chk[6].Caption, 1);
        typeIn.caption = wiz.FrmTypeIn.Caption;
        typeIn.text = RecordTexts(wiz, typeIn.record).first;
        typeIn.minimum = wiz.TypeInMin;
        typeIn.maximum = wiz.TypeInMax;
        typeIn.value = wiz.TypeIn.Text;
        page.typeIn = std::move(typeIn);
    }
    return page;
}

// Puts one page's answers into the controls on show.
void ApplyAnswer(PartWiz& wiz, const PageAnswer& answer, int index) {
    std::set<long> shown;
    PageScript page(wiz);
    page.NoteShown(shown);
    for (long record : answer.choose) {
        if (!shown.count(record)) {
            throw BadAnswer{
                index,
                QStringLiteral("page %1 shows no record %2").arg(wiz.StepNo + 1).arg(record)};
        }
    }
    for (int i = 0; i < static_cast<int>(wiz.Chk.size()); ++i) {
        if (wiz.Chk[static_cast<size_t>(i)].Visible)
            wiz.Chk_Set(i, false);
    }
    page.Answer(answer.choose, {});
    if (answer.typeIn) {
        if (!wiz.FrmTypeIn.Visible) {
            throw BadAnswer{index,
                            QStringLiteral("page %1 has no number to type").arg(wiz.StepNo + 1)};
        }
        wiz.TypeIn_Set(QString::number(*answer.typeIn));
    }
}

}  // namespace

PagesOutcome RunPages(const QString& part, const std::vector<PageAnswer>& answers) {
    // The scripted services in use (the command line prints their message boxes), else private
    // ones for the length of the run.
    ui::ScriptedScope scope(ui::ScriptedScope::Boxes::Shared);
    ui::ScriptedServices& services = scope.services();
    PartWiz wiz;
    std::map<long, QStringList> details;
    for (const PageAnswer& answer : answers) {
        for (const auto& [record, texts] : answer.details)
            details[record] = texts;
    }
    AnswerDialogs(services, wiz, details, QString());
    // A calibration question without texts is cancelled, as the user would who cannot answer
    // it yet; the last press's first such question goes back to the client.
    bool lastPress = answers.empty();
    std::optional<CalibrationQuestion> question;
    services.defaultModal = [&, base = std::move(services.defaultModal)](ui::Form& form) {
        auto* ed = dynamic_cast<dialogs::dlgEd*>(&form);
        if (!ed || details.count(wiz.CurrentSwRec())) {
            base(form);
            return;
        }
        if (lastPress && !question) {
            CalibrationQuestion asked;
            asked.record = wiz.CurrentSwRec();
            asked.title = ed->Caption;
            asked.prompt = ed->Message.Text;
            for (size_t i = 0; i < ed->GenImp.size(); ++i) {
                asked.labels << (i < ed->GenLab.size() ? ed->GenLab[i].Caption : QString());
                asked.texts << ed->GenImp[i].Text;
            }
            question = std::move(asked);
        }
        ed->CmdCancel_Click();
    };

    size_t boxesBefore = services.messageBoxes.size();
    Load(wiz, part);
    std::map<long, long> typed;  // the numbers typed, by type-in record
    for (size_t i = 0; i < answers.size(); ++i) {
        const int index = static_cast<int>(i);
        if (wiz.Composed() || !wiz.Visible() || !wiz.CmdBackNext[1].Enabled) {
            throw BadAnswer{
                index, QStringLiteral("the wizard has no page left for answer %1").arg(index + 1)};
        }
        ApplyAnswer(wiz, answers[i], index);
        if (answers[i].typeIn)
            typed[RecordAfterTab(wiz.Chk[kTypeInSlot].Caption, 1)] = *answers[i].typeIn;
        if (i + 1 == answers.size()) {
            lastPress = true;
            boxesBefore = services.messageBoxes.size();
        }
        wiz.CmdBackNext_Click(1);
    }

    PagesOutcome outcome;
    for (size_t i = boxesBefore; i < services.messageBoxes.size(); ++i) {
        const auto& box = services.messageBoxes[i];
        QString text = box.prompt;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        outcome.messages.push_back({box.title, text});
    }
    if (wiz.Composed()) {
        outcome.state = PagesOutcome::State::Result;
        outcome.result = Outcome(wiz);
        outcome.result.clamped = ClampedTypeIns(wiz, typed);
    } else if (!wiz.Visible()) {
        outcome.state = PagesOutcome::State::Closed;
        outcome.result = Outcome(wiz);
    } else {
        outcome.state = question ? PagesOutcome::State::Question : PagesOutcome::State::Page;
        outcome.question = std::move(question);
        outcome.refused = !outcome.question && !answers.empty() && wiz.Refused();
        outcome.page = Describe(wiz);
    }
    wiz.Form_Unload();
    return outcome;
}

namespace {

QString Positions(const std::vector<int>& positions) {
    QStringList numbers;
    for (int p : positions)
        numbers << QString::number(p);
    return JsonArray(numbers);
}

}  // namespace

QString ToJson(const WizardOutcome& outcome) {
    JsonObject object;
    object.Text(QStringLiteral("part"), outcome.part)
        .Text(QStringLiteral("separator"), outcome.separator)
        .Text(QStringLiteral("suffix"), outcome.suffix)
        .Text(QStringLiteral("orderCode"), outcome.orderCode)
        .Number(QStringLiteral("price"), outcome.price)
        .Text(QStringLiteral("priceText"), outcome.priceText)
        .Texts(QStringLiteral("lines"), outcome.lines)
        .Texts(QStringLiteral("notes"), outcome.notes);
    if (!outcome.unfilled.empty())
        object.Raw(QStringLiteral("unfilled"), Positions(outcome.unfilled));
    if (!outcome.clamped.empty()) {
        QStringList changes;
        for (const WizardOutcome::Clamped& c : outcome.clamped) {
            changes << JsonObject()
                           .Raw(QStringLiteral("record"), QString::number(c.record))
                           .Raw(QStringLiteral("typed"), QString::number(c.typed))
                           .Raw(QStringLiteral("used"), QString::number(c.used))
                           .Json();
        }
        object.Raw(QStringLiteral("clamped"), JsonArray(changes));
    }
    return object.Json();
}

QString FaultMessage(const WizardOutcome& outcome) {
    return QStringLiteral(
               "the order wizard met errors in the catalogue data of %1 and composed "
               "no order code: %2")
        .arg(outcome.part, outcome.faults.join(QStringLiteral("; ")));
}

QString FaultJson(const WizardOutcome& outcome, const std::optional<QString>& entered) {
    JsonObject object;
    object.Text(QStringLiteral("part"), outcome.part);
    if (entered)
        object.Text(QStringLiteral("entered"), *entered);
    object.Text(QStringLiteral("error"), FaultMessage(outcome));
    object.Texts(QStringLiteral("faults"), outcome.faults);
    if (!outcome.unfilled.empty())
        object.Raw(QStringLiteral("unfilled"), Positions(outcome.unfilled));
    return object.Json();
}

QString ClampedText(const WizardOutcome::Clamped& c) {
    return QStringLiteral(
               "the number typed for record %1, %2, was changed to %3 (the page takes "
               "%4 to %5)")
        .arg(c.record)
        .arg(c.typed)
        .arg(c.used)
        .arg(c.minimum)
        .arg(c.maximum);
}

}  // namespace wizard
