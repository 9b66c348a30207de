/*
 * Drives a headless wizard session in three kinds of run. RunBuild presses forward and answers
 * every page from one fixed script. RunDecode enters a suffix and answers only the pages where the
 * decipher replay stops. RunPages replays answers page by page for a client and reports where the
 * wizard stands. Each run opens a ScriptedScope, installs a modal-dialog handler through
 * AnswerDialogs before Load so dialogs raised while loading are answered too, presses a bounded
 * number of times, builds its outcome from the session, then unloads it. The JSON and text helpers
 * at the end turn an outcome into what the command line and server print.
 */
#include "wizard/WizardDriver.h"

#include "analysis/CodeExplanation.h"
#include "catalogue/EngineError.h"
#include "dialogs/dlgEd.h"
#include "dialogs/dlgSelOpt.h"
#include "startup/VbText.h"
#include "ui/ScriptedServices.h"

#include <memory>
#include <set>
#include <stdexcept>

namespace wizard {

namespace {

// The records the page on show offers.
void NoteShown(const WizardSession& session, std::set<long>& seen) {
    // A set, so a record shown on several pages counts once; CheckSeen later tests the script's
    // records against it.
    for (const Choice& choice : session.Choices())
        seen.insert(choice.record);
}

// Puts the answers of a script into the page on show.
void Answer(WizardSession& session, const std::vector<long>& choose,
            const std::map<long, long>& typeIn) {
    // The whole script list is passed to Choose on every page, in the script's order; nothing here
    // filters it to the records this page shows.
    for (long rec : choose)
        session.Choose(rec);
    // A number is typed only when the page has a type-in record and the script holds a number for
    // that record; otherwise the page keeps its own number.
    if (const auto record = session.TypeInRecord()) {
        const auto it = typeIn.find(*record);
        if (it != typeIn.end())
            session.Type(it->second);
    }
}

// Calibration dialogs take the texts given for the option being asked about, the option
// dialogs of error handlers the skip choice; anything else is closed.
void AnswerDialogs(ui::ScriptedServices& services, const WizardSession& session,
                   const std::map<long, QStringList>& details, const QString& suffix,
                   QStringList* kept = nullptr) {
    // Captures the services, session and details by reference and the suffix by value, so those
    // objects must outlive the run. Calling AnswerDialogs again replaces this handler, which is
    // how RunDecode swaps in a cut suffix.
    services.defaultModal = [&services, &session, &details, suffix, kept](ui::Form& form) {
        if (auto* ed = dynamic_cast<dialogs::dlgEd*>(&form)) {
            // The order-code dialog gets the suffix in its first field; RunBuild and RunPages pass
            // an empty suffix.
            if (ed->Asks == ui::Purpose::OrderCodeEntry) {
                if (!ed->GenImp.empty())
                    ed->GenImp[0].Text = suffix;
            } else {
                // Texts go to the fields in order for the record the session is on. For example,
                // with three fields and one text for record 120, field 0 takes the text, and
                // fields 1 and 2 keep their initial texts and are listed in `kept` as "120: label
                // \"initial\"".
                const long rec = session.CurrentRecord();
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
            // OK is pressed after filling, so the dialog accepts whatever texts the fields now
            // hold.
            ed->OK_Click();
            return;
        }
        if (auto* sel = dynamic_cast<dialogs::dlgSelOpt*>(&form)) {
            // An error handler's question: shown where message boxes are shown, answered Skip.
            if (services.onMessageBox)
                services.onMessageBox({sel->TxtMsg.Text, 0, sel->Caption, 1, ui::Purpose::General});
            // Index 1 is taken as the skip choice only when the list reaches it; otherwise OK
            // accepts the dialog's current choice.
            if (sel->LastIndex >= 1)
                sel->Choose(1);
            sel->OK_Click();
            return;
        }
        // Any other modal form is dismissed from its title bar rather than answered.
        form.CloseFromTitleBar();
    };
}

// A stored load error is rethrown as it is; a part without records becomes UnknownPart carrying
// the status line, or a fixed sentence when the status is empty.
void Load(WizardSession& session, const QString& part) {
    session.Load(part, /*show=*/true);
    if (session.LoadError())
        throw *session.LoadError();
    if (!session.HasRecords())
        throw UnknownPart{session.Status().isEmpty()
                              ? QStringLiteral("There are no ordering details for this product")
                              : session.Status()};
}

// Status, faults and notes are always copied, and the unsettled and unfilled positions whenever a
// result exists, even one with faults. The code fields stay empty unless composed, which needs a
// result and no faults. For example, part "AB1", separator "-" and suffix "123" with hasSuffix
// give "AB1-123"; without hasSuffix, "AB1".
WizardOutcome Outcome(WizardSession& session) {
    WizardOutcome outcome;
    outcome.part = session.Part();
    outcome.status = session.Status();
    outcome.dataError = session.StatusIsDataError();
    outcome.faults = session.Faults();
    outcome.notes = session.Notes();
    const std::optional<Composition> result = session.Result();
    if (result) {
        outcome.unsettled = result->unsettled;
        outcome.unfilled = result->unfilled;
    }
    outcome.composed = result && outcome.faults.isEmpty();
    if (!outcome.composed)
        return outcome;
    outcome.separator = result->separator;
    outcome.suffix = result->suffix;
    outcome.orderCode =
        outcome.part + (result->hasSuffix ? outcome.separator + outcome.suffix : QString());
    outcome.price = result->price;
    outcome.priceText = vb::FormatCurrency(outcome.price);
    // The lines exactly as Copy puts them on the clipboard.
    outcome.lines = session.Copy();
    return outcome;
}

// Every record named in choose, typeIn or details must be in `seen`; the first one missing throws
// UnknownChoice naming it, in that order of the three lists.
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
std::vector<WizardOutcome::Clamped> ClampedTypeIns(WizardSession& session,
                                                   const std::map<long, long>& typeIn) {
    // Only kept numbers whose record the script typed and whose used value differs are reported.
    // For example, typed 50 and used 20 give one entry; typed 20 and used 20 give none. The bounds
    // stay 0 when TypeInBounds has none.
    std::vector<WizardOutcome::Clamped> changed;
    for (const KeptNumber& kept : session.KeptNumbers()) {
        const auto it = typeIn.find(kept.record);
        if (it == typeIn.end() || it->second == kept.used)
            continue;
        WizardOutcome::Clamped c;
        c.record = it->first;
        c.typed = it->second;
        c.used = kept.used;
        // Said without its bounds when the record cannot give them.
        if (const auto bounds = session.TypeInBounds(c.record))
            std::tie(c.minimum, c.maximum) = *bounds;
        changed.push_back(c);
    }
    return changed;
}

// The comparison box is recognised by its purpose alone, not by its text.
bool IsComparison(const ui::ScriptedServices::MessageBoxCall& call) {
    return call.purpose == ui::Purpose::CodeComparison;
}

// A page can be offered at most once per page of the history; this bounds a run whose forward
// button keeps failing in some new way.
constexpr int kMaxPresses = 4 * WizardSession::kMaxPages;

}  // namespace

WizardOutcome RunBuild(const QString& part, const BuildAnswers& answers) {
    // The scripted services in use (the command line prints their message boxes), else private
    // ones for the length of the run.
    ui::ScriptedScope scope(ui::ScriptedScope::Boxes::Shared);
    WizardSession session;
    QStringList kept;
    // The empty suffix is passed because a build never enters an order code; `kept` collects the
    // calibration fields the details left alone.
    AnswerDialogs(scope.services(), session, answers.details, QString(), &kept);
    Load(session, part);

    std::set<long> seen;
    bool reachedEnd = false;
    for (int press = 0; press < kMaxPresses; ++press) {
        // A run stops without pressing when it is composed, the wizard closed, or the forward
        // button is disabled.
        if (session.State() == Stage::Composed || !session.Visible() || !session.CanGoForward())
            break;
        NoteShown(session, seen);
        Answer(session, answers.choose, answers.typeIn);
        // The step number before the press shows whether Forward moved on; a press that leaves it
        // the same or lower ends the loop.
        const int before = session.StepNo();
        session.Forward();
        // Refused: the wizard is back on the last page for a change of answer.
        if (session.State() == Stage::Composed || session.State() == Stage::Refused) {
            reachedEnd = true;
            break;
        }
        if (!session.Visible() || session.StepNo() <= before)
            break;
    }
    // Unseen records are reported only when the run reached its closing step, so a run cut short
    // does not blame records on pages it never showed.
    if (reachedEnd)
        CheckSeen(seen, answers);
    // The outcome is read before Unload, which the session's getters depend on.
    WizardOutcome outcome = Outcome(session);
    outcome.keptDetails = kept;
    outcome.clamped = ClampedTypeIns(session, answers.typeIn);
    session.Unload();
    return outcome;
}

DecodeOutcome RunDecode(const QString& part, const QString& entered,
                        const std::vector<long>& choose, analysis::ProductRecords* records,
                        bool cutToLength, const QStringList* savedResult) {
    // The scripted services in use (the command line prints their message boxes), else private
    // ones for the length of the run.
    ui::ScriptedScope scope(ui::ScriptedScope::Boxes::Shared);
    ui::ScriptedServices& services = scope.services();
    WizardSession session;
    const std::map<long, QStringList> noDetails;
    // The raw entered text is installed first because the suffix length is not known until the
    // part is loaded.
    AnswerDialogs(services, session, noDetails, entered);
    Load(session, part);
    if (savedResult)
        session.OfferSavedDetails(*savedResult);

    // The length the code dialog would allow.
    int length = 0;
    // An EngineError while reading the length becomes a BadSuffix naming the record and the
    // engine's description; a false return becomes a BadSuffix with the status line.
    try {
        if (!session.SuffixLength(length))
            throw BadSuffix{session.Status()};
    } catch (const catalogue::EngineError& e) {
        throw BadSuffix{QStringLiteral("The \"SuffixWidth\" record of ") + part +
                        QStringLiteral(" cannot be read: ") + e.Description()};
    }
    // A negative length means the product has no suffix code at all.
    if (length < 0)
        throw BadSuffix{QStringLiteral("This product does not use a suffix code.")};
    // For example, with length 4 and "12345" entered, cutToLength gives "1234"; without it, the
    // check below refuses the five characters. A length of 0 leaves the text uncut.
    const QString suffix = cutToLength && length > 0 ? entered.left(length) : entered;
    // The handler is reinstalled so the code dialog receives the cut suffix.
    AnswerDialogs(services, session, noDetails, suffix);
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
    // The hook notes the records on show before each decipher press, so CheckSeen also covers
    // pages the replay passes on its own.
    session.SetBeforeDecipherPress([&session, &seen] { NoteShown(session, seen); });
    // The comparison box is the run's result: the caller prints it, the services' printing does
    // not show it a second time.
    auto printBox = std::move(services.onMessageBox);
    // Every box except the comparison still reaches the original printer.
    services.onMessageBox = [&printBox](const ui::ScriptedServices::MessageBoxCall& call) {
        if (!IsComparison(call) && printBox)
            printBox(call);
    };
    // Declared after printBox, so it is destroyed first and moves the original printer back while
    // printBox is still alive, on return and on a throw alike.
    struct RestorePrinting {
        ui::ScriptedServices& services;
        std::function<void(const ui::ScriptedServices::MessageBoxCall&)>& print;
        ~RestorePrinting() { services.onMessageBox = std::move(print); }
    } restorePrinting{services, printBox};
    session.EnterCode();

    DecodeOutcome outcome;
    bool reachedEnd = false;
    // A Paused stage is answered and pressed past each time. A Refused stage is answered once,
    // only when there are choices and the wizard is visible. Any other stage, or a second refusal,
    // ends the loop; Composed or Refused counts as reaching the end.
    for (int press = 0; press < kMaxPresses; ++press) {
        const Stage stage = session.State();
        if (stage == Stage::Paused) {
            NoteShown(session, seen);
            Answer(session, choose, {});
            session.Forward();
            continue;
        }
        if (stage == Stage::Refused && !outcome.finishedByHand && !choose.empty() &&
            session.Visible()) {
            NoteShown(session, seen);
            Answer(session, choose, {});
            outcome.finishedByHand = true;
            session.Forward();
            continue;
        }
        reachedEnd = stage == Stage::Composed || stage == Stage::Refused;
        break;
    }
    // The hook captures the local `seen`, so it is cleared before the run returns.
    session.SetBeforeDecipherPress(nullptr);
    if (reachedEnd) {
        BuildAnswers asked;
        asked.choose = choose;
        // Only `choose` is checked, since a decode takes no type-in numbers or details.
        CheckSeen(seen, asked);
    }

    outcome.part = part;
    outcome.entered = session.EnteredSuffix();
    outcome.hardWayCode = session.HardWayCode();
    // A run finished by hand still reports the comparison the decipher showed.
    if (const auto& comparison = session.Comparison())
        outcome.message = comparison->text;
    outcome.rebuilt = Outcome(session);
    if (records)
        *records = session.ProductRecords(seen);
    // Same only when the rebuilt code composed and its suffix equals the entered suffix.
    outcome.same = outcome.rebuilt.composed && outcome.entered == outcome.rebuilt.suffix;
    outcome.notes = outcome.rebuilt.notes;
    session.Unload();
    return outcome;
}

namespace {

// Puts one page's answers into the controls on show.
void ApplyAnswer(WizardSession& session, const PageAnswer& answer, int index) {
    // Every record is checked against the page before anything changes, so a bad answer leaves the
    // page as it was. The page number in the message counts from 1.
    for (long record : answer.choose) {
        if (!session.Shows(record)) {
            throw BadAnswer{
                index,
                QStringLiteral("page %1 shows no record %2").arg(session.StepNo() + 1).arg(record)};
        }
    }
    // Check boxes are cleared first, so a shown check box the answer does not name ends up
    // unticked.
    session.UntickChecks();
    Answer(session, answer.choose, {});
    if (answer.typeIn) {
        if (!session.TypeInRecord()) {
            throw BadAnswer{
                index, QStringLiteral("page %1 has no number to type").arg(session.StepNo() + 1)};
        }
        session.Type(*answer.typeIn);
    }
}

}  // namespace

PagesOutcome RunPages(const QString& part, const std::vector<PageAnswer>& answers) {
    // The scripted services in use (the command line prints their message boxes), else private
    // ones for the length of the run.
    ui::ScriptedScope scope(ui::ScriptedScope::Boxes::Shared);
    ui::ScriptedServices& services = scope.services();
    WizardSession session;
    std::map<long, QStringList> details;
    // Details from all answers are merged into one map; a record named by several answers keeps
    // the texts of the last one.
    for (const PageAnswer& answer : answers) {
        for (const auto& [record, texts] : answer.details)
            details[record] = texts;
    }
    AnswerDialogs(services, session, details, QString());
    // A calibration question without texts is cancelled, as the user would who cannot answer
    // it yet; the last press's first such question goes back to the client.
    bool lastPress = answers.empty();
    std::optional<CalibrationQuestion> question;
    // Wraps the handler AnswerDialogs installed. Non-dlgEd forms, and dlgEd forms for a record
    // with texts, go to it; any other dlgEd is cancelled whatever it asks, after its contents are
    // captured when it is the first one of the last press.
    services.defaultModal = [&, base = std::move(services.defaultModal)](ui::Form& form) {
        auto* ed = dynamic_cast<dialogs::dlgEd*>(&form);
        if (!ed || details.count(session.CurrentRecord())) {
            base(form);
            return;
        }
        if (lastPress && !question) {
            CalibrationQuestion asked;
            asked.record = session.CurrentRecord();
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

    // Counting starts before Load so that, with no answers, the load's own boxes are reported; the
    // count is reset just before the last press.
    size_t boxesBefore = services.messageBoxes.size();
    Load(session, part);
    std::map<long, long> typed;  // the numbers typed, by type-in record
    for (size_t i = 0; i < answers.size(); ++i) {
        const int index = static_cast<int>(i);
        if (session.State() == Stage::Composed || !session.Visible() || !session.CanGoForward()) {
            throw BadAnswer{
                index, QStringLiteral("the wizard has no page left for answer %1").arg(index + 1)};
        }
        ApplyAnswer(session, answers[i], index);
        if (answers[i].typeIn)
            typed[*session.TypeInRecord()] = *answers[i].typeIn;
        if (i + 1 == answers.size()) {
            lastPress = true;
            boxesBefore = services.messageBoxes.size();
        }
        session.Forward();
    }

    PagesOutcome outcome;
    // Only the boxes from the last press (or from the load) are reported, with CR LF turned into
    // LF.
    for (size_t i = boxesBefore; i < services.messageBoxes.size(); ++i) {
        const auto& box = services.messageBoxes[i];
        QString text = box.prompt;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        outcome.messages.push_back({box.title, text});
    }
    // A composed run reports its result and clamped numbers, and a closed wizard reports the
    // status that ended it. Otherwise the page is reported, and a question takes precedence over
    // plain page state.
    if (session.State() == Stage::Composed) {
        outcome.state = PagesOutcome::State::Result;
        outcome.result = Outcome(session);
        outcome.result.clamped = ClampedTypeIns(session, typed);
    } else if (!session.Visible()) {
        outcome.state = PagesOutcome::State::Closed;
        outcome.result = Outcome(session);
    } else {
        outcome.state = question ? PagesOutcome::State::Question : PagesOutcome::State::Page;
        outcome.question = std::move(question);
        // Refused is set only when no question was asked and at least one answer was pressed.
        outcome.refused =
            !outcome.question && !answers.empty() && session.State() == Stage::Refused;
        outcome.page = session.Page();
    }
    session.Unload();
    return outcome;
}

namespace {

void WritePositions(json::Writer& out, const std::vector<int>& positions) {
    out.BeginArray();
    for (int p : positions)
        out.Integer(p);
    out.EndArray();
}

}  // namespace

// The keys are written in a fixed order. "unfilled" and "clamped" appear only when non-empty, and
// a clamped entry leaves out its bounds.
void WriteJson(json::Writer& out, const WizardOutcome& outcome) {
    out.BeginObject()
        .Key(u"part")
        .String(outcome.part)
        .Key(u"separator")
        .String(outcome.separator)
        .Key(u"suffix")
        .String(outcome.suffix)
        .Key(u"orderCode")
        .String(outcome.orderCode)
        .Key(u"price")
        .Number(outcome.price)
        .Key(u"priceText")
        .String(outcome.priceText)
        .Key(u"lines")
        .Strings(outcome.lines)
        .Key(u"notes")
        .Strings(outcome.notes);
    if (!outcome.unfilled.empty()) {
        out.Key(u"unfilled");
        WritePositions(out, outcome.unfilled);
    }
    if (!outcome.clamped.empty()) {
        out.Key(u"clamped").BeginArray();
        for (const WizardOutcome::Clamped& c : outcome.clamped) {
            out.BeginObject()
                .Key(u"record")
                .Integer(c.record)
                .Key(u"typed")
                .Integer(c.typed)
                .Key(u"used")
                .Integer(c.used)
                .EndObject();
        }
        out.EndArray();
    }
    out.EndObject();
}

QString ToJson(const WizardOutcome& outcome) {
    json::Writer out;
    WriteJson(out, outcome);
    return out.Text();
}

// Faults are joined with "; " after the part name, so every fault appears in the one sentence.
QString FaultMessage(const WizardOutcome& outcome) {
    return QStringLiteral(
               "the order wizard met errors in the catalogue data of %1 and composed "
               "no order code: %2")
        .arg(outcome.part, outcome.faults.join(QStringLiteral("; ")));
}

QString FaultJson(const WizardOutcome& outcome, const std::optional<QString>& entered) {
    json::Writer out;
    // "entered" is written only when the caller gives it.
    out.BeginObject().Key(u"part").String(outcome.part);
    if (entered)
        out.Key(u"entered").String(*entered);
    out.Key(u"error").String(FaultMessage(outcome));
    out.Key(u"faults").Strings(outcome.faults);
    if (!outcome.unfilled.empty()) {
        out.Key(u"unfilled");
        WritePositions(out, outcome.unfilled);
    }
    out.EndObject();
    return out.Text();
}

// For example, record 7 typed 50, used 20, with bounds 1 and 20 reads "the number typed for record
// 7, 50, was changed to 20 (the page takes 1 to 20)".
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
