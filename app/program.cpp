#include "app/program.h"

#include "app/main_cycle.h"
#include "app/start_up.h"
#include "display/screen.h"
#include "numbers/extended.h"
#include "pattern/pattern_params.h"

#include <string>

namespace {

// The device with its clock stopped at a reference's date and time of day.
class StoppedClock : public Device {
  public:
    StoppedClock(Device& device, const ChequeReference& at)
        : device_(device), time_{at.year, at.month, at.day, at.hundredthsSinceMidnight} {}

    bool isMonochrome() override { return device_.isMonochrome(); }
    bool openDisplay() override { return device_.openDisplay(); }
    void present(const Picture& picture) override { device_.present(picture); }
    void endOfPass() override { device_.endOfPass(); }
    std::string takeKey() override { return device_.takeKey(); }
    void waitForAnyKey() override { device_.waitForAnyKey(); }
    void chequeBegun(const ChequeShown& cheque) override { device_.chequeBegun(cheque); }
    void beep() override { device_.beep(); }
    LocalTime localTime() override { return time_; }
    void writeTerminal(std::string_view utf8, bool isError) override {
        device_.writeTerminal(utf8, isError);
    }

  private:
    Device& device_;
    LocalTime time_;
};

[[noreturn]] void run(Device& device, int firstPlace) {
    Screen screen(device);
    PatternParams params;
    PatternState state; // x = 0
    try {
        startUp(screen, params);
        ChequeRun chequeRun{screen.lastClockReading().hundredthsSinceMidnight, firstPlace};
        for (int place = 1; place < firstPlace; ++place) makeChequeUnseen(screen, params, state);
        runMainCycle(screen, params, state, chequeRun);
    } catch (const UndecidableRounding& fault) {
        // Never expected; the program ends the one way, so the display is given back.
        screen.endWithFault(std::string("cheque12: ") + fault.what());
    }
}

} // namespace

void runProgram(Device& device, const std::optional<ChequeReference>& replay) {
    if (!replay) run(device, 1);
    StoppedClock stopped(device, *replay);
    run(stopped, replay->place);
}
