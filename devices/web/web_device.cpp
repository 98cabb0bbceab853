#include "devices/web/web_device.h"

#include "devices/common/changed_tiles.h"
#include "display/cp437.h"
#include "display/key_codes.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// A key as the page hands it over: its byte, or 256 plus the scan code of a key without
// a character.
constexpr int kScanCodeKey = 256;

// The keys without a character, by the browser's name for them (KeyboardEvent.key), as
// "name=key" words for the page. Tab stays the browser's: it moves between the buttons.
std::string namedKeys() {
    struct Named {
        const char* name;
        int key;
    };
    static constexpr Named kKeys[] = {
        {"Escape", 27},
        {"Enter", 13},
        {"Backspace", 8},
        {"F11", kScanCodeKey + scan_code::kF11},
        {"F12", kScanCodeKey + scan_code::kF12},
        {"Home", kScanCodeKey + scan_code::kHome},
        {"ArrowUp", kScanCodeKey + scan_code::kUp},
        {"PageUp", kScanCodeKey + scan_code::kPageUp},
        {"ArrowLeft", kScanCodeKey + scan_code::kLeft},
        {"ArrowRight", kScanCodeKey + scan_code::kRight},
        {"End", kScanCodeKey + scan_code::kEnd},
        {"ArrowDown", kScanCodeKey + scan_code::kDown},
        {"PageDown", kScanCodeKey + scan_code::kPageDown},
        {"Insert", kScanCodeKey + scan_code::kInsert},
        {"Delete", kScanCodeKey + scan_code::kDelete},
    };
    std::string words;
    for (const Named& named : kKeys) words += std::string(named.name) + "=" + std::to_string(named.key) + " ";
    for (int f = 1; f <= 10; ++f)
        words += "F" + std::to_string(f) + "=" + std::to_string(kScanCodeKey + scan_code::kF1 + f - 1) + " ";
    words.pop_back();
    return words;
}

