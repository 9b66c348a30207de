#include "cli/CatalogueCli.h"

#include <cstdio>

namespace cli {

int RunCatalogueCheck(const QStringList&) {
    std::fputs("not built yet\n", stderr);
    return 2;
}

}  // namespace cli
