#include "Inspect.h"

#include <cstdio>

int inspectEpub(const QString &)
{
    std::fputs("Noch nicht verfügbar.\n", stderr);
    return 1;
}
