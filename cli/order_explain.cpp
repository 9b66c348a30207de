// zelt-order explain: what each position of an entered order code means, or may be.
#include "cli/OrderCli.h"

#include "wizard/CodeExplainer.h"
#include "wizard/DecodeReport.h"
#include "wizard/WizardDriver.h"

namespace cli {

// Parses PART SUFFIX and --json, looks up the part, checks the code's form, then prints what each
// position of the code means. It returns kExitRefused when the explanation is not good.
int RunExplain(const QStringList& args) {
    QStringList words;
    bool json = false;
    bool optionsEnded = false;  // after "--" a code may begin with a sign
    // No option here takes a value, so each argument is judged on its own.
    for (const QString& arg : args) {
        if (optionsEnded) {
            words << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("unknown option ") + arg};
        } else {
            words << arg;
        }
    }
    if (words.size() != 2)
        throw UsageError{QStringLiteral("expected PART SUFFIX [--json]")};
    const QString& part = words[0];
    const QString& code = words[1];

    // From here on, messages and the explanation use the string that CataloguePart returns, not
    // the part as typed.
    const std::optional<QString> spelling = wizard::CataloguePart(part);
    if (!spelling) {
        PrintError(QStringLiteral("zelt-order explain: ") + wizard::NoSuchPart(part));
        return kExitUnknownPart;
    }
    auto refuse = [&](const QString& error) {
        if (json)
            PrintLine(wizard::ErrorJson(*spelling, code.toUpper(), error));
        else
            PrintError(QStringLiteral("zelt-order explain: ") + error);
        return kExitRefused;
    };
    if (const auto problem = wizard::SuffixProblem(code))
        return refuse(*problem);
    analysis::Explanation explanation;
    try {
        explanation = wizard::ExplainCode(*spelling, code);
    } catch (const wizard::UnknownPart& e) {
        PrintError(QStringLiteral("zelt-order explain: ") + *spelling + QStringLiteral(": ") +
                   e.Message());
        return e.ExitStatus();
    } catch (const wizard::BadSuffix& e) {
        return refuse(e.Message());
    } catch (const wizard::UnknownChoice& e) {
        // The code names a record its pages do not show: the code is refused.
        return refuse(e.Message());
    } catch (const wizard::WizardFault& e) {
        // A wizard fault is still answered as a refusal, as text or as one JSON object, but the
        // exit status comes from the fault rather than kExitRefused.
        refuse(e.Message());
        return e.ExitStatus();
    }
    if (json) {
        PrintLine(wizard::ExplanationJson(explanation));
    } else {
        for (const QString& line : analysis::ExplanationLines(explanation))
            PrintLine(line);
    }
    // The explanation is printed in full even when the exit status is refused.
    return explanation.Good() ? kExitDone : kExitRefused;
}

}  // namespace cli
