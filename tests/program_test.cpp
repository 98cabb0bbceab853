#include "app/program.h"
#include "devices/headless/headless_device.h"
#include "numbers/extended.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The screen as it stands at the first beep of a run, and the cheques it announced.
struct FinishedCheque {
    Framebuffer pixels{};
    std::vector<ChequeShown> cheques;
    int passes = 0;
};

// Runs the program until the `beepsToWait`-th beep, Return typed after each pattern.
FinishedCheque runUntilBeep(const std::optional<ChequeReference>& replay, int beepsToWait,
                            LocalTime clock = {2026, 12, 24, 4529678}) {
    HeadlessDevice device;
    device.clock = clock;
    HeadlessRun run(device, replay);
    run.keys.assign(beepsToWait - 1, "\r");
    FinishedCheque result;
    run.run([&](const Step& step) {
        if (step.chequeBegun) result.cheques.push_back(*step.chequeBegun);
        return run.beeps == beepsToWait;
    });
    result.pixels = run.program.picture()->pixels;
    result.passes = int(run.passes);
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
// still taken. Here the throw comes from the Screen's clock, read as the second cheque
// begins.
TEST(Program, ARoundingThatCannotBeDecidedEndsItWithItsReason) {
    struct Undecidable : HeadlessDevice {
        int readings = 0;
        LocalTime localTime() override {
            if (++readings == 3) throw UndecidableRounding("extended cos: cannot round the result");
            return clock;
        }
    } device;
    HeadlessRun run(device);
    run.keys.assign(2, "\r");
    EXPECT_EQ(run.run(), 1);
    EXPECT_EQ(device.terminalErr, "cheque12: extended cos: cannot round the result\n");
    EXPECT_EQ(run.beeps, 1);
    EXPECT_EQ(run.keys.size(), 1u) << "the program went on after the fault";
}

// A refused call is reported, waits for one key where a key can come, and ends with 1.
TEST(Program, AFailureReportWaitsForAKeyThenEndsWithOne) {
    for (bool keysCanCome : {true, false}) {
        SCOPED_TRACE(keysCanCome);
        HeadlessDevice device;
        device.displayOpens = false;
        HeadlessRun run(device);
        run.keysCanCome = keysCanCome;
        Step first = run.step();
        EXPECT_EQ(first.waits, Step::Waits::key);
        EXPECT_TRUE(first.failureReported);
        EXPECT_EQ(device.terminalErr, "Illegal function call\nHit any key to return to system\n");
        EXPECT_EQ(run.run(), 1);
        EXPECT_EQ(run.waitedForKey, keysCanCome);
    }
}

// The contact screen's text reaches the host in a replayed run as in a fresh one.
TEST(Program, AReplayedRunShowsTheContactScreensText) {
    for (std::optional<ChequeReference> replay :
         {std::optional<ChequeReference>{}, std::optional(ChequeReference{2026, 12, 24, 4529678, 3})}) {
        HeadlessDevice device;
        device.clock = {2026, 12, 24, 4529678};
        HeadlessRun run(device, replay);
        run.keys = {" ", "\x1b"};
        EXPECT_EQ(run.run(), 0);
        EXPECT_TRUE(run.contactText.starts_with("For further information on the Vireth Fractals"))
            << run.contactText;
        EXPECT_NE(run.contactText.find("plix@example.com\n"), std::string::npos);
    }
}

} // namespace
