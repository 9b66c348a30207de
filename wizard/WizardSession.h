#pragma once

#include "wizard/PageRules.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace analysis {
struct ProductRecords;
}
namespace catalogue {
class EngineError;
class Recordset;
}  // namespace catalogue
namespace ui {
class Form;
}

// The order wizard for callers that are not its window (the command line, the server, the
// quote, the catalogue check): typed questions and answers about the page on show and the
// result, by record number. The window's captions and controls stay inside the wizard; a
// caption reworded changes nothing here.
namespace wizard {

class PartWiz;

// Where the wizard stands.
enum class Stage {
    Page,       // a page is on show for answers
    Composed,   // the closing step composed a result
    Paused,     // deciphering stopped on the functional grouping page for the user's choice
    Refused,    // the closing step was refused: the last page is back for a change of answer
    Cancelled,  // the user cancelled (whatever was composed before)
    Closed,     // the wizard closed without a result (no records, a first page that failed)
};

// The decipher's comparison of the code entered with the code the wizard rebuilt from it, kept
// when they differ; the text is what its message box said.
struct CodeComparison {
    QString entered;  // part, separator and suffix as entered (upper case)
    QString rebuilt;  // part, separator and the suffix the wizard composed
    QString text;
};

// What the closing step composed.
struct Composition {
    QString part;
    QString separator;  // between the part and the suffix
    QString suffix;
    bool hasSuffix = false;  // the product has suffix positions (else the code is the part)
    double price = 0;        // the base price plus every added price
    QStringList lines;       // the result lines as the window lists them
    QStringList notes;       // the non-empty notes
    // The suffix positions composed as "?" (two chosen options wrote there and no "Double"
    // record settles it) and as "x" (nothing wrote there and no fill rule filled it).
    std::vector<int> unsettled;
    std::vector<int> unfilled;
};

// One choice the page on show offers.
struct Choice {
    ControlKind kind = ControlKind::None;  // List, OptionButton, CheckBox or TypeIn
    int group = 0;                         // an option button's group (0 or 1)
    long record = 0;                       // the record's SWRec
};

struct PageOption {
    long record = 0;
    QString text;   // the option's description
    QString price;  // the price shown beside it; empty when none
    QString help;   // the help text the window shows for it
    bool selected = false;
};

struct PageGroup {
    QString caption;
    std::vector<PageOption> options;
};

struct PageTypeIn {
    long record = 0;
    QString caption;
    QString text;
    long minimum = 0;
    long maximum = 0;
    QString value;  // the number the box holds (the default, or what was typed before)
};

// The page on show, as the wizard window holds it.
struct WizardPage {
    int step = 0;         // 0 for the first page
    QString description;  // the product's description
    QString basePrice;    // "Base Price: ..." as the window shows it
    QString status;       // the status line
    QString menu;         // the functional grouping explanation of a first page, when shown
    QString help;         // the help line
    std::optional<PageGroup> list;
    std::vector<PageGroup> groups;  // option buttons: one choice per group
    std::optional<PageGroup> checks;
    std::optional<PageTypeIn> typeIn;
    bool back = false;  // Back is offered
    QString forward;    // the forward button's caption ("Next >", "Finish")
    bool forwardEnabled = true;
};

// A number typed on a page the run kept, as the page took it.
struct KeptNumber {
    long record = 0;  // the type-in record
    long used = 0;    // the number the page holds (brought within its bounds)
};

class WizardSession final {
public:
    static constexpr int kMaxPages = 14;      // pages 0..13, the closing step included
    static constexpr int kMaxSuffixPos = 13;  // suffix positions 1..13
    // The load query of a product's wizard records; the part number is its one parameter.
    static QString LoadQuery();

    WizardSession();
    ~WizardSession();
    WizardSession(const WizardSession&) = delete;
    WizardSession& operator=(const WizardSession&) = delete;

    // --- Loading ---
    // Loads the part's wizard records and builds the first page. With `show` the wizard is put
    // on show first (a headless run); without, a window shows it afterwards (Window()).
    void Load(const QString& part, bool show);
    // The load query's failure, when the user gave up on it.
    const std::optional<catalogue::EngineError>& LoadError() const;
    bool HasRecords() const;
    // Closes the records (the form's unload).
    void Unload();
    // The wizard as a form, for the services to show modally.
    ui::Form& Window();

    // --- Where it stands ---
    Stage State() const;
    bool Visible() const;
    int StepNo() const;         // the page on show, 0 for the first
    bool CanGoForward() const;  // the forward button is enabled
    QString Part() const;
    QString Status() const;
    // The status line says a fault of the wizard records.
    bool StatusIsDataError() const;
    QStringList Notes() const;  // the non-empty notes
    // Engine and data errors the run went past; a result composed after one is not trusted.
    QStringList Faults() const;
    // The record the records' cursor stands on (0 without one): the record a calibration
    // dialog asks about.
    long CurrentRecord() const;

    // --- The page on show ---
    std::vector<Choice> Choices() const;
    bool Shows(long record) const;
    // Selects the list entry or option button, or ticks the check box, that shows the record;
    // false when the page shows no such choice.
    bool Choose(long record);
    void UntickChecks();
    // The record of the page's type-in box, when it has one.
    std::optional<long> TypeInRecord() const;
    void Type(long number);
    // The page with its texts and help. Reading the help moves the records' cursor: this comes
    // after the last press.
    WizardPage Page();

    // --- Actions ---
    void Forward();
    void EnterCode();  // deciphering (the code dialog asks for the suffix)
    // Runs before deciphering presses the forward button itself on a page.
    void SetBeforeDecipherPress(std::function<void()> hook);

    // --- Results ---
    // What the closing step composed; none unless the stage is Composed.
    std::optional<Composition> Result() const;
    // Presses Copy and gives the lines it put on the clipboard (without their line ends).
    QStringList Copy();
    // The run is on screen (the wizard's window shows it): a refusal leads to the page of the
    // clashing choice, and deciphering says where a code is wrong or that it is right.
    void OnScreen();
    // The result lines of an earlier composition of this code (a quote line's option lines):
    // the calibration dialogs of the run offer the details found there for their options, not
    // the catalogue's defaults (what is typed in the run comes first).
    void OfferSavedDetails(const QStringList& lines);
    // The numbers typed on the pages the run kept.
    std::vector<KeptNumber> KeptNumbers() const;
    // A type-in record's bounds (none when the record cannot be read).
    std::optional<std::pair<long, long>> TypeInBounds(long record);

    // --- Deciphering ---
    // The suffix's length as the code dialog allows it. False (the status says why) when the
    // product has no usable layout record; throws catalogue::EngineError when its numbers
    // cannot be read.
    bool SuffixLength(int& length);
    QString EnteredSuffix() const;
    QString HardWayCode() const;
    const std::optional<CodeComparison>& Comparison() const;
    // The product's records for an explanation of a code (CodeExplainer.h).
    analysis::ProductRecords ProductRecords(const std::set<long>& shown);

    // --- A reader of the records (the catalogue check) ---
    // Takes the part's records as the load query gives them, without building a page.
    void UseRecords(const QString& part, std::unique_ptr<catalogue::Recordset> records);
    catalogue::Recordset& Records();
    // The characters the wizard writes for the record the cursor stands on; throws
    // catalogue::EngineError when the record cannot say.
    QString SwitchCode();
    // The row and column of a directive's group, as the wizard reads them (none when it
    // cannot: the wizard reports that as a data error).
    std::optional<std::pair<int16_t, int16_t>> GroupRowCol(int16_t sw);

private:
    std::unique_ptr<PartWiz> wiz_;
};

}  // namespace wizard
