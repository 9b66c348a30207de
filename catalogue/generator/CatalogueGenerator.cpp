/*
 * Fills a new data folder with a made-up catalogue and its workgroup file, drawing every random
 * choice from one SplitMix64 seeded with the caller's seed. WriteCatalogue works inside one
 * transaction. It creates the schema's tables, then writes the guide titles, the item bases, the
 * option rows of every wizard template, and then the parts with their classification rows and, for
 * some parts, a template's switch records; it builds the indexes last. GenerateDataFolder wraps
 * this with the output folder, the account the workgroup file is written with, and the final
 * commit of the folder.
 */
#include "catalogue/generator/CatalogueGenerator.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/OutputFolder.h"
#include "catalogue/SqliteHandles.h"
#include "catalogue/Workgroup.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace catalogue {

// Advances the state by a fixed step, then scrambles the new state with two xor-shift-multiply
// rounds and a final xor-shift. The state only ever moves by that step, so each output depends on
// the seed and on how many draws came before it.
uint64_t SplitMix64::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Returns a value in lo..hi with both ends included: Between(2, 5) makes span 4 and gives 2 plus
// Next() % 4. When hi <= lo it returns lo without drawing, so the state does not advance.
int64_t SplitMix64::Between(int64_t lo, int64_t hi) {
    if (hi <= lo)
        return lo;
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
    return lo + static_cast<int64_t>(Next() % span);
}

