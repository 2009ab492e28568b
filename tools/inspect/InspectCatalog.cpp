#include "Inspect.h"

#include <cstdio>

int inspectCatalog(const QString &)
{
    std::fputs("Noch nicht verfügbar.\n", stderr);
    return 1;
}
