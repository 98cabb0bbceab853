/*
 * Connects a windowed program to the Windows services around it: console output, console
 * interrupts, the clock and saving pictures as PNG files. Windows delivers an interrupt on a
 * thread of its own, so the handler only sets a shared flag and an event, and consoleInterrupted
 * reads the flag. Saving encodes the picture once, then tries numbered names until a file can be
 * created.
 */
#include "devices/win32/win32_system.h"

#include "devices/common/picture_name.h"
#include "screen_files/png_image.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <io.h>

namespace {

// Atomic because the handler's thread writes it while another reads it; nothing sets it back to
// false.
std::atomic<bool> interrupted{false};
HANDLE interruptWake = nullptr;

BOOL WINAPI onConsoleControl(DWORD) {
    interrupted = true;
    if (interruptWake) SetEvent(interruptWake);
    return TRUE; // the program ends itself, the one clean way
}

// Whether a standard stream already leads somewhere (a file, a pipe, a console).
bool streamLeadsSomewhere(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

std::string windowsMessage(DWORD error) {
    wchar_t* text = nullptr;
    // Windows allocates the buffer and stores its address in text, hence the cast, and LocalFree
    // gives it back. With no message found, text stays null and the number stands in, as in "error
    // 1234".
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? utf8From(text) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

std::wstring fileName(const SYSTEMTIME& now, int attempt) {
    return wideFrom(pictureFileName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                                    attempt));
}

} // namespace

void useParentConsole() {
    bool outputLeads = streamLeadsSomewhere(STD_OUTPUT_HANDLE);
    bool errorLeads = streamLeadsSomewhere(STD_ERROR_HANDLE);
    if (outputLeads && errorLeads) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    SetConsoleOutputCP(CP_UTF8);
    // A stream that already led to a file or pipe is not reopened, so redirection survives.
    if (!outputLeads) std::freopen("CONOUT$", "w", stdout);
    if (!errorLeads) std::freopen("CONOUT$", "w", stderr);
}

void writeToConsole(std::string_view utf8, bool isError) {
    FILE* stream = isError ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

void watchConsoleInterrupts(HANDLE wake) {
    // Added only when the event goes from none to one, so swapping events does not add the handler
    // twice. Passing nullptr leaves it installed, and interrupts still set the flag.
    if (!interruptWake && wake) SetConsoleCtrlHandler(onConsoleControl, TRUE);
    interruptWake = wake;
}

bool consoleInterrupted() {
    return interrupted;
}

LocalTime localTimeNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // At 01:02:03.456 this gives ((1 * 60 + 2) * 60 + 3) * 100 + 45 = 372345.
    int hundredths = ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 100 + now.wMilliseconds / 10;
    return {now.wYear, now.wMonth, now.wDay, hundredths};
}

std::wstring picturesFolder() {
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &path) == S_OK) folder = path;
    // Needed whether or not the call succeeded; null is accepted.
    CoTaskMemFree(path);
    return folder;
}

std::string savePicture(const std::wstring& folder, const Framebuffer& pixels,
                        const Palette& palette, const std::string& reference) {
    if (folder.empty()) return "cheque12: cannot save the picture: Windows names no Pictures folder";
    std::vector<std::uint8_t> bytes = encodeScreenPng(pixels, palette, reference);
    SYSTEMTIME now;
    GetLocalTime(&now);
    for (int attempt = 1; attempt <= kMostPictureNames; ++attempt) {
        std::wstring path = folder + L"\\" + fileName(now, attempt);
        // CREATE_NEW: a file that is there already, even one made a moment ago, is left alone.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a taken name leads to another attempt; any other failure ends the save.
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        if (file == INVALID_HANDLE_VALUE)
            return "cheque12: cannot save the picture as " + utf8From(path) + ": " + windowsMessage(GetLastError());
        DWORD written = 0;
        bool wrote = !bytes.empty() && WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
        // Read before CloseHandle and DeleteFileW, which can replace the last error.
        DWORD error = GetLastError();
        CloseHandle(file);
        if (wrote) return "cheque12: picture saved as " + utf8From(path);
        // Removes a partly written file; the handle must be closed first, as it was opened without
        // sharing.
        DeleteFileW(path.c_str());
        return "cheque12: cannot save the picture as " + utf8From(path) + ": " + windowsMessage(error);
    }
    return "cheque12: cannot save the picture in " + utf8From(folder) + ": every name is taken";
}

std::string utf8From(const std::wstring& text) {
    // The first call measures, the second fills. With the length given, no terminator is counted,
    // and empty text gives an empty string.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wideFrom(std::string_view utf8) {
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), size);
    return out;
}
