#include "cli/OrderCli.h"

namespace cli {

int RunSearch(const QStringList&) {
    PrintError(QStringLiteral("not built yet"));
    return kExitUsage;
}

int RunGuide(const QStringList&) {
    PrintError(QStringLiteral("not built yet"));
    return kExitUsage;
}

int RunDetail(const QStringList&) {
    PrintError(QStringLiteral("not built yet"));
    return kExitUsage;
}

}  // namespace cli
