/*
 * Does the file work on Windows, mostly by passing each operation to the win32 layer through
 * run(), which translates that layer's exceptions into the application's own. Paths cross as wide
 * strings in both directions. appendToFile() and flushToDisk() work on a QFile that is already
 * open, so they call the Windows API on its handle and throw FileSystemError themselves.
 */
#include "core/FileOperations.h"

#include "core/FileSystemError.h"
#include "core/Win32Files.h"

#include <QFile>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace kestrava::files {

namespace {

// There is no default case, so a new FileStep needs its own line here: a value without one reaches
// Q_UNREACHABLE, which is undefined behaviour.
QString messageFor(win32::FileStep step)
{
    switch (step) {
    case win32::FileStep::createFolder: return QStringLiteral("Ordner konnte nicht angelegt werden");
    case win32::FileStep::createTemporaryFolder:
        return QStringLiteral("Temporärer Ordner konnte nicht angelegt werden");
    case win32::FileStep::createFile: return QStringLiteral("Datei konnte nicht angelegt werden");
    case win32::FileStep::writeFile: return QStringLiteral("Datei konnte nicht geschrieben werden");
    case win32::FileStep::flushFile: return QStringLiteral("Datei konnte nicht auf den Datenträger geschrieben werden");
    case win32::FileStep::closeFile: return QStringLiteral("Datei konnte nicht geschlossen werden");
    case win32::FileStep::replaceFile: return QStringLiteral("Datei konnte nicht ersetzt werden");
    case win32::FileStep::removeTemporaryFolder:
        return QStringLiteral("Temporärer Ordner konnte nicht gelöscht werden");
    case win32::FileStep::openFile: return QStringLiteral("Datei kann nicht geöffnet werden");
    case win32::FileStep::readFile: return QStringLiteral("Datei kann nicht gelesen werden");
    case win32::FileStep::notARegularFile: return QStringLiteral("Keine gewöhnliche Datei");
    case win32::FileStep::fileTooLarge: return QStringLiteral("Datei ist zu groß");
    }
    Q_UNREACHABLE();
}

// Runs one operation of the Windows API layer; its failure becomes the
// FileSystemError with the Windows error code.
template<typename Operation>
auto run(Operation operation)
{
    try {
        // Returns whatever the operation returns, also nothing at all; exceptions other than
        // Win32FileFailure pass through unchanged.
        return operation();
    } catch (const win32::Win32FileFailure &failure) {
        const QString path = QString::fromStdWString(failure.path);
        // These two steps become the narrower type, so that callers can tell an unusable file from
        // a failed operation. Their error code is left at 0.
        if (failure.step == win32::FileStep::notARegularFile || failure.step == win32::FileStep::fileTooLarge)
            throw UnusableFileError(messageFor(failure.step), path);
        throw FileSystemError(messageFor(failure.step), path, int(failure.code));
    }
}

} // namespace

QString parentFolder(const QString &file)
{
    // The wide form keeps every character of the name; a narrow string would be converted through
    // the code page.
    const std::filesystem::path path(file.toStdWString());
    return path.has_parent_path() ? QString::fromStdWString(path.parent_path().wstring()) : QStringLiteral(".");
}

void createFolders(const QString &folder)
{
    run([&] { win32::createFolders(folder.toStdWString()); });
}

QString createTemporaryFolder(const QString &parent)
{
    return QString::fromStdWString(run([&] { return win32::createTemporaryFolder(parent.toStdWString()); }));
}

void writeNewFile(const QString &file, const QByteArray &bytes)
{
    // The view carries its length, so zero bytes inside the content do not end it early. It
    // borrows from `bytes`, which outlives the call.
    run([&] { win32::writeNewFile(file.toStdWString(), std::string_view(bytes.constData(), size_t(bytes.size()))); });
}

void replaceFile(const QString &from, const QString &to)
{
    run([&] { win32::replaceFile(from.toStdWString(), to.toStdWString()); });
}

void appendToFile(QFile &file, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 remaining = bytes.size();
    while (remaining > 0) {
        // QFile gives a C runtime descriptor, while WriteFile() needs the Windows handle behind
        // it.
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
        DWORD written = 0;
        // WriteFile() takes its length as a 32-bit DWORD, so larger content goes in pieces: 3 GiB
        // takes three steps of 1 GiB.
        const DWORD step = DWORD(std::min<qint64>(remaining, 1 << 30));
        if (handle == INVALID_HANDLE_VALUE || !WriteFile(handle, data, step, &written, nullptr))
            throw FileSystemError(QStringLiteral("Datei konnte nicht geschrieben werden"), file.fileName(),
                                  int(GetLastError()));
        data += written;
        // Counts what was really written, not `step`, so that a short write continues with the
        // rest.
        remaining -= written;
    }
}

void flushToDisk(QFile &file)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    // The order matters: QFile's buffer must reach the system before FlushFileBuffers() can bring
    // it to the disk.
    if (!file.flush() || handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
        throw FileSystemError(QStringLiteral("Datei konnte nicht auf den Datenträger geschrieben werden"),
                              file.fileName(), int(GetLastError()));
}

int lastErrorCode()
{
    return int(GetLastError());
}

bool isDiskFull(int code)
{
    // Windows has separate codes for a full disk and for a used-up quota; all three count as full.
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == ERROR_DISK_QUOTA_EXCEEDED;
}

void flushFolder(const QString &)
{
    // MOVEFILE_WRITE_THROUGH has already made the rename durable.
}

void removeFolder(const QString &folder)
{
    run([&] { win32::removeFolder(folder.toStdWString()); });
}

std::optional<QByteArray> readDataFile(const QString &file, qint64 maxBytes)
{
    // The limit must not be negative: the cast would turn -1 into the largest possible number and
    // so lift the limit.
    const std::optional<std::string> bytes = run(
        [&] { return win32::readFileIfPresent(file.toStdWString(), static_cast<unsigned long long>(maxBytes)); });
    // No value means an absent file. An empty file passes this check and comes back as an empty
    // array.
    if (!bytes)
        return std::nullopt;
    return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

QString systemErrorText(int code)
{
    return QString::fromStdWString(win32::errorCodeText(static_cast<unsigned long>(code)));
}

} // namespace kestrava::files
