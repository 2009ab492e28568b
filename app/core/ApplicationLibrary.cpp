#include "core/ApplicationLibrary.h"

#include <QDir>
#include <QLibrary>

namespace kestrava {

namespace {

// The folder is set at start-up, before any other thread asks for a library.
QString &libraryFolder()
{
    static QString folder;
    return folder;
}

} // namespace

ApplicationLibrary::Missing::Missing(QString message)
    : Failure(std::move(message))
{
}

void ApplicationLibrary::setFolder(const QString &folder)
{
    libraryFolder() = folder;
}

QString ApplicationLibrary::folder()
{
    return libraryFolder();
}

QFunctionPointer ApplicationLibrary::resolve(const QString &name, const char *function)
{
    if (libraryFolder().isEmpty())
        throw Missing(QStringLiteral("Die Bibliothek %1 ist nicht zu finden: kein Anwendungsordner").arg(name));
    // QLibrary opens a file once per process and never closes it here.
    QLibrary library(QDir(libraryFolder()).filePath(name));
    if (!library.load())
        throw Missing(QStringLiteral("Die Bibliothek %1 kann nicht geladen werden: %2").arg(name, library.errorString()));
    const QFunctionPointer entry = library.resolve(function);
    if (entry == nullptr)
        throw Missing(QStringLiteral("Der Bibliothek %1 fehlt %2").arg(name, QString::fromLatin1(function)));
    return entry;
}

} // namespace kestrava
