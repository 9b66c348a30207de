#pragma once

#include <QString>

#include <cstdint>

// A large, plausible catalogue for measuring speed: the same seed always gives the same folder.
namespace catalogue {

// The random numbers of the generator: splitmix64, so that a seed gives the same catalogue with
// every compiler and standard library.
class SplitMix64 final {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    // A whole number from lo to hi, both included.
    int64_t Between(int64_t lo, int64_t hi);
    // True with the given chance in a hundred.
    bool Percent(int chance) { return Between(0, 99) < chance; }

private:
    uint64_t state_;
};

struct GeneratorSummary {
    long parts = 0;
    long itemBases = 0;
    long classificationRows = 0;  // CatIn, CatFun and CatOut together
    long wizardParts = 0;
    long wizardRecords = 0;     // ObPartsExtention rows, superseded ones included
    long optionRows = 0;        // obPartsOptions rows
    QString largestWizardPart;  // a part with the most wizard records
    long largestWizardRecords = 0;
};

// Writes OUT_DIR/ZELT2019-1.mdb (the schema and `parts` parts over every product type, about
// three classification rows per part in each guide table, one part in twenty with 50 to 500
// wizard records) and OUT_DIR/System.mdw with the settings account. Existing files are kept
// unless force is set. Throws std::runtime_error with the reason.
GeneratorSummary GenerateDataFolder(const QString& outDir, long parts, uint64_t seed, bool force);

}  // namespace catalogue