namespace {

// Every failure in the generator is a std::runtime_error carrying the message.
[[noreturn]] void Refuse(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

using Connection = SqliteConnection;
using Statement = SqliteStatement;

// ---- the words the catalogue is made of -----------------------------------------------------

struct Group {
    // Written to the FunGrp columns of the classification rows and of CatProdSearchTilles. The
    // title goes into the Title columns, and the phrase is used only in part descriptions.
    int funGrp;
    const char* title;
    const char* phrase;  // how a description names it
};

// Input groups carry the titles of the guide's first list (CatProdSearchTilles, Typ 'I').
const Group kInputs[] = {
    {1, "4-20mA DC Current", "4-20mA"},
    {2, "DC Voltage", "0-10V"},
    {3, "RTD Pt100", "Pt100 RTD"},
    {4, "Thermocouple", "J/K/T thermocouple"},
    {5, "AC Current", "0-5A AC"},
    {6, "Frequency / Pulse", "0.1Hz-20kHz"},
    {7, "Potentiometer", "100Ω-100kΩ potentiometer"},
    {8, "DC Current &gt; 20mA", "0-50mA"},
    {9, "Mains Voltage", "0-300VAC"},
    {10, "Accessories", "accessory"},
    {11, "Millivolt", "±100mV"},
    {12, "Strain Gauge", "350Ω strain gauge"},
    {13, "Load Cell", "2mV/V load cell"},
    {14, "Resistance", "0-10kΩ"},
    {15, "RS485 Modbus", "RS485 Modbus"},
    {16, "HART", "HART® 4-20mA"},
    {17, "Digital Input", "volt-free contact"},
    {18, "AC Voltage", "0-600VAC"},
    {19, "Shunt", "50mV/60mV shunt"},
    {20, "Encoder", "quadrature encoder"},
    {21, "Pressure Sensor", "0-10bar sensor"},
    {22, "Humidity Sensor", "0-100% RH sensor"},
    {23, "Conductivity", "0-20mS/cm"},
    {24, "pH / ORP", "pH 0-14"},
};

// Family::function indexes this list, and each part's function classification starts with its
// family's entry.
const Group kFunctions[] = {
    {30, "Isolator", "Isolator"},
    {31, "Converter", "Signal converter"},
    {32, "Temperature Transmitter", "Temperature transmitter"},
    {33, "Alarm Trip", "Alarm trip"},
    {34, "Loop Display", "Loop display"},
    {35, "Signal Splitter", "Signal splitter"},
    {36, "Mounting and Power", "Power supply"},
    {37, "Signal Conditioner", "Signal conditioner"},
    {38, "Totaliser", "Totaliser"},
    {39, "Math Module", "Math module"},
    {40, "Data Logger", "Data logger"},
    {41, "Protocol Gateway", "Protocol gateway"},
    {42, "Surge Protector", "Surge protector"},
    {43, "Loop Calibrator", "Loop calibrator"},
    {44, "Panel Meter", "Panel meter"},
    {45, "Power Transducer", "Power transducer"},
};

const Group kOutputs[] = {
    {60, "4-20mA", "4-20mA"},
    {61, "0-10V", "0-10V"},
    {62, "Relay", "relay"},
    {63, "Display", "4½ digit display"},
    {64, "Dual 4-20mA", "dual 4-20mA"},
    {65, "RS485 Modbus RTU", "RS485 Modbus RTU"},
    {66, "None", "no"},
    {67, "Pulse", "pulse"},
    {68, "0-5V", "0-5V"},
    {69, "±10V", "±10V"},
    {70, "Ethernet Modbus TCP", "Modbus TCP"},
    {71, "HART 4-20mA", "HART® 4-20mA"},
    {72, "Solid State Relay", "SSR"},
    {73, "USB", "USB"},
};

// These sizes (24, 16 and 14) all exceed the most groups a part draws (5), so PickDistinct always
// finds enough different entries.
constexpr int kInputCount = static_cast<int>(std::size(kInputs));
constexpr int kFunctionCount = static_cast<int>(std::size(kFunctions));
constexpr int kOutputCount = static_cast<int>(std::size(kOutputs));

// A product family: its item prefix, main function and price range.
struct Family {
    const char* prefix;
    int function;  // index into kFunctions
    int priceLow, priceHigh;
};

// Sixteen families, the n-th taking the n-th function. A base's family is its index modulo
// kFamilyCount, and part prices are drawn between priceLow and priceHigh.
const Family kFamilies[] = {
    {"ZI", 0, 120, 480}, {"ZC", 1, 180, 620},   {"ZT", 2, 80, 650},    {"ZA", 3, 190, 420},
    {"ZD", 4, 210, 560}, {"ZS", 5, 240, 700},   {"ZP", 6, 40, 260},    {"ZN", 7, 150, 520},
    {"ZQ", 8, 260, 880}, {"ZM", 9, 310, 940},   {"ZL", 10, 420, 1800}, {"ZG", 11, 380, 1500},
    {"ZU", 12, 35, 190}, {"ZK", 13, 650, 2400}, {"ZV", 14, 95, 420},   {"ZW", 15, 330, 1250},
};
constexpr int kFamilyCount = static_cast<int>(std::size(kFamilies));

const char* const kSupplies[] = {"24VDC supply",  "85-265VAC supply", "loop powered",
                                 "110VAC supply", "9-36VDC supply",   "12VDC supply"};
const char* const kFeatures[] = {"DIN rail",
                                 "head mount",
                                 "field enclosure IP66",
                                 "plug-in base",
                                 "SIL2 rated",
                                 "ATEX Ex ia",
                                 "UL listed",
                                 "tropicalised",
                                 "2-wire",
                                 "with 6' lead",
                                 "100% tested",
                                 "3-way isolation",
                                 "[custom build]",
                                 "fast response (10ms)",
                                 "0-100°C ambient",
                                 "dual channel",
                                 "configurable by USB",
                                 "sealed_housing",
                                 "µA resolution",
                                 "low cost"};

// Product types with their weights in a hundred: every type occurs, the two ticked at start
// (Premier and Standard) are the bulk, and one part in ten is discontinued.
const int kTypeCodes[] = {1, 2, 3, 4, 5, 20, 21, 22, 25, 99};
// The weights add up to exactly 100, one for each value DrawType can roll.
const int kTypeWeights[] = {14, 28, 12, 8, 8, 6, 7, 4, 3, 10};

// Walks the weights, subtracting each one until the roll falls inside a weight: a roll of 50
// passes 14 (36 left) and 28 (8 left), lands in the third weight and gives type 3.
int DrawType(SplitMix64& rng) {
    int roll = static_cast<int>(rng.Between(0, 99));
    for (size_t i = 0; i < std::size(kTypeCodes); ++i) {
        if (roll < kTypeWeights[i])
            return kTypeCodes[i];
        roll -= kTypeWeights[i];
    }
    // Not reached while the weights add up to 100.
    return 2;
}

// ---- wizard templates -----------------------------------------------------------------------

// A switch record of a template; the part number is added when a part takes the template.
struct SwitchRecord {
    // Each field becomes a column of an ObPartsExtention row; ns, nv and nw are written only for
    // superseded records, and as NULL otherwise.
    int swRec = 0;
    int menu = 0;
    int switchPos = 0;
    int digits = 1;
    int value = 0;
    QByteArray code;
    QByteArray grp;
    bool superseded = false;
    int ns = 0, nv = 0, nw = 0;
};

// A null QByteArray in any text field is written as SQL NULL, so hed, cal and helper stay NULL
// when left unset.
struct OptionRow {
    QByteArray code, typ, heading, desc;
    double addPrice = 0;
    QByteArray hed[3], cal[3], helper;
};

struct WizardTemplate {
    std::vector<SwitchRecord> records;
    std::vector<OptionRow> options;
};

// Parallel to kDirectiveTexts: index d gives a directive's code and its description. The codes
// serve both as the SWCode of directive records and as the codes of the ZZZ option rows that
// describe them.
const char* const kDirectiveCodes[] = {"SuffixWidth",     "Double",          "Empty",
                                       "Fill_if_Row_Col", "Fill_NotRow_Col", "RefuseIf_RowCol",
                                       "Refuse_RowCol>"};
const char* const kDirectiveTexts[] = {"Number of suffix positions and separator",
                                       "Characters of a position two options write",
                                       "Characters of a position no option wrote",
                                       "Fill when another position holds a value",
                                       "Fill when another position does not hold a value",
                                       "Options that may not be ordered together",
                                       "Option that excludes higher values of another"};

QByteArray Num(long n) {
    return QByteArray::number(static_cast<qlonglong>(n));
}

// Two digits with a leading zero: page 3 gives "03".
QByteArray PageGrp(int page) {
    return QByteArray::number(page).rightJustified(2, '0');
}

// A random range with a unit: for example, low -50, a span of 12 tens and the unit °C give "-50 to
// 70°C".
QByteArray RangeText(SplitMix64& rng) {
    static const int lows[] = {-200, -100, -50, 0, 0, 0, 20, 50, 100};
    static const char* const units[] = {"°C",  "°F",  "mA",   "V",  "mV",
                                        "kPa", "bar", "% RH", "Hz", "Ω"};
    const int low = lows[rng.Between(0, static_cast<int64_t>(std::size(lows)) - 1)];
    const int span = static_cast<int>(rng.Between(1, 60)) * 10;
    return Num(low) + " to " + Num(low + span) +
           units[rng.Between(0, static_cast<int64_t>(std::size(units)) - 1)];
}

// Builds a product's switch and option records: an optional functional grouping page, a page
// with one or two option groups (and a record that is never shown), a large list of ranges,
// one or two short lists, a page of check boxes settled by "Double" and "Empty", a type-in
// page when the suffix has room, the fill and exclusion rules, and superseded records.
// Exactly `total` records; at most 14 pages and 13 suffix positions.
WizardTemplate MakeTemplate(int id, int total, bool grouping, SplitMix64& rng) {
    WizardTemplate t;
    const QByteArray prefix = "G" + Num(id) + "-";
    // Starts at 10 because swRec 1 to 7 belong to the directive records; every other record takes
    // the next number from here.
    int nextRec = 10;

    const int menus = grouping ? static_cast<int>(rng.Between(2, 3)) : 0;
    // The first template fills all 13 suffix positions (the longest code there is).
    const bool longest = id == 0;
    // Template 0 always has two option groups; other templates have one, or one or two from 80
    // records up.
    const int headings = longest ? 2 : total >= 80 ? static_cast<int>(rng.Between(1, 2)) : 1;
    const int maxButtons = total >= 100 ? 9 : 5;
    int buttons[2] = {static_cast<int>(rng.Between(2, maxButtons)),
                      static_cast<int>(rng.Between(2, maxButtons))};
    const int checks = static_cast<int>(rng.Between(2, total >= 100 ? 8 : 4));
    const bool typeIn = longest || rng.Percent(70);
    const int smallLists = longest ? 4 : static_cast<int>(rng.Between(1, 2));
    const int superseded = static_cast<int>(rng.Between(2, 6));
    // Counts the records outside the range list and the short lists: the 7 directives, the
    // grouping menus, the buttons of each option group, the hidden OPX record, the check boxes,
    // the type-in record and the superseded records. What is left of total goes to the lists, so
    // the count comes out at total unless the floor on entries below takes effect.
    const int fixed = 7 + menus + buttons[0] + (headings == 2 ? buttons[1] : 0) + 1 + checks +
                      (typeIn ? 1 : 0) + superseded;
    int entries = std::max(total - fixed, 2 * smallLists + 3);
    int smallSize[4] = {0, 0, 0, 0};
    for (int i = 0; i < smallLists; ++i) {
        // Each short list takes 3 to 12 entries, capped at half of what is left after keeping
        // three back; whatever remains after all of them becomes the range list.
        smallSize[i] = std::clamp(static_cast<int>(rng.Between(3, 12)), 1, (entries - 3) / 2);
        entries -= smallSize[i];
    }
    const int bigSize = entries;
    // The number of positions a range value needs: up to 35 entries take one, up to 98 take two,
    // and more take three. Template 0's range list always has more than 98 entries, so it takes
    // three.
    const int bigDigits = bigSize <= 35 ? 1 : bigSize <= 98 ? 2 : 3;

    // Gives the option the code prefix plus the current nextRec, and record() then uses that same
    // number as swRec, so each option must be made before its record. The returned reference is
    // used at once, before the next push_back can move the vector's elements.
    auto option = [&](const QByteArray& typ, const QByteArray& heading, const QByteArray& desc,
                      double price) -> OptionRow& {
        OptionRow row;
        row.code = prefix + Num(nextRec);
        row.typ = typ;
        row.heading = heading;
        row.desc = desc;
        row.addPrice = price;
        t.options.push_back(std::move(row));
        return t.options.back();
    };
    auto record = [&](int menu, int pos, int digits, int value, const QByteArray& code,
                      const QByteArray& grp) -> SwitchRecord& {
        SwitchRecord r;
        r.swRec = nextRec++;
        r.menu = menu;
        r.switchPos = pos;
        r.digits = digits;
        r.value = value;
        r.code = code;
        r.grp = grp;
        t.records.push_back(std::move(r));
        return t.records.back();
    };
    // With the given chance in percent, returns 2.5 times a number in 1..high, and otherwise 0:
    // price(30, 20) gives 0 or a multiple of 2.5 up to 50.
    auto price = [&](int chance, int high) {
        return rng.Percent(chance) ? static_cast<double>(rng.Between(1, high)) * 2.5 : 0.0;
    };

    int page = 1;
    int pos = 1;

    // Page 0: the functional grouping.
    if (grouping) {
        static const char* const kinds[] = {"Temperature measurement", "Process current",
                                            "Frequency and pulse"};
        // One record per menu choice, each with its own value m on the grouping position; later
        // records carry a menu number that links them to one of these choices.
        for (int m = 1; m <= menus; ++m) {
            OptionRow& o = option("A", "Function", kinds[m - 1], 0);
            o.helper = "Choose the kind of signal first; later pages offer what suits it.";
            record(0, pos, 1, m, o.code, PageGrp(page));
        }
        ++page;
        ++pos;
    }

    // Option groups, with one record of a kind the wizard does not show.
    static const char* const groupHeadings[] = {"Output", "Supply"};
    const int optionPos = pos;
    for (int h = 0; h < headings; ++h) {
        for (int b = 1; b <= buttons[h]; ++b) {
            static const char* const words[] = {"4-20mA, 2-wire", "0-10V, 3-wire", "24VDC",
                                                "85-265VAC",      "Relay SPDT",    "Dual output",
                                                "0-5V",           "Pulse output",  "RS485"};
            // Each option group starts three words further along the list, so the first button of
            // group 1 takes words[3].
            OptionRow& o =
                option("OP-", groupHeadings[h], words[(b + h * 3 - 1) % 9], price(30, 20));
            if (b == 2)
                o.helper = "Takes the place of the standard output.";
            // The first button of a group is never tied to a menu; with grouping, the other
            // buttons take a menu from 0..menus.
            const int menu = grouping && b > 1 ? static_cast<int>(rng.Between(0, menus)) : 0;
            record(menu, pos, 1, b, o.code, PageGrp(page));
        }
        ++pos;
    }
    {
        OptionRow& o = option("OPX", "Output", "Factory setting (not offered)", 0);
        // Value 0 on the first option position, with its own swRec, placed after the buttons of
        // all groups.
        record(0, optionPos, 1, 0, o.code, PageGrp(page));
    }
    ++page;

    // The list of ranges: the bulk of the records; one entry asks for the range to calibrate.
    const int bigPos = pos;
    const QByteArray bigGrp = PageGrp(page);
    for (int e = 1; e <= bigSize; ++e) {
        // The last entry asks for a custom range, unless the list has three entries or fewer.
        const bool custom = e == bigSize && bigSize > 3;
        OptionRow& o =
            option("RA", "Range", custom ? "Custom range (state range and units)" : RangeText(rng),
                   custom ? 40.0 : price(20, 30));
        if (custom) {
            o.hed[0] = "Range low";
            o.hed[1] = "Range high";
            o.hed[2] = "Units";
            o.cal[0] = "0";
            o.cal[1] = "100";
            o.cal[2] = "°C";
            o.helper = "Give the range to calibrate, for example 0 to 150 °C.";
        }
        // With grouping, every fourth range belongs to a menu choice in 1..menus.
        const int menu = grouping && e % 4 == 0 ? static_cast<int>(rng.Between(1, menus)) : 0;
        record(menu, bigPos, bigDigits, e, o.code, bigGrp);
    }
    // The range list takes bigDigits positions, so the next list begins after them.
    pos += bigDigits;
    ++page;

    // Short lists: enclosures and accessories (the second marks options without details).
    for (int s = 0; s < smallLists; ++s) {
        for (int e = 1; e <= smallSize[s]; ++e) {
            static const char* const enclosures[] = {
                "Polycarbonate IP65", "Stainless steel IP66", "Aluminium IP67",
                "DIN rail 22.5mm",    "DIN rail 12.5mm",      "Panel mount 48x96",
                "Wall mount",         "Pipe mount 2\"",       "Rack 19\" 3U",
                "Head mount form B",  "Explosion proof Ex d", "Open board"};
            // Indexed by list number; there are four entries, as smallLists is never more than 4.
            static const char* const typs[] = {"EN", "EM", "MT", "TP"};
            static const char* const titles[] = {"Enclosure", "Terminals", "Mounting", "Approvals"};
            OptionRow& o = option(typs[s], titles[s], enclosures[(e - 1) % 12], price(40, 12));
            record(0, pos, 1, e, o.code, PageGrp(page));
        }
        ++pos;
        ++page;
    }

    // Check boxes on one position: two ticked settle on the "Double" characters.
    const int checkPos = pos;
    for (int c = 1; c <= checks; ++c) {
        static const char* const extras[] = {"Calibration certificate",
                                             "Tag plate (engraved)",
                                             "Tropicalised (conformal coated)",
                                             "Spare module",
                                             "Plug-in terminals",
                                             "Front LED indication",
                                             "Burnout upscale",
                                             "Extended temperature range"};
        // The first two check boxes have their own types and detail headings; the rest share CM+.
        const QByteArray typ = c == 1 ? "CK+" : c == 2 ? "CQ+" : "CM+";
        OptionRow& o = option(typ, "Options", extras[c - 1], price(60, 16));
        if (c == 1) {
            o.hed[0] = "Certificate to";
            o.cal[0] = "Works standard";
            o.helper = "Traceable five-point calibration.";
        } else if (c == 2) {
            o.hed[0] = "Quantity";
            o.hed[1] = "Tag";
            o.cal[0] = "1";
            o.cal[1] = "SPARE";
        }
        record(0, checkPos, 1, c, o.code, PageGrp(page));
    }
    ++pos;
    ++page;

    // A type-in box of two characters.
    int typeInPos = 0;
    if (typeIn) {
        typeInPos = pos;
        OptionRow& o = option("SPT", "Setpoint (% of span)", "95", 0);
        o.helper = "Type the trip point in percent of span, 5 to 95.";
        // Two digits wide with value 5, which is why pos moves by two.
        record(0, typeInPos, 2, 5, o.code, PageGrp(page));
        pos += 2;
        ++page;
    }

    // Directives: one position written only by the fill rules, then the layout and the rules.
    const int fillPos = pos++;
    const int width = pos - 1;
    static const char* const separators[] = {"Z-", "Z", "Z/"};
    const QByteArray optionRow = Num(optionPos);
    // Adds a record with a fixed swRec and code but no option row of its own; the rows that
    // describe these codes are the ZZZ rows that WriteCatalogue adds to the first template.
    auto directive = [&](int index, int swRec, int at, int digits, int value,
                         const QByteArray& grp) {
        SwitchRecord r;
        r.swRec = swRec;
        r.switchPos = at;
        r.digits = digits;
        r.value = value;
        r.code = kDirectiveCodes[index];
        r.grp = grp;
        t.records.push_back(std::move(r));
    };
    // SuffixWidth sits on the last position, and its separator group cycles with id, so template 4
    // takes "Z".
    directive(0, 1, width, 1, 0, separators[id % 3]);
    directive(1, 2, checkPos, 1, 9, "Z");
    directive(2, 3, checkPos, 1, 0, "Z");
    // Both fill rules look at the first option position: with optionPos 1, their group reads
    // "Z1,2".
    directive(3, 4, fillPos, 1, 9, "Z" + optionRow + ",2");
    directive(4, 5, fillPos, 1, 0, "Z" + optionRow + ",2");
    // Two options that may not be ordered together: the last output option with the last
    // range; the last check box with an output above the one before the last.
    directive(5, 6, optionPos, 1, buttons[0], "Z" + Num(bigPos) + "," + Num(bigSize));
    // With optionPos 1 and buttons[0] equal to 5, the group reads "Z1,4".
    directive(6, 7, checkPos, 1, checks, "Z" + optionRow + "," + Num(buttons[0] - 1));

    // Superseded ranges: old codes that order codes written before still carry.
    const int maxValue = bigDigits == 1 ? 35 : bigDigits == 2 ? 99 : 999;
    for (int s = 0; s < superseded; ++s) {
        // Old values continue after the last current one and stop at maxValue: with bigSize 30 on
        // one digit they run 31, 32 and so on, and any value beyond 35 stays at 35.
        const int old = std::min(bigSize + 1 + s, maxValue);
        // Two of every three superseded records point to a current range value; every third has
        // ns, nv and nw all 0.
        const bool direct = s % 3 != 2;
        OptionRow& o = option("RA", "Range", RangeText(rng) + " (superseded)", 0);
        SwitchRecord& r = record(0, bigPos, bigDigits, old, o.code, bigGrp);
        r.superseded = true;
        r.ns = direct ? bigPos : 0;
        r.nv = direct ? static_cast<int>(rng.Between(1, bigSize)) : 0;
        r.nw = direct ? bigDigits : 0;
    }
    return t;
}

// ---- writing --------------------------------------------------------------------------------

class Writer final {
public:
    explicit Writer(sqlite3* db) : db_(db) {}

    void Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const QString text = QString::fromUtf8(message != nullptr ? message : "");
            sqlite3_free(message);
            Refuse(QStringLiteral("catalogue: %1").arg(text));
        }
    }

