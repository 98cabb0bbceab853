/*
 * Checks how a cheque's details are chosen from random numbers, and what the payee, pounds and
 * pence tables hold. All tests but the last feed chooseChequeDetails a fixed script of random
 * values, so the outcome of each draw is known: first the validation code, drawn again while it is
 * zero, then one row from each table. The last test runs it on a Screen and compares it with a
 * second Screen that draws the same sequence. Amounts are compared exactly, because the pence are
 * singles widened to double and their tail digits are part of the result.
 */
#include "cheque/cheque_tables.h"
#include "devices/headless/headless_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <stdexcept>

namespace {

constexpr std::int64_t kRandomSteps = 16777216; // random() returns k / 2^24

// Exact for k from 0 to 2^24: a single holds such a whole number without rounding, and dividing by
// a power of two changes only the exponent. The boundary tests depend on this.
single randomValue(std::int64_t k) {
    return static_cast<single>(k) / 16777216.0f;
}

// A random value in the middle of the range that picks `row` from a twelve-row table.
single randomForRow(int row) {
    // Row 1 gives 0.5 / 12 = 0.0417 and row 12 gives 11.5 / 12 = 0.9583. Times twelve these are
    // 0.5 and 11.5, half a row from either boundary, so rounding to single cannot change the row.
    return static_cast<single>((row - 0.5) / kTableRows);
}

// Hands out a fixed list of random values and fails the test if more are asked for.
class ScriptedRandom {
  public:
    explicit ScriptedRandom(std::initializer_list<single> values) : values_(values) {}
    single operator()() {
        // front() on an empty deque is undefined, so the check comes first. The throw also ends a
        // redraw loop that would otherwise go on drawing.
        if (values_.empty()) throw std::logic_error("random script exhausted");
        single v = values_.front();
        values_.pop_front();
        return v;
    }
    // Zero after a choice shows that no scripted value was skipped. Together with the throw on an
    // empty script, it pins the number of draws exactly.
    std::size_t left() const { return values_.size(); }

