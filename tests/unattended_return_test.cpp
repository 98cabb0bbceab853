#include "devices/common/pacing.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

MonotonicTime at(MonotonicDuration sinceStart) {
    return MonotonicTime{} + 1h + sinceStart;
}

// One key poll at `when`: Return if the wait is answered, "key" if a real key comes.
std::string poll(UnattendedReturn& unattended, MonotonicDuration when, bool keyComes = false) {
    unattended.polling(at(when));
    if (keyComes) {
        unattended.keyCame();
        return "key";
    }
    return unattended.answers(at(when)) ? "Return" : "";
}

TEST(UnattendedReturn, AnswersAWaitOnceItHasLastedThePatience) {
    UnattendedReturn unattended(5s);
    EXPECT_FALSE(unattended.answerDue()); // no wait under way yet
    EXPECT_EQ(poll(unattended, 0s), "");
    EXPECT_EQ(unattended.answerDue(), at(5s)); // for the wait to sleep until
    EXPECT_EQ(poll(unattended, 2s), "");
    EXPECT_EQ(poll(unattended, 4999ms), "");
    EXPECT_EQ(poll(unattended, 5s), "Return");
    EXPECT_FALSE(unattended.answerDue());
    // The next wait (after the next pattern, or on the contact screen) begins anew.
    EXPECT_EQ(poll(unattended, 30s), "");
    EXPECT_EQ(poll(unattended, 34s), "");
    EXPECT_EQ(poll(unattended, 35s), "Return");
}

TEST(UnattendedReturn, ARealKeyEndsTheWaitAndTheNextBeginsAfresh) {
    UnattendedReturn unattended(5s);
    EXPECT_EQ(poll(unattended, 0s), "");
    EXPECT_EQ(poll(unattended, 4s, true), "key"); // Space: the contact screen
    EXPECT_EQ(poll(unattended, 6s), "");          // its wait began at 6 s, not 0 s
    EXPECT_EQ(poll(unattended, 10s), "");
    EXPECT_EQ(poll(unattended, 11s), "Return");
}

TEST(UnattendedReturn, ZeroSecondsAnswersAtOnceAndNoneNever) {
    UnattendedReturn atOnce(0s);
    EXPECT_EQ(poll(atOnce, 0s), "Return");
    EXPECT_EQ(poll(atOnce, 0s), "Return");
    UnattendedReturn never(patienceOf(std::nullopt));
    EXPECT_EQ(poll(never, 0s), "");
    EXPECT_EQ(poll(never, 1000h), "");
    EXPECT_FALSE(never.answerDue()); // the wait sleeps until a key
    EXPECT_EQ(patienceOf(3600), std::optional<MonotonicDuration>(1h));
}

} // namespace
