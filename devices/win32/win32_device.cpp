#include "devices/win32/win32_device.h"

#include "devices/common/frame_loop.h"
#include "devices/common/picture_layout.h"
#include "display/key_codes.h"
#include "devices/win32/wave_beep.h"
#include "devices/win32/win32_keys.h"
#include "devices/win32/win32_system.h"

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The screensaver ignores the mouse moving less than this (a table knocked).
constexpr int kMouseSlack = 4;
// Windows' own status for a program that Ctrl+C ended.
constexpr int kInterruptedStatus = int(0xC000013AL);

const wchar_t kWindowClass[] = L"cheque12";

// The 8-bit DIB's header and colour table: the picture's bytes are its attributes.
struct DibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colours[kAttributeCount];
};

class Win32Device : public Device, public FrameHost {
  public:
    explicit Win32Device(const Win32Options& options);
    ~Win32Device() override;

    bool isMonochrome() override;
    bool openDisplay() override;
    LocalTime localTime() override { return localTimeNow(); }
    void writeTerminal(std::string_view utf8, bool isError) override { writeToConsole(utf8, isError); }

    void waitForEvents(std::optional<MonotonicTime> until) override;
    std::string takeKey() override;
    void show(GivenPicture& picture) override;
    MonotonicDuration refreshPeriod() override { return refreshPeriod_; }
    void beep() override;
    void stepped(const Step& step) override {
        if (step.chequeBegun) reference_ = step.chequeBegun->reference;
    }
    std::optional<MonotonicTime> ownDeadline() override { return beeper_.releaseDue(); }
    std::optional<ProgramEnded> endAsked() override;
    bool hasWindow() override { return window_ != nullptr; }

  private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool onKeyDown(WPARAM virtualKey, LPARAM details);
    void onMouse(UINT message, LPARAM lParam);

    bool createWindow();
    RECT windowedPlace(HMONITOR monitor) const;
    void toggleFullscreen();
    void draw(HDC dc, int firstRow, int lastRow, bool wholeWindow);
    void queue(std::string key);
    void savePicture();
    bool savingLeaves() const { return options_.role != Win32Options::Role::program; }

    Win32Options options_;
    HANDLE wake_; // set from the console's thread on Ctrl+C
    HWND window_ = nullptr;
    bool fullscreen_ = false;
    bool closeAsked_ = false; // the close button, Alt+F4, or a screensaver's end
    std::string failure_;

    DibHeader dib_{};
    MonotonicDuration refreshPeriod_ = std::chrono::nanoseconds(1'000'000'000 / 60);

    std::deque<std::string> keys_;
    CharacterReader characters_;
    WaveBeeper beeper_;
    std::string reference_;
    std::optional<POINT> firstMouse_;
};

Win32Device::Win32Device(const Win32Options& options)
    : options_(options), wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), beeper_(options.desktop.verbose) {
    // Sizes in the screen's own pixels: otherwise, at a display scale above 100 %, Windows
    // would stretch the window's picture itself, blurred and by no whole number.
    SetProcessDPIAware();
    watchConsoleInterrupts(wake_);
    timeBeginPeriod(1); // the waits between passes are a few milliseconds: Windows' default tick is 15.6
    dib_.header.biSize = sizeof dib_.header;
    dib_.header.biWidth = kScreenWidth;
    dib_.header.biPlanes = 1;
    dib_.header.biBitCount = 8;
    dib_.header.biCompression = BI_RGB;
    dib_.header.biClrUsed = kAttributeCount;
}

Win32Device::~Win32Device() {
    beeper_.close();
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    timeEndPeriod(1);
    watchConsoleInterrupts(nullptr);
    CloseHandle(wake_);
}

bool Win32Device::isMonochrome() {
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits > 0 && bits < 4;
}

bool Win32Device::openDisplay() {
    if (window_) return true;
    if (createWindow()) return true;
    std::fprintf(stderr, "cheque12: cannot open a window: %s\n", failure_.c_str());
    return false;
}

