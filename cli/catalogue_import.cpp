#include "cli/CatalogueCli.h"

#include <cstdio>

namespace cli {

int RunCatalogueImport(const QStringList&) {
    std::fputs("not built yet\n", stderr);
    return 2;
}

}  // namespace cli
