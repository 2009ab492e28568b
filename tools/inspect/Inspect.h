#pragma once

#include <QString>

// Each subcommand reads FILE, prints its result on standard output and returns
// the exit code: 0 on success, 1 with the error on standard error otherwise.
int inspectCatalog(const QString &file);
int inspectEpub(const QString &file);