bool Win32Device::createWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass); // a second time only fails, harmlessly

    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    GetMonitorInfoW(monitor, &screen);
    const RECT& whole = screen.rcMonitor;
    DWORD style = WS_POPUP, extendedStyle = 0;
    RECT place = whole;
    HWND parent = nullptr;
    switch (options_.role) {
    case Win32Options::Role::program:
        fullscreen_ = options_.desktop.fullscreen;
        if (!fullscreen_) {
            style = WS_OVERLAPPEDWINDOW;
            place = windowedPlace(monitor);
        }
        break;
    case Win32Options::Role::screensaver:
        fullscreen_ = true;
        extendedStyle = WS_EX_TOPMOST;
        break;
    case Win32Options::Role::preview:
        parent = options_.previewParent;
        style = WS_CHILD;
        if (!GetClientRect(parent, &place)) {
            failure_ = "the preview window is gone";
            return false;
        }
        break;
    }
    window_ = CreateWindowExW(extendedStyle, kWindowClass, L"cheque12", style, place.left, place.top,
                              place.right - place.left, place.bottom - place.top, parent, nullptr,
                              instance, this);
    if (!window_) {
        failure_ = "CreateWindowEx failed, error " + std::to_string(GetLastError());
        return false;
    }
    HDC screenDc = GetDC(window_);
    int hertz = GetDeviceCaps(screenDc, VREFRESH);
    ReleaseDC(window_, screenDc);
    if (hertz > 1) refreshPeriod_ = std::chrono::nanoseconds(1'000'000'000 / hertz);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    if (parent == nullptr) SetForegroundWindow(window_);
    if (options_.desktop.verbose)
        std::fprintf(stderr, "cheque12: presenting through GDI, an 8-bit DIB with StretchDIBits\n");
    return true;
}

// A window at the largest whole scale the monitor's work area has room for, in its middle.
RECT Win32Device::windowedPlace(HMONITOR monitor) const {
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    GetMonitorInfoW(monitor, &screen);
    const RECT& work = screen.rcWork;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    int scale = std::max(1, largestWholeScale(work.right - work.left - frameWidth,
                                              work.bottom - work.top - frameHeight));
    int width = kScreenWidth * scale + frameWidth, height = kScreenHeight * scale + frameHeight;
    int left = work.left + (work.right - work.left - width) / 2;
    int top = std::max<int>(work.top, work.top + (work.bottom - work.top - height) / 2);
    return {left, top, left + width, top + height};
}

void Win32Device::toggleFullscreen() {
    HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    RECT place;
    if (fullscreen_) {
        place = windowedPlace(monitor);
        SetWindowLongPtrW(window_, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    } else {
        MONITORINFO screen{};
        screen.cbSize = sizeof screen;
        GetMonitorInfoW(monitor, &screen);
        place = screen.rcMonitor;
        SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    }
    fullscreen_ = !fullscreen_;
    SetWindowPos(window_, HWND_TOP, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    picture.redrawWanted = true;
    InvalidateRect(window_, nullptr, FALSE);
}

LRESULT CALLBACK Win32Device::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    auto* device = reinterpret_cast<Win32Device*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!device || !device->window_) return DefWindowProcW(window, message, wParam, lParam);
    return device->onMessage(message, wParam, lParam);
}

// Nothing here throws: the message came through Windows, which an exception must not
// cross. What ends the program is noted and acted on once the message is handled.
LRESULT Win32Device::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        closeAsked_ = true; // the window goes with the device, as the program unwinds
        return 0;
    case WM_DESTROY:
        if (options_.role == Win32Options::Role::preview) closeAsked_ = true; // its parent went
        return 0;
    case WM_ERASEBKGND:
        return 1; // painting covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window_, &paint);
        draw(dc, 0, kScreenHeight - 1, true);
        EndPaint(window_, &paint);
        return 0;
    }
    case WM_SIZE:
        picture.redrawWanted = true;
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && fullscreen_) {
            SetCursor(nullptr); // full screen, the pointer would only hide part of the picture
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (onKeyDown(wParam, lParam)) return 0;
        break;
    case WM_CHAR:
        if (options_.role == Win32Options::Role::program)
            if (auto key = characters_.read(char16_t(wParam))) queue(*key);
        return 0;
    case WM_SYSCHAR:
        return 0; // Alt with a key: handled as it went down; no menu to look for it in
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // PrintScreen reaches a window only as it comes up.
        if (wParam == VK_SNAPSHOT && options_.role == Win32Options::Role::program) savePicture();
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU) return 0; // Alt alone would open the window menu
        if (savingLeaves() && ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER))
            return 0;
        break;
    case WM_ACTIVATEAPP:
        if (options_.role == Win32Options::Role::screensaver && !wParam) closeAsked_ = true;
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
        if (options_.role == Win32Options::Role::screensaver) onMouse(message, lParam);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// True if the key was the program's or the window's; false leaves it to Windows (Alt+F4).
bool Win32Device::onKeyDown(WPARAM virtualKey, LPARAM details) {
    if (options_.role == Win32Options::Role::screensaver) {
        closeAsked_ = true; // any key ends a screensaver
        return true;
    }
    if (options_.role == Win32Options::Role::preview) return false;
    bool alt = GetKeyState(VK_MENU) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    bool repeated = details & (1L << 30);
    if (virtualKey == VK_RETURN && alt && !ctrl) {
        if (!repeated) toggleFullscreen();
        return true;
    }
    if (virtualKey == VK_F4 && alt) return false;
    if (auto key = keyFromVirtualKey(unsigned(virtualKey), alt, ctrl)) queue(*key);
    return true;
}

