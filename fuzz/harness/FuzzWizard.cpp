#include "FuzzHarness.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/DBEngine.h"
#include "catalogue/EngineError.h"
#include "catalogue/SqliteHandles.h"
#include "catalogue/Workgroup.h"
#include "checker/CatalogueCheck.h"
#include "startup/modsqg.h"
#include "ui/Controls.h"
#include "ui/ScriptedServices.h"
#include "wizard/WizardDriver.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

// The input is one product written as lines; "~" is a Null field and missing fields are Null.
// Values go in as text, so the columns' affinities make numbers of what reads as a number and
// leave the rest as text, just as a hand-edited catalogue does.
//   E SWRec|Menu|Switch|SwitchDigits|SWValue|SWCode|Grp|Ns|Nv|Nw     a switch record of P1
//   O SWCode|Typ|SWHeading|SWDesc|AddPrice|Hed1|Cal1|Hed2|Cal2|Hed3|Cal3|Helper   an option row
//   C SWRec           choose this record wherever a page shows it
//   T SWRec=N         type N into that type-in box
//   D SWRec=A|B|C     calibration texts for that option
//   S SUFFIX          the suffix to decipher (else the one the build composed)
// The directive option rows (all of type ZZZ) are always present.
namespace fuzz {

namespace {

constexpr int kMaxLines = 300;
const QString kPart = QStringLiteral("P1");

struct Db {
    // Opens (or creates) the catalogue file at `path`.
    explicit Db(const QString& path, const char* failure) {
        sqlite3* raw = nullptr;
        const int opened = sqlite3_open(path.toUtf8().constData(), &raw);
        owned.reset(raw);
        if (opened != SQLITE_OK)
            throw std::runtime_error(failure);
        db = raw;
    }
    catalogue::SqliteConnection owned;
    sqlite3* db = nullptr;
    void Exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    // Inserts one row; fields beyond the given ones are Null.
    void Insert(const char* sql, int columns, const QStringList& fields) {
        sqlite3_stmt* stmt = nullptr;
        const int prepared = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        const catalogue::SqliteStatement owned(stmt);
        if (prepared != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (int i = 0; i < columns; ++i) {
            if (i >= fields.size() || fields[i] == QLatin1String("~")) {
                sqlite3_bind_null(stmt, i + 1);
            } else {
                const QByteArray text = fields[i].toUtf8();
                sqlite3_bind_text(stmt, i + 1, text.constData(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(stmt);
    }
};

const char* const kExtention =
    "INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp, "
    "Ns, Nv, Nw) VALUES ('P1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kOptions =
    "INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc, AddPrice, Hed1, Cal1, Hed2, Cal2, "
    "Hed3, Cal3, Helper) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

void WriteEmptyCatalogue(const QString& path) {
    Db db(path, "cannot create the catalogue");
    db.Exec(catalogue::SchemaSql().toUtf8().constData());
    db.Exec("BEGIN");
    db.Exec(
        "INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES ('P', 2, -1, 1);"
        "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) "
        "VALUES ('P1', 'P', 'Fuzzed product', 100, -1, 1, 1);");
    for (const char* directive : {"SuffixWidth", "Double", "Empty", "Fill_if_Row_Col",
                                  "Fill_NotRow_Col", "RefuseIf_RowCol", "Refuse_RowCol>"}) {
        db.Insert(kOptions, 12,
                  {QLatin1String(directive), QStringLiteral("ZZZ"), QStringLiteral("Order code"),
                   QLatin1String(directive), QStringLiteral("0")});
    }
    db.Exec("COMMIT");
}

// A folder in memory when the system has one: each run writes a fresh catalogue file.
QString TemporaryRoot() {
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/zelt-fuzz-XXXXXX")
                                                     : QDir::tempPath() + "/zelt-fuzz-XXXXXX";
}

struct Environment {
    QTemporaryDir dir{TemporaryRoot()};
    QString emptyCatalogue;  // the schema, the part and the directive option rows
    std::shared_ptr<catalogue::Workspace> workspace;
    ui::ScriptedServices services;

    Environment() {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        emptyCatalogue = dir.filePath(QStringLiteral("empty.mdb"));
        WriteEmptyCatalogue(emptyCatalogue);
        const QString workgroup = dir.filePath(QLatin1String(catalogue::kWorkgroupFileName));
        catalogue::WriteWorkgroupFile(workgroup, QStringLiteral("fuzz"), QStringLiteral("fuzz"));
        auto& engine = catalogue::DBEngine::Instance();
        engine.SystemDB = workgroup;
        workspace = engine.CreateWorkspace(QStringLiteral("ZELT"), QStringLiteral("fuzz"),
                                           QStringLiteral("fuzz"));
    }
};

Environment& Env() {
    static Environment environment;
    return environment;
}

long Number(const QString& text) {
    return text.trimmed().toLong();
}

// A message the wizard shows only for a fault of the product's wizard records (a box, or the
// status line it ends on).
bool IsDataError(const QString& text, const QString& title = QString()) {
    static const char* const kTexts[] = {"Error in Wizard Data", "Group has dot been filled",
                                         "Wizard types '??T'", "SuffixWidth rec must have",
                                         "Wizard detail error"};
    static const char* const kTitles[] = {"Wizard Darta Error", "Wizard Data Error",
                                          "Part wiz error"};
    for (const char* start : kTexts) {
        if (text.startsWith(QLatin1String(start)))
            return true;
    }
    for (const char* start : kTitles) {
        if (title.startsWith(QLatin1String(start)))
            return true;
    }
    return false;
}

// An engine error the wizard reported to the user: its error handlers' Retry/Skip question
// (titled "... Err: N") or the Retry/Cancel box of the page and load traps.
bool IsEngineError(const ui::ScriptedServices::MessageBoxCall& box) {
    return box.title.contains(QLatin1String(" Err: ")) || (box.buttons & 7) == ui::vbRetryCancel;
}

// The agreement of the check and the wizard: a run over a part the check finds clean, in which
// no engine error reached the user, never reports a data error, nor composes a "?" for two
// chosen options that write one position with no "Double" record to settle it. (An "x" and a
// "?" can still be composed: a position only an option left unchosen writes shows "x", and a
// negative SWValue or one that stands for a letter writes "?" or "x" as its own characters.
// After an engine error, such as the overflow of a quantity too large for money, the handlers'
// Skip moves on past records and what follows is no longer the catalogue's doing.)
[[noreturn]] void Disagreement(const char* what, const QString& detail) {
    std::fprintf(stderr, "check finds the part clean, but the wizard %s: %s\n", what,
                 detail.toUtf8().constData());
    std::abort();
}

void CheckAgreement(const std::vector<ui::ScriptedServices::MessageBoxCall>& boxes,
                    const std::vector<const wizard::WizardOutcome*>& outcomes) {
    for (const auto& box : boxes) {
        if (IsEngineError(box))
            return;
    }
    for (const auto& box : boxes) {
        if (IsDataError(box.prompt, box.title))
            Disagreement("showed a data error", box.title + QStringLiteral(": ") + box.prompt);
    }
    for (const wizard::WizardOutcome* outcome : outcomes) {
        if (IsDataError(outcome->status))
            Disagreement("ended on a data error", outcome->status);
        if (!outcome->unsettled.empty()) {
            Disagreement("composed an unsettled double",
                         outcome->orderCode + QStringLiteral(" at position ") +
                             QString::number(outcome->unsettled.front()));
        }
    }
}

long SwitchRecords(catalogue::Database& db) {
    const std::unique_ptr<catalogue::Recordset> rs =
        db.OpenRecordset(QStringLiteral("SELECT SWRec FROM ObPartsExtention WHERE Item = ?;"),
                         catalogue::dbOpenSnapshot, {kPart});
    return rs->RowCount();
}

}  // namespace

void RunWizard(const uint8_t* data, size_t size) {
    Environment& env = Env();
    ui::SetToolkit(&env.services);
    env.services.messageBoxes.clear();
    env.services.modalShown.clear();

    const QString path = env.dir.filePath(QStringLiteral("run.mdb"));
    modsqg::CatalogueDatabase.reset();
    QFile::remove(path);

    wizard::BuildAnswers answers;
    QString suffix;
    bool suffixGiven = false;
    {
        if (!QFile::copy(env.emptyCatalogue, path))
            throw std::runtime_error("cannot copy the empty catalogue");
        Db db(path, "cannot open the catalogue");
        db.Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
        db.Exec("BEGIN");
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        int count = 0;
        for (const QString& line : text.split(u'\n')) {
            if (++count > kMaxLines || line.size() < 2)
                continue;
            const QChar kind = line.at(0);
            const QString rest = line.mid(2);
            if (kind == u'E') {
                db.Insert(kExtention, 10, rest.split(u'|'));
            } else if (kind == u'O') {
                db.Insert(kOptions, 12, rest.split(u'|'));
            } else if (kind == u'C') {
                answers.choose.push_back(Number(rest));
            } else if (kind == u'T') {
                answers.typeIn[Number(rest.section(u'=', 0, 0))] = Number(rest.section(u'=', 1));
            } else if (kind == u'D') {
                answers.details[Number(rest.section(u'=', 0, 0))] =
                    rest.section(u'=', 1).split(u'|');
            } else if (kind == u'S') {
                suffix = rest;
                suffixGiven = true;
            }
        }
        db.Exec("COMMIT");
    }

    modsqg::CatalogueDatabase = env.workspace->OpenDatabase(path);
    // Every box the runs show, the Retry/Skip questions of the error handlers included.
    std::vector<ui::ScriptedServices::MessageBoxCall> boxes;
    env.services.onMessageBox = [&boxes](const ui::ScriptedServices::MessageBoxCall& call) {
        boxes.push_back(call);
        if (qEnvironmentVariableIsSet("ZELT_FUZZ_VERBOSE")) {
            std::fprintf(stderr, "box [%s] %s\n", call.title.toUtf8().constData(),
                         call.prompt.toUtf8().constData());
        }
    };
    struct ForgetBoxes {
        ui::ScriptedServices& services;
        ~ForgetBoxes() { services.onMessageBox = nullptr; }
    } forgetBoxes{env.services};
    std::optional<wizard::WizardOutcome> built;
    try {
        built = wizard::RunBuild(kPart, answers);
        if (!suffixGiven && built->composed)
            suffix = built->suffix;
        // ZELT_FUZZ_VERBOSE=1 shows what an input composes (when reproducing a report).
        if (qEnvironmentVariableIsSet("ZELT_FUZZ_VERBOSE")) {
            std::fprintf(stderr, "composed %d: %s [%s]\n", built->composed ? 1 : 0,
                         built->orderCode.toUtf8().constData(), built->status.toUtf8().constData());
        }
    } catch (const wizard::UnknownPart&) {
    } catch (const wizard::UnknownChoice&) {
    }
    env.services.messageBoxes.clear();
    std::optional<wizard::DecodeOutcome> decoded;
    try {
        decoded = wizard::RunDecode(kPart, suffix, answers.choose);
    } catch (const wizard::UnknownPart&) {
    } catch (const wizard::BadSuffix&) {
    } catch (const wizard::UnknownChoice&) {
    }
    // An engine error that leaves the wizard's handlers would end the desktop program: the
    // records always load here, so any such error is a fault the fuzzer reports.
    std::vector<checker::Fault> faults = checker::CheckPart(*modsqg::CatalogueDatabase, kPart);
    // Codes that do not decipher back are no run-time fault: the wizard runs through them.
    faults.erase(std::remove_if(
                     faults.begin(), faults.end(),
                     [](const checker::Fault& f) { return f.check == QLatin1String("ambiguous"); }),
                 faults.end());
    if (qEnvironmentVariableIsSet("ZELT_FUZZ_VERBOSE"))
        std::fprintf(stderr, "check: %zu faults\n", faults.size());
    // A part with at most one switch record is priced by the finder and never reaches the
    // wizard, so the check passes it whatever that record holds.
    if (faults.empty() && SwitchRecords(*modsqg::CatalogueDatabase) > 1) {
        std::vector<const wizard::WizardOutcome*> outcomes;
        if (built)
            outcomes.push_back(&*built);
        if (decoded)
            outcomes.push_back(&decoded->rebuilt);
        CheckAgreement(boxes, outcomes);
    }
    modsqg::CatalogueDatabase.reset();
}

}  // namespace fuzz
