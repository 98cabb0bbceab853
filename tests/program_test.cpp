#include "app/program.h"
#include "devices/headless/headless_device.h"
#include "numbers/extended.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Stop {};

// The screen as it stands at the first beep of a run, and the cheques it announced.
struct FinishedCheque {
    Framebuffer pixels{};
    std::vector<ChequeShown> cheques;
    int passes = 0;
};

// Runs the program until the `beepsToWait`-th beep, Return typed after each pattern.
FinishedCheque runUntilBeep(const std::optional<ChequeReference>& replay, int beepsToWait,
                            LocalTime clock = {2026, 12, 24, 4529678}) {
    struct Keeper : HeadlessDevice {
        const Framebuffer* shown = nullptr;
        void present(const Picture& picture) override {
            HeadlessDevice::present(picture);
            shown = &picture.pixels;
        }
    } device;
    device.clock = clock;
    device.keys.assign(beepsToWait - 1, "\r");
    FinishedCheque result;
    device.onCheque = [&](const ChequeShown& cheque) { result.cheques.push_back(cheque); };
    device.onBeep = [&] {
        if (device.beeps + 1 < beepsToWait) return;
        result.pixels = *device.shown;
        throw Stop{};
    };
    try {
        runProgram(device, replay);
    } catch (const Stop&) {
    }
    result.passes = int(device.passes);
    return result;
}

TEST(Program, EveryChequeIsAnnouncedWithItsReferenceAndWhatItShows) {
    FinishedCheque run = runUntilBeep(std::nullopt, 3);
    ASSERT_EQ(run.cheques.size(), 3u);
    EXPECT_EQ(run.cheques[0].reference, "2026-12-24T12:34:56.78/1");
    EXPECT_EQ(run.cheques[2].reference, "2026-12-24T12:34:56.78/3");
    for (const ChequeShown& cheque : run.cheques) {
        EXPECT_EQ(cheque.date, "24 - 12 - 2026");
        EXPECT_TRUE(cheque.payee.ends_with(" Limited")) << cheque.payee;
        EXPECT_FALSE(cheque.amountInWords.empty());
        EXPECT_EQ(cheque.amountInFigures.size(), 9u) << cheque.amountInFigures; // ######.##
    }
}

TEST(Program, AReplayDrawsTheSameChequeAsTheRunItNames) {
    // Cheque 3 of a run depends on the patterns of 1 and 2 before it.
    for (int place : {1, 2, 3, 7}) {
        SCOPED_TRACE(place);
        FinishedCheque original = runUntilBeep(std::nullopt, place);
        FinishedCheque replayed = runUntilBeep(ChequeReference{2026, 12, 24, 4529678, place}, 1,
                                               {1999, 1, 1, 0}); // the device's own clock is ignored
        EXPECT_TRUE(original.pixels == replayed.pixels);
        ASSERT_EQ(replayed.cheques.size(), 1u);
        EXPECT_EQ(replayed.cheques[0].reference, original.cheques.back().reference);
        EXPECT_EQ(replayed.cheques[0].payee, original.cheques.back().payee);
        // The cheques before it were swept unseen: only its own pattern's passes were shown.
        FinishedCheque previous = place > 1 ? runUntilBeep(std::nullopt, place - 1) : FinishedCheque{};
        EXPECT_EQ(replayed.passes, original.passes - previous.passes);
    }
}

TEST(Program, AReplayGoesOnWithTheNextChequeOfTheSameRun) {
    FinishedCheque original = runUntilBeep(std::nullopt, 5);
    FinishedCheque replayed = runUntilBeep(ChequeReference{2026, 12, 24, 4529678, 4}, 2);
    EXPECT_TRUE(original.pixels == replayed.pixels);
    EXPECT_EQ(replayed.cheques.back().reference, "2026-12-24T12:34:56.78/5");
}

TEST(Program, AReplayShowsItsOwnDateOnTheCheque) {
    FinishedCheque replayed = runUntilBeep(ChequeReference{2027, 2, 28, 4529678, 2}, 1);
    EXPECT_EQ(replayed.cheques[0].date, "28 - 02 - 2027");
    EXPECT_EQ(replayed.cheques[0].reference, "2027-02-28T12:34:56.78/2");
}

// cos and sin refuse a rounding they cannot decide by throwing; that must end the program
// the one way, status 1 and the reason on standard error, not abort it with the display
// still taken. The throw comes here where the device is called during the first pattern.
TEST(Program, ARoundingThatCannotBeDecidedEndsItWithItsReason) {
    HeadlessDevice device;
    device.keys.assign(1, "\r");
    device.onBeep = [] { throw UndecidableRounding("extended cos: cannot round the result"); };
    std::optional<int> status;
    try {
        runProgram(device, std::nullopt);
    } catch (const ProgramEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(device.terminalErr, "cheque12: extended cos: cannot round the result\n");
    EXPECT_EQ(device.keys.size(), 1u) << "the program went on after the fault";
}

} // namespace
