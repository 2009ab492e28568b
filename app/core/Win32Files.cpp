#include "core/Win32Files.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <random>
#include <utility>

namespace kestrava::win32 {

namespace {

// How long a replacement waits for another program to let go of the target,
// and the longest pause between two tries (the pauses double from the first).
constexpr ULONGLONG replaceWaitMs = 5000;
constexpr DWORD firstReplacePauseMs = 20;
constexpr DWORD longestReplacePauseMs = 500;

[[noreturn]] void fail(FileStep step, const std::wstring &path, DWORD code)
{
    throw Win32FileFailure{step, path, code};
}

// Call this directly after the failed function, as another API call may overwrite the last error.
[[noreturn]] void failWithLastError(FileStep step, const std::wstring &path)
{
    fail(step, path, GetLastError());
}

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// False for a file and also for a path that is missing or can't be queried.
bool isFolder(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Where the folders that may be created begin: after "C:\", "\\server\share\"
// or a leading separator; 0 for a relative path.
std::size_t rootLength(const std::wstring &path)
{
    // "C:\a" gives 3 and "C:a", relative to the drive's current folder, gives 2.
    if (path.size() >= 2 && path[1] == L':')
        return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // The server and the share name are no folders to create.
        std::size_t at = 2;
        // For "\\srv\share\a" the first round moves from 2 to 6 and the second to 12, where "a"
        // begins. A bare "\\srv\share" ends at its full length, so nothing is left to create.
        for (int part = 0; part < 2 && at < path.size(); ++part) {
            while (at < path.size() && !isSeparator(path[at]))
                ++at;
            if (at < path.size())
                ++at;
        }
        return at;
    }
    return !path.empty() && isSeparator(path[0]) ? 1 : 0;
}

// Sole owner of a file handle. INVALID_HANDLE_VALUE, which CreateFileW returns on failure, marks
// it as empty; copying is barred because two owners would close the same handle twice.
class Handle
{
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Handle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Closes now; false (with GetLastError) when closing failed.
    bool close()
    {
        // Emptied before closing, so the destructor does not close it again even when this attempt
        // fails.
        const HANDLE handle = std::exchange(m_handle, INVALID_HANDLE_VALUE);
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE m_handle;
};

} // namespace

void createFolders(const std::wstring &folder)
{
    const std::size_t start = rootLength(folder);
    // The end of the string counts as a separator, hence <=. "C:\a\b" starts at 3 and yields
    // "C:\a" at 4 and "C:\a\b" at 6.
    for (std::size_t end = start; end <= folder.size(); ++end) {
        if (end < folder.size() && !isSeparator(folder[end]))
            continue;
        // Skips an empty part, as left by a doubled or trailing separator. Testing end == start
        // first also keeps end - 1 from wrapping around at 0.
        if (end == start || isSeparator(folder[end - 1]))
            continue;
        const std::wstring prefix = folder.substr(0, end);
        if (isFolder(prefix))
            continue;
        if (!CreateDirectoryW(prefix.c_str(), nullptr)) {
            // Read before isFolder, which may change it. A plain file of that name gives
            // ERROR_ALREADY_EXISTS too, so the folder check decides.
            const DWORD code = GetLastError();
            // Created meanwhile by someone else.
            if (code == ERROR_ALREADY_EXISTS && isFolder(prefix))
                continue;
            fail(FileStep::createFolder, prefix, code);
        }
    }
}

std::wstring createTemporaryFolder(const std::wstring &parent)
{
    static constexpr wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // The array holds 62 characters and a terminating null, 63 in all, so the last valid index is
    // 61.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(letters) - 2);
    const std::wstring base = parent.empty() || isSeparator(parent.back()) ? parent : parent + L'\\';
    // Preset so that the loop starts. Only a name that is taken leads to another try; any other
    // error ends the loop, and 100 taken names end in ERROR_ALREADY_EXISTS.
    DWORD code = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < 100 && code == ERROR_ALREADY_EXISTS; ++attempt) {
        std::wstring name(6, L'X');
        std::generate(name.begin(), name.end(), [&] { return letters[pick(random)]; });
        const std::wstring folder = base + name;
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
        code = GetLastError();
    }
    fail(FileStep::createTemporaryFolder, parent, code);
}

void writeNewFile(const std::wstring &file, std::string_view bytes)
{
    // Not inherited by child processes, shared with nobody while it is written.
    Handle handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid())
        failWithLastError(FileStep::createFile, file);
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit length, so large content goes out in pieces of at most 1 GiB:
        // 2.5 GiB needs at least three calls.
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), std::size_t(1) << 30));
        DWORD written = 0;
        if (!WriteFile(handle.get(), bytes.data(), chunk, &written, nullptr))
            failWithLastError(FileStep::writeFile, file);
        // Advances by what was really written, so a partial write continues at the right byte.
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(handle.get()))
        failWithLastError(FileStep::flushFile, file);
    // Closed explicitly because the destructor would drop the result.
    if (!handle.close())
        failWithLastError(FileStep::closeFile, file);
}

