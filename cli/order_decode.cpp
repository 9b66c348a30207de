#include "cli/OrderCli.h"

namespace cli {

int RunDecode(const QStringList&) {
    PrintError(QStringLiteral("not built yet"));
    return kExitUsage;
}

}  // namespace cli
