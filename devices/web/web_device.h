#pragma once
// The browser's device: the page's canvas shows the picture, its keydown events are the
// keyboard, WebAudio plays the beep and the browser's clock gives the date and time. The
// page's own part lives in cheque12.js; this side only calls it. While the program waits
// (between passes, for a key) it is suspended and the browser runs the page.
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
    void beep() override;
    LocalTime localTime() override;
    void writeTerminal(std::string_view utf8, bool isError) override;

  private:
    double nextPass_ = 0; // when the next pass is due, in performance.now() milliseconds
};

// Tells the page that the program has ended with this exit status.
void showProgramEnded(int status);
