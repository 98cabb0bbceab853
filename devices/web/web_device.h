#pragma once
// The browser's device: the page's canvas is the display and the browser's clock gives
// the date and time. The page's own part lives in cheque12.js: its timer advances the
// program (cheque12_advance in web_main.cpp) and hands it the keys, taps and buttons.
#include "app/cheque_reference.h"
#include "display/device.h"

#include <optional>
#include <string_view>

class WebDevice : public Device {
  public:
    WebDevice(); // tells the page the program's keys and beep
    ~WebDevice() override; // the page stops taking keys
    WebDevice(const WebDevice&) = delete;
    WebDevice& operator=(const WebDevice&) = delete;

    bool isMonochrome() override;
    bool openDisplay() override;
    LocalTime localTime() override;
    void writeTerminal(std::string_view utf8, bool isError) override;
};

// The cheque the page's address names (after '#'), if it names one that can be drawn;
// a reference that cannot is said on the page, and there is none.
std::optional<ChequeReference> addressReference();

// The page's sides of a step: the picture to copy onto the canvas, the cheque begun, the
// contact screen's text, the beep, and the end with its exit status.
void showPicture(const Picture& picture);
void showChequeBegun(const ChequeShown& cheque);
void showContactScreen(std::string_view text);
void soundBeep();
void showProgramEnded(int status);
// The oldest key the page has waiting, "" for none.
std::string takePageKey();
