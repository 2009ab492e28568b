#pragma once

// The file operations of the data folder on the Windows API: wide-character
// paths, the content flushed with FlushFileBuffers and the target replaced
// with MoveFileExW. Nothing here uses Qt, so that it can be compiled on its
// own. Every failure throws Win32FileFailure with the step that failed, the
// path it concerned and the system's error code (GetLastError).

#include <optional>
#include <string>
#include <string_view>

namespace kestrava::win32 {

enum class FileStep {
    createFolder,
    createTemporaryFolder,
    createFile,
    writeFile,
    flushFile,
    closeFile,
    replaceFile,
    removeTemporaryFolder,
    openFile,
    readFile,
    // Not a regular file, or larger than allowed; the code is 0.
    notARegularFile,
    fileTooLarge,
};

struct Win32FileFailure
{
    FileStep step;
    std::wstring path;
    unsigned long code;
};

// Creates `folder` and every missing folder above it; an existing folder is
// no error.
void createFolders(const std::wstring &folder);

// Creates a folder with a new generated name inside `parent` and returns its path.
std::wstring createTemporaryFolder(const std::wstring &parent);

// Writes `bytes` into the new file `file` (which must not exist yet) and
// flushes them to the disk before closing it.
void writeNewFile(const std::wstring &file, std::string_view bytes);

// Renames `from` to `to`, replacing a file there, and returns only once the
// rename has reached the disk.
void replaceFile(const std::wstring &from, const std::wstring &to);

// Deletes `folder` with everything in it.
void removeFolder(const std::wstring &folder);

// The whole content of the regular file `file`, or none when the file or one
// of its folders does not exist (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND).
// A device, a pipe, a link or another reparse point in its place fails with
// notARegularFile before anything is read, a file of more than `maxBytes` with
// fileTooLarge; a folder fails to open.
std::optional<std::string> readFileIfPresent(const std::wstring &file, unsigned long long maxBytes);

// The system's description of an error code, without the line end.
std::wstring errorCodeText(unsigned long code);

} // namespace kestrava::win32