    Statement Prepare(const char* sql) {
        sqlite3_stmt* raw = nullptr;
        // Prepared once as persistent, since each of these statements is stepped again for every
        // row.
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK)
            Fail();
        return Statement(raw);
    }

    void Step(sqlite3_stmt* stmt) {
        // Every statement here writes, so any result other than SQLITE_DONE is a failure. The
        // reset lets the statement run again; its bindings stay, so each use must bind every
        // parameter afresh.
        if (sqlite3_step(stmt) != SQLITE_DONE)
            Fail();
        sqlite3_reset(stmt);
    }

    [[noreturn]] void Fail() {
        Refuse(QStringLiteral("catalogue: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
    }

private:
    sqlite3* db_;
};

// A null array becomes SQL NULL, while an empty but non-null one becomes ''. SQLITE_TRANSIENT
// makes SQLite copy the bytes, because callers pass temporaries that are gone before the step.
void BindText(sqlite3_stmt* stmt, int column, const QByteArray& text) {
    if (text.isNull())
        sqlite3_bind_null(stmt, column);
    else
        sqlite3_bind_text(stmt, column, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
}

// Runs the schema's statements, keeping back its indexes (they are built after the rows,
// which is several times faster than keeping them up to date row by row).
std::vector<QByteArray> RunSchemaTables(sqlite3* db, Writer& writer) {
    const QByteArray schema = catalogue::SchemaSql().toUtf8();
    std::vector<QByteArray> indexes;
    const char* p = schema.constData();
    // Prepares one statement at a time, with tail pointing just past it. When only whitespace or
    // comments remain, prepare yields no statement and the loop ends.
    for (;;) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, p, -1, &raw, &tail) != SQLITE_OK)
            writer.Fail();
        Statement stmt(raw);
        if (!stmt)
            break;
        const QByteArray text = QByteArray(p, static_cast<qsizetype>(tail - p)).trimmed();
        // Skip the comment lines in front of the statement itself.
        const qsizetype create = text.indexOf("CREATE");
        // Index statements are kept back to run after the rows; every other statement runs now.
        if (create >= 0 && text.mid(create).startsWith("CREATE INDEX"))
            indexes.push_back(text.mid(create));
        else
            writer.Step(stmt.get());
        p = tail;
    }
    return indexes;
}

