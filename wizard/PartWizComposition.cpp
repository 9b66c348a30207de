/*
 * Composes the order code and result lines from the answers kept in Steps. ComposeWizardResult
 * first runs the two exclusion rule kinds, then finds each chosen record by SWRec and passes it to
 * AddSelectionDetails or AddTypeIn, which write its characters into SuffixPos, add its price to
 * TotalPrice and append result lines. CreateNewSuffixFromWizardResults then reads SuffixPos from
 * position 1 to the SuffixWidth record's width, settling doubly written positions through "Double"
 * records and empty ones through fill rules. All record reads go through the one WizRs cursor,
 * which each Find moves, so the order of reads matters. A routine's Trap turns an engine error
 * into an Abandon that only that routine catches, making it return false.
 */
#include "wizard/PartWizInternal.h"

#include "dialogs/dlgEd.h"
#include "dialogs/dlgSelOpt.h"
#include "startup/CataloguePrice.h"

#include <algorithm>

namespace wizard {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Suffix layout

bool PartWiz::DetermineSuffixWidth(int16_t& SuffixWidth) {
    SetLabInst(QStringLiteral("Determining Suffix length and SeperatorGlob;"));
    modsqg::SetListTabStop(LstResults, 10);
    // The Null case means a Null Switch on the SuffixWidth record and gives up with a message; any
    // other error offers Retry (choice 0, the statement runs again) or Skip (the routine gives
    // up).
    Trap trap(*this, [](const EngineError& e) {
        const QString caption =
            QStringLiteral("Determine Group/SuffixWidth Err: ") + vb::Str(e.Number());
        if (e.Number() == catalogue::err::InvalidUseOfNull) {
            ui::Toolkit().MsgBox(QStringLiteral("Group has dot been filled in SuffixWidth"),
                                 ui::vbExclamation, caption, ui::Purpose::DataError);
            return false;
        }
        return dialogs::dlgSelOpt::Run(
                   e.Description(), 32,
                   {QStringLiteral("Retry ?"), QStringLiteral("Skip Change  ?")}, caption) == 0;
    });
    try {
        // Find leaves the cursor on the SuffixWidth record, so the Switch and Grp reads below come
        // from it.
        if (!Find(QStringLiteral("SWCode = 'SuffixWidth'"))) {
            SetLabInst(
                QStringLiteral("Error in Wizard Data: MUST contain a \"SuffixWidth\" record."),
                ui::Purpose::DataError);
            ui::Toolkit().Beep();
            return false;
        }
        // The record's Switch is the suffix width and its Grp is "Z" followed by the separator:
        // Grp "Z-" gives SeperatorGlob "-".
        SuffixWidth = Int(field::Switch);
        SeperatorGlob = Text(field::Grp);
        if (!SeperatorGlob.startsWith(u'Z')) {
            SetLabInst(
                QStringLiteral("SuffixWidth rec must have \"Z\" as first char in group fld."),
                ui::Purpose::DataError);
            ui::Toolkit().Beep();
            return false;
        }
        SeperatorGlob = SeperatorGlob.mid(1);
        return true;
    } catch (const Abandon& a) {
        if (!trap.Owns(a))
            throw;
        return false;
    }
}

// Row and Col come from the current record's Grp, with any leading "Z" dropped and the text split
// at the comma; Switch is only quoted in the error box.
bool PartWiz::ParseGroupRowCol(int16_t& Row, int16_t& Col, int16_t& Switch) {
    const int16_t quoted = Switch;
    // Any engine error, such as a part that is no number, reports a data error and gives up, so
    // the caller sees false and skips the rule.
    Trap trap(*this, [quoted](const EngineError&) {
        ui::Toolkit().MsgBox(
            QStringLiteral("Error in Directive Parameters. Switch:") + vb::Str(quoted),
            ui::vbExclamation, QStringLiteral("Wizard Darta Error"), ui::Purpose::DataError);
        return false;
    });
    try {
        QString grp = vb::Trim(Text(field::Grp));
        if (grp.startsWith(u'Z'))
            grp = grp.mid(1);
        Row = Guard(
            [&] { return TextToInt(modsqg::GetDelimitedPart(grp, QStringLiteral(","), true)); });
        Col = Guard(
            [&] { return TextToInt(modsqg::GetDelimitedPart(grp, QStringLiteral(","), false)); });
        return true;
    } catch (const Abandon& a) {
        if (!trap.Owns(a))
            throw;
        return false;
    }
}

// Examples: SWValue 7 with 2 digits gives "07"; SWValue 12 with 1 digit gives CharFromCode(67), so
// 10 to 35 become "A" to "Z"; a negative value gives the character for its absolute value, padded
// on the left with "?" to d characters.
QString PartWiz::SwitchCode() {
    const double v = Num(field::SWValue);
    // Guarded so that a conversion overflow reaches the running routine's trap.
    const int32_t d = Guard([&] { return vb::CLng(Num(field::SwitchDigits)); });
    return Guard([&] {
        if (v < 0)
            return vb::Right(QStringLiteral("???") + CharFromCode(std::fabs(v)), d);
        if (d == 1 && v > 9)
            return QString(CharFromCode(v + 55));
        return vb::Right(QStringLiteral("000") + vb::NumberText(v), d);
    });
}

// ---------------------------------------------------------------------------------------------
// Composition

bool PartWiz::ComposeWizardResult() {
    LstResults.Visible = true;
    ClearSuffix();
    LstResults.Clear();
    modsqg::SetListTabStop(LstResults, 40);
    SetLabInst(QStringLiteral("Determining Order Code;"));
    // Reset first so that a refused or abandoned composition reports no digits, no price and,
    // unless a refuse rule sets it, no clash page.
    ComposedDigits = 0;
    ComposedPrice = 0;
    ClashPage = -1;

    auto abandon = [this] {
        LstResults.Visible = false;
        return false;
    };

    // A refused combination is said before any calibration details are asked for: nothing
    // typed is asked in vain. The rules move through the records: the product's own texts are
    // read first.
    const QString description = Text(field::Description);
    const QString partItem = Text(field::Item);
    bool refused = false;
    // Only the Refused flag is read here; every return path of ApplyRefuse gives true.
    ApplyRefuseIfRowCol(refused);
    if (refused)
        return abandon();
    ApplyRefuseRowCol(refused);
    if (refused)
        return abandon();

    // Items[0] is the description and Items[1] a part number line that is rewritten once the
    // suffix is known, so these two lines must come first.
    LstResults.AddItem(description);
    LstResults.AddHeaded(QStringLiteral("Part Number:"), kHeadingGap, partItem);

    // Pages 0 to StepNo inclusive; a chosen record that cannot be found beeps and adds nothing,
    // and the composition goes on.
    for (int i = 0; i <= StepNo; ++i) {
        CurStep = Steps[static_cast<size_t>(i)];
        auto found = [this](int32_t rec) {
            if (Find(QStringLiteral("SWRec = ") + vb::Str(rec)))
                return true;
            ui::Toolkit().Beep();
            return false;
        };
        if (CurStep.ListRec != 0 && found(CurStep.ListRec)) {
            // A list choice asks for calibration details unless its Typ is "A"; an option button
            // asks only when its SWValue is not 0.
            if (!AddSelectionDetails(Text(field::Typ) != QLatin1String("A")))
                return abandon();
        }
        for (int32_t rec : CurStep.OptRec) {
            if (rec != 0 && found(rec)) {
                if (!AddSelectionDetails(Num(field::SWValue) != 0))
                    return abandon();
            }
        }
        for (size_t k = 0; k < 8; ++k) {
            const int32_t rec = CurStep.ChkRec[k];
            if (rec == 0 || !found(rec))
                continue;
            // On a type-in page slot 6 holds the type-in record and slot 7 the number typed, so
            // slot 6 goes through AddTypeIn and the loop stops before slot 7 is taken for a
            // record.
            if (k == 6 && Text(field::Typ).endsWith(u'T')) {
                if (!AddTypeIn(CurStep.ChkRec[7]))
                    return abandon();
                break;
            }
            if (!AddSelectionDetails(true))
                return abandon();
        }
    }

    int16_t noOfDigits = 0;
    if (!CreateNewSuffixFromWizardResults(noOfDigits))
        return abandon();

    const QString item = Text(field::Item);
    // Item "ABC", separator "-" and suffix "12x" give "ABC-12x"; with a width of 0 no separator or
    // suffix is added.
    LstResults.Items[1] = FormatHeading(QStringLiteral("Part Number:")) + item +
                          (noOfDigits != 0 ? SeperatorGlob + OrderSuffix : QString());
    // The base price P_Sell plus the options' TotalPrice, rounded; a Null base counts as 0 and its
    // fault is noted.
    const double price = RoundMoney(Guard([&] {
                                        const Variant sell = Fld(field::P_Sell);
                                        // Composed at the options' prices, as the window
                                        // always did; the run knows the base price is missing.
                                        if (const auto fault = modsqg::PriceFault(item, sell))
                                            NoteFault(*fault);
                                        return sell.IsNull() ? 0.0 : sell.ToDouble();
                                    }) +
                                    TotalPrice);
    LstResults.AddHeaded(QStringLiteral("Price:"), kHeadingGap, Money(Variant::Double(price)));
    SetLabInst(QStringLiteral("Complete !!"));
    // The Copy caption is what marks the Composed stage.
    CmdBackNext[1].Caption = kCopy;
    Helper.Caption = QStringLiteral(
        "Press Copy to retrieve the wizard result for use in your word processor or fax order.");

    if (!ReadHardWay)
        ReadHardWayInitalise();
    bool any = false;
    // Notes are printed up to the first empty one; the "-" and "NOTE:" lines appear only when
    // there is at least one.
    for (const QString& note : Notes) {
        if (note.isEmpty())
            break;
        if (!any) {
            LstResults.AddItem(QStringLiteral("-"));
            LstResults.AddItem(QStringLiteral("NOTE:"));
            any = true;
        }
        LstResults.AddItem(note);
    }
    // With all 21 notes filled no empty line follows them.
    if (any && Notes[kNotes - 1].isEmpty())
        LstResults.AddItem(QString());
    ComposedDigits = noOfDigits;
    ComposedPrice = price;
    return true;
}

bool PartWiz::AddSelectionDetails(bool WithDetails) {
    const QString heading = Text(field::SWHeading);
    const QString typ = Text(field::Typ);
    const QString grp = GrpText();
    const QString desc = Text(field::SWDesc);
    // Heading "Range" with Grp "2" and a one-letter Typ gives "Range 2"; a Typ of three or more
    // characters keeps the heading alone.
    const QString head =
        typ.size() < 3 && grp > QStringLiteral(" ") ? heading + u' ' + grp : heading;

    bool quantity = false;
    // The second character of Typ overrides the caller: "M" never asks for details, "Q" always
    // asks and takes the first detail as a quantity.
    if (typ.size() >= 2) {
        if (typ.at(1) == u'M') {
            WithDetails = false;
        } else if (typ.at(1) == u'Q') {
            quantity = true;
            WithDetails = true;
        }
    }

    const int p = Int(field::Switch);
    const int d = Int(field::SwitchDigits);
    const QString code = SwitchCode();
    // A range of positions that does not fit gives up before anything is written into SuffixPos.
    if (!PositionsFit(p, d))
        return false;
    WriteSuffixPosition(p, d, code);

    const double price = AddPriceOfRow();
    // The price is added to TotalPrice only when a plain line is written; the quantity branch adds
    // quantity times price instead.
    auto addLine = [&] {
        if (price != 0)
            TotalPrice = RoundMoney(TotalPrice + price);
        LstResults.AddHeaded(head, kHeadingGap, desc);
    };
    if (!WithDetails) {
        addLine();
        return true;
    }

    QStringList labels;
    QStringList texts;
    const std::array<const catalogue::FieldName*, 3> heds = {&field::Hed1, &field::Hed2,
                                                             &field::Hed3};
    const std::array<const catalogue::FieldName*, 3> cals = {&field::Cal1, &field::Cal2,
                                                             &field::Cal3};
    // Up to three Hed/Cal pairs, stopping at the first empty label; each Cal value is the default
    // text for its label.
    for (int i = 0; i < 3; ++i) {
        const QString label =
            Guard([&] { return modsqg::FieldToText(Fld(*heds[static_cast<size_t>(i)])); });
        if (label.isEmpty())
            break;
        labels << label;
        texts << Guard([&] { return modsqg::FieldToText(Fld(*cals[static_cast<size_t>(i)])); });
    }
    if (labels.isEmpty()) {
        addLine();
        return true;
    }
    // Texts typed earlier in this run for this record win when their count matches; otherwise
    // SavedResult may supply them, else the catalogue defaults stay.
    const int32_t record = CurrentSwRec();
    if (const auto typed = TypedDetails.find(record);
        typed != TypedDetails.end() && typed->second.size() == texts.size())
        texts = typed->second;
    else
        SavedDetails(head, desc, labels, quantity, texts);

    const QString prompt = QStringLiteral("Additional information required;") + kCrLf +
                           QStringLiteral("     ") + head + u' ' + desc + kCrLf + kCrLf +
                           Guard([&] { return modsqg::FieldToText(Fld(field::Helper)); });
    const std::vector<int16_t> lengths(static_cast<size_t>(labels.size()), 30);
    // Cancelling the dialog abandons the whole composition; the texts are kept for the record only
    // after OK.
    if (!dialogs::dlgEd::FldsEdit(prompt, texts, labels, lengths,
                                  QStringLiteral("Addition Information Required"), QString()))
        return false;
    TypedDetails[record] = texts;

    auto addDetails = [&](int from) {
        for (int i = from; i < labels.size(); ++i)
            LstResults.AddHeaded(QStringLiteral("  ") + labels[i], kHeadingGap, texts.value(i));
    };
    if (!quantity) {
        addLine();
        addDetails(0);
        return true;
    }
    // Texts "3" and price 12.5 give an amount of 37.5 and the line "desc (3 x each = total)" with
    // both amounts in money format.
    const double q = Guard([&] { return vb::Val(texts.value(0)); });
    if (price == 0) {
        addLine();
    } else {
        const double amount = q * price;
        // A quantity too large for money overflows as the currency total did (error 6), through
        // the running routine's trap.
        const QString each = Money(Variant::Double(price));
        const QString total = Money(Variant::Double(amount));
        TotalPrice = RoundMoney(TotalPrice + amount);
        LstResults.AddHeaded(head, kHeadingGap,
                             desc + QStringLiteral(" (") + vb::Str(q) + QStringLiteral(" x ") +
                                 each + QStringLiteral(" = ") + total + u')');
    }
    // The first text is the quantity, so the detail lines start at the second label.
    addDetails(1);
    return true;
}

void PartWiz::SavedDetails(const QString& head, const QString& desc, const QStringList& labels,
                           bool quantity, QStringList& texts) const {
    // Read back from the lines AddSelectionDetails writes: the option's line (a quantity's
    // carries the number after the description, when priced), then one line per label.
    const QString optionLine = head + kHeadingGap + desc;
    const QString quantityLine = optionLine + QStringLiteral(" (");
    // The first line whose option line matches and whose following lines carry every remaining
    // label wins; a partial match leaves texts as they were and the scan goes on.
    for (qsizetype at = 0; at < SavedResult.size(); ++at) {
        const QString& line = SavedResult[at];
        // Worked on a copy so that a partial match changes nothing.
        QStringList found = texts;
        int first = quantity ? 1 : 0;
        if (quantity && line.startsWith(quantityLine)) {
            const QString rest = line.mid(quantityLine.size());
            const qsizetype times = rest.indexOf(QStringLiteral(" x "));
            if (times < 0)
                continue;
            // For a quantity, the text between "(" and " x " is taken as the typed number.
            found[0] = rest.left(times).trimmed();
        } else if (line != optionLine) {
            continue;
        }
        bool whole = true;
        for (int i = first; i < labels.size() && whole; ++i) {
            const QString label = QStringLiteral("  ") + labels[i] + kHeadingGap;
            // The label lines follow the option line in order: with first 1, label 1 is expected
            // on the next line.
            const QString detail = SavedResult.value(at + 1 + i - first);
            whole = detail.startsWith(label);
            if (whole)
                found[i] = detail.mid(label.size());
        }
        if (whole) {
            texts = found;
            return;
        }
    }
}

void PartWiz::WriteSuffixPosition(int p, int digits, const QString& code) {
    // Position p is copied before writing; a second write to it sets Double, which
    // CreateNewSuffixFromWizardResults settles.
    CurPos = SuffixPos[static_cast<size_t>(p)];
    if (CurPos.Filled)
        CurPos.Double = true;
    // For p 3 with 2 digits and code "07", position 3 gets "07" and position 4 is marked filled
    // with no characters, so the code adds "07" to the suffix once.
    if (digits > 1) {
        CurPos.Digits.clear();
        CurPos.Filled = true;
        for (int k = p + 1; k <= p + digits - 1; ++k)
            SuffixPos[static_cast<size_t>(k)] = CurPos;
    }
    CurPos.Digits = code;
    CurPos.Filled = true;
    SuffixPos[static_cast<size_t>(p)] = CurPos;
}

double PartWiz::AddPriceOfRow() {
    // A Null AddPrice counts as 0; a value that will not convert goes to the running routine's
    // trap.
    const Variant priceField = Fld(field::AddPrice);
    return priceField.IsNull() ? 0.0 : Guard([&] { return priceField.ToDouble(); });
}

bool PartWiz::AddTypeIn(int32_t number) {
    const QString heading = Text(field::SWHeading);
    const int p = Int(field::Switch);
    const int d = Int(field::SwitchDigits);
    if (!PositionsFit(p, d))
        return false;
    const QString typed = vb::NumberText(number);
    QString digits;
    // Number 5 with 3 digits gives "005"; with 1 digit, 0 to 9 are written as typed and 10 to 35
    // as "A" to "Z".
    if (d > 1) {
        digits = vb::Right(QStringLiteral("000") + typed, d);
    } else if (number <= 9) {
        digits = typed;
    } else {
        // As SwitchCode writes values above 9 in one character: 10 is "A".
        digits = QString(Guard([&] { return CharFromCode(number + 55.0); }));
    }
    WriteSuffixPosition(p, d, digits);
    const double price = AddPriceOfRow();
    if (price != 0)
        TotalPrice = RoundMoney(TotalPrice + price);
    // A typed value gets one result line of heading and number and asks for no calibration
    // details.
    LstResults.AddHeaded(heading, u'\t', vb::Str(number));
    return true;
}

bool PartWiz::CreateNewSuffixFromWizardResults(int16_t& NoOfDigits) {
    if (!DetermineSuffixWidth(NoOfDigits))
        return false;
    // SuffixPos holds positions 1 to kMaxSuffixPos (index 0 is unused), so a wider SuffixWidth is
    // refused as a data error.
    if (NoOfDigits > kMaxSuffixPos) {
        DataError(QStringLiteral("Error in Wizard Data: the \"SuffixWidth\" record") +
                  vb::Str(CurrentSwRec()) + QStringLiteral(" asks for") + vb::Str(NoOfDigits) +
                  QStringLiteral(" suffix positions; an order code has at most 13."));
        return false;
    }
    OrderSuffix.clear();
    UnsettledPositions.clear();
    UnfilledPositions.clear();
    // Example: position 1 holds "A", position 2 was written twice with no "Double" record,
    // position 3 was never written and no rule fills it: the suffix is "A?x".
    for (int p = 1; p <= NoOfDigits; ++p) {
        CurPos = SuffixPos[static_cast<size_t>(p)];
        if (CurPos.Double) {
            if (Find(QStringLiteral("SWCode = 'Double' AND Switch = ") + QString::number(p))) {
                if (!FillFromRow(p))
                    return false;
            } else {
                OrderSuffix += u'?';
                UnsettledPositions.push_back(p);
                ui::Toolkit().Beep();
            }
        } else if (CurPos.Filled) {
            OrderSuffix += CurPos.Digits;
        } else {
            bool filled = false;
            if (!ApplyFillRules(p, filled))
                return false;
            if (!filled) {
                OrderSuffix += u'x';
                UnfilledPositions.push_back(p);
                ui::Toolkit().Beep();
            }
        }
    }
    // Leaves the cursor on the first record, where the Item and P_Sell reads that follow in
    // ComposeWizardResult are made.
    MoveFirst();
    return true;
}

// Called with the cursor on a "Double" or fill rule record and with CurPos holding position p;
// that record's SwitchDigits and SwitchCode give the characters.
bool PartWiz::FillFromRow(int p) {
    const int d = Int(field::SwitchDigits);
    const QString code = SwitchCode();
    if (!PositionsFit(p, d))
        return false;
    CurPos.Digits.clear();
    CurPos.Filled = true;
    // The continuation positions add nothing of their own, and no "?" either.
    SuffixPosRec continuation = CurPos;
    continuation.Double = false;
    // The continuation positions are marked filled with no characters, so when the loop reaches
    // them they add nothing.
    for (int k = p + 1; k <= p + d - 1; ++k)
        SuffixPos[static_cast<size_t>(k)] = continuation;
    CurPos.Digits = code;
    SuffixPos[static_cast<size_t>(p)] = CurPos;
    // Appended here directly, since the caller's loop has already passed position p.
    OrderSuffix += code;
    return true;
}

// Examples: "7" and "07" give 7, "C" gives 12, "?" gives none; a number too large for CInt gives
// none.
std::optional<int> PartWiz::PositionValue(const QString& digits) {
    if (digits.size() == 1 && digits.at(0) >= u'A' && digits.at(0) <= u'Z')
        return digits.at(0).unicode() - u'A' + 10;
    if (!vb::IsNumeric(digits))
        return std::nullopt;
    try {
        return vb::CInt(vb::Val(digits));
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

// The rules are the records with Switch p and Typ "ZZZ", taken in the order Find meets them; the
// first one that fills wins.
bool PartWiz::ApplyFillRules(int p, bool& filled) {
    filled = false;
    const QString criteria =
        QStringLiteral("Switch = ") + QString::number(p) + QStringLiteral(" And Typ = 'ZZZ' ");
    bool found = Find(criteria, true);
    while (found && !AtEnd()) {
        const QString code = Guard([&] { return modsqg::FieldToText(Fld(field::SWCode)); });
        const bool ifEqual = code == QLatin1String("Fill_if_Row_Col");
        if (ifEqual || code == QLatin1String("Fill_NotRow_Col")) {
            int16_t row = 0, col = 0, sw = static_cast<int16_t>(p);
            if (ParseGroupRowCol(row, col, sw)) {
                std::optional<int> value;
                // A continuation position holds no characters, so a rule that points at one reads
                // no value.
                if (row >= 0 && row <= kMaxSuffixPos)
                    value = PositionValue(SuffixPos[static_cast<size_t>(row)].Digits);
                const bool equal = value && *value == col;
                // For Grp "2,5": Fill_if_Row_Col fills when position 2 reads as 5, Fill_NotRow_Col
                // when it does not, and also when the row is out of range or holds no value.
                if (equal == ifEqual) {
                    filled = true;
                    return FillFromRow(p);
                }
            }
        } else if (code == QLatin1String("Empty")) {
            filled = true;
            return FillFromRow(p);
        }
        found = Find(criteria, false);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Exclusion rules

bool PartWiz::ApplyRefuseIfRowCol(bool& Refused) {
    return ApplyRefuse(false, Refused);
}

bool PartWiz::ApplyRefuseRowCol(bool& Refused) {
    return ApplyRefuse(true, Refused);
}

// A rule refuses when one chosen record has the rule's Switch and SWValue and another (or the same
// one) has Switch equal to the Grp row and SWValue equal to the Grp col, or above it for the ">"
// kind.
bool PartWiz::ApplyRefuse(bool greater, bool& Refused) {
    ui::Services& toolkit = ui::Toolkit();
    Refused = false;
    const QString criteria = greater ? QStringLiteral("SWCode = 'Refuse_RowCol>' ")
                                     : QStringLiteral("SWCode = 'RefuseIf_RowCol' ");
    if (!Find(criteria, true))
        return true;
    int32_t rule = Lng(field::SWRec);
    // Each rule is checked once; a rule that cannot be found again must not restart the walk.
    const long rules = Guard([&] { return Rs().RowCount(); });
    for (long checked = 0; checked <= rules; ++checked) {
        const int16_t aSwitch = Int(field::Switch);
        const int32_t aValue = Lng(field::SWValue);
        bool aSeen = false;
        bool bSeen = false;
        int aPage = 0, bPage = 0;
        QString textA, textB;
        int16_t row = 0, col = 0, sw = aSwitch;
        if (ParseGroupRowCol(row, col, sw)) {
            for (int i = 0; i <= StepNo && !(aSeen && bSeen); ++i) {
                CurStep = Steps[static_cast<size_t>(i)];
                std::vector<int32_t> answers = {CurStep.ListRec, CurStep.OptRec[0],
                                                CurStep.OptRec[1]};
                // answers: index 0 is the list choice, 1 and 2 the option buttons, 3 to 10 the
                // check slots, so index 9 is slot 6.
                answers.insert(answers.end(), CurStep.ChkRec.begin(), CurStep.ChkRec.end());
                for (size_t k = 0; k < answers.size(); ++k) {
                    const int32_t rec = answers[k];
                    if (rec == 0)
                        continue;
                    if (!Find(QStringLiteral("SWRec = ") + vb::Str(rec))) {
                        toolkit.Beep();
                        continue;
                    }
                    const double s = Num(field::Switch);
                    const double v = Num(field::SWValue);
                    if (s == aSwitch && v == aValue) {
                        aSeen = true;
                        aPage = i;
                        textA = Text(field::SWHeading) + u' ' + Text(field::SWDesc);
                    }
                    if (s == row && (greater ? v > col : v == col)) {
                        bSeen = true;
                        bPage = i;
                        textB = Text(field::SWHeading) + u' ' + Text(field::SWDesc);
                    }
                    if (aSeen && bSeen) {
                        toolkit.MsgBox(QStringLiteral("Cannot have;") + kCrLf + kCrLf + textA +
                                           kCrLf + kCrLf + QStringLiteral("with;") + kCrLf + kCrLf +
                                           textB,
                                       ui::vbExclamation, QString::fromLatin1(kWizardTitle));
                        Refused = true;
                        // The later page of the two clashing choices, where the window can show
                        // the user the clash.
                        ClashPage = static_cast<int16_t>(std::max(aPage, bPage));
                        return true;
                    }
                    // On a type-in page the last slot holds the number typed, not a record.
                    if (k == 3 + 6 && Text(field::Typ).endsWith(u'T'))
                        break;
                }
            }
        }
        // Checking the answers moved the cursor, so the rule is found again by its SWRec before
        // Find next can move on from it.
        if (!Find(QStringLiteral("SWRec = ") + vb::Str(rule))) {
            toolkit.Beep();
            if (greater) {
                if (!Find(QStringLiteral("SwRec = ") + vb::Str(rule))) {
                    toolkit.Beep();
                    NoteFault(QStringLiteral("Error in ZZ_REfuse of row col"));
                    toolkit.MsgBox(QStringLiteral("Error in ZZ_REfuse of row col"),
                                   ui::vbExclamation, QStringLiteral("Wizard Data Error"),
                                   ui::Purpose::DataError);
                    return true;
                }
            } else {
                NoteFault(QStringLiteral("Error Refuse if rows equal"));
                toolkit.MsgBox(QStringLiteral("Error Refuse if rows equal"), ui::vbExclamation,
                               QStringLiteral("Part wiz error"), ui::Purpose::DataError);
            }
        }
        // Stops when no later rule of this kind is found.
        if (!Find(criteria, false) || AtEnd())
            return true;
        rule = Lng(field::SWRec);
    }
    return true;
}

}  // namespace wizard
