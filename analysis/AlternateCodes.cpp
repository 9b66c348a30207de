#include "analysis/AlternateCodes.h"

#include "catalogue/EngineError.h"
#include "dialogs/dlgSelOpt.h"
#include "startup/VbText.h"
#include "ui/Services.h"

#include <exception>
#include <memory>

namespace analysis {

namespace {

// The old platform's number for a string routine called with an impossible start or length.
constexpr int kInvalidProcedureCall = 5;

// The report ends early: the part has no superseded records, or the user gave up on an error.
struct NoSupersededRecords {};
struct GivenUp {};

catalogue::EngineError InvalidCall(const QString& detail) {
    return catalogue::EngineError(kInvalidProcedureCall,
                                  QStringLiteral("Invalid procedure call or argument: ") + detail);
}

// The code a switch value stands for in the suffix: its digits behind "000", cut to the last
// `width` characters (so at most three zeros are ever put in front).
QString PaddedCode(double value, int width, const char* column) {
    if (width < 0) {
        throw InvalidCall(QStringLiteral("%1 is %2, a negative number of suffix characters.")
                              .arg(QLatin1String(column))
                              .arg(width));
    }
    return (QStringLiteral("000") + vb::NumberText(value)).right(width);
}

// Whether the entered suffix carries an old option's code at its switch position. A position
// before the first character is broken catalogue data and is reported, as the old string routine
// did. The code counts only when all of the option's characters are in the suffix: an option of no
// characters is never carried, and "0007" (SWValue 7 in five digits) never matches, not even the
// four characters left at the end of a short suffix.
bool Carries(const QString& suffix, int start, int length, const QString& oldCode) {
    if (start < 1) {
        throw InvalidCall(
            QStringLiteral("a superseded option starts at suffix position %1.").arg(start));
    }
    if (length < 0) {
        throw InvalidCall(
            QStringLiteral("a superseded option has %1 suffix characters.").arg(length));
    }
    const QString characters = suffix.mid(start - 1, length);
    return length > 0 && characters.size() == length && characters == oldCode;
}

// The working copy with `newCode` written over the `width` characters from position `start`.
QString Replaced(const QString& working, long start, long width, const QString& newCode) {
    const long length = working.size();
    const long kept = length - start - width + 1;
    if (start < 1 || kept < 0) {
        throw InvalidCall(QStringLiteral("the replacement for suffix positions %1 to %2 does not "
                                         "fit the %3-character code.")
                              .arg(start)
                              .arg(start + width - 1)
                              .arg(length));
    }
    return working.left(start - 1) + newCode + working.right(kept);
}

// Runs the report's statements. An error of a statement is offered to the user: Retry runs the
// same statement again, any other answer gives the report up.
class Statements final {
public:
    template <typename Statement>
    void Run(Statement&& statement) {
        for (;;) {
            try {
                statement();
                return;
            } catch (const catalogue::EngineError& e) {
                if (e.Number() == catalogue::err::NoCurrentRecord)
                    throw NoSupersededRecords{};
                OfferRetry(e.Description());
            } catch (const std::exception& e) {
                OfferRetry(QString::fromLocal8Bit(e.what()));
            }
        }
    }

private:
    static void OfferRetry(const QString& description) {
        const int16_t choice = dialogs::dlgSelOpt::Run(
            description, 0, {QStringLiteral("Retry ?"), QStringLiteral("Skip  ?")},
            QStringLiteral("Select Alternate Codes"));
        if (choice != 0)
            throw GivenUp{};
    }
};

void SetLabInst(AlternateCodesState& state, const QString& caption) {
    if (state.labInst)
        state.labInst->Caption = caption;
}

void SetNote(AlternateCodesState& state, int index, const QString& text) {
    if (index < 0 || index >= static_cast<int>(state.notes.size())) {
        throw catalogue::EngineError(catalogue::err::SubscriptOutOfRange,
                                     QStringLiteral("Subscript out of range: more than %1 note "
                                                    "lines.")
                                         .arg(state.notes.size()));
    }
    state.notes[static_cast<size_t>(index)] = text;
}

void SetPointer(int pointer) {
    try {
        ui::Toolkit().SetMousePointer(pointer);
    } catch (const std::exception&) {
        // Without a window toolkit there is no pointer to show.
    }
}

void Report(catalogue::Database& db, AlternateCodesState& state, const QString& suffix) {
    Statements statements;
    const QString sql = AlternateCodesSql();
    SetLabInst(state, QStringLiteral("Determine Alternate Codes..."));

    std::unique_ptr<catalogue::Recordset> rs;
    statements.Run([&] { rs = db.OpenRecordset(sql, catalogue::dbOpenSnapshot, {state.part}); });
    statements.Run([&] { rs->MoveFirst(); });

    int noteIndex = 0;
    bool headerWritten = false;
    QString working = suffix;
    for (;;) {
        bool atEnd = false;
        statements.Run([&] { atEnd = rs->EOF_(); });
        if (atEnd)
            break;

        QString oldCode;
        statements.Run([&] {
            oldCode = PaddedCode(rs->Fields(QStringLiteral("SWValue")).ToDouble(),
                                 vb::CInt(rs->Fields(QStringLiteral("SwitchDigits")).ToDouble()),
                                 "SwitchDigits");
        });
        bool carried = false;
        statements.Run([&] {
            carried =
                Carries(suffix, vb::CInt(rs->Fields(QStringLiteral("Switch")).ToDouble()),
                        vb::CInt(rs->Fields(QStringLiteral("SwitchDigits")).ToDouble()), oldCode);
        });
        if (carried) {
            if (!headerWritten) {
                statements.Run([&] {
                    SetNote(state, noteIndex,
                            QStringLiteral("!! Part:  ") + state.part + QStringLiteral("-") +
                                suffix + QStringLiteral(" has superseded options !!"));
                });
                ++noteIndex;
                headerWritten = true;
            }
            statements.Run([&] {
                SetNote(state, noteIndex,
                        rs->Fields(QStringLiteral("SWHeading")).ToText() + QStringLiteral("  ") +
                            rs->Fields(QStringLiteral("SWDesc")).ToText());
            });
            ++noteIndex;
            bool direct = false;
            statements.Run([&] { direct = rs->Fields(QStringLiteral("Ns")).ToDouble() != 0; });
            if (direct) {
                QString newCode;
                statements.Run([&] {
                    newCode =
                        PaddedCode(rs->Fields(QStringLiteral("Nv")).ToDouble(),
                                   vb::CLng(rs->Fields(QStringLiteral("Nw")).ToDouble()), "Nw");
                });
                statements.Run([&] {
                    working =
                        Replaced(working, vb::CLng(rs->Fields(QStringLiteral("Ns")).ToDouble()),
                                 vb::CLng(rs->Fields(QStringLiteral("Nw")).ToDouble()), newCode);
                });
            } else {
                statements.Run([&] {
                    SetNote(state, noteIndex,
                            QStringLiteral("NO direct replacement, consult factory."));
                });
                ++noteIndex;
            }
        }
        statements.Run([&] { rs->MoveNext(); });
    }
    rs->Close();
    state.hardWayCode = state.part + state.seperatorGlob + vb::Trim(working);
}

}  // namespace

QString SupersededCode(double value, int width) {
    return PaddedCode(value, width, "SwitchDigits");
}

QString AlternateCodesSql() {
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("SELECT DISTINCTROW ") + QStringLiteral("obPartsExtention.Switch, ") +
           QStringLiteral("obPartsExtention.SwitchDigits, ") + crlf +
           QStringLiteral("obPartsExtention.SWValue, ") + QStringLiteral("obPartsExtention.Ns, ") +
           QStringLiteral("obPartsExtention.Nv, ") + QStringLiteral("obPartsExtention.Nw, ") +
           QStringLiteral("obPartsOptions.SWHeading, ") + QStringLiteral("obPartsOptions.SWDesc ") +
           crlf + QStringLiteral("FROM ") + QStringLiteral("obPartsExtention INNER JOIN ") +
           QStringLiteral("obPartsOptions ON ") + QStringLiteral("obPartsExtention.SWCode = ") +
           QStringLiteral("obPartsOptions.SWCode") + crlf + QStringLiteral("Where (((") +
           QStringLiteral("obPartsExtention.Ns) Is Not Null) And ((") +
           QStringLiteral("obPartsExtention.Nv) Is Not Null) And ((") +
           QStringLiteral("obPartsExtention.Nw) Is Not Null) And ((") +
           QStringLiteral("obPartsExtention.SWValue) Is Not Null) And ((") +
           QStringLiteral("obPartsExtention.Switch) Is Not Null) And ((") +
           QStringLiteral("obPartsExtention.Item) = ?))") + crlf + QStringLiteral("ORDER BY ") +
           crlf + QStringLiteral("obPartsExtention.Grp, ") +
           QStringLiteral("obPartsOptions.Typ, ") + QStringLiteral("obPartsExtention.SWValue, ") +
           QStringLiteral("obPartsExtention.Switch;");
}

void DetermineAlternateCodes(catalogue::Database& db, AlternateCodesState& state,
                             const QString& suffix) {
    SetPointer(ui::vbHourglass);
    const QString asEntered = state.part + state.seperatorGlob + suffix;
    try {
        Report(db, state, suffix);
    } catch (const NoSupersededRecords&) {
        SetLabInst(state, QStringLiteral("No alternate codes"));
        state.hardWayCode = asEntered;
    } catch (...) {
        // Given up (Skip, Cancel, or a dialog that could not be shown): the pages are replayed
        // from the code as entered, so no pre-selection is left over from an earlier code. The
        // notes written so far stay.
        state.hardWayCode = asEntered;
    }
    SetPointer(ui::vbDefault);
}

}  // namespace analysis
