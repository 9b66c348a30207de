// zelt-bench: speed of the price list on a large catalogue. Runs each scenario repeatedly with
// its baseline in the same run and prints one table (medians, spread, ratio, target).
//
//   zelt-bench --data DIR [--repeat N]     the whole table
//   zelt-bench --child MODE [DIR]          one measured process (start, bare-window, session)

#include "bench/BareQueries.h"
#include "bench/BatchMemory.h"
#include "bench/BenchTools.h"
#include "dialogs/qt/DialogViews.h"
#include "finder/FinderQueries.h"
#include "finder/KeptIndex.h"
#include "finder/qt/QsgView.h"
#include "finder/qt/QsgWindow.h"
#include "settings/Settings.h"
#include "startup/CommandLine.h"
#include "startup/modsqg.h"
#include "ui/ScriptedServices.h"
#include "ui/qt/ListBoxView.h"
#include "ui/qt/QtServices.h"
#include "wizard/PartWiz.h"
#include "wizard/WizardDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <time.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using bench::Clock;
using bench::CpuNow;
using bench::Ms;
using bench::Once;
using bench::PauseMeter;
using bench::PeakResidentKb;
using bench::RunChild;
using bench::RunUntil;
using bench::Stats;
using bench::StatusKb;
using bench::Summarise;

// ---- the finder in this process -------------------------------------------------------------

class Finder final {
public:
    // The window is created as a widget and cast to the finder view, which the unique_ptr then
    // owns; the constructor returns only once Started holds.
    Finder() {
        window_.reset(qobject_cast<finder::QsgView*>(CreateQsgWindow()));
        window_->show();
        RunUntil([this] { return Started(); });
    }
    bool Started() const {
        // Started needs all three: the first activation is over, no fill is running and the input
        // list shows at least one row.
        return !window_->Logic().FirstActivation && !window_->Logic().ListBusy &&
               List(QStringLiteral("lstQSG_0"))->model()->rowCount() > 0;
    }
    finder::QsgView& View() { return *window_; }
    finder::qsg& Logic() { return window_->Logic(); }
    ui::ListBoxView* List(const QString& name) const {
        return window_->findChild<ui::ListBoxView*>(name);
    }
    // Waits until the list shows every row the logic holds and no fill runs.
    void WaitFilled(const QString& list, const ui::ListBox& state) {
        // Both the busy flag and Timer1 must be clear, since a fill can still be pending on the
        // timer while the flag is down; the row count is then compared to the count the logic
        // holds.
        RunUntil([&] {
            return !Logic().ListBusy && !Logic().Timer1.Enabled &&
                   List(list)->model()->rowCount() == state.ListCount();
        });
    }

private:
    std::unique_ptr<finder::QsgView> window_;
};

// Twenty texts; the table rows below say "20 texts" in their descriptions, so those strings must
// follow any change to this list. Some hold non-ASCII characters and are decoded as UTF-8 when
// used.
const char* const kSearchTexts[] = {
    "mA", "4-20", "out",  "supply", "DC",       "in,",    "Isolator", "24VDC", "ZK12", "Ex ia",
    "µA", "6'",   "[cus", "°C amb", "sealed_h", "ZW7-00", "Modbus T", "HART®", "pH 0", "load c"};

// One line of the printed table; PrintTable derives the ratio and the met column from value,
// baseline and target.
struct Row {
    QString scenario, measured;
    Stats value, baseline;  // baseline.median 0: no baseline
    double wall = -1;       // median wall time, when taken
    QString unit = QStringLiteral("ms");
    double target = 0;  // 0: none
    bool targetIsRatio = false;
    QString note;
};

// Rows of a screenful of the search list.
constexpr int kScreenful = 30;

