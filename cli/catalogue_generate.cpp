#include "cli/CatalogueCli.h"

#include <cstdio>

namespace cli {

int RunCatalogueGenerate(const QStringList&) {
    std::fputs("not built yet\n", stderr);
    return 2;
}

}  // namespace cli
