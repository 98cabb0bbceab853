#pragma once
// The browser's device: the page's canvas shows the picture, its keydown events are the
// keyboard, WebAudio plays the beep and the browser's clock gives the date and time. The
// page's own part lives in cheque12.js; this side only calls it. While the program waits
// (between passes, for a key) it is suspended and the browser runs the page.
#include "devices/pacing/pacing.h"
#include "display/device.h"

#include <string>

class WebDevice : public Device {
  public:
    WebDevice() = default;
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
    void beep() override;
    LocalTime localTime() override;
    void writeTerminal(std::string_view utf8, bool isError) override;

  private:
    // The desktop's pace. The browser wakes a sleeper no sooner than about 4 ms later and a
    // pass lasts 3.3 ms, so late passes are made up for; after a longer stall (a hidden
    // tab) the drawing goes on at its pace without rushing.
    PassPacer pacer_{kPassPeriod, kCatchUpLimit};
};

// Tells the page that the program has ended with this exit status.
void showProgramEnded(int status);
