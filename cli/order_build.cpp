#include "cli/OrderCli.h"

namespace cli {

int RunBuild(const QStringList&) {
    PrintError(QStringLiteral("not built yet"));
    return kExitUsage;
}

}  // namespace cli
