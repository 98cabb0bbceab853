#include "devices/web/web_device.h"

#include "display/cp437.h"

#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <cstdint>

static_assert(sizeof(Palette) == 3 * kAttributeCount, "the page reads the palette as 48 bytes");

namespace {

// An empty key poll rests this long at most while no key comes. The program only polls
// while it waits for a key, so a key ends nearly every rest; the limit only keeps the
// promise that a poll returns.
constexpr int kKeyRestMilliseconds = 1000;

} // namespace

// The page's side, in cheque12.js (the object cheque12Page).
EM_JS(int, page_is_monochrome, (), { return cheque12Page.isMonochrome() ? 1 : 0; });
EM_JS(int, page_open_display, (), { return cheque12Page.openDisplay() ? 1 : 0; });
EM_JS(void, page_present, (const std::uint8_t* pixels, const Rgb6* palette, double version),
      { cheque12Page.present(pixels, palette, version); });
EM_JS(int, page_take_key, (), { return cheque12Page.takeKey(); });
EM_ASYNC_JS(void, page_wait_for_key, (int milliseconds),
            { await cheque12Page.keyArrival(milliseconds); });
EM_ASYNC_JS(void, page_sleep, (double milliseconds),
            { await new Promise(resolve => setTimeout(resolve, milliseconds)); });
EM_JS(void, page_beep, (), { cheque12Page.beep(); });
EM_JS(void, page_local_time, (int* fields), {
    const now = new Date();
    const hundredths = ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
                       Math.floor(now.getMilliseconds() / 10);
    HEAP32.set([ now.getFullYear(), now.getMonth() + 1, now.getDate(), hundredths ], fields >> 2);
});
EM_JS(void, page_write_terminal, (const char* utf8, int length, int isError),
      { cheque12Page.writeTerminal(UTF8ToString(utf8, length), isError != 0); });
EM_JS(void, page_stop_keys, (), { cheque12Page.stopKeys(); });
EM_JS(void, page_ended, (int status), { cheque12Page.ended(status); });

// The page turns typed characters into code page 437 bytes with the program's own table:
// the byte, or -1 for a character that has none.
extern "C" EMSCRIPTEN_KEEPALIVE int cheque12_cp437(int codePoint) {
    auto byte = unicodeToCp437(static_cast<char32_t>(codePoint));
    return byte ? *byte : -1;
}

WebDevice::~WebDevice() {
    page_stop_keys();
}

bool WebDevice::isMonochrome() {
    return page_is_monochrome() != 0;
}

bool WebDevice::openDisplay() {
    return page_open_display() != 0;
}

// The page copies the picture onto the canvas at its next animation frame, from the
// Screen's own memory, and only if the version changed since it last did.
void WebDevice::present(const Picture& picture) {
    page_present(picture.pixels.data(), picture.palette.data(), double(picture.version));
}

// Passes advance at a steady rate on the page's monotonic clock. Each rest hands the
// page back to the browser, which shows the picture and takes in keys meanwhile.
// The monotonic clock is the page's performance.now().
void WebDevice::endOfPass() {
    auto now = std::chrono::steady_clock::now();
    std::chrono::duration<double, std::milli> wait = pacer_.nextPassAt(now) - now;
    if (wait.count() > 0) page_sleep(wait.count());
}

// A key is one byte (0-255), or 256 plus the scan code of a key without a character.
std::string WebDevice::takeKey() {
    int key = page_take_key();
    if (key < 0) {
        page_wait_for_key(kKeyRestMilliseconds);
        key = page_take_key();
    }
    if (key < 0) return "";
    if (key >= 256) return std::string{'\0', static_cast<char>(key - 256)};
    return std::string(1, static_cast<char>(key));
}

void WebDevice::waitForAnyKey() {
    while (takeKey().empty()) {
    }
}

void WebDevice::beep() {
    page_beep();
}

LocalTime WebDevice::localTime() {
    int fields[4];
    page_local_time(fields);
    return {fields[0], fields[1], fields[2], fields[3]};
}

void WebDevice::writeTerminal(std::string_view utf8, bool isError) {
    page_write_terminal(utf8.data(), int(utf8.size()), isError ? 1 : 0);
}

void showProgramEnded(int status) {
    page_ended(status);
}

void WebDevice::chequeBegun(const ChequeShown&) {}