void replaceFile(const std::wstring &from, const std::wstring &to)
{
    // While another program has the target open for a while (a reader, a
    // virus scanner that looks at the new file), Windows refuses to replace
    // it: tries with growing pauses wait that out for up to five seconds.
    const ULONGLONG started = GetTickCount64();
    for (DWORD pause = firstReplacePauseMs;; pause = std::min(2 * pause, longestReplacePauseMs)) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        const DWORD code = GetLastError();
        const ULONGLONG waited = GetTickCount64() - started;
        if (waited >= replaceWaitMs || (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION))
            fail(FileStep::replaceFile, to, code);
        Sleep(DWORD(std::min<ULONGLONG>(pause, replaceWaitMs - waited)));
    }
}

void removeFolder(const std::wstring &folder)
{
    // The path must not be empty, since back() needs a character.
    const std::wstring base = isSeparator(folder.back()) ? folder : folder + L'\\';
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((base + L'*').c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // No match means there is nothing to delete inside, so only the folder itself remains. A
        // missing folder gives another code and fails.
        if (code != ERROR_FILE_NOT_FOUND)
            fail(FileStep::removeTemporaryFolder, folder, code);
    } else {
        DWORD code = ERROR_NO_MORE_FILES;
        do {
            const std::wstring name = entry.cFileName;
            // continue jumps to the loop condition, so the search still advances. Without this
            // test the recursion would enter the folder itself and its parent.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = base + name;
            // A link to a folder is removed as a link, never followed.
            const bool folderEntry = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (folderEntry && !link) {
                // A search handle needs FindClose, so it is closed here before the error travels
                // on.
                try {
                    removeFolder(path);
                } catch (...) {
                    FindClose(search);
                    throw;
                }
            } else if (!(folderEntry ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str()))) {
                // Read before FindClose, which may replace the last error.
                code = GetLastError();
                FindClose(search);
                fail(FileStep::removeTemporaryFolder, path, code);
            }
        } while (FindNextFileW(search, &entry));
        // FindNextFileW returns false both at the end and on an error; only the code tells them
        // apart.
        code = GetLastError();
        FindClose(search);
        if (code != ERROR_NO_MORE_FILES)
            fail(FileStep::removeTemporaryFolder, folder, code);
    }
    // Comes last because RemoveDirectoryW accepts only an empty folder.
    if (!RemoveDirectoryW(folder.c_str()))
        failWithLastError(FileStep::removeTemporaryFolder, folder);
}

std::optional<std::string> readFileIfPresent(const std::wstring &file, unsigned long long maxBytes)
{
    constexpr DWORD unusable = FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
    // Told by the name first, so that a link or a device is never opened; a
    // name whose attributes cannot be asked for is told by its handle. A
    // folder does not open (ERROR_ACCESS_DENIED).
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
    } else if ((attributes & unusable) != 0) {
        fail(FileStep::notARegularFile, file, 0);
    }

    // Shared for deletion too, so that a save may replace the file meanwhile;
    // the reparse point flag keeps a link put there since from being followed.
    Handle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        fail(FileStep::openFile, file, code);
    }
    // What was opened decides: a file on a disk and nothing else (a name such
    // as "nul.json" still opens a device on older Windows).
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(handle.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle.get(), &information)
        || (information.dwFileAttributes & (unusable | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        fail(FileStep::notARegularFile, file, 0);
    const unsigned long long size = (static_cast<unsigned long long>(information.nFileSizeHigh) << 32)
                                    | information.nFileSizeLow;
    if (size > maxBytes)
        fail(FileStep::fileTooLarge, file, 0);

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    char buffer[4096];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(handle.get(), buffer, sizeof buffer, &read, nullptr))
            failWithLastError(FileStep::readFile, file);
        if (read == 0)
            break;
        // A file that has grown meanwhile.
        if (bytes.size() + read > maxBytes)
            fail(FileStep::fileTooLarge, file, 0);
        bytes.append(buffer, read);
    }
    return bytes;
}

std::wstring errorCodeText(unsigned long code)
{
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the function stores a pointer to its own buffer in text, hence the cast
    // and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
    // arguments are passed.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring result;
    if (length > 0 && text != nullptr)
        result.assign(text, length);
    // On failure text is still null, which LocalFree ignores.
    LocalFree(text);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' '))
        result.pop_back();
    // An unknown code such as 12345 becomes "Fehler 12345".
    if (result.empty())
        result = L"Fehler " + std::to_wstring(code);
    return result;
}

} // namespace kestrava::win32