void Win32Device::onMouse(UINT message, LPARAM lParam) {
    if (message != WM_MOUSEMOVE) {
        closeAsked_ = true;
        return;
    }
    // Windows sends a move as the window appears under a pointer that never moved.
    POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
    if (!firstMouse_) {
        firstMouse_ = at;
        return;
    }
    if (std::abs(at.x - firstMouse_->x) > kMouseSlack || std::abs(at.y - firstMouse_->y) > kMouseSlack)
        closeAsked_ = true;
}

void Win32Device::queue(std::string key) {
    if (keys_.size() < std::size_t(kTypeAheadLimit)) keys_.push_back(std::move(key));
}

// Whatever happens to the file, the program goes on.
void Win32Device::savePicture() {
    if (!picture.pixels) return; // nothing drawn yet
    std::string line = ::savePicture(picturesFolder(), *picture.pixels, *picture.palette, reference_) + "\n";
    writeToConsole(line, true);
}

// Reads the window's messages, waiting until `until` at most (nullopt: for as long as it
// takes) for the first, or for Ctrl+C.
void Win32Device::waitForEvents(std::optional<MonotonicTime> until) {
    if (!window_ || endAsked()) return;
    DWORD wait = INFINITE;
    if (until) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
        wait = DWORD(std::clamp<long long>(left, 0, 1000));
    }
    if (wait != 0) MsgWaitForMultipleObjectsEx(1, &wake_, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) closeAsked_ = true;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // A preview's window can go with its parent's process, before any message says so.
    if (options_.role == Win32Options::Role::preview && !IsWindow(options_.previewParent)) closeAsked_ = true;
    beeper_.releaseIfPlayed();
}

std::optional<ProgramEnded> Win32Device::endAsked() {
    if (consoleInterrupted()) return ProgramEnded{kInterruptedStatus};
    if (closeAsked_) return ProgramEnded{0};
    return std::nullopt;
}

// Shows the changed picture: only the band of rows that changed, unless the whole window
// wants drawing.
void Win32Device::show(GivenPicture& given) {
    int first = 0, last = kScreenHeight - 1;
    bool wholeWindow = given.redrawWanted;
    if (!wholeWindow) {
        while (first < kScreenHeight && (*given.rowVersions)[first] <= given.shownVersion) ++first;
        while (last > first && (*given.rowVersions)[last] <= given.shownVersion) --last;
        if (first == kScreenHeight) first = 0; // only the palette changed
    }
    HDC dc = GetDC(window_);
    draw(dc, first, last, wholeWindow);
    ReleaseDC(window_, dc);
    GdiFlush();
}

void Win32Device::draw(HDC dc, int firstRow, int lastRow, bool wholeWindow) {
    RECT client;
    GetClientRect(window_, &client);
    OutputRect place = centredPicture(client.right, client.bottom);
    if (wholeWindow) {
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        RECT borders[4] = {{0, 0, client.right, place.y},
                           {0, place.y + place.height, client.right, client.bottom},
                           {0, place.y, place.x, place.y + place.height},
                           {place.x + place.width, place.y, client.right, place.y + place.height}};
        for (const RECT& border : borders)
            if (border.right > border.left && border.bottom > border.top) FillRect(dc, &border, black);
    }
    picture.redrawWanted = picture.redrawWanted && !wholeWindow;
    if (!picture.pixels) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    picture.shownVersion = picture.latestVersion;
    for (int a = 0; a < kAttributeCount; ++a) {
        const Rgb6& c = (*picture.palette)[a];
        dib_.colours[a] = {eightBitLevel(c.blue), eightBitLevel(c.green), eightBitLevel(c.red), 0};
    }
    int scale = place.width / kScreenWidth;
    if (scale == 0 || place.width != kScreenWidth * scale) firstRow = 0, lastRow = kScreenHeight - 1;
    int rows = lastRow - firstRow + 1;
    int outputY = place.y + firstRow * place.height / kScreenHeight;
    int outputHeight = place.y + (lastRow + 1) * place.height / kScreenHeight - outputY;
    // The band of rows as a picture of its own, top row first (a negative height).
    dib_.header.biHeight = -rows;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, place.x, outputY, place.width, outputHeight, 0, 0, kScreenWidth, rows,
                  &(*picture.pixels)[std::size_t(firstRow) * kScreenWidth],
                  reinterpret_cast<const BITMAPINFO*>(&dib_), DIB_RGB_COLORS, SRCCOPY);
}

std::string Win32Device::takeKey() {
    if (keys_.empty()) return "";
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

void Win32Device::beep() {
    if (options_.desktop.mute) return;
    if (!beeper_.beep()) MessageBeep(MB_OK);
}

} // namespace

int runOnWindows(const Win32Options& options, const std::optional<ChequeReference>& replay) {
    Win32Device device(options);
    Program program(device, replay);
    return runFrameLoop(program, device, realPaceClock(), options.desktop.autoSeconds).status;
}