// measureKept: also time the kept rows mapped and checked once more. The memory session leaves it
// out: that second mapping of the same file would count its pages twice in the peak.
void Keystrokes(Finder& finder, bench::BareCatalogue* bare, int repeat, std::vector<Row>& rows,
                QStringList& log, bool measureKept = true) {
    // The panel is opened and its rows read once, before the timed keystrokes, so that each search
    // works on rows already in memory.
    finder::qsg& logic = finder.Logic();
    {
        // Opening the text search panel starts reading the rows the searches narrow, in the
        // background.
        Clock clock;
        clock.start();
        finder.View().findChild<QRadioButton*>(QStringLiteral("optSearchType_1"))->click();
        // One turn of the event loop lets the panel show before the clock is read; the figure is
        // the thread's CPU time.
        QCoreApplication::processEvents();
        const double opened = Ms(clock);
        Row row;
        row.scenario = QStringLiteral("text search opened");
        row.measured = QStringLiteral("click on Text Search to panel shown (once)");
        row.value = Once(opened);
        row.wall = clock.Wall();
        row.target = 16;
        rows.push_back(row);
        // The read on its own thread: the process's CPU time while this thread waits for it.
        const double before = bench::ProcessCpuNow();
        logic.WaitForTextSearchRows();
        // The process clock is used because the read runs on another thread: this figure holds
        // that thread's CPU time along with this one's waiting.
        const double read = bench::ProcessCpuNow() - before;
        Row rowsRead;
        rowsRead.scenario = QStringLiteral("text search rows read");
        rowsRead.measured =
            QStringLiteral("in the background from the click, to the rows ready (once)");
        rowsRead.value = Once(read);
        // This clock was started before the click, so the wall figure runs from the click to the
        // rows ready.
        rowsRead.wall = clock.Wall();
        rowsRead.target = 1500;
        rows.push_back(rowsRead);

        // The same rows at the next start: kept by the read above, mapped and checked.
        if (measureKept) {
            Clock keptClock;
            keptClock.start();
            // The load reads the cache folder the read above wrote to; when it returns nothing,
            // the row still shows the time but its description says nothing was kept.
            const auto kept = finder::kept::Load(
                finder::kept::CacheFolder(), *modsqg::CatalogueDatabase, finder::TextSearchSql());
            const double ready = Ms(keptClock);
            Row keptRow;
            keptRow.scenario = QStringLiteral("text search rows ready, kept");
            keptRow.measured =
                QStringLiteral("the rows kept by the read above, mapped and checked");
            keptRow.value = Once(ready);
            keptRow.wall = keptClock.Wall();
            keptRow.target = 50;
            if (!kept)
                keptRow.measured += QStringLiteral(" (none kept: no cache folder to write)");
            rows.push_back(keptRow);
        }
    }
    auto* filter = finder.View().findChild<QLineEdit*>(QStringLiteral("Filter"));
    PauseMeter pauses;
    std::vector<double> all, allBare, walls, firsts, longest;
    double worst = 0, worstBare = 0, worstFirst = 0, worstPause = 0;
    QString worstText, worstPauseText;
    for (const char* raw : kSearchTexts) {
        const QString text = QString::fromUtf8(raw);
        std::vector<double> times, bareTimes, firstTimes, pauseTimes;
        long shown = 0, expected = 0;
        for (int r = 0; r < repeat; ++r) {
            // Each repeat first empties the filter and lets events run, so that setting the text
            // below is always a change from empty.
            filter->setText(QString());
            QCoreApplication::processEvents();
            Clock clock;
            clock.start();
            double first = -1;
            // The first screenful is stamped once, when the list reaches 30 rows or is already
            // complete: a search of 12 rows is stamped when all 12 are shown. first stays -1 only
            // if the ten-minute cap ends the wait.
            auto filled = [&] {
                const int count = finder.List(QStringLiteral("List1"))->model()->rowCount();
                const bool all =
                    !logic.ListBusy && !logic.Timer1.Enabled && count == logic.List1.ListCount();
                if (first < 0 && (count >= kScreenful || all))
                    first = Ms(clock);
                return all;
            };
            // The probe runs at every pause-meter tick, so the first screenful is caught in the
            // middle of a fill and not only when RunUntil checks.
            pauses.Start([&] { filled(); });
            filter->setText(text);
            RunUntil(filled);
            times.push_back(Ms(clock));
            walls.push_back(clock.Wall());
            firstTimes.push_back(first);
            pauseTimes.push_back(pauses.Stop());
            // The count is the one left by the last repeat; each repeat searches the same text, so
            // it is compared once below.
            shown = logic.List1.ListCount();

            if (bare) {
                Clock bareClock;
                bareClock.start();
                // The text is bound twice, once for each of the query's two parameters.
                expected = bare->Run(bench::TextSearchSql(), {text, text});
                bareTimes.push_back(Ms(bareClock));
            } else {
                // Without a bare catalogue the expected count is the shown one, so the mismatch
                // line below is never logged.
                expected = shown;
            }
        }
        if (shown != expected)
            log << QStringLiteral("keystroke %1: %2 rows shown, the query gives %3")
                       .arg(text)
                       .arg(shown)
                       .arg(expected);
        const Stats s = Summarise(times), b = Summarise(bareTimes), f = Summarise(firstTimes),
                    p = Summarise(pauseTimes);
        log << QStringLiteral(
                   "  keystroke %1: %2 rows, first screenful %3 ms, all %4 ms (bare %5 ms), "
                   "longest pause %6 ms, resident %7 MB")
                   .arg(text, -10)
                   .arg(expected, 7)
                   .arg(f.median, 6, 'f', 2)
                   .arg(s.median, 7, 'f', 2)
                   .arg(b.median, 7, 'f', 2)
                   .arg(p.median, 6, 'f', 2)
                   .arg(static_cast<double>(StatusKb("VmRSS")) / 1024.0, 6, 'f', 1);
        // The slowest text is the one with the highest median full-fill time; its bare and
        // first-screenful medians are kept beside it for the row below.
        if (s.median > worst) {
            worst = s.median;
            worstBare = b.median;
            worstFirst = f.median;
            worstText = text;
        }
        if (p.median > worstPause) {
            worstPause = p.median;
            worstPauseText = text;
        }
        // Samples of every text are pooled, so each summary row is over 20 texts times the repeat
        // count.
        all.insert(all.end(), times.begin(), times.end());
        allBare.insert(allBare.end(), bareTimes.begin(), bareTimes.end());
        firsts.insert(firsts.end(), firstTimes.begin(), firstTimes.end());
        longest.insert(longest.end(), pauseTimes.begin(), pauseTimes.end());
    }
    Row first;
    first.scenario = QStringLiteral("keystroke, first screenful");
    first.measured =
        QStringLiteral("search text changed to %1 rows shown (or all), 20 texts").arg(kScreenful);
    first.value = Summarise(firsts);
    first.target = 16;
    rows.push_back(first);
    Row pause;
    pause.scenario = QStringLiteral("keystroke, longest pause");
    pause.measured = QStringLiteral("longest stretch without the event loop turning, 20 texts");
    pause.value = Summarise(longest);
    pause.target = 16;
    rows.push_back(pause);
    Row row;
    row.scenario = QStringLiteral("keystroke");
    row.measured = QStringLiteral("search text changed to list filled, 20 texts");
    row.value = Summarise(all);
    row.baseline = Summarise(allBare);
    row.wall = Summarise(walls).median;
    rows.push_back(row);
    Row slow;
    slow.scenario = QStringLiteral("keystroke, slowest text");
    slow.measured = QStringLiteral("\"%1\" to list filled (first screenful %2 ms)")
                        .arg(worstText)
                        .arg(worstFirst, 0, 'f', 2);
    // The slowest text's figures are already medians, so they are passed on as single values.
    slow.value = Once(worst);
    slow.baseline = Once(worstBare);
    rows.push_back(slow);
    Row slowPause;
    slowPause.scenario = QStringLiteral("keystroke, longest pause, worst text");
    slowPause.measured = QStringLiteral("\"%1\"").arg(worstPauseText);
    slowPause.value = Once(worstPause);
    slowPause.target = 16;
    rows.push_back(slowPause);
}

