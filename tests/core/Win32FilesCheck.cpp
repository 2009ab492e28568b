// The Windows file operations of the data folder, run under Windows (or
// Wine) by scripts/check-windows.sh: a program of its own without Qt, so that
// it needs nothing but mingw-w64 to build.
//   win32files_check.exe FOLDER   (an empty folder to work in)

#include "core/Win32Files.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace kestrava::win32;

namespace {

int passed = 0;
int failed = 0;

// A failed check is counted and printed but does not stop the run, so later checks still report.
// The exit code at the end of wmain depends on the failure count.
void check(bool condition, const char *what)
{
    if (condition) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL: %s\n", what);
    }
}

// Returns the failure an operation threw, or none if it succeeded. Exceptions of other types pass
// through.
std::optional<Win32FileFailure> failureOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Win32FileFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

// True for files and folders alike. An entry whose attributes cannot be read for another reason
// also counts as absent.
bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Lists the names in a folder without its own two dot entries. A folder that cannot be searched
// yields an empty list, just like an empty one.
std::vector<std::wstring> entriesOf(const std::wstring &folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// Longer than a virus scanner's look at a new file often takes.
DWORD WINAPI closeAfterAWhile(void *handle)
{
    // The thread owns the handle passed to it and is the one to close it; the caller must not
    // close it too.
    Sleep(1500);
    CloseHandle(static_cast<HANDLE>(handle));
    return 0;
}

} // namespace

// Returns 0 if every check passed, 1 if one failed and 2 for wrong usage. The steps build on one
// another: files and folders made for one check are used by later ones. Calls outside failureOf
// are preparation, and an exception from them is not caught here.
int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::printf("usage: win32files_check FOLDER\n");
        return 2;
    }
    // A name outside the ANSI code page, so that a narrow path anywhere shows.
    const std::wstring root = std::wstring(argv[1]) + L"\\Lesestand \u00fc\u0142\u4e66";

    createFolders(root + L"\\a/b\\c");
    check(exists(root + L"\\a\\b\\c"), "createFolders makes every missing folder, with either separator");
    check(!failureOf([&] { createFolders(root + L"\\a\\b"); }), "an existing folder is no error");
    writeNewFile(root + L"\\a\\datei", "x");
    const auto fileInTheWay = failureOf([&] { createFolders(root + L"\\a\\datei\\unter"); });
    check(fileInTheWay && fileInTheWay->step == FileStep::createFolder && fileInTheWay->code != 0,
          "a file in the way of a folder fails with its code");

    const std::wstring temporary = createTemporaryFolder(root);
    const std::wstring second = createTemporaryFolder(root);
    check(temporary != second && exists(temporary) && exists(second), "temporary folders get unique names");
    // Seven more than the root's length: one backslash and six characters.
    check(temporary.size() == root.size() + 7, "a temporary folder's name has six characters");

    const std::wstring target = root + L"\\jugend.json";
    writeNewFile(target, "alt");
    const auto twice = failureOf([&] { writeNewFile(target, "neu"); });
    check(twice && twice->step == FileStep::createFile && twice->code == ERROR_FILE_EXISTS,
          "writeNewFile never writes into an existing file");

    // The extra 17 bytes keep the size from being a whole number of blocks, so losing the last
    // partial block would show in the comparison below.
    const std::string big(3 * 1024 * 1024 + 17, 'b');
    writeNewFile(temporary + L"\\datei", big);
    {
        // A reader that has the target open for a moment delays the replacement.
        const HANDLE reader = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        // The reader shares the file for reading only, which stops Windows from replacing it while
        // the handle is open. replaceFile therefore has to keep trying for about 1.5 s until this
        // thread closes it.
        const HANDLE closer = CreateThread(nullptr, 0, &closeAfterAWhile, reader, 0, nullptr);
        check(!failureOf([&] { replaceFile(temporary + L"\\datei", target); }),
              "replaceFile replaces an existing file, once a reader has closed it");
        // Waits until the reader's handle is closed, so that it cannot disturb the checks that
        // follow. The CloseHandle after it releases the thread's handle, not the reader's.
        WaitForSingleObject(closer, INFINITE);
        CloseHandle(closer);
    }
    // A limit equal to the file's size still admits it; one byte less is refused further down.
    check(readFileIfPresent(target, big.size()) == big, "the target holds exactly the new content");
    check(entriesOf(temporary).empty(), "the written file left the temporary folder");

    // A folder in the target's place cannot be replaced by a file.
    createFolders(root + L"\\ordner\\inhalt");
    writeNewFile(second + L"\\datei", "neu");
    const auto ontoFolder = failureOf([&] { replaceFile(second + L"\\datei", root + L"\\ordner"); });
    check(ontoFolder && ontoFolder->step == FileStep::replaceFile && ontoFolder->path == root + L"\\ordner"
              && ontoFolder->code != 0,
          "replacing a folder fails with the target's path and the code");
    check(exists(root + L"\\ordner\\inhalt") && exists(second + L"\\datei"), "a failed replacement changes nothing");

    // The folder still holds the file from the failed replacement, so removeFolder meets a file,
    // nested folders and a name with a space.
    createFolders(second + L"\\tief\\tiefer");
    writeNewFile(second + L"\\tief\\tiefer\\noch eine", "x");
    removeFolder(second);
    removeFolder(temporary);
    check(!exists(second) && !exists(temporary), "removeFolder deletes a folder with everything in it");
    const auto gone = failureOf([&] { removeFolder(second); });
    check(gone && gone->step == FileStep::removeTemporaryFolder, "removing a missing folder fails");

    constexpr unsigned long long small = 64 * 1024;
    // None stands for a missing file, while an existing file of no bytes gives an empty string, as
    // checked below. Callers can tell the two apart.
    check(readFileIfPresent(root + L"\\fehlt.json", small) == std::nullopt, "a missing file reads as none (code 2)");
    check(readFileIfPresent(root + L"\\fehlt\\buch.json", small) == std::nullopt,
          "a missing folder reads as none (code 3)");
    // Windows denies opening a folder as though it were a file, so this fails at the opening step
    // and is not mistaken for a missing file.
    const auto folderRead = failureOf([&] { (void)readFileIfPresent(root + L"\\ordner", small); });
    check(folderRead && folderRead->step == FileStep::openFile && folderRead->code == ERROR_ACCESS_DENIED,
          "a folder in the file's place fails to open");
    // A reserved device name, which older Windows opens as the device wherever it stands.
    const auto deviceRead = failureOf([&] { (void)readFileIfPresent(L"\\\\.\\NUL", small); });
    check(deviceRead && deviceRead->step == FileStep::notARegularFile, "a device in the file's place is not read");
    // The target has 3,145,745 bytes, one more than this limit.
    const auto bigRead = failureOf([&] { (void)readFileIfPresent(target, big.size() - 1); });
    check(bigRead && bigRead->step == FileStep::fileTooLarge, "a file beyond the limit is not read");
    writeNewFile(root + L"\\leer", "");
    check(readFileIfPresent(root + L"\\leer", small) == std::string(), "an empty file reads as empty content");

    // The text is checked for being empty first, because back() on an empty string is undefined.
    check(!errorCodeText(ERROR_FILE_NOT_FOUND).empty() && errorCodeText(ERROR_FILE_NOT_FOUND).back() != L'\n',
          "the system's text for an error code, without the line end");

    // Clears away everything made above, so the folder given on the command line is empty again
    // for another run.
    removeFolder(root);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
