// Plays the screensaver settings' part for cheque12.scr /p: a small window whose handle
// it passes to the screensaver, which must fill it with a window of its own and keep
// running; then the small window is closed, and the screensaver must end by itself, with
// status 0. (Wine shows nothing a child window of another process draws, so what the
// preview shows is not looked at.)
//   preview_host.exe SCREENSAVER SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void pumpFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
}

int failure(const char* what) {
    std::fprintf(stderr, "FAIL: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return failure("usage: preview_host.exe SCREENSAVER SECONDS");
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"preview host";
    RegisterClassW(&windowClass);
    HWND host = CreateWindowExW(0, L"preview host", L"preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 320, 260, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!host) return failure("no host window");
    std::string command = std::string("\"") + argv[1] + "\" /p " +
                          std::to_string(reinterpret_cast<std::uintptr_t>(host));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return failure("the screensaver did not start");
    pumpFor(DWORD(std::atoi(argv[2]) * 1000));
    HWND preview = GetWindow(host, GW_CHILD);
    if (!preview) return failure("the screensaver made no window in the host");
    RECT hostArea, previewArea;
    GetClientRect(host, &hostArea);
    GetClientRect(preview, &previewArea);
    std::printf("preview %ldx%ld in a host of %ldx%ld\n", previewArea.right, previewArea.bottom,
                hostArea.right, hostArea.bottom);
    if (previewArea.right != hostArea.right || previewArea.bottom != hostArea.bottom)
        return failure("the preview does not fill its window");
    if (!IsWindowVisible(preview)) return failure("the preview is hidden");
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_TIMEOUT)
        return failure("the screensaver ended while its window was there");
    DestroyWindow(host);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        return failure("the screensaver went on after its window was gone");
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    if (status != 0) return failure("the screensaver ended with a status other than 0");
    std::puts("the preview ended with its window, status 0");
    return 0;
}