void Guide(Finder& finder, bench::BareCatalogue* bare, int repeat, std::vector<Row>& rows,
           QStringList& log) {
    // Clicking the guided search option returns to the guide panel, which is waited for before any
    // step.
    finder.View().findChild<QRadioButton*>(QStringLiteral("optSearchType_0"))->click();
    RunUntil([&] { return finder.Started(); });
    finder::qsg& logic = finder.Logic();
    // The start list (a product type ticked and unticked again refills it), then the three
    // choices, each to the next list filled.
    const char* const names[4] = {"start list", "input chosen", "function chosen", "output chosen"};
    const char* const filled[4] = {"input list", "function list", "output list", "product list"};
    // Index 0 is the start list and 1 to 3 the three choices; the bare arrays stay empty when no
    // bare catalogue is given.
    std::vector<double> times[4], bareTimes[4], walls[4];
    const QString types = bench::DefaultTypes();
    // Chooses the first row of a step's list and waits for the next list: CPU and wall ms.
    auto choose = [&](int step, QString& key) {
        const char* const lists[3] = {"lstQSG_0", "lstQSG_1", "lstQSG_2"};
        ui::ListBoxView* list = finder.List(QString::fromLatin1(lists[step]));
        {
            // Signals are blocked while the selection is cleared, so that clearing it does not
            // itself count as a choice; ListIndex -1 makes the Enter below a fresh one.
            const QSignalBlocker block(list);
            list->selectionModel()->clear();
            logic.lstQSG[step].ListIndex = -1;
        }
        const int row = 0;
        // The key is read from the logic's rows before the clock starts, and is later used to
        // build the baseline queries.
        key = logic.GuideRows(static_cast<finder::GuideStep>(step))[row].key;
        // Step 2 waits for list 3, the product list; the lists are indexed by step, so step must
        // stay 0 to 2.
        const ui::ListBox& next = logic.lstQSG[step + 1];
        Clock clock;
        clock.start();
        // The keyboard reaches the row and Enter chooses it, as a user does.
        list->setCurrentIndex(list->model()->index(row, 0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        finder.WaitFilled(QStringLiteral("lstQSG_%1").arg(step + 1), next);
        return std::pair{Ms(clock), clock.Wall()};
    };
    // The product list once without the kept group lists, as the first run on a new issue of
    // the catalogue has it while the lists are read in the background.
    logic.UseGroupLists(false);
    // Each pass overwrites the pair, so only the last step, output chosen to product list, is kept
    // as the figure without group lists.
    double withoutLists = 0, withoutListsWall = 0;
    for (int step = 0; step < 3; ++step) {
        QString key;
        std::tie(withoutLists, withoutListsWall) = choose(step, key);
    }
    logic.UseGroupLists(true);
    // The first input chosen started reading (or loading) the group lists in the background:
    // the rest is measured after them, so that their reading takes no core from the figures.
    {
        Clock clock;
        clock.start();
        // Waiting here keeps the background reading from taking a core during the timed repeats
        // below.
        logic.WaitForGroupLists();
        log << QStringLiteral(
                   "  guide: group lists ready %1 ms after the product list without them")
                   .arg(clock.Wall(), 0, 'f', 0);
    }
    for (int r = 0; r < repeat; ++r) {
        {
            // The product type box is ticked and then unticked; only the untick, which refills the
            // start list, is timed.
            auto* box = finder.View().findChild<QCheckBox*>(QStringLiteral("chkProdTypes_2"));
            box->click();
            RunUntil([&] { return finder.Started(); });
            Clock clock;
            clock.start();
            box->click();
            RunUntil([&] { return finder.Started(); });
            times[0].push_back(Ms(clock));
            walls[0].push_back(clock.Wall());
            if (bare) {
                Clock bareClock;
                bareClock.start();
                bare->Run(bench::StartSql(types));
                bareTimes[0].push_back(Ms(bareClock));
            }
        }
        QString keys[3];
        for (int step = 0; step < 3; ++step) {
            const auto [cpu, wall] = choose(step, keys[step]);
            times[step + 1].push_back(cpu);
            walls[step + 1].push_back(wall);
        }
        if (!bare)
            continue;
        // The queries follow the choices: the function query takes the input and function keys,
        // the output query all three.
        const QString sql[3] = {bench::InputSql(keys[0], types),
                                bench::FunctionSql(keys[0], keys[1], types),
                                bench::OutputSql(keys[0], keys[1], keys[2], types)};
        for (int step = 0; step < 3; ++step) {
            Clock bareClock;
            bareClock.start();
            const long n = bare->Run(sql[step]);
            bareTimes[step + 1].push_back(Ms(bareClock));
            // The row counts are logged only on the first repeat, since each repeat chooses the
            // same first rows.
            if (r == 0)
                log << QStringLiteral(
                           "  guide: %1 %2: the full query gives %3 rows, the list "
                           "shows %4")
                           .arg(QString::fromLatin1(names[step + 1]), keys[step])
                           .arg(n)
                           .arg(logic.lstQSG[step + 1].ListCount());
        }
    }
    for (int step = 0; step < 4; ++step) {
        Row row;
        row.scenario = QStringLiteral("guide, %1").arg(QString::fromLatin1(names[step]));
        // Step 0 is named after the type box, the others after their choice.
        row.measured = QStringLiteral("%1 to the %2 filled (baseline: its full query)")
                           .arg(QString::fromLatin1(step == 0 ? "type ticked" : names[step]),
                                QString::fromLatin1(filled[step]));
        row.value = Summarise(times[step]);
        row.baseline = Summarise(bareTimes[step]);
        row.wall = Summarise(walls[step]).median;
        row.target = 100;
        rows.push_back(row);
    }
    Row first;
    first.scenario = QStringLiteral("guide, output chosen, no kept lists");
    first.measured = QStringLiteral("the product list filled by its queries (once)");
    first.value = Once(withoutLists);
    first.wall = withoutListsWall;
    first.target = 100;
    rows.push_back(first);
}

// The part with the most wizard records, and its record count.
QString LargestWizardPart(const QString& folder) {
    // The query runs on the catalogue already opened, not on the folder passed in. Ties on the
    // record count are broken by the higher maximum Switch, then by Item in order.
    Q_UNUSED(folder);
    auto rs = modsqg::CatalogueDatabase->OpenRecordset(
        QStringLiteral("SELECT ObPartsExtention.Item, Count(*) AS N FROM ObPartsExtention "
                       "GROUP BY ObPartsExtention.Item ORDER BY Count(*) DESC, "
                       "Max(ObPartsExtention.Switch) DESC, ObPartsExtention.Item;"),
        catalogue::dbOpenSnapshot);
    rs->MoveFirst();
    return rs->Fields(QStringLiteral("Item")).ToText();
}

void Wizard(const QString& part, bench::BareCatalogue* bare, int repeat, std::vector<Row>& rows,
            QStringList& log) {
    // The wizard runs against scripted services instead of Qt windows; the previous toolkit is put
    // back after the repeats.
    ui::Services* previous = &ui::Toolkit();
    ui::ScriptedServices scripted;
    ui::SetToolkit(&scripted);
    std::vector<double> page0, full, decode, bareLoad, bareDecode, wall0, wallFull, wallDecode;
    QString suffix;
    for (int r = 0; r < repeat; ++r) {
        {
            Clock clock;
            clock.start();
            // The wizard object lives only in this block, so page 0's time covers its
            // construction, reset, show and activation.
            wizard::PartWiz wiz;
            wiz.ResetWizard();
            wiz.Part.Caption = part;
            wiz.Show();
            wiz.Form_Activate();
            page0.push_back(Ms(clock));
            wall0.push_back(clock.Wall());
            if (r == 0)
                log << QStringLiteral("  wizard %1: %2 records loaded, page 0 \"%3\"")
                           .arg(part)
                           .arg(wiz.WizRs ? wiz.WizRs->RowCount() : 0)
                           .arg(wiz.LabListCap.Caption);
        }
        {
            Clock clock;
            clock.start();
            const wizard::WizardOutcome outcome = wizard::RunBuild(part, {});
            full.push_back(Ms(clock));
            wallFull.push_back(clock.Wall());
            // The built suffix is kept for the decode that follows in the same repeat.
            suffix = outcome.suffix;
        }
        {
            Clock clock;
            clock.start();
            const wizard::DecodeOutcome outcome = wizard::RunDecode(part, suffix, {});
            decode.push_back(Ms(clock));
            wallDecode.push_back(clock.Wall());
            if (r == 0)
                log << QStringLiteral("  decode %1%2%3: %4")
                           .arg(part, outcome.rebuilt.separator, suffix,
                                outcome.same ? QStringLiteral("the same")
                                             : QStringLiteral("differs"));
        }
        if (!bare)
            continue;
        Clock clock;
        clock.start();
        bare->Run(bench::WizardLoadSql(), {part});
        bareLoad.push_back(Ms(clock));
        bare->Run(bench::AlternateCodesSql(), {part});
        // The clock is not restarted, so the decode baseline holds both the load query and the
        // alternate-codes query.
        bareDecode.push_back(Ms(clock));
    }
    ui::SetToolkit(previous);

    Row p;
    p.scenario = QStringLiteral("wizard page 0");
    p.measured = QStringLiteral("order button to page 0 shown, 500-record product");
    p.value = Summarise(page0);
    p.baseline = Summarise(bareLoad);
    p.wall = Summarise(wall0).median;
    p.target = 5;
    rows.push_back(p);
    Row f;
    f.scenario = QStringLiteral("wizard full run");
    f.measured = QStringLiteral("page 0 to the composed result");
    f.value = Summarise(full);
    // The full run is set against the same load-query baseline as page 0.
    f.baseline = Summarise(bareLoad);
    f.wall = Summarise(wallFull).median;
    f.target = 20;
    rows.push_back(f);
    Row d;
    d.scenario = QStringLiteral("decode");
    // The length is that of the suffix built in the last repeat.
    d.measured =
        QStringLiteral("%1-character code deciphered to the comparison").arg(suffix.size());
    d.value = Summarise(decode);
    d.baseline = Summarise(bareDecode);
    d.wall = Summarise(wallDecode).median;
    d.target = 20;
    rows.push_back(d);
}

// ---- child processes ------------------------------------------------------------------------

void PrintTable(const std::vector<Row>& rows);

// decode --batch keeps nothing of the lines it has finished: its peak memory over 160,000 lines
// is that over 10,000 (the sample catalogue, so that the input's length is what varies).
void BatchMemoryRow(std::vector<Row>& rows) {
    // zelt-order is looked up in the folder of the real path of this binary.
    const QString zeltOrder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")))
                                  .dir()
                                  .filePath(QStringLiteral("zelt-order"));
    const bench::BatchMemory few = bench::DecodeBatchMemory(zeltOrder, 10000);
    const bench::BatchMemory many = bench::DecodeBatchMemory(zeltOrder, 160000);
    Row row;
    row.scenario = QStringLiteral("decode --batch memory");
    row.measured = QStringLiteral(
        "peak resident memory of zelt-order decode --batch, 160,000 "
        "lines (baseline: 10,000 lines)");
    const double mb = static_cast<double>(many.peakKb) / 1024.0;
    const double fewMb = static_cast<double>(few.peakKb) / 1024.0;
    row.value = Once(mb);
    row.baseline = Once(fewMb);
    row.unit = QStringLiteral("MB");
    // The target is a ratio: the 160,000-line peak may be at most 1.1 times the 10,000-line one,
    // so 40 MB against 38 MB gives about 1.05 and is met.
    row.target = 1.1;
    row.targetIsRatio = true;
    rows.push_back(row);
}

void PrepareQt() {
    // The offscreen platform lets windows be created and exposed without a display; it must be set
    // before the QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Process start to the finder shown with its input list filled, as the program starts.
int ChildStart(const QString& folder) {
    PrepareQt();
    // QApplication keeps references to argc and argv, so they must live as long as app does.
    int argc = 1;
    char name[] = "zelt-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ui::kAppTitle));
    ui::QtServices services;
    ui::SetToolkit(&services);
    dialogs::RegisterDialogViews();
    modsqg::OpenCatalogue(folder);
    std::unique_ptr<QWidget> window(CreateQsgWindow());
    window->show();
    auto* view = qobject_cast<finder::QsgView*>(window.get());
    auto* list = window->findChild<ui::ListBoxView*>(QStringLiteral("lstQSG_0"));
    RunUntil([&] {
        return window->windowHandle() && window->windowHandle()->isExposed() &&
               !view->Logic().FirstActivation && !view->Logic().ListBusy &&
               list->model()->rowCount() > 0;
    });
    std::fflush(stdout);
    // stdout is flushed first because _exit skips stdio and destructors; this keeps teardown out
    // of the child's measured CPU time.
    _exit(0);
}

// A bare Qt program that shows one empty window.
int ChildBareWindow(bool report) {
    PrepareQt();
    int argc = 1;
    char name[] = "zelt-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QWidget window;
    // The window is given a fixed size of 980 by 720 before it is shown.
    window.resize(980, 720);
    window.show();
    RunUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    // Only bare-memory prints its peak, which RunAll reads as the memory baseline; bare-window
    // prints nothing.
    if (report)
        std::printf("%ld\n", PeakResidentKb());
    std::fflush(stdout);
    _exit(0);
}

// A session of every scenario once; prints the peak resident memory in kB.
int ChildSession(const QString& folder, const QString& part) {
    PrepareQt();
    int argc = 1;
    char name[] = "zelt-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ui::QtServices services;
    ui::SetToolkit(&services);
    dialogs::RegisterDialogViews();
    modsqg::OpenCatalogue(folder);
    std::vector<Row> rows;
    QStringList log;
    // Stage figures go to stderr, so that stdout carries only the final peak the parent parses.
    auto stage = [](const char* name) {
        std::fprintf(stderr, "  memory after %s: peak %ld kB\n", name, PeakResidentKb());
    };
    {
        // The finder is destroyed before the last figure, but VmHWM is a high-water mark, so that
        // does not lower it.
        Finder finder;
        stage("start");
        Keystrokes(finder, nullptr, 1, rows, log, false);
        stage("keystrokes");
        Guide(finder, nullptr, 1, rows, log);
        stage("guide");
        Wizard(part, nullptr, 1, rows, log);
        stage("wizard and decode");
    }
    std::printf("%ld\n", PeakResidentKb());
    std::fflush(stdout);
    _exit(0);
}

// The text search's query run bare for one text, in a process of its own, as the baseline of a
// single `zelt-order search`: zelt-bench --child bare-search DIR TEXT. Prints the rows' count.
int ChildBareSearch(const QString& folder, const QString& text) {
    bench::BareCatalogue bare(folder);
    // The text fills both of the query's parameters; the printed count is the number of rows.
    std::printf("%ld\n", bare.Run(bench::TextSearchSql(), {text, text}));
    std::fflush(stdout);
    _exit(0);
}

// One finder scenario in a process of its own, 3 runs, without baselines; prints its table.
int ChildFinderScenario(
    const QString& folder,
    const std::function<void(Finder&, std::vector<Row>&, QStringList&)>& scenario, bool printPeak) {
    PrepareQt();
    int argc = 1;
    char name[] = "zelt-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ui::QtServices services;
    ui::SetToolkit(&services);
    modsqg::OpenCatalogue(folder);
    std::vector<Row> rows;
    QStringList log;
    {
        Finder finder;
        scenario(finder, rows, log);
    }
    for (const QString& line : log)
        std::fprintf(stderr, "%s\n", qPrintable(line));
    if (printPeak)
        std::fprintf(stderr, "  peak resident memory %ld kB\n", PeakResidentKb());
    PrintTable(rows);
    std::fflush(stdout);
    _exit(0);
}

// The guide only (without the full queries' baselines, which take minutes at a million parts):
// zelt-bench --child guide DIR.
int ChildGuide(const QString& folder) {
    return ChildFinderScenario(
        folder,
        [](Finder& finder, std::vector<Row>& rows, QStringList& log) {
            // Three repeats and no bare catalogue, so the guide rows carry no baselines.
            Guide(finder, nullptr, 3, rows, log);
        },
        true);
}

// Searches only, for profiling the text search: zelt-bench --child keystrokes DIR.
int ChildKeystrokes(const QString& folder) {
    return ChildFinderScenario(
        folder,
        [](Finder& finder, std::vector<Row>& rows, QStringList& log) {
            // Three repeats without baselines; the kept rows are measured here too.
            Keystrokes(finder, nullptr, 3, rows, log);
        },
        false);
}

QString Format(double value, const QString& unit) {
    if (unit == QLatin1String("MB"))
        return QString::number(value, 'f', 1) + QStringLiteral(" MB");
    // Times below 10 ms get two decimals, others one: 9.876 prints as "9.88 ms" and 12.34 as "12.3
    // ms". MB always prints one decimal.
    return QString::number(value, 'f', value < 10 ? 2 : 1) + QStringLiteral(" ms");
}

void PrintTable(const std::vector<Row>& rows) {
    std::printf(
        "| scenario | measured from ... to ... | median (CPU) | spread (quartiles) | median (wall) "
        "| "
        "baseline median (CPU) | ratio | target | met |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        // A baseline median of 0 or less means no baseline, and the ratio is left at 0.
        const bool hasBaseline = r.baseline.median > 0;
        const double ratio = hasBaseline ? r.value.median / r.baseline.median : 0;
        QString target = QStringLiteral("-");
        QString met = QStringLiteral("-");
        if (r.target > 0) {
            if (r.targetIsRatio) {
                target = QStringLiteral("ratio <= %1").arg(r.target);
                // Ratio targets compare value median over baseline median, as in the batch memory
                // row.
                met = ratio <= r.target ? QStringLiteral("yes") : QStringLiteral("no");
            } else {
                target = QStringLiteral("<= %1").arg(Format(r.target, r.unit));
                // Plain targets are compared with the CPU median only, never with the wall time.
                met = r.value.median <= r.target ? QStringLiteral("yes") : QStringLiteral("no");
            }
        }
        // Without a baseline (a child that measures alone) there is no ratio to print.
        std::printf("| %s | %s | %s | %s - %s | %s | %s | %s | %s | %s |\n", qPrintable(r.scenario),
                    qPrintable(r.measured), qPrintable(Format(r.value.median, r.unit)),
                    qPrintable(Format(r.value.low, r.unit)),
                    qPrintable(Format(r.value.high, r.unit)),
                    r.wall < 0 ? "-" : qPrintable(Format(r.wall, r.unit)),
                    hasBaseline ? qPrintable(Format(r.baseline.median, r.unit)) : "-",
                    hasBaseline ? qPrintable(QString::number(ratio, 'f', 2)) : "-",
                    qPrintable(target), qPrintable(met));
    }
}

int RunAll(const QString& folder, int repeat) {
    std::vector<Row> rows;
    QStringList log;

    // Start: separate processes, the program against a bare window.
    {
        // The program and the bare window alternate within each repeat, so both see much the same
        // machine load.
        std::vector<double> start, bareStart, walls;
        for (int r = 0; r < repeat; ++r) {
            double wall = 0;
            start.push_back(
                RunChild({QStringLiteral("--child"), QStringLiteral("start"), folder}, &wall));
            walls.push_back(wall);
            bareStart.push_back(
                RunChild({QStringLiteral("--child"), QStringLiteral("bare-window")}));
        }
        Row row;
        row.scenario = QStringLiteral("start");
        row.measured = QStringLiteral("process start to finder shown with input list filled");
        row.value = Summarise(start);
        row.baseline = Summarise(bareStart);
        row.wall = Summarise(walls).median;
        row.target = 250;
        rows.push_back(row);
    }

    // Only after the start children have run does this process become a Qt application itself.
    PrepareQt();
    int argc = 1;
    char name[] = "zelt-bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ui::QtServices services;
    ui::SetToolkit(&services);
    dialogs::RegisterDialogViews();
    modsqg::OpenCatalogue(folder);
    bench::BareCatalogue bare(folder);
    // Run returns the number of rows, here the catalogue's part count, used in the summary and for
    // the memory target.
    const long parts = bare.Run(QStringLiteral("SELECT Item FROM ObParts;"));
    {
        // The finder is destroyed before the wizard runs, so the wizard scenario runs without the
        // finder window open.
        Finder finder;
        Keystrokes(finder, &bare, repeat, rows, log);
        Guide(finder, &bare, repeat, rows, log);
    }
    const QString part = LargestWizardPart(folder);
    Wizard(part, &bare, repeat, rows, log);

    // Memory: a session of all of the above against the bare window.
    {
        QString session, window;
        RunChild({QStringLiteral("--child"), QStringLiteral("session"), folder, part}, nullptr,
                 &session);
        RunChild({QStringLiteral("--child"), QStringLiteral("bare-memory")}, nullptr, &window);
        Row row;
        row.scenario = QStringLiteral("memory");
        row.measured = QStringLiteral("peak resident memory over a session of all of the above");
        const double mb = session.toDouble() / 1024.0, bareMb = window.toDouble() / 1024.0;
        row.value = Once(mb);
        row.baseline = Once(bareMb);
        row.unit = QStringLiteral("MB");
        // Catalogues of more than 500,000 parts get 300 MB, others 100 MB.
        row.target = parts > 500000 ? 300 : 100;
        rows.push_back(row);
    }

    BatchMemoryRow(rows);

    // The log goes to stderr and the table to stdout, so the table can be redirected alone.
    for (const QString& line : log)
        std::fprintf(stderr, "%s\n", qPrintable(line));
    std::printf(
        "\nCatalogue %s (%ld parts); %d runs of each scenario; %s, %d cores, load "
        "average %s\n\n",
        qPrintable(folder), parts, repeat, qPrintable(QSysInfo::prettyProductName()),
        QThread::idealThreadCount(),
        qPrintable(QString::fromLatin1([] {
                       QFile f(QStringLiteral("/proc/loadavg"));
                       // The first 14 bytes of /proc/loadavg, trimmed, are printed; "?" stands in
                       // when the file cannot be opened.
                       return f.open(QIODevice::ReadOnly) ? f.readLine().left(14) : QByteArray("?");
                   }())
                       .trimmed()));
    PrintTable(rows);
    std::fflush(stdout);
    return 0;
}

const char* const kUsage =
    "Usage: zelt-bench --data DIR [--repeat N]\n"
    "       zelt-bench --child MODE [DIR [PART]]\n"
    "       zelt-bench -h | --help | --version\n"
    "\n"
    "Measures the price list on the catalogue in DIR: each scenario N times (default 7) beside\n"
    "its baseline, printed as one table on standard output. --child runs one measured process\n"
    "(start, bare-window, bare-memory, keystrokes, session); a whole run starts them itself.\n"
    "An option's value may follow it (--data DIR) or be joined to it (--data=DIR). With --data\n"
    "DIR, --version also names the issue of that catalogue.\n"
    "\n"
    "Exit status: 0 done, 1 failed (the reason on standard error), 2 usage.\n";

}  // namespace

int main(int argc, char** argv) {
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    words = startup::SplitOptionValues(
        words, {QStringLiteral("--data"), QStringLiteral("--repeat"), QStringLiteral("--child")});
    const std::vector<QString> args(words.begin(), words.end());
    // The word after the first occurrence of the option is returned; an option given as the last
    // word yields the fallback.
    auto value = [&](const char* option, const QString& fallback) {
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == QLatin1String(option))
                return args[i + 1];
        return fallback;
    };
    // A whole run takes only its own options; a child's words are its mode's.
    if (value("--child", QString()).isEmpty()) {
        // The words following --data and --repeat are skipped as their values; any other word
        // except help and --version ends the run with status 2.
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("-h") || args[i] == QLatin1String("--help")) {
                std::fputs(kUsage, stdout);
                return 0;
            }
            if (args[i] == QLatin1String("--data") || args[i] == QLatin1String("--repeat")) {
                ++i;
            } else if (args[i] != QLatin1String("--version")) {
                std::fprintf(stderr, "zelt-bench: unknown argument %s\n%s", qPrintable(args[i]),
                             kUsage);
                return 2;
            }
        }
        // With a --data folder, --version first opens that catalogue, and a catalogue error ends
        // it with status 1.
        if (words.contains(QLatin1String("--version"))) {
            const QString folder = value("--data", QString());
            if (!folder.isEmpty()) {
                QCoreApplication app(argc, argv);
                try {
                    modsqg::OpenCatalogue(folder);
                } catch (const catalogue::EngineError& e) {
                    std::fprintf(stderr, "zelt-bench: %s\n", qPrintable(e.Description()));
                    return 1;
                }
            }
            std::fputs(qPrintable(startup::VersionText(QStringLiteral("zelt-bench"))), stdout);
            return 0;
        }
    }
    // The windows the benchmark opens remember their size and choices: they do so in a folder of
    // their own (the children inherit it), never in the user's settings. The user's zelt.ini
    // (the workgroup account, say) goes along.
    std::unique_ptr<QTemporaryDir> windowSettings;
    // Only the top-level run creates the folder; its children inherit XDG_CONFIG_HOME through the
    // environment, and the folder is removed when main returns.
    if (value("--child", QString()).isEmpty()) {
        const QString userFile = settings::DefaultPlaces().user;
        windowSettings = std::make_unique<QTemporaryDir>();
        if (windowSettings->isValid()) {
            if (QFileInfo(userFile).isFile() &&
                QDir(windowSettings->path()).mkpath(QStringLiteral("ZELT")))
                QFile::copy(userFile, windowSettings->filePath(QStringLiteral("ZELT/zelt.ini")));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(windowSettings->path()));
        }
    }
    // The text search's rows are read from the catalogue, not from rows an earlier run kept:
    // they are kept in a folder of the benchmark's own (the children inherit it), removed at
    // the end, and the rows ready from there are measured apart.
    std::unique_ptr<QTemporaryDir> keptRows;
    if (value("--child", QString()).isEmpty()) {
        keptRows = std::make_unique<QTemporaryDir>();
        // If the temporary folder could not be made, the variable is not set and the cache folder
        // is left as it was.
        if (keptRows->isValid())
            qputenv("ZELT_CACHE_FOLDER", QFile::encodeName(keptRows->path()));
    }
    try {
        const QString child = value("--child", QString());
        // A child's words are positional: --child MODE DIR PART, so the folder is the third word
        // and a part or search text the fourth.
        const QString folder =
            child.isEmpty() ? value("--data", QString()) : (args.size() > 2 ? args[2] : QString());
        if (child == QLatin1String("start"))
            return ChildStart(folder);
        if (child == QLatin1String("bare-window"))
            return ChildBareWindow(false);
        if (child == QLatin1String("bare-memory"))
            return ChildBareWindow(true);
        if (child == QLatin1String("bare-search"))
            return ChildBareSearch(folder, args.size() > 3 ? args[3] : QString());
        if (child == QLatin1String("guide"))
            return ChildGuide(folder);
        if (child == QLatin1String("keystrokes"))
            return ChildKeystrokes(folder);
        if (child == QLatin1String("session"))
            return ChildSession(folder, args.size() > 3 ? args[3] : QString());
        // With no mode and no --data, a short usage line is printed and the status is 2.
        if (folder.isEmpty()) {
            std::fputs("Usage: zelt-bench --data DIR [--repeat N]\n", stderr);
            return 2;
        }
        // The repeat count is at least 1: a missing --repeat gives 7, and a non-numeric one
        // converts to 0 and becomes 1.
        return RunAll(folder, std::max(1, value("--repeat", QStringLiteral("7")).toInt()));
    } catch (const errors::Error& e) {
        std::fprintf(stderr, "zelt-bench: %s\n", qPrintable(e.Message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelt-bench: %s\n", e.what());
    }
    // Either exception path ends here with status 1, after its message has been printed.
    return 1;
}
