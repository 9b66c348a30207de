#pragma once

// Shared by the wizard's source files only: the captions and sentinels the page controls carry,
// small conversions, and the error traps of the running routine.

#include "wizard/PartWiz.h"
#include "wizard/WizardFields.h"

#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/Services.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace wizard::detail {

using catalogue::EngineError;
using catalogue::Variant;

inline const QString kCrLf = QStringLiteral("\r\n");
inline const QString kTab = QStringLiteral("\t");
// Between a result line's heading and its value.
inline constexpr char16_t kHeadingGap = u' ';
constexpr const char* kWizardTitle = "ZELT Order Wizard";

// The captions of unused controls.
inline const std::array<QString, kOptionGroups> kFreeGroup = {QStringLiteral("FrmGn0"),
                                                              QStringLiteral("FrnGn1")};
inline const std::array<QString, kOptionGroups> kFreeButton = {QStringLiteral("GO0"),
                                                               QStringLiteral("GO1")};
inline const QString kFreeChk = QStringLiteral("CHK");
inline const QString kFreeTypeIn = QStringLiteral("Initalise");

inline const QString kNext = QStringLiteral("Next >");
inline const QString kFinish = QStringLiteral("Finish");
inline const QString kCopy = QStringLiteral("Copy");
inline const QString kClose = QStringLiteral("Close");
inline const QString kContinue = QStringLiteral("Continue");
inline const QString kCanceled = QStringLiteral("Canceled");

inline const QString kNoOrderingDetails =
    QStringLiteral("There are no ordering details for this product");

// A whole number read from text the way CInt did: text that is no number is a type mismatch.
inline int16_t TextToInt(const QString& text) {
    if (!vb::IsNumeric(text))
        throw EngineError(catalogue::err::TypeMismatch, QStringLiteral("Type mismatch"));
    return vb::CInt(vb::Val(text));
}

inline QChar CharFromCode(double code) {
    const int32_t value = vb::CLng(code);
    if (value < 0 || value > 0xFFFF)
        throw EngineError(catalogue::err::InvalidProcedureCall,
                          QStringLiteral("Invalid procedure call or argument"));
    return QChar(static_cast<char16_t>(value));
}

// Money as the currency type keeps it: four decimals.
inline double RoundMoney(double amount) {
    return std::round(amount * 10000.0) / 10000.0;
}

}  // namespace wizard::detail

namespace wizard {

// An error trap of one routine: installed for the routine's life, consulted by every statement
// of the routine and of the routines it calls that have no trap of their own.
class PartWiz::Trap final {
public:
    Trap(PartWiz& wiz, Handler handler) : wiz_(wiz) {
        wiz_.traps_.push_back(std::move(handler));
        depth_ = wiz_.traps_.size();
    }
    ~Trap() { wiz_.traps_.pop_back(); }
    Trap(const Trap&) = delete;
    Trap& operator=(const Trap&) = delete;
    bool Owns(const Abandon& a) const { return a.depth == depth_; }

private:
    PartWiz& wiz_;
    size_t depth_;
};

template <typename F>
auto PartWiz::Guard(F&& op) -> decltype(op()) {
    for (;;) {
        try {
            return op();
        } catch (const catalogue::EngineError& e) {
            if (traps_.empty())
                throw;
            // Copy: the handler may install traps of its own (a dialog, a nested routine).
            const size_t depth = traps_.size();
            Handler handler = traps_.back();
            if (!handler(e)) {
                if (!std::exchange(abandonSaid_, false))
                    NoteFault(e);
                throw Abandon{depth};
            }
        }
    }
}

}  // namespace wizard