  private:
    std::deque<single> values_;
};

ChequeDetails choose(ScriptedRandom& script) {
    // The lambda holds a reference, so the draws come out of the caller's script and left() is
    // meaningful afterwards.
    return chooseChequeDetails([&script] { return script(); });
}

// Rows count from 1 to 12. The leading 0.5 gives code 50, which is not zero and so uses up one
// value only, leaving the other three for the tables in order.
ChequeDetails chooseRows(int payeeRow, int poundsRow, int penceRow) {
    ScriptedRandom script{0.5f, randomForRow(payeeRow), randomForRow(poundsRow),
                          randomForRow(penceRow)};
    return choose(script);
}

TEST(ChooseChequeDetails, RedrawsAZeroCodeThenTakesPayeePoundsAndPenceInOrder) {
    // 0.005 x 100 is 0.5, code 0, so the code is drawn again and 0.5 gives 50. Then 0.0 picks row
    // 1, 0.999 x 12 = 11.99 picks row 12 and 0.25 x 12 = 3 picks row 4.
    ScriptedRandom script{0.005f, 0.5f, 0.0f, 0.999f, 0.25f};
    ChequeDetails d = choose(script);
    EXPECT_EQ(script.left(), 0u);
    EXPECT_EQ(d.validationCode, 50);
    EXPECT_EQ(d.payeeChoice, 1);
    EXPECT_EQ(d.payeeName, "Widgets Unlimited Limited");
    EXPECT_EQ(d.poundsChoice, 12);
    EXPECT_EQ(d.amountWords, "Seven Hundred and Sixty Four Pounds");
    EXPECT_EQ(d.penceChoice, 4);
    EXPECT_EQ(d.penceWords, "and Forty Five Pence");
    EXPECT_EQ(d.amount, 764.4499999880791);
}

// 0.01 as a single lies just below 0.01, so it too gives code 0; the first value
// reaching code 1 is 167773 / 2^24.
TEST(ChooseChequeDetails, RedrawsTheCodeAsOftenAsItComesOutZero) {
    // The first four values all give code 0. The three zeros at the end show that a zero draw is
    // repeated for the code only: for a table it simply means row 1.
    ScriptedRandom script{0.0f, 0.005f, 0.01f, randomValue(167772), randomValue(167773),
                          0.0f, 0.0f,   0.0f};
    ChequeDetails d = choose(script);
    EXPECT_EQ(script.left(), 0u);
    EXPECT_EQ(d.validationCode, 1);
    EXPECT_EQ(d.payeeChoice, 1);
    EXPECT_EQ(d.poundsChoice, 1);
    EXPECT_EQ(d.penceChoice, 1);
    EXPECT_EQ(d.amount, 1054.6700000166893);
}

TEST(ChooseChequeDetails, LargestRandomValueGivesCode99AndTheLastRows) {
    // The value is just under 1, so x 100 stays below 100 and x 12 below 12: code 99 and row 12,
    // never one past the end.
    single largest = randomValue(kRandomSteps - 1);
    ScriptedRandom script{largest, largest, largest, largest};
    ChequeDetails d = choose(script);
    EXPECT_EQ(d.validationCode, 99);
    EXPECT_EQ(d.payeeChoice, 12);
    EXPECT_EQ(d.payeeName, "Snatchit and Grab Limited");
    EXPECT_EQ(d.poundsChoice, 12);
    EXPECT_EQ(d.penceChoice, 12);
    EXPECT_EQ(d.amount, 764.0 + 0.23000000417232513);
}

// Rounding the product to single before rounding down would carry some values just below
// a whole number up onto it (0.1299999952 x 100 becomes 13, 0.5833333135 x 12 becomes 7).
TEST(ChooseChequeDetails, RoundsTheExactProductDownAtEveryBoundary) {
    // Starts at 2 because the value below code 1 gives code 0, which would be drawn again and use
    // up the script.
    for (int code = 2; code <= 99; ++code) {
        // The largest k with k x 100 below code x 2^24. For code 50 this is 838860799 / 100 =
        // 8388607, and the next k, 8388608, is exactly 0.5. Without the - 1, codes that divide
        // evenly would start on the boundary instead of below it.
        std::int64_t lastBelow = (code * kRandomSteps - 1) / 100;
        ScriptedRandom below{randomValue(lastBelow), 0, 0, 0};
        ScriptedRandom onIt{randomValue(lastBelow + 1), 0, 0, 0};
        EXPECT_EQ(choose(below).validationCode, code - 1) << "k = " << lastBelow;
        EXPECT_EQ(choose(onIt).validationCode, code) << "k = " << lastBelow + 1;
    }
    for (int row = 1; row < kTableRows; ++row) {
        std::int64_t lastBelow = (row * kRandomSteps - 1) / kTableRows;
        single below = randomValue(lastBelow), onIt = randomValue(lastBelow + 1);
        // Payee and pounds get the value below the boundary and pence the one on it, so one choice
        // checks both sides. For row 6, k = 8388607 still gives 6 and 8388608 gives 7.
        ScriptedRandom script{0.5f, below, below, onIt};
        ChequeDetails d = choose(script);
        EXPECT_EQ(d.payeeChoice, row) << "k = " << lastBelow;
        EXPECT_EQ(d.poundsChoice, row) << "k = " << lastBelow;
        EXPECT_EQ(d.penceChoice, row + 1) << "k = " << lastBelow + 1;
    }
}

struct RowCase {
    int row;
    const char* payeeName;
    double pounds;
    const char* poundsWords;
    const char* penceWords;
    double pence; // the single nearest to the literal, widened
};

// Every row of the three tables, duplicates included, as the program must hold them.
const RowCase kRows[] = {
    {1, "Widgets Unlimited Limited", 1054, "One Thousand and Fifty Four Pounds",
     "and Sixty Seven Pence", 0.6700000166893005},
    {2, "Digging Things Limited", 657, "Six Hundred and Fifty Seven Pounds", "and Twenty Two Pence",
     0.2199999988079071},
    {3, "Tall Objects Limited", 5235, "Five Thousand, Two Hundred and Thirty Five Pounds",
     "and Twenty Three Pence", 0.23000000417232513},
    {4, "Sky Hooks Limited", 7453, "Seven Thousand, Four Hundred and Fifty Three Pounds",
     "and Forty Five Pence", 0.44999998807907104},
    {5, "Left Hand Drive Limited", 123, "One Hundred and Twenty Three Pounds",
     "and Fifty Two Pence", 0.5199999809265137},
    {6, "Bottom Drawers Limited", 674, "Six Hundred and Seventy Four Pounds",
     "and Thirty Four Pence", 0.3400000035762787},
    {7, "Dripping Things Limited", 23, "Twenty Three Pounds", "and Fifty Six Pence",
     0.5600000023841858},
    {8, "Swinging Wings Limited", 9323, "Nine Thousand, Three Hundred and Twenty Three Pounds",
     "and Forty Five Pence", 0.44999998807907104},
    {9, "Loadsa Food Limited", 34, "Thirty Four Pounds", "and Eighty Four Pence",
     0.8399999737739563},
    {10, "Open Doors Limited", 123, "One Hundred and Twenty Three Pounds", "and Twelve Pence",
     0.11999999731779099},
    {11, "Bloggs and Son Limited", 453, "Four Hundred and Fifty Three Pounds",
     "and Seventy Seven Pence", 0.7699999809265137},
    {12, "Snatchit and Grab Limited", 764, "Seven Hundred and Sixty Four Pounds",
     "and Twenty Three Pence", 0.23000000417232513},
};

TEST(ChequeTables, EachRowGivesItsNameWordsAndExactValues) {
    for (const RowCase& c : kRows) {
        SCOPED_TRACE(c.row);
        // One table varies while the other stays on a known row: pence row 1 adds 0.67 here, and
        // pounds row 7 gives 23 in the next choice. A wrong amount then points to one table.
        ChequeDetails poundsOnly = chooseRows(c.row, c.row, 1);
        ChequeDetails penceOnly = chooseRows(c.row, 7, c.row);
        EXPECT_EQ(poundsOnly.payeeName, c.payeeName);
        EXPECT_EQ(poundsOnly.amount, c.pounds + 0.6700000166893005);
        EXPECT_EQ(poundsOnly.amountWords, c.poundsWords);
        EXPECT_EQ(penceOnly.amount, 23 + c.pence);
        EXPECT_EQ(penceOnly.penceWords, c.penceWords);
    }
}

TEST(ChequeTables, AmountsRunFromRows7And10ToRows8And9) {
    EXPECT_EQ(chooseRows(1, 7, 10).amount, 23.11999999731779);
    EXPECT_EQ(chooseRows(1, 8, 9).amount, 9323.839999973774);
    // Both starting values lie outside the possible amounts, so the first of the 144 combinations
    // replaces them.
    double smallest = 1e9, largest = 0;
    for (int pounds = 1; pounds <= kTableRows; ++pounds) {
        for (int pence = 1; pence <= kTableRows; ++pence) {
            double amount = chooseRows(1, pounds, pence).amount;
            smallest = std::min(smallest, amount);
            largest = std::max(largest, amount);
        }
    }
    EXPECT_EQ(smallest, 23.11999999731779);
    EXPECT_EQ(largest, 9323.839999973774);
}

TEST(ChooseChequeDetails, OnTheScreenDrawsFromTheScreensRandomNumbers) {
    // Two separate devices and screens, so that draws on one do not advance the other. The
    // comparison needs both to start from the same random state.
    HeadlessDevice device, referenceDevice;
    Screen screen(device), reference(referenceDevice);
    for (int cheque = 0; cheque < 50; ++cheque) {
        ChequeDetails d = chooseChequeDetails(screen);
        ChequeDetails expected = chooseChequeDetails([&reference] { return reference.random(); });
        EXPECT_EQ(d.validationCode, expected.validationCode);
        EXPECT_EQ(d.payeeName, expected.payeeName);
        EXPECT_EQ(d.amount, expected.amount);
        EXPECT_EQ(d.penceWords, expected.penceWords);
        // Equal states mean that both ways made the same number of draws, redrawn codes included,
        // and so the next cheque starts level too.
        EXPECT_EQ(screen.randomState(), reference.randomState());
    }
    // A new screen still has the starting state, so this shows that the cheques really drew from
    // the screen's own generator.
    EXPECT_NE(screen.randomState(), Screen(device).randomState());
}

} // namespace
