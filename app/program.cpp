/*
 * Puts start-up, the unseen cheques of a replay and the main cycle behind one advance call. Each
 * call hands over a key if one was awaited, runs the current stage, and turns exceptions into a
 * failed or ended stage. It then fills the Step from that stage and from the news the Screen has
 * gathered. All state is in Run, whose stage decides what the next call does.
 */
#include "app/program.h"

#include "app/main_cycle.h"
#include "app/start_up.h"
#include "display/screen.h"
#include "numbers/extended.h"
#include "pattern/pattern_params.h"

#include <string>

namespace {

std::optional<LocalTime> clockOf(const std::optional<ChequeReference>& replay) {
    if (!replay) return std::nullopt;
    return LocalTime{replay->year, replay->month, replay->day, replay->hundredthsSinceMidnight};
}

} // namespace

struct Program::Run {
    enum class Stage { startUp, unseenCheques, cycle, failed, ended };

    Run(Device& device, const std::optional<ChequeReference>& replay)
        : screen(device, clockOf(replay)), firstPlace(replay ? replay->place : 1) {}
    Step advance(MonotonicTime now, std::optional<std::string> key);
    void run(MonotonicTime now, Step& step);

    // The cycle keeps references to the screen, params and state. They are declared before it so
    // that they are destroyed after it.
    Screen screen;
    PatternParams params;
    PatternState state; // x = 0
    int firstPlace;
    int unseenMade = 0;
    // Empty until start-up is over, because the run's seed is known only then.
    std::optional<MainCycle> cycle;
    Stage stage = Stage::startUp;
    Step::Waits waits = Step::Waits::nothing;
    std::optional<int> failedStatus; // the status after a failure report's key
};

Program::Program(Device& device, const std::optional<ChequeReference>& replay)
    : run_(std::make_unique<Run>(device, replay)) {}

// Defined here, where Run is complete, as unique_ptr needs to delete it.
Program::~Program() = default;

Step Program::advance(MonotonicTime now, std::optional<std::string> key) {
    return run_->advance(now, std::move(key));
}

std::optional<Picture> Program::picture() const {
    if (!run_->screen.inGraphicsMode()) return std::nullopt;
    return run_->screen.picture();
}

Step Program::Run::advance(MonotonicTime now, std::optional<std::string> key) {
    Step step;
    // `waits` is what the step before returned; a key that comes at another time is dropped.
    if (key && waits == Step::Waits::key) screen.handKey(std::move(*key));
    try {
        run(now, step);
    } catch (const UndecidableRounding& fault) {
        // Never expected; the program ends the one way, with its reason.
        screen.endWithFault(std::string("cheque12: ") + fault.what());
        stage = Stage::ended;
    } catch (const IllegalFunctionCall&) {
        stage = Stage::failed; // its report is out; a key ends it
    }
    // Stays true on each further step until a key comes, so the report is repeated to the host.
    if (stage == Stage::failed) {
        step.waits = Step::Waits::key;
        step.failureReported = true;
    }
    if (stage == Stage::ended) {
        step.waits = Step::Waits::ended;
        // The status of a reported failure comes first, then the one the Screen ended with, then
        // 0.
        step.status = failedStatus.value_or(screen.endStatus().value_or(0));
    }
    ScreenNews news = screen.takeNews();
    step.patternFinished = news.beeped;
    step.chequeBegun = std::move(news.cheque);
    step.contactScreen = std::move(news.contactScreen);
    waits = step.waits;
    return step;
}

void Program::Run::run(MonotonicTime now, Step& step) {
    switch (stage) {
    case Stage::startUp:
        startUp(screen, params);
        if (screen.endStatus()) {
            stage = Stage::ended;
            return;
        }
        // Must follow startUp: the clock reading it left is the seed that goes into every
        // reference of this run.
        cycle.emplace(screen, params, state,
                       ChequeRun{screen.lastClockReading().hundredthsSinceMidnight, firstPlace});
        stage = firstPlace > 1 ? Stage::unseenCheques : Stage::cycle;
        if (stage == Stage::unseenCheques) return; // a host looks at its window in between
        break;
    case Stage::unseenCheques:
        // One a step: each takes milliseconds, and the host looks for its end in between.
        makeChequeUnseen(screen, params, state);
        // For place 3 two cheques are made, one a step: the count reaches 1 and returns, then 2
        // and moves on. The step's `waits` stays `nothing`, so the host calls again at once.
        if (++unseenMade < firstPlace - 1) return;
        stage = Stage::cycle;
        return;
    case Stage::failed:
        if (screen.pollKey().empty()) return;
        failedStatus = 1;
        stage = Stage::ended;
        return;
    case Stage::cycle:
    case Stage::ended:
        break;
    }
    // Start-up without unseen cheques goes on to here, so the first cheque is begun in the same
    // step. An ended program returns, and advance reports the same end again.
    if (stage != Stage::cycle) return;
    long before = cycle->passesDrawn();
    CycleWait wait = cycle->runMainCycle(now);
    // The cycle counts passes over the whole run; the difference is this step's share.
    step.passesDrawn = cycle->passesDrawn() - before;
    switch (wait.what) {
    case CycleWait::For::pass:
        step.waits = Step::Waits::pass;
        step.nextPassAt = wait.passAt;
        break;
    case CycleWait::For::key:
        step.waits = Step::Waits::key;
        break;
    case CycleWait::For::end:
        stage = Stage::ended;
        break;
    }
}
