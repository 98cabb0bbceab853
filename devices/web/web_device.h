#pragma once
// The browser's device: the page's canvas shows the picture, its keydown events, taps and
// buttons are the keyboard, WebAudio plays the beep and the browser's clock gives the date
// and time. The page's own part lives in cheque12.js; this side only calls it. While the
// program waits (between frames, for a key) it is suspended and the browser runs the page.
#include "app/cheque_reference.h"
#include "devices/pacing/pacing.h"
#include "display/device.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class WebDevice : public Device {
  public:
    WebDevice(); // tells the page the program's keys and beep
    ~WebDevice() override; // the page stops taking keys
    WebDevice(const WebDevice&) = delete;
    WebDevice& operator=(const WebDevice&) = delete;

    bool isMonochrome() override;
    bool openDisplay() override;
    void present(const Picture& picture) override;
    void endOfPass() override;
    std::string takeKey() override;
    void waitForAnyKey() override;
    void chequeBegun(const ChequeShown& cheque) override;
    void contactScreenShown(std::string_view text) override;
    void beep() override;
    LocalTime localTime() override;
    void writeTerminal(std::string_view utf8, bool isError) override;

  private:
    // The desktop's pace. The passes due before each animation frame are drawn together
    // as it comes; after a longer stall (a hidden tab has no frames) the drawing goes on
    // at its pace without rushing.
    PassPacer pacer_{kPassPeriod, kCatchUpLimit};
    std::array<std::uint32_t, kAttributeCount> colours_{}; // the palette as canvas words
    std::uint64_t passes_ = 0;                             // counted for the page's tests
};

// The cheque the page's address names (after '#'), if it names one that can be drawn;
// a reference that cannot is said on the page, and there is none.
std::optional<ChequeReference> addressReference();

// Tells the page that the program has ended with this exit status.
void showProgramEnded(int status);
