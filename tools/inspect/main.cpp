// kestrava_inspect catalog FILE | epub FILE

#include "Inspect.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Must exist before arguments() is called, which reads the command line from it.
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("catalog"))
        return inspectCatalog(arguments[2]);
    if (arguments.size() == 3 && arguments[1] == QLatin1String("epub"))
        return inspectEpub(arguments[2]);
    // Exit code 2 keeps a wrong call apart from the 1 of a failed subcommand.
    std::fputs("Aufruf: kestrava_inspect catalog DATEI | epub DATEI\n", stderr);
    return 2;
}
