/*
 * Feeds formatAmount a table of amounts and compares each result with the exact text expected,
 * which pins padding, rounding and overflow together.
 */
#include "display/amount_format.h"

#include <gtest/gtest.h>

#include <string>

struct AmountCase {
    double amount;
    const char* field;
};

class AmountFormat : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AmountFormat, FillsTheNineCharacterField) {
    EXPECT_EQ(formatAmount(GetParam().amount), GetParam().field);
}

// An amount too wide for the nine characters comes out whole behind a percent sign instead of
// being cut: 999999.99 fills the field exactly, while -123456.00 needs ten.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmountFormat,
    ::testing::Values(
        AmountCase{1054.6700000166893, "  1054.67"}, AmountCase{23.11999999731779, "    23.12"},
        AmountCase{9323.839999973774, "  9323.84"}, AmountCase{764.4499999880791, "   764.45"},
        AmountCase{0.0, "     0.00"}, AmountCase{0.125, "     0.13"}, // half goes up
        AmountCase{2.675,
                   "     2.67"}, // held as 2.67499999999999982..., 17 digits 2.6749999999999998
        AmountCase{0.994, "     0.99"}, AmountCase{999999.99, "999999.99"},
        AmountCase{999999.995, "%1000000.00"}, // rounding carries into a seventh digit
        AmountCase{1234567.0, "%1234567.00"}, AmountCase{-12.5, "   -12.50"},
        AmountCase{-123456.0, "%-123456.00"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });
