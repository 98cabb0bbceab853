#pragma once
// A device with no window, for tests and tools: keys and clock are scripted, beeps and
// passes are counted, and nothing sleeps.
#include "display/device.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

// Thrown when the program keeps polling an empty key script, so a test cannot hang.
struct KeyScriptExhausted {};

class HeadlessDevice : public Device {
  public:
    // What the scripted display and clock say.
    bool monochrome = false;
    bool displayOpens = true;
    bool keysCanCome = true; // false: no terminal and no window, so a failure does not wait
    LocalTime clock{2026, 12, 24, 12 * 3600 * 100};
    std::deque<std::string> keys; // waiting keys, oldest first
    std::uint64_t emptyPollLimit = 100000;
    // Called first thing in beep() and takeKey(), to watch or stop the program there.
    std::function<void()> onBeep, onKeyPoll;
    std::function<void(const ChequeShown&)> onCheque; // and in chequeBegun()

    // What the program did.
    int beeps = 0;
    long passes = 0;
    long presents = 0;
    ChequeShown cheque; // the last cheque begun
    std::string contactText; // what the contact screen last said it shows
    int chequesBegun = 0;
    std::string terminalOut, terminalErr;
    bool waitedForKey = false;
    bool displayOpened = false;

    void typeKey(std::string key) { keys.push_back(std::move(key)); }

    bool isMonochrome() override { return monochrome; }
    bool openDisplay() override { return displayOpened = displayOpens; }
    void present(const Picture& picture) override;
    void endOfPass() override { ++passes; }
    std::string takeKey() override;
    void waitForAnyKey() override;
    void chequeBegun(const ChequeShown& shown) override;
    void contactScreenShown(std::string_view text) override { contactText = text; }
    void beep() override;
    LocalTime localTime() override { return clock; }
    void writeTerminal(std::string_view utf8, bool isError) override;

  private:
    std::uint64_t shownVersion_ = ~std::uint64_t{0};
    std::uint64_t emptyPolls_ = 0;
};