// A printed text as a screen reader should have it: UTF-8, without the blanks that pad
// it to its place on the cheque, and no run of blanks inside.
std::string spoken(std::string_view cp437) {
    std::string text;
    for (char c : cp437ToUtf8(cp437)) {
        if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
        text += c;
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

} // namespace

// The page's side, in cheque12.js (the object cheque12Page).
EM_JS(void, page_configure, (const char* namedKeys, int typeAheadLimit, double beepSeconds,
                             double beepHertz, double beepVolume, double beepEdgeSeconds), {
    cheque12Page.configure(UTF8ToString(namedKeys), typeAheadLimit, beepSeconds, beepHertz,
                           beepVolume, beepEdgeSeconds);
});
EM_JS(int, page_is_monochrome, (), { return cheque12Page.isMonochrome() ? 1 : 0; });
EM_JS(int, page_open_display, (), { return cheque12Page.openDisplay() ? 1 : 0; });
EM_JS(void, page_present, (const std::uint32_t* words, int x, int y, int width, int height),
      { cheque12Page.present(words, x, y, width, height); });
EM_JS(int, page_take_key, (), { return cheque12Page.takeKey(); });
EM_JS(void, page_cheque_begun, (const char* reference, const char* payee, const char* amountInWords,
                                const char* amountInFigures, const char* date), {
    cheque12Page.chequeBegun({ reference: UTF8ToString(reference), payee: UTF8ToString(payee),
                               amountInWords: UTF8ToString(amountInWords),
                               amountInFigures: UTF8ToString(amountInFigures),
                               date: UTF8ToString(date) });
});
EM_JS(void, page_contact_shown, (const char* text), { cheque12Page.contactShown(UTF8ToString(text)); });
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
EM_JS(void, page_address_reference, (char* buffer, int size),
      { stringToUTF8(cheque12Page.addressReference(), buffer, size); });
EM_JS(void, page_refuse_reference, (const char* reference, const char* reason),
      { cheque12Page.refuseReference(UTF8ToString(reference), UTF8ToString(reason)); });

// The page turns typed characters into code page 437 bytes with the program's own table:
// the byte, or -1 for a character that has none.
extern "C" EMSCRIPTEN_KEEPALIVE int cheque12_cp437(int codePoint) {
    auto byte = unicodeToCp437(static_cast<char32_t>(codePoint));
    return byte ? *byte : -1;
}

WebDevice::WebDevice() {
    page_configure(namedKeys().c_str(), kTypeAheadLimit, kBeepSeconds, kBeepHertz, kBeepVolume,
                   kBeepEdgeSeconds);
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

// The canvas gets only the box around what changed since the last picture it got: a
// frame's passes change a few dozen scattered pixels, and the compositor draws again only
// the box the canvas was sent. The pixels are turned into the canvas's words here, in the
// changed tiles only, and the page sends the box straight from this memory.
void showPicture(const Picture& picture) {
    static std::array<std::uint32_t, kScreenWidth * kScreenHeight> words; // red, green, blue, alpha bytes
    static ShownPicture shown;
    std::vector<PictureRect> changes =
        shown.takeChanges(picture.pixels, picture.palette, picture.rowVersions, picture.version);
    if (changes.empty()) return;
    std::array<std::uint32_t, kAttributeCount> colours; // a little-endian word reads ABGR
    for (int a = 0; a < kAttributeCount; ++a) {
        const Rgb6& c = picture.palette[a];
        colours[a] = 0xFF000000u | std::uint32_t(eightBitLevel(c.blue)) << 16 |
                     std::uint32_t(eightBitLevel(c.green)) << 8 | eightBitLevel(c.red);
    }
    // The box of the pixels whose words change, within the tiles: the compositor's work
    // grows with its area.
    int left = kScreenWidth, top = kScreenHeight, right = 0, bottom = 0;
    for (const PictureRect& change : changes) {
        for (int y = change.y; y < change.y + change.height; ++y) {
            for (int x = change.x, i = y * kScreenWidth + x; x < change.x + change.width; ++x, ++i) {
                std::uint32_t word = colours[picture.pixels[i]];
                if (word == words[i]) continue;
                words[i] = word;
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    if (right > left) page_present(words.data(), left, top, right - left, bottom - top);
}

std::string takePageKey() {
    int key = page_take_key();
    if (key < 0) return "";
    if (key >= kScanCodeKey) return scanCodeKey(key - kScanCodeKey);
    return std::string(1, static_cast<char>(key));
}

// The page names the cheque in its address, in the canvas's label and to screen readers,
// with the pound sign that the face prints before the figures.
void showChequeBegun(const ChequeShown& cheque) {
    std::string words = spoken(cheque.amountInWords);
    if (!cheque.penceInWords.empty()) words += " " + spoken(cheque.penceInWords);
    std::string figures = "£" + spoken(cheque.amountInFigures);
    page_cheque_begun(cheque.reference.c_str(), spoken(cheque.payee).c_str(), words.c_str(),
                      figures.c_str(), spoken(cheque.date).c_str());
}

void showContactScreen(std::string_view text) {
    std::string utf8; // line by line: code page 437 has a glyph of its own at the line feed
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = std::min(text.find('\n', start), text.size());
        utf8 += cp437ToUtf8(text.substr(start, end - start)) + "\n";
    }
    page_contact_shown(utf8.c_str());
}

void soundBeep() {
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

namespace {
std::string addressText() {
    char text[256]; // longer is no reference, and is cut short before it is refused
    page_address_reference(text, sizeof text);
    return text;
}
} // namespace

// For the page, when its address changes under a running program: what is wrong with it
// as a cheque's reference, "" if nothing.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cheque12_address_problem() {
    static std::string problem;
    ParsedChequeReference parsed = parseChequeReference(addressText());
    const auto* reason = std::get_if<std::string>(&parsed);
    problem = reason ? *reason : "";
    return problem.c_str();
}

std::optional<ChequeReference> addressReference() {
    std::string reference = addressText();
    if (reference.empty()) return std::nullopt;
    ParsedChequeReference parsed = parseChequeReference(reference);
    if (const auto* good = std::get_if<ChequeReference>(&parsed)) return *good;
    page_refuse_reference(reference.c_str(), std::get<std::string>(parsed).c_str());
    return std::nullopt;
}

void showProgramEnded(int status) {
    page_ended(status);
}
