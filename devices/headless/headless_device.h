#pragma once
// A machine with no window, for tests and tools: the display and clock are scripted,
// the terminal is kept, and nothing sleeps. HeadlessRun steps the program on it.
#include "app/program.h"
#include "display/device.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>

class HeadlessDevice : public Device {
  public:
    // What the scripted display and clock say.
    bool monochrome = false;
    bool displayOpens = true;
    LocalTime clock{2026, 12, 24, 12 * 3600 * 100};

    // What the program did.
    std::string terminalOut, terminalErr;
    bool displayOpened = false;

    bool isMonochrome() override { return monochrome; }
    bool openDisplay() override { return displayOpened = displayOpens; }
    LocalTime localTime() override { return clock; }
    void writeTerminal(std::string_view utf8, bool isError) override {
        (isError ? terminalErr : terminalOut) += utf8;
    }
};

// The program stepped as fast as it goes: its time moves on by a pass's period a step,
// so each step draws one pass, and the keys typed ahead are handed in one per wait.
class HeadlessRun {
  public:
    explicit HeadlessRun(HeadlessDevice& device,
                         const std::optional<ChequeReference>& replay = std::nullopt)
        : program(device, replay) {}

    std::deque<std::string> keys; // waiting keys, oldest first
    bool keysCanCome = true; // false: no terminal and no window, so a failure does not wait
    void typeKey(std::string key) { keys.push_back(std::move(key)); }

    // What the program did.
    int beeps = 0;
    long passes = 0;
    int chequesBegun = 0;
    ChequeShown cheque;      // the last cheque begun
    std::string contactText; // what the contact screen last said it shows
    bool waitedForKey = false; // after a failure report
    std::optional<int> status; // once ended

    // One step, counted.
    Step step();
    // Steps until the program ends (then its status), or `stop` says so after a step, or
    // it waits for a key and none is left (then nullopt).
    std::optional<int> run(const std::function<bool(const Step&)>& stop = {});

    Program program;
    MonotonicTime now{};

  private:
    Step last_;
};