// Picks `count` different entries of 0..size-1, the first being `first` when it is not -1.
std::vector<int> PickDistinct(SplitMix64& rng, int size, int count, int first) {
    std::vector<int> picked;
    if (first >= 0)
        picked.push_back(first);
    // Draws until count different values are held, so count must not exceed size; a value already
    // picked is simply drawn again.
    while (static_cast<int>(picked.size()) < count) {
        const int k = static_cast<int>(rng.Between(0, size - 1));
        if (std::find(picked.begin(), picked.end(), k) == picked.end())
            picked.push_back(k);
    }
    return picked;
}

GeneratorSummary WriteCatalogue(sqlite3* db, long parts, uint64_t seed) {
    GeneratorSummary summary;
    summary.parts = parts;
    SplitMix64 rng(seed);
    Writer writer(db);
    // No rollback journal and no syncing, for speed; everything that follows sits inside the one
    // transaction opened next.
    writer.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;");
    writer.Exec("BEGIN");
    // The tables exist before any insert is prepared; the index statements come back to be run at
    // the end.
    const std::vector<QByteArray> indexes = RunSchemaTables(db, writer);

    Statement insertCat =
        writer.Prepare("INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES (?,?,?,?)");
    Statement insertPart = writer.Prepare(
        "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) "
        "VALUES (?,?,?,?,?,?,?)");
    Statement insertIn = writer.Prepare("INSERT INTO CatIn (Item, FunGrp, Title) VALUES (?,?,?)");
    Statement insertFun = writer.Prepare("INSERT INTO CatFun (Item, FunGrp, Title) VALUES (?,?,?)");
    Statement insertOut = writer.Prepare("INSERT INTO CatOut (Item, FunGrp, Title) VALUES (?,?,?)");
    Statement insertTitle =
        writer.Prepare("INSERT INTO CatProdSearchTilles (FunGrp, Title, Typ) VALUES (?,?,?)");
    Statement insertExt = writer.Prepare(
        "INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, "
        "Grp, Ns, Nv, Nw) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    Statement insertOption = writer.Prepare(
        "INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc, AddPrice, Hed1, Hed2, Hed3, "
        "Cal1, Cal2, Cal3, Helper) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");

    // Titles of the guide: every group of the three classifications.
    auto title = [&](const Group& g, const char* typ) {
        sqlite3_bind_int(insertTitle.get(), 1, g.funGrp);
        BindText(insertTitle.get(), 2, QByteArray(g.title));
        BindText(insertTitle.get(), 3, QByteArray(typ));
        writer.Step(insertTitle.get());
    };
    // Every group of the three lists gets a title row, typed I, F or O.
    for (const Group& g : kInputs)
        title(g, "I");
    for (const Group& g : kFunctions)
        title(g, "F");
    for (const Group& g : kOutputs)
        title(g, "O");

    // Item bases: a family's series, each with its product type.
    const long bases = std::max<long>(kFamilyCount, parts / 40);
    std::vector<QByteArray> baseNames;
    std::vector<int> baseFamily;
    std::vector<int> baseCounter(static_cast<size_t>(bases), 0);
    for (long b = 0; b < bases; ++b) {
        const int family = static_cast<int>(b % kFamilyCount);
        const QByteArray name = QByteArray(kFamilies[family].prefix) + Num(b / kFamilyCount + 1);
        baseNames.push_back(name);
        baseFamily.push_back(family);
        BindText(insertCat.get(), 1, name);
        sqlite3_bind_int(insertCat.get(), 2, DrawType(rng));
        // Cat is -1 when Percent(96) holds and 0 otherwise; Sort keeps the bases in the order of
        // b, ten apart.
        sqlite3_bind_int(insertCat.get(), 3, rng.Percent(96) ? -1 : 0);
        sqlite3_bind_int64(insertCat.get(), 4, b * 10);
        writer.Step(insertCat.get());
    }
    summary.itemBases = bases;

    // Wizard templates: a family of products shares its option records.
    const long expectedWizardParts = std::max<long>(1, parts / 20);
    // One part in twenty is expected to use a wizard, and one template is made for every twenty of
    // those, from 1 to 400 templates: 10000 parts expect 500 wizard parts and get 25 templates.
    const int templateCount = static_cast<int>(std::clamp<long>(expectedWizardParts / 20, 1, 400));
    std::vector<WizardTemplate> templates;
    templates.reserve(static_cast<size_t>(templateCount));
    for (int id = 0; id < templateCount; ++id) {
        // The first has the most records a product has (500) and no grouping page.
        const int total = id == 0 ? 500 : static_cast<int>(rng.Between(50, 500));
        templates.push_back(MakeTemplate(id, total, id != 0 && rng.Percent(25), rng));
    }
    // The directive descriptions are added only to the first template, so each ZZZ row is written
    // once.
    for (size_t d = 0; d < std::size(kDirectiveCodes); ++d) {
        OptionRow o;
        o.code = kDirectiveCodes[d];
        o.typ = "ZZZ";
        o.heading = "Order code";
        o.desc = kDirectiveTexts[d];
        templates.front().options.push_back(o);
    }
    // Every template's option rows are written, whether or not any part ends up using that
    // template.
    for (const WizardTemplate& t : templates) {
        for (const OptionRow& o : t.options) {
            sqlite3_stmt* s = insertOption.get();
            BindText(s, 1, o.code);
            BindText(s, 2, o.typ);
            BindText(s, 3, o.heading);
            BindText(s, 4, o.desc);
            sqlite3_bind_double(s, 5, o.addPrice);
            for (int i = 0; i < 3; ++i) {
                BindText(s, 6 + i, o.hed[i]);
                BindText(s, 9 + i, o.cal[i]);
            }
            BindText(s, 12, o.helper);
            writer.Step(s);
            ++summary.optionRows;
        }
    }

    // Parts.
    static const char* const suffixes[] = {"",   "",   "",    "-24", "-240",
                                           "-V", "-R", "-HV", "-2",  "-X"};
    for (long i = 0; i < parts; ++i) {
        const long base = static_cast<long>(rng.Between(0, bases - 1));
        const Family& family = kFamilies[baseFamily[static_cast<size_t>(base)]];
        // Each base's own counter numbers its parts from 1, so items of one base never repeat: the
        // seventh part of ZC2 with suffix -24 is "ZC2-0007-24".
        const int serial = ++baseCounter[static_cast<size_t>(base)];
        const QByteArray item = baseNames[static_cast<size_t>(base)] + "-" +
                                Num(serial).rightJustified(4, '0') +
                                suffixes[rng.Between(0, std::size(suffixes) - 1)];

        const std::vector<int> inputs =
            PickDistinct(rng, kInputCount, static_cast<int>(rng.Between(1, 5)), -1);
        const std::vector<int> functions =
            PickDistinct(rng, kFunctionCount, static_cast<int>(rng.Between(1, 5)), family.function);
        const std::vector<int> outputs =
            PickDistinct(rng, kOutputCount, static_cast<int>(rng.Between(1, 5)), -1);

        // The description opens with the family's function, followed by the first input and first
        // output picked, and then a supply.
        QByteArray description = QByteArray(kFunctions[family.function].phrase) + " " +
                                 kInputs[inputs.front()].phrase + " in, " +
                                 kOutputs[outputs.front()].phrase + " out, " +
                                 kSupplies[rng.Between(0, std::size(kSupplies) - 1)];
        if (rng.Percent(60))
            description += QByteArray(", ") + kFeatures[rng.Between(0, std::size(kFeatures) - 1)];

        sqlite3_stmt* s = insertPart.get();
        BindText(s, 1, item);
        BindText(s, 2, baseNames[static_cast<size_t>(base)]);
        BindText(s, 3, description);
        // Prices fall on quarter units: for the ZI family, Between(480, 1920) / 4 gives 120.00 to
        // 480.00.
        sqlite3_bind_double(
            s, 4,
            static_cast<double>(rng.Between(family.priceLow * 4, family.priceHigh * 4)) / 4.0);
        sqlite3_bind_int(s, 5, rng.Percent(97) ? -1 : 0);
        sqlite3_bind_int(s, 6, static_cast<int>(rng.Between(1, 9)));
        // ProdGrp puts the family's function in the hundreds: function index 2 gives 300 to 399.
        sqlite3_bind_int(s, 7, static_cast<int>((family.function + 1) * 100 + rng.Between(0, 99)));
        writer.Step(s);

        auto classify = [&](sqlite3_stmt* stmt, const std::vector<int>& picked,
                            const Group* groups) {
            for (int k : picked) {
                BindText(stmt, 1, item);
                sqlite3_bind_int(stmt, 2, groups[k].funGrp);
                BindText(stmt, 3, QByteArray(groups[k].title));
                writer.Step(stmt);
                ++summary.classificationRows;
            }
        };
        classify(insertIn.get(), inputs, kInputs);
        classify(insertFun.get(), functions, kFunctions);
        classify(insertOut.get(), outputs, kOutputs);

        // The first part always takes template 0, the largest, so every catalogue holds it; any
        // later part takes a random template when Percent(5) holds.
        if (i == 0 || rng.Percent(5)) {
            const size_t which =
                i == 0 ? 0 : static_cast<size_t>(rng.Between(0, templateCount - 1));
            const WizardTemplate& t = templates[which];
            sqlite3_stmt* e = insertExt.get();
            for (const SwitchRecord& r : t.records) {
                BindText(e, 1, item);
                sqlite3_bind_int(e, 2, r.swRec);
                sqlite3_bind_int(e, 3, r.menu);
                sqlite3_bind_int(e, 4, r.switchPos);
                sqlite3_bind_int(e, 5, r.digits);
                sqlite3_bind_int(e, 6, r.value);
                BindText(e, 7, r.code);
                BindText(e, 8, r.grp);
                // For ordinary records, ns, nv and nw are bound as NULL, because bindings would
                // otherwise carry over from the last superseded record.
                if (r.superseded) {
                    sqlite3_bind_int(e, 9, r.ns);
                    sqlite3_bind_int(e, 10, r.nv);
                    sqlite3_bind_int(e, 11, r.nw);
                } else {
                    for (int c = 9; c <= 11; ++c)
                        sqlite3_bind_null(e, c);
                }
                writer.Step(e);
            }
            const long count = static_cast<long>(t.records.size());
            ++summary.wizardParts;
            summary.wizardRecords += count;
            // Only a strictly larger template replaces the largest part, so on ties the earliest
            // part is kept.
            if (count > summary.largestWizardRecords) {
                summary.largestWizardRecords = count;
                summary.largestWizardPart = QString::fromUtf8(item);
            }
        }
    }

    // The indexes are built over the finished rows, inside the same transaction, before it
    // commits.
    for (const QByteArray& index : indexes)
        writer.Exec(index.constData());
    writer.Exec("COMMIT");
    return summary;
}

}  // namespace

GeneratorSummary GenerateDataFolder(const QString& outDir, long parts, uint64_t seed, bool force) {
    // Refused before the output folder is touched.
    if (parts < 1)
        Refuse(QStringLiteral("the number of parts must be at least 1"));
    catalogue::OutputFolder folder(outDir, force);
    // The account is looked up before the catalogue is written, so a missing account stops the run
    // before the long write.
    const catalogue::Account account = catalogue::RequiredAccount();

    GeneratorSummary summary;
    {
        // The scope closes the catalogue connection before the workgroup file is written and the
        // folder is committed.
        const Connection db = folder.OpenCatalogueTemp();
        summary = WriteCatalogue(db.get(), parts, seed);
    }
    catalogue::WriteWorkgroupFile(folder.WorkgroupTemp(), account.userName, account.password);
    // Reached only when both files have been written; an exception on the way leaves Commit
    // uncalled.
    folder.Commit();
    return summary;
}

}  // namespace catalogue
